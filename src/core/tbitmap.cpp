#include "core/tbitmap.h"

#include <algorithm>
#include <cstring>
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
    void SetPixelFormat(TPixelFormat format) override {
        if (format == FFormat) return;
        FFormat = format;
        FPixels.assign(static_cast<size_t>(Stride()) * static_cast<size_t>(FHeight), 0);
        FPalette.assign(PaletteFor(format), TRGBTriple{0, 0, 0});
        if (format == pf1bit && FPalette.size() == 2) FPalette[1] = TRGBTriple{255, 255, 255};
    }
    void SetSize(int width, int height) override {
        width = std::max(width, 0);
        height = std::max(height, 0);
        if (width == FWidth && height == FHeight) return;
        const size_t oldStride = static_cast<size_t>(Stride());
        const int oldHeight = FHeight;
        std::vector<uint8_t> old = std::move(FPixels);
        FWidth = width;
        FHeight = height;
        const size_t stride = static_cast<size_t>(Stride());
        FPixels.assign(stride * static_cast<size_t>(FHeight), 0);
        const size_t keep = std::min(stride, oldStride);
        for (int y = 0; keep > 0 && y < std::min(oldHeight, FHeight); ++y)
            std::memcpy(FPixels.data() + stride * static_cast<size_t>(y), old.data() + oldStride * static_cast<size_t>(y),
                        keep);
    }
    uint8_t* ScanLine(int y) override { return FPixels.data() + static_cast<size_t>(Stride()) * static_cast<size_t>(y); }
    long long RowStride() const override { return Stride(); }
    int PaletteSize() const override { return static_cast<int>(FPalette.size()); }
    void SetPaletteEntries(int first, int count, const TRGBTriple* entries) override {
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
        return b ? b : 32;
    }
    int Stride() const { return static_cast<int>(RowLen(static_cast<uint32_t>(FWidth), static_cast<uint32_t>(Bits()))); }
    static size_t PaletteFor(TPixelFormat f) { return f == pf1bit ? 2 : f == pf4bit ? 16 : f == pf8bit ? 256 : 0; }

    int FWidth = 0;
    int FHeight = 0;
    TPixelFormat FFormat = pfDevice;
    std::vector<uint8_t> FPixels;
    std::vector<TRGBTriple> FPalette;
};

TBitmapFactory gFactory = nullptr;

} // namespace

void SetTBitmapFactory(TBitmapFactory factory) { gFactory = factory; }

std::unique_ptr<TBitmap> NewTBitmap() { return gFactory ? gFactory() : NewMemoryTBitmap(); }

std::unique_ptr<TBitmap> NewMemoryTBitmap() { return std::make_unique<TMemoryBitmap>(); }

} // namespace sx
