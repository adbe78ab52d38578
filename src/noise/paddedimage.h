#pragma once
// Working copy of an image for the window filters: 4-byte pixels (blue, green,
// red, 0) in rows, surrounded by a border so that window loops need no bounds
// tests. Row(y)[x] is valid for x and y from -Pad() to size + Pad() - 1.
#include "core/pxtypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace sx {

inline uint32_t PackPixel(TRGBTriple p) {
    return uint32_t(p.rgbtBlue) | uint32_t(p.rgbtGreen) << 8 | uint32_t(p.rgbtRed) << 16;
}
inline TRGBTriple UnpackPixel(uint32_t v) {
    return TRGBTriple{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)};
}

// The order of a row's triples: the bitmap's (blue, green, red), or an
// array's (red, green, blue) that a run reads and writes in place.
enum class TTripleOrder : uint8_t { Bgr, Rgb };

// Unpacks n 4-byte pixels into triples (with AVX2 where MaxIsa() allows).
void UnpackPixels(const uint32_t* src, int n, TRGBTriple* dst, TTripleOrder order = TTripleOrder::Bgr);

class TPaddedImage {
public:
    TPaddedImage() = default;
    // The border starts black, unless fillBorder is false and the caller
    // fills it (FillBorderBlack over row ranges, say on the threads that load
    // the rows); the inside is undefined until rows are set.
    TPaddedImage(int width, int height, int pad, bool fillBorder = true);
    // Over storage of the caller's, StorageSize(width, height, pad) pixels,
    // which stays the caller's; the border is not filled.
    TPaddedImage(int width, int height, int pad, uint32_t* storage);
    static size_t StorageSize(int width, int height, int pad);
    ~TPaddedImage();
    TPaddedImage(TPaddedImage&& other) noexcept { Swap(other); }
    TPaddedImage& operator=(TPaddedImage&& other) noexcept {
        Swap(other);
        return *this;
    }
    void Swap(TPaddedImage& other) noexcept;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Pad() const { return FPad; }

    uint32_t* Row(int y) { return FData + RowOffset(y); }
    const uint32_t* Row(int y) const { return FData + RowOffset(y); }

    // Packs width triples into row y (with AVX2 where MaxIsa() allows).
    void SetRow(int y, const TRGBTriple* src, TTripleOrder order = TTripleOrder::Bgr);
    // Unpacks columns x1..x2 (inclusive) of row y into dst[0..].
    void GetRow(int y, int x1, int x2, TRGBTriple* dst, TTripleOrder order = TTripleOrder::Bgr) const;

    // Border handling: a black border, or the edge pixels repeated outwards
    // (the same as clamping window coordinates into the image).
    void FillBorderBlack() { FillBorderBlack(0, FHeight); }
    // The border beside rows y0..y1 - 1, and above (below) the image when
    // y0 is 0 (y1 is the height).
    void FillBorderBlack(int y0, int y1);
    void FillBorderReplicate();

private:
    ptrdiff_t RowOffset(int y) const {
        return static_cast<ptrdiff_t>(y + FPad) * FStride + FPad;
    }
    int FWidth = 0, FHeight = 0, FPad = 0;
    ptrdiff_t FStride = 0;
    size_t FSize = 0;           // pixels of FData
    uint32_t* FData = nullptr;  // a work block (platform/workblocks.h), or the caller's
    bool FOwned = false;
};

} // namespace sx
