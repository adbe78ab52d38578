/*
 * Holds bitmap pixels in plain process memory and picks which kind of bitmap the program creates.
 * A new raster starts as 0 x 0 pfDevice, so callers set a format and a size, in either order,
 * before writing rows. Both setters build a zeroed replacement block first and swap it in last; a
 * change of size carries rows over, a change of format does not. Row addresses are worked out from
 * the current width and format, so a pointer from ScanLine goes stale once either changes.
 */
#include "core/tbitmap.h"

#include "platform/exceptions.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <unistd.h>
#include <vector>

namespace sx {

int TPixelFormatBits(TPixelFormat format) {
    switch (format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit: // five bits a channel, each pixel still a 16-bit word
    case pf16bit: return 16;
    case pf24bit: return 24;
    case pf32bit: return 32;
    default: return 0;
    }
}

namespace {

// Rows top-down in one vector; device and custom formats are held as 32 bits.
class TMemoryBitmap final : public TBitmap {
public:
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    TPixelFormat PixelFormat() const override { return FFormat; }
    // New rows are had before the old ones go: a size or format that cannot
    // be allocated leaves the bitmap as it was.
    void SetPixelFormat(TPixelFormat format) override {
        // Setting the current format again is a no-op that keeps both pixels and palette.
        if (format == FFormat) return;
        std::vector<uint8_t> pixels = NewRows(FWidth, FHeight, format);
        FFormat = format;
        FPixels = std::move(pixels);
        // The palette starts over in black at the size the format needs, or empty above 8 bits; a
        // 1-bit bitmap gets white as entry 1.
        FPalette.assign(PaletteFor(format), TRGBTriple{0, 0, 0});
        if (format == pf1bit && FPalette.size() == 2) FPalette[1] = TRGBTriple{255, 255, 255};
    }
    void SetSize(int width, int height) override {
        width = std::max(width, 0);
        height = std::max(height, 0);
        if (width == FWidth && height == FHeight) return;
        std::vector<uint8_t> pixels = NewRows(width, height, FFormat);
        // Must be read before FWidth changes, because Stride() is derived from it.
        const size_t oldStride = static_cast<size_t>(Stride());
        const int oldHeight = FHeight;
        FWidth = width;
        FHeight = height;
        const size_t stride = static_cast<size_t>(Stride());
        // Bytes, not pixels: narrowing a 24-bit bitmap from 5 to 3 pixels goes from a 16-byte to a
        // 12-byte row, so 12 bytes of each kept row are copied.
        const size_t keep = std::min(stride, oldStride);
        for (int y = 0; keep > 0 && y < std::min(oldHeight, FHeight); ++y)
            std::memcpy(pixels.data() + stride * static_cast<size_t>(y), FPixels.data() + oldStride * static_cast<size_t>(y),
                        keep);
        FPixels = std::move(pixels);
    }
    uint8_t* ScanLine(int y) override { return FPixels.data() + static_cast<size_t>(Stride()) * static_cast<size_t>(y); }
    long long RowStride() const override { return Stride(); }
    int PaletteSize() const override { return static_cast<int>(FPalette.size()); }
    void SetPaletteEntries(int first, int count, const TRGBTriple* entries) override {
        // Indexes outside the palette are skipped one by one, so entries[i] still belongs to index
        // first + i.
        for (int i = 0; i < count; ++i)
            if (first + i >= 0 && first + i < PaletteSize()) FPalette[static_cast<size_t>(first + i)] = entries[i];
    }
    int GetPaletteEntries(int first, int count, TRGBTriple* entries) const override {
        int n = 0;
        for (int i = 0; i < count && first + i < PaletteSize(); ++i, ++n)
            if (first + i >= 0) entries[i] = FPalette[static_cast<size_t>(first + i)];
        return n;
    }
    TCanvas* Canvas() override { return nullptr; }

private:
    int Bits() const {
        const int b = TPixelFormatBits(FFormat);
        // Has to match the fallback in NewRows, or Stride() would disagree with the allocated
        // block.
        return b ? b : 32;
    }
    int Stride() const { return static_cast<int>(RowLen(static_cast<uint32_t>(FWidth), static_cast<uint32_t>(Bits()))); }
    static size_t PaletteFor(TPixelFormat f) { return f == pf1bit ? 2 : f == pf4bit ? 16 : f == pf8bit ? 256 : 0; }
    static std::vector<uint8_t> NewRows(int width, int height, TPixelFormat format) {
        const int bits = TPixelFormatBits(format) ? TPixelFormatBits(format) : 32;
        // Rounds up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, hence 4 words or 16
        // bytes.
        const uint64_t stride = (static_cast<uint64_t>(width) * static_cast<uint64_t>(bits) + 31) / 32 * 4;
        // More than the machine holds would only be paged to death.
        const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
        const uint64_t machine = pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : uint64_t{1} << 40;
        // Stride() returns an int, hence the first limit. Testing it first also keeps the product
        // with the height within 64 bits.
        if (stride > static_cast<uint64_t>(INT32_MAX) || stride * static_cast<uint64_t>(height) > machine)
            throw EOutOfMemory("Image too large");
        try {
            return std::vector<uint8_t>(static_cast<size_t>(stride) * static_cast<size_t>(height), 0);
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
    }

    int FWidth = 0;
    int FHeight = 0;
    TPixelFormat FFormat = pfDevice;
    std::vector<uint8_t> FPixels;
    std::vector<TRGBTriple> FPalette;
};

TBitmapFactory gFactory = nullptr;

} // namespace

void SetTBitmapFactory(TBitmapFactory factory) { gFactory = factory; }

// The factory is looked up on each call, so a change affects only bitmaps created afterwards.
std::unique_ptr<TBitmap> NewTBitmap() { return gFactory ? gFactory() : NewMemoryTBitmap(); }

std::unique_ptr<TBitmap> NewMemoryTBitmap() { return std::make_unique<TMemoryBitmap>(); }

} // namespace sx
