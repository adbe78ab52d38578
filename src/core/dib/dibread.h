#pragma once
// Readers of packed device-independent bitmaps: a header (40 bytes or one of
// the larger ones), the colour table and the pixel rows, bottom-up unless the
// height is negative. Packed DIBs come from other programs (the clipboard)
// and from video files, so every field is checked against the block before
// anything is allocated: a refused DIB throws EDibError naming the fault and
// leaves the target untouched.
//
// Read: 1, 4, 8, 16, 24 and 32 bits uncompressed; 16 and 32 bits with bit
// fields; the YUV frames of core/dib/yuv.h, from a given bits block only.
// Run-length and other compressions are refused.
#include "core/pxdibbitmap.h"
#include "platform/exceptions.h"

#include <cstddef>
#include <cstdint>

namespace sx {

class EDibError : public Exception {
    using Exception::Exception;
};

// Where the pixels are, when not right after the header and colour table (a
// frame of the video input, a file-style block with its own offset).
struct TDibBits {
    const uint8_t* Data = nullptr;
    size_t Size = 0;
};

// Decodes the packed DIB of dibSize bytes into bitmap: Pixel1Bit for a 1-bit
// DIB whose colour table is black then white, Pixel24RGB for everything
// else. Returns the DIB's bit count.
int ReadDIBToPxBitmap(const uint8_t* dib, size_t dibSize, TPxBitmap& bitmap, TDibBits bits = {});
// The same into a bottom-up DIB raster of 1 or 24 bits.
int ReadDIBToDibbitmap(const uint8_t* dib, size_t dibSize, TPxDibbitmap& target, TDibBits bits = {});

} // namespace sx
