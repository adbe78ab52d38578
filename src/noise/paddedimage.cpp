#include "noise/paddedimage.h"

#include "platform/exceptions.h"

#include <algorithm>

namespace sx {

TPaddedImage::TPaddedImage(int width, int height, int pad)
    : FWidth(width), FHeight(height), FPad(pad) {
    if (width < 0 || height < 0 || pad < 0) throw EInvalidOperation("Invalid working copy size");
    FStride = static_cast<ptrdiff_t>(width) + 2 * static_cast<ptrdiff_t>(pad);
    const size_t rows = static_cast<size_t>(height) + 2 * static_cast<size_t>(pad);
    try {
        FData.assign(static_cast<size_t>(FStride) * rows, 0u);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

void TPaddedImage::SetRow(int y, const TRGBTriple* src) {
    uint32_t* d = Row(y);
    for (int x = 0; x < FWidth; ++x) d[x] = PackPixel(src[x]);
}

void TPaddedImage::GetRow(int y, int x1, int x2, TRGBTriple* dst) const {
    const uint32_t* s = Row(y);
    for (int x = x1; x <= x2; ++x) *dst++ = UnpackPixel(s[x]);
}

void TPaddedImage::FillBorderBlack() {
    for (int y = -FPad; y < FHeight + FPad; ++y) {
        uint32_t* r = Row(y);
        if (y < 0 || y >= FHeight) {
            std::fill(r - FPad, r + FWidth + FPad, 0u);
        } else {
            std::fill(r - FPad, r, 0u);
            std::fill(r + FWidth, r + FWidth + FPad, 0u);
        }
    }
}

void TPaddedImage::FillBorderReplicate() {
    if (FWidth == 0 || FHeight == 0) return;
    for (int y = 0; y < FHeight; ++y) {
        uint32_t* r = Row(y);
        std::fill(r - FPad, r, r[0]);
        std::fill(r + FWidth, r + FWidth + FPad, r[FWidth - 1]);
    }
    for (int y = 1; y <= FPad; ++y) {
        std::copy(Row(0) - FPad, Row(0) + FWidth + FPad, Row(-y) - FPad);
        std::copy(Row(FHeight - 1) - FPad, Row(FHeight - 1) + FWidth + FPad, Row(FHeight - 1 + y) - FPad);
    }
}

} // namespace sx
