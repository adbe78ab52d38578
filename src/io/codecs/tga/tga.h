#pragma once
// Truevision TGA images: colour-mapped, true-colour and gray, raw or
// run-length coded, with the TGA 2.0 extension area and footer (author, date,
// job name, key colour, aspect ratio, gamma).
#include "io/formats.h"

#include <cstdint>

namespace sx {

class TStream;
class TPxBitmap;
class TIOParamsVals;
struct TPxProgressRec;

// The 18-byte header names a known image type and depth and a colour map
// type below 2. The position is restored.
bool IsTGAStream(TStream& stream);

// size: the TGA bytes from the position (the footer is their last 26); 0 takes
// the rest of the stream. A 32-bit image with 8 alpha bits fills the bitmap's
// alpha channel unless compositeAlpha drops them.
void ReadTGAStream(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, int64_t size, TPxProgressRec& progress,
                   bool paramsOnly, bool compositeAlpha);
// Writes Pixel24RGB and Pixel1Bit bitmaps; the alpha comes from the bitmap's
// alpha channel when it is not full.
void WriteTGAStream(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress);

void ReadTGACodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress,
                  const TPxReadArgs& args);
void WriteTGACodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress);

} // namespace sx
