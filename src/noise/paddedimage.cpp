#include "noise/paddedimage.h"

#include "platform/exceptions.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace sx {

namespace {

// Working copies are large and short-lived; fresh pages from the system cost
// more than a filter pass on them, so a few freed blocks are kept for reuse.
class BlockStore {
public:
    static constexpr size_t kKeepBytes = size_t{64} << 20;

    uint32_t* Take(size_t count) {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            for (size_t i = 0; i < FFree.size(); ++i) {
                if (FFree[i].second == count) {
                    uint32_t* p = FFree[i].first;
                    FKept -= count * sizeof(uint32_t);
                    FFree.erase(FFree.begin() + static_cast<ptrdiff_t>(i));
                    return p;
                }
            }
        }
        auto* p = static_cast<uint32_t*>(std::malloc(std::max<size_t>(count, 1) * sizeof(uint32_t)));
        if (!p) throw EOutOfMemory();
        return p;
    }

    void Give(uint32_t* p, size_t count) {
        std::lock_guard<std::mutex> lock(FMutex);
        const size_t bytes = count * sizeof(uint32_t);
        while (!FFree.empty() && FKept + bytes > kKeepBytes) {
            std::free(FFree.front().first);
            FKept -= FFree.front().second * sizeof(uint32_t);
            FFree.erase(FFree.begin());
        }
        if (bytes > kKeepBytes) {
            std::free(p);
            return;
        }
        FFree.emplace_back(p, count);
        FKept += bytes;
    }

private:
    std::mutex FMutex;
    std::vector<std::pair<uint32_t*, size_t>> FFree; // oldest first
    size_t FKept = 0;
};

BlockStore& Store() {
    static BlockStore* store = new BlockStore; // lives to the end of the process
    return *store;
}

} // namespace

TPaddedImage::TPaddedImage(int width, int height, int pad)
    : FWidth(width), FHeight(height), FPad(pad) {
    if (width < 0 || height < 0 || pad < 0) throw EInvalidOperation("Invalid working copy size");
    FStride = static_cast<ptrdiff_t>(width) + 2 * static_cast<ptrdiff_t>(pad);
    const size_t rows = static_cast<size_t>(height) + 2 * static_cast<size_t>(pad);
    FSize = CheckedMul<size_t>(static_cast<size_t>(FStride), rows);
    if (FSize > (size_t{1} << 40)) throw EOutOfMemory();
    FData = Store().Take(FSize);
    FillBorderBlack();
}

TPaddedImage::~TPaddedImage() {
    if (FData) Store().Give(FData, FSize);
}

void TPaddedImage::Swap(TPaddedImage& other) noexcept {
    std::swap(FWidth, other.FWidth);
    std::swap(FHeight, other.FHeight);
    std::swap(FPad, other.FPad);
    std::swap(FStride, other.FStride);
    std::swap(FSize, other.FSize);
    std::swap(FData, other.FData);
}

// Rows move as 4-byte words (little-endian), the last pixel as 3 bytes so
// that nothing past the row's end is touched.
void TPaddedImage::SetRow(int y, const TRGBTriple* src) {
    uint32_t* d = Row(y);
    const auto* s = reinterpret_cast<const uint8_t*>(src);
    int x = 0;
    if constexpr (std::endian::native == std::endian::little)
        for (; x + 1 < FWidth; ++x) {
            uint32_t v;
            std::memcpy(&v, s + 3 * x, 4);
            d[x] = v & 0xFFFFFFu;
        }
    for (; x < FWidth; ++x) d[x] = PackPixel(src[x]);
}

void TPaddedImage::GetRow(int y, int x1, int x2, TRGBTriple* dst) const {
    const uint32_t* s = Row(y);
    auto* d = reinterpret_cast<uint8_t*>(dst);
    int x = x1;
    if constexpr (std::endian::native == std::endian::little)
        for (; x < x2; ++x, d += 3) std::memcpy(d, s + x, 4); // the 4th byte is overwritten next
    for (; x <= x2; ++x, d += 3) {
        const TRGBTriple p = UnpackPixel(s[x]);
        std::memcpy(d, &p, 3);
    }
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
