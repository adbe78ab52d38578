/*
 * Builds packed DIBs in memory from a bitmap and paints through a selection mask. The rectangle is
 * clipped, brought to 1 or 24 bits and written as header, table and rows from the last one up. The
 * masked functions both work on a copy of the mask's box: one fills the box and lays the selected
 * pixels over it before packing, the other sends a filled box back through the mask.
 */
#include "core/dib/dibwrite.h"

#include "core/imagingproc.h"
#include "core/pxdibbitmap.h"

#include <algorithm>
#include <cstring>

namespace sx {

namespace {

// The mask's box of bitmap, in its format and palette.
void CopyMaskBox(TPxBitmap& bitmap, const TPxMask& mask, TPxBitmap& box) {
    CopyImageArea(bitmap, mask.X1, mask.Y1, mask.X2 - mask.X1 + 1, mask.Y2 - mask.Y1 + 1, box);
}

} // namespace

std::vector<uint8_t> CreateClipboardDIB(TPxBitmap& bitmap, int x1, int y1, int x2, int y2) {
    if (x2 == 0) x2 = bitmap.GetWidth();
    if (y2 == 0) y2 = bitmap.GetHeight();
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, bitmap.GetWidth());
    y2 = std::min(y2, bitmap.GetHeight());
    if (x2 <= x1 || y2 <= y1) return {};
    const TPxBitmapPixelFormat format = bitmap.GetPixelFormat();
    if (format != Pixel1Bit && format != Pixel24RGB) {
        // Gray, paletted and 16-bit images go as their 24-bit colours.
        TPxBitmap copy;
        CopyImageArea(bitmap, x1, y1, x2 - x1, y2 - y1, copy);
        copy.ConvertPixelFormat(Pixel24RGB);
        // The zeros stand for the copy's full size, and as copy is now Pixel24RGB the second call
        // cannot come here again.
        return CreateClipboardDIB(copy, 0, 0, 0, 0);
    }
    const bool oneBit = format == Pixel1Bit;
    const int width = x2 - x1, height = y2 - y1;
    const size_t rowLen = RowLen(uint32_t(width), oneBit ? 1 : 24);
    const size_t headerBytes = sizeof(TPxDibHeader) + (oneBit ? 2 * sizeof(TPxDibQuad) : 0);
    // Both depths keep four spare bytes after the rows.
    std::vector<uint8_t> dib(headerBytes + 4 + rowLen * size_t(height), 0);
    TPxDibHeader h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = oneBit ? 1 : 24;
    std::memcpy(dib.data(), &h, sizeof h);
    if (oneBit) {
        // The first entry stays at the zeros of the vector, which is black.
        const TPxDibQuad white{255, 255, 255, 255};
        std::memcpy(dib.data() + sizeof h + sizeof(TPxDibQuad), &white, sizeof white);
    }
    uint8_t* out = dib.data() + headerBytes;
    for (int y = y2 - 1; y >= y1; --y, out += rowLen) {
        const auto* row = static_cast<const uint8_t*>(bitmap.GetScanline(y));
        // x1 may fall inside a byte of a 1-bit row, so that copy works in bits.
        if (oneBit) CopyBitRun(out, row, 0, x1, width, bitmap.GetRowLen());
        else std::memcpy(out, row + 3 * size_t(x1), 3 * size_t(width));
    }
    return dib;
}

std::vector<uint8_t> MaskedClipboardDIB(TPxBitmap& bitmap, const TPxMask& mask, TColor background) {
    if (mask.IsEmpty()) return {};
    TPxBitmap box;
    CopyMaskBox(bitmap, mask, box);
    // Pixels of the box outside the selection would otherwise be undefined.
    box.Fill(background);
    mask.CopyPxBitmapMasked(box, bitmap, true, false);
    return CreateClipboardDIB(box, 0, 0, 0, 0);
}

void FillMasked(TPxBitmap& bitmap, const TPxMask& mask, TColor colour) {
    if (mask.IsEmpty()) return;
    TPxBitmap box;
    CopyMaskBox(bitmap, mask, box);
    // Only the box's size and format matter here, since its pixels are overwritten.
    box.Fill(colour);
    mask.CopyPxBitmapMasked(bitmap, box, false, true);
}

} // namespace sx
