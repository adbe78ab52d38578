/*
 * Keeps a 1-bit or 24-bit raster together with the header that describes it, and copies such
 * rasters to each other or into a TPxBitmap. Allocate sets the buffer, the size fields and the
 * header as one step, and the copying functions rely on them agreeing.
 */
#include "core/pxdibbitmap.h"

#include "platform/exceptions.h"

#include <cstring>
#include <new>

namespace sx {

TPxDibbitmap::TPxDibbitmap() {
    // Entry 0 stays at its default of zero, which is black.
    FBitmapInfo.bmiColors[1] = TPxDibQuad{255, 255, 255, 0};
}

TPxDibbitmap::~TPxDibbitmap() { FreeDIB(); }

void TPxDibbitmap::FreeDIB() {
    FBits.reset();
    FWidth = FHeight = FBitCount = FRowLen = 0;
}

void TPxDibbitmap::Allocate(int width, int height, int bitCount) {
    if (width <= 0 || height <= 0 || (bitCount != 1 && bitCount != 24)) return;
    // Rounds the row up to whole 32-bit units: 33 one-bit pixels give (33 + 31) / 32 * 4 = 8
    // bytes. The 64-bit arithmetic keeps large sizes from overflowing before the check below.
    const uint64_t rowLen = (static_cast<uint64_t>(width) * static_cast<uint64_t>(bitCount) + 31) / 32 * 4;
    const uint64_t size = rowLen * static_cast<uint64_t>(height);
    if (rowLen > INT32_MAX || size > UINT32_MAX) throw EOutOfMemory("Bitmap too large");
    // Freed only after the size check, so a request that is too large leaves the old raster. If
    // the allocation itself fails, the bitmap is left empty with all sizes 0.
    FreeDIB();
    FBits.reset(new (std::nothrow) uint8_t[size]());
    if (!FBits) throw EOutOfMemory();
    FWidth = width;
    FHeight = height;
    FBitCount = bitCount;
    FRowLen = static_cast<int32_t>(rowLen);
    FBitmapInfo.bmiHeader.biBitCount = static_cast<uint16_t>(bitCount);
    FBitmapInfo.bmiHeader.biWidth = width;
    FBitmapInfo.bmiHeader.biHeight = height;
    FBitmapInfo.bmiHeader.biSizeImage = static_cast<uint32_t>(size);
}

TPxBitmapPixelFormat TPxDibbitmap::GetPixelFormat() const {
    return FBitCount == 1 ? Pixel1Bit : FBitCount == 24 ? Pixel24RGB : PixelNone;
}

void TPxDibbitmap::Allocate(int width, int height, TPxBitmapPixelFormat pixelFormat) {
    if (pixelFormat == Pixel1Bit) Allocate(width, height, 1);
    else if (pixelFormat == Pixel24RGB) Allocate(width, height, 24);
}

void TPxDibbitmap::Assign(TPxBaseBitmap* source) {
    auto* dib = dynamic_cast<TPxDibbitmap*>(source);
    if (!dib || dib == this) return;
    Allocate(dib->FWidth, dib->FHeight, dib->FBitCount);
    // Equal width and depth give equal row lengths, so the raster can be copied as one block.
    if (FBits && dib->FBits)
        std::memcpy(FBits.get(), dib->FBits.get(), static_cast<size_t>(FRowLen) * static_cast<size_t>(FHeight));
}

void CopyFromDIB(TPxBitmap& bitmap, TPxDibbitmap* dib) {
    if (!dib) return;
    const int bits = dib->GetBitCount();
    if (bits != 1 && bits != 24) return;
    bitmap.Allocate(dib->GetWidth(), dib->GetHeight(), bits == 1 ? Pixel1Bit : Pixel24RGB);
    const size_t n = static_cast<size_t>(std::min(bitmap.GetRowLen(), dib->GetRowLen()));
    // Both sides are addressed by row number, so the bottom-up order of the DIB needs no handling
    // here.
    for (int y = 0; y < dib->GetHeight(); ++y) std::memcpy(bitmap.GetScanline(y), dib->GetScanline(y), n);
}

} // namespace sx
