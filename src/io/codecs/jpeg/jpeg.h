#pragma once
// JPEG through libjpeg: 24-bit rows in the bitmap's own blue, green, red
// order, gray and CMYK streams, decode scaling, density and kept markers.
#include "io/formats.h"

#include <cstdint>

namespace sx {

// Absolute position of the first FF D8 FF among the 100 positions from the
// current one; -1 when there is none. The position is restored.
int64_t FindJPEGStart(TStream& stream);
bool IsJPEGStream(TStream& stream);

void InvertedCMYKToBGR(const uint8_t* cmyk, uint8_t* bgr, int count);
void BGRToInvertedCMYK(const uint8_t* bgr, uint8_t* cmyk, int count);

// The reader with its two extras: `tables` (or nullptr) holds the tables of
// an abbreviated stream (a TIFF page's JPEG tables), read before the image;
// forceRGB reads three components as RGB with no colour conversion (TIFF
// strips whose samples are RGB).
void ReadJPEGStream(TStream& stream, TStream* tables, TPxBitmap& bitmap, TIOParamsVals& params,
                    TPxProgressRec& progress, const TPxReadArgs& args, bool forceRGB);
void ReadJPEGCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress,
                   const TPxReadArgs& args);
void WriteJPEGCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress);

// After every read: the IPTC datasets of the first APP13 marker into
// FIPTCInfo, the EXIF block of the first APP1 marker into the EXIF fields
// (and its resolution, when the JPEG gave no real density).
void ReadJPEGExtras(TIOParamsVals& params);
// Before a write: a changed FIPTCInfo into the first APP13 marker.
void StoreJPEGExtras(TIOParamsVals& params);

} // namespace sx
