#pragma once
// PNG through libpng. Alpha is read into the bitmap's alpha channel and
// written from it (RGB with alpha, or a transparent palette entry 0).
#include "io/formats.h"

namespace sx {

bool IsPNGStream(TStream& stream);
void ReadPNGCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress,
                  const TPxReadArgs& args);
void WritePNGCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress);

} // namespace sx
