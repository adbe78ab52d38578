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

void ReadJPEGCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress,
                   const TPxReadArgs& args);
void WriteJPEGCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress);

// After every read: the IPTC datasets of the first APP13 marker into FIPTCInfo.
void ReadJPEGExtras(TIOParamsVals& params);
// Before a write: a changed FIPTCInfo into the first APP13 marker.
void StoreJPEGExtras(TIOParamsVals& params);

} // namespace sx
