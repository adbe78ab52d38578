#pragma once
// TPxDibbitmap: a bottom-up 1-bit or 24-bit raster laid out as a
// device-independent bitmap (header, two palette entries, rows padded to 4
// bytes), a fast drawable buffer for the thumbnail view, the multi-image
// I/O and the clipboard reader. The Qt side draws it and paints onto it
// (qtglue/pxrender_qt.h).
#include "core/pxbitmap.h"

#include <cstdint>
#include <memory>

namespace sx {

#pragma pack(push, 1)
// The 40-byte header of a device-independent bitmap.
struct TPxDibHeader {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0; // positive: rows bottom-up
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
// A palette entry: blue, green, red, reserved.
struct TPxDibQuad {
    uint8_t rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};
// Header followed by two palette entries (black, white).
struct TPxDibInfo {
    TPxDibHeader bmiHeader;
    TPxDibQuad bmiColors[2];
};
#pragma pack(pop)
static_assert(sizeof(TPxDibHeader) == 40);
static_assert(sizeof(TPxDibInfo) == 48);

class TPxDibbitmap final : public TPxBaseBitmap {
public:
    TPxDibbitmap();
    ~TPxDibbitmap() override;
    TPxDibbitmap(const TPxDibbitmap&) = delete;
    TPxDibbitmap& operator=(const TPxDibbitmap&) = delete;

    // Nothing when a side is 0 or below or bitCount is neither 1 nor 24.
    void Allocate(int width, int height, int bitCount);
    void FreeDIB();

    // Row 0 is the top row, the last row of the memory (bottom-up).
    void* GetScanline(int row) override {
        return FBits.get() + static_cast<size_t>(FHeight - 1 - row) * static_cast<size_t>(FRowLen);
    }
    int GetBitCount() const override { return FBitCount; }
    int GetHeight() const override { return FHeight; }
    int GetWidth() const override { return FWidth; }
    TPxBitmapPixelFormat GetPixelFormat() const override;
    int GetRowLen() const override { return FRowLen; }
    void Allocate(int width, int height, TPxBitmapPixelFormat pixelFormat) override;
    // Only from another TPxDibbitmap: same size, depth and pixels.
    void Assign(TPxBaseBitmap* source) override;

    const TPxDibInfo& BitmapInfo() const { return FBitmapInfo; }
    uint8_t* Bits() { return FBits.get(); }
    const uint8_t* Bits() const { return FBits.get(); }

private:
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FBitCount = 0;
    int32_t FRowLen = 0;
    TPxDibInfo FBitmapInfo;
    std::unique_ptr<uint8_t[]> FBits;
};

// Fills bitmap from a DIB bitmap (size and pixels): Pixel1Bit for 1 bit,
// Pixel24RGB for 24 bits; nothing for nullptr or another depth.
void CopyFromDIB(TPxBitmap& bitmap, TPxDibbitmap* dib);

} // namespace sx
