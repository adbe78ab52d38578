#pragma once
// PCX (PaintBrush) images: monochrome, 2-bit, 16-colour planar, 4- and
// 8-bit palette and 24-bit three-plane, with or without run-length coding.
#include "io/formats.h"

#include <cstdint>
#include <vector>

namespace sx {

class TStream;
class TPxBitmap;
class TIOParamsVals;
struct TPxProgressRec;

// size: the PCX bytes from the stream's position (the 256-colour palette is
// their last 768); 0 takes the rest of the stream.
void ReadPCXStream(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, int64_t size, TPxProgressRec& progress,
                   bool paramsOnly);
void WritePCXStream(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress);

// Run-length coding of one plane line: `count` bytes taken every `stride`-th
// from source + first. Runs are cut at 63; a run or a single byte of 192 or
// more becomes a count byte and the value; an odd count gets a 0 byte
// appended. Returns the bytes written to data (at most 2 x count + 1).
int PcxEncodeLine(uint8_t* data, const uint8_t* source, int count, int stride, int first);

// Decodes plane lines one after another from a stream, reading at most `size`
// bytes from its position; a run may go on into the next line.
class TPcxLineDecoder {
public:
    TPcxLineDecoder(TStream& stream, int64_t size, bool rle) : FStream(stream), FLeft(size), FRle(rle) {}
    // Fills `count` bytes; false when the data end first.
    bool DecodeLine(uint8_t* line, int count);

private:
    bool Refill();
    TStream& FStream;
    int64_t FLeft;
    bool FRle;
    int FRunLeft = 0;
    uint8_t FRunValue = 0;
    std::vector<uint8_t> FBuf;
    size_t FPos = 0, FEnd = 0;
};

void ReadPCXCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress,
                  const TPxReadArgs& args);
void WritePCXCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress);

} // namespace sx
