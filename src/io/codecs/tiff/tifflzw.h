#pragma once
// The LZW code stream of TIFF (compression 5): codes most significant bit
// first, Clear 256, End 257, first free code 258, widths 9 to 12 bits that
// grow one code earlier than GIF's. The application installs both routines
// into TIFFLZWDecodeHook and TIFFLZWEncodeHook; the codecs call them there.
#include "io/formats.h"

#include <cstdint>

namespace sx {

// One strip, row by row. First call (state nullptr): starts on `data`, whose
// `size` bytes are the strip (its end counts as End), and returns the first
// row. Later calls with data: the next `count` bytes (the decoder reads on
// from its own position; `data` and `size` are not used). Closing call (data
// nullptr): frees the state, returns nullptr. A stream that is corrupt or
// ends before the row is full gives nullptr; the state stays for the closing call.
uint8_t* TIFFLZWDecode(const uint8_t* data, int64_t size, int count, void*& state);

// One strip, in pieces. First call (state nullptr): writes Clear and encodes
// `count` bytes; later calls with data encode `count` more; the closing call
// (data nullptr) writes the last prefix and End, pads to a whole byte and
// frees the state. Bytes go to the stream in pieces of up to 254. A short
// write frees the state and raises EPxImageError.
void TIFFLZWEncode(const uint8_t* data, int count, TStream* stream, void*& state);

} // namespace sx
