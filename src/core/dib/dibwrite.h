#pragma once
// Packed device-independent bitmaps for the clipboard: a 40-byte header,
// the colour table (1 bit only) and the rows bottom-up, each padded to 4
// bytes.
#include "core/pxbitmap.h"
#include "core/pxmask.h"

#include <cstdint>
#include <vector>

namespace sx {

// The rectangle x1..x2 - 1, y1..y2 - 1 of bitmap as a packed DIB; x2 = 0
// means the width, y2 = 0 the height; the rectangle is clipped to the image.
// Pixel1Bit gives 1 bit with the table black, white; every other format 24
// bits. An empty rectangle or image gives an empty block.
std::vector<uint8_t> CreateClipboardDIB(TPxBitmap& bitmap, int x1, int y1, int x2, int y2);

// The mask's box of bitmap as a packed DIB: the selected pixels, background
// elsewhere.
std::vector<uint8_t> MaskedClipboardDIB(TPxBitmap& bitmap, const TPxMask& mask, TColor background);

// Fills the selected pixels of bitmap with colour (the mask's box, through the mask).
void FillMasked(TPxBitmap& bitmap, const TPxMask& mask, TColor colour);

} // namespace sx
