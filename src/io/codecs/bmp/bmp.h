#pragma once
// BMP codec: Windows and OS/2 device-independent bitmaps (uncompressed
// 1/4/8/16/24/32 bits, RLE4, RLE8, bit fields; top-down files).
#include "io/formats.h"

#include "core/tbitmap.h"

#include <cstdint>
#include <vector>

namespace sx {

// The stream starts with "BM".
bool IsBMPStream(TStream& stream);
// Reads a bitmap at the stream's position. size: bytes the bitmap occupies
// from there (0 = take the file header's size). Raises EPxImageError on a
// malformed file; stops between rows when *progress.Aborting is set.
void ReadBMPStream(TStream& stream, TPxBitmap& bitmap, int64_t size, TIOParamsVals& params,
                   TPxProgressRec& progress, bool paramsOnly);
// Writes the bitmap at the stream's position in the depth and header kind the
// record asks for; replaces the record's colour map with the palette written.
void WriteBMPStream(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress);

// Writes a platform bitmap as an uncompressed Windows BMP in its own format:
// 1, 4 and 8 bits with its palette, 15 bits (5-5-5), 16 bits (5-6-5, with
// bit-field masks), 24 bits, 32 bits (blue, green, red and a zero byte);
// the device format is written as 32 bits. Raises EPxImageError for an empty
// bitmap or a custom format.
void WriteDIBStream(TStream& stream, TBitmap& bitmap);

// Row codecs, exposed for tests. A row holds one index a byte.
void BMPEncodeRLE8Row(const uint8_t* row, int width, std::vector<uint8_t>& out);
void BMPEncodeRLE4Row(const uint8_t* row, int width, std::vector<uint8_t>& out);

// Registry adapters.
void ReadBMPCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress,
                  const TPxReadArgs& args);
void WriteBMPCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress);

} // namespace sx
