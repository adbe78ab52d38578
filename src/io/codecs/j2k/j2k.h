#pragma once
// JPEG-2000 through OpenJPEG, in JP2 files and bare code streams. Gray, sRGB
// and sYCC images are read (bare streams: gray for one or two components,
// RGB for more); writing makes one gray or three RGB components with the
// reversible 5/3 transform, in one quality layer.
#include "io/formats.h"

#include <array>
#include <cstdint>

namespace sx {

// A single-tile image of more than minPixels pixels is decoded in bands of
// rows, at least minRows each and at most `bands` of them, so that a stop
// takes effect between bands. The library's partial decoding costs more than
// decoding a tile at once (a quarter more for a lossless image, up to twice
// as much for a lossy one), so smaller images, which decode in a second or
// two, go at once. Tests lower the figures.
struct TJ2kBanding {
    int64_t minPixels = int64_t(1) << 22;
    int minRows = 256;
    int bands = 16;
};
extern TJ2kBanding J2kBanding;

// The JP2 signature box: 12, "jP  ", 0x0D0A870A. Position restored.
bool IsJP2Stream(TStream& stream);
// Start of code stream (0xFF4F) followed by the image and tile size (0xFF51).
bool IsJ2KStream(TStream& stream);

// The container follows the content tests. size: bytes from the position
// (0: up to the stream's end). Raises EPxImageError on bad data.
void ReadJ2000(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress,
               bool paramsOnly, int64_t size = 0);
// format 0: a JP2 file; 1: a code stream. The record's FJ2000Rate below 1 is
// the size written as a fraction of the uncompressed size (else lossless),
// FJ2000ScalableBy 0 / 1 the LRCP / RLCP progression.
void WriteJ2000(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress, int format);

// The YCbCr tables (index: the 8-bit Cb or Cr sample).
struct TYCbCrTables {
    std::array<int, 256> CrToR, CbToB, CrToG, CbToG;
};
const TYCbCrTables& YCbCrTables();

// Registry adapters.
void ReadJ2000Codec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress,
                    const TPxReadArgs& args);
void WriteJP2Codec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress);
void WriteJ2KCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress);

} // namespace sx
