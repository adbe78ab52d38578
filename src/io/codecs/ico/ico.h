#pragma once
// Windows icon and cursor readers (never written). A file holds a directory
// of images; the record's FICOImageIndex / FCURImageIndex picks the one read.
// The AND mask becomes the bitmap's alpha channel, and the masked pixels take
// the record's background colour.
#include "io/formats.h"

namespace sx {

// The stream holds more than 22 bytes, a header of type 1 (icon) or 2
// (cursor) with images, and a directory whose entries all point behind
// themselves. The position is restored.
bool IsICOStream(TStream& stream);
bool IsCURStream(TStream& stream);

// Read the chosen image at the stream's position. An image index out of
// range returns with nothing changed. noAlpha: no alpha channel is made (own
// alpha of 32-bit images is blended onto the background instead). Raises
// EPxImageError on a malformed file.
void ReadICOStream(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, bool paramsOnly,
                   TPxProgressRec& progress, bool noAlpha, int64_t size = 0);
void ReadCURStream(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, bool paramsOnly,
                   TPxProgressRec& progress, bool noAlpha, int64_t size = 0);

// Registry adapters.
void ReadICOCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress,
                  const TPxReadArgs& args);
void ReadCURCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress,
                  const TPxReadArgs& args);

} // namespace sx
