#pragma once
// The LZW coding of GIF image data. The image library never calls these by
// name: the application stores them into GIFLZWDecodeHook and
// GIFLZWEncodeHook (io/formats.h) at start-up.
#include "io/formats.h"

#include <cstdint>

namespace sx {

// Reads one frame's image data from the stream's position (the minimum code
// size byte, the sub-blocks and their terminator) into width x height
// palette indices, row by row from the top; interlaced data land in their
// display rows. On success the stream is left after the terminator; on
// failure (a minimum code size outside 2..9, a code past the table, End right
// after Clear with data left) it is put back where it was.
void GIFLZWDecode(TStream& stream, int height, int width, bool interlaced, uint8_t* buffer);

// Writes the minimum code size byte (codeSize, at least 2), the LZW data of
// the width x height indices in sub-blocks of 254 bytes (the last shorter)
// and the terminating 0 byte. Interlaced: rows in GIF interlace order.
void GIFLZWEncode(TStream& stream, int height, int width, bool interlaced, const uint8_t* buffer, int codeSize);

// Display row of the n-th row stored in GIF interlace order.
int GIFInterlacedRow(int n, int height);

} // namespace sx
