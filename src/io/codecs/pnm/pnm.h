#pragma once
// PBM, PGM and PPM: plain (P1-P3) and raw (P4-P6) forms are read, the raw
// forms written (maximum value 255). Samples of any maximum value up to 65535
// (two bytes a raw sample above 255) are read as 8-bit levels. Header
// comments go to and come from FPXMComments.
#include "io/formats.h"

#include <string>

namespace sx {

// Next header token: "" at the end, "#text" for a comment (trimmed), else a
// run of ASCII letters and digits.
void PXMReadToken(TStream& stream, std::string& token);
// True when the stream starts with a P1-P6 header of positive size; the
// position is restored.
bool IsPXMStream(TStream& stream);
// Raises EPxImageError on a malformed or truncated file.
void ReadPXMStream(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress,
                   bool paramsOnly);
void WritePXMStream(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress);

void ReadPXMCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress,
                  const TPxReadArgs& args);
void WritePXMCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress);

} // namespace sx
