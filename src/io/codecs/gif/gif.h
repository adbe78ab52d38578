#pragma once
// GIF codec (GIF87a and GIF89a): one frame read by its index with its
// palette, position, delay, transparency and the file's comments, one frame
// written, and the frames counted. The LZW data go through the routines in
// the record's FGIFLZWDecode / FGIFLZWEncode or, when those are empty,
// through GIFLZWDecodeHook / GIFLZWEncodeHook.
#include "core/pxtypes.h"
#include "io/formats.h"

#include <string>

namespace sx {

// Reads frame FGIFImageIndex. imageCount receives the image blocks met in the
// whole file. Unless noAlpha the bitmap's alpha channel holds the frame's
// transparency (0 where the pixel has the transparent index). Raises
// EPxImageError when the file is no GIF, when it is cut short before the
// frame, or when the frame's data cannot be decoded; the bitmap is then left
// as it was. An index past the last frame reads only the header, the
// comments and the count.
void ReadGIFStream(TStream& stream, TPxBitmap& bitmap, int& imageCount, TIOParamsVals& params,
                   TPxProgressRec& progress, bool paramsOnly, bool noAlpha);
// Writes the bitmap as a one-frame GIF of FBitsPerSample bits (at most 8),
// with a graphic control block and the comment lines.
void WriteGIFStream(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress);

// Image blocks of a GIF file; 0 when it is not a GIF. A sub-block that runs
// past the end of the file ends the count.
int WalkGIFFrames(TStream& stream);
int WalkGIFFrames(const std::string& fileName);

// The Background a GIF load hands back: the transparent colour when there is
// one, else the file's background colour.
TRGBTriple GIFLoadedBackground(const TIOParamsVals& params);

// Registry adapters.
void ReadGIFCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress,
                  const TPxReadArgs& args);
void WriteGIFCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress);

} // namespace sx
