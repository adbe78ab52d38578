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
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    TPixelFormat PixelFormat() const override { return format_; }
    void SetPixelFormat(TPixelFormat format) override {
        if (format == format_) return;
        format_ = format;
        pixels_.assign(static_cast<size_t>(Stride()) * static_cast<size_t>(height_), 0);
        palette_.assign(PaletteFor(format), TRGBTriple{0, 0, 0});
        if (format == pf1bit && palette_.size() == 2) palette_[1] = TRGBTriple{255, 255, 255};
    }
    void SetSize(int width, int height) override {
        width = std::max(width, 0);
        height = std::max(height, 0);
        if (width == width_ && height == height_) return;
        const size_t oldStride = static_cast<size_t>(Stride());
        const int oldHeight = height_;
        std::vector<uint8_t> old = std::move(pixels_);
        width_ = width;
        height_ = height;
        const size_t stride = static_cast<size_t>(Stride());
        pixels_.assign(stride * static_cast<size_t>(height_), 0);
        const size_t keep = std::min(stride, oldStride);
        for (int y = 0; keep > 0 && y < std::min(oldHeight, height_); ++y)
            std::memcpy(pixels_.data() + stride * static_cast<size_t>(y), old.data() + oldStride * static_cast<size_t>(y),
                        keep);
    }
    uint8_t* ScanLine(int y) override { return pixels_.data() + static_cast<size_t>(Stride()) * static_cast<size_t>(y); }
    long long RowStride() const override { return Stride(); }
    int PaletteSize() const override { return static_cast<int>(palette_.size()); }
    void SetPaletteEntries(int first, int count, const TRGBTriple* entries) override {
        for (int i = 0; i < count; ++i)
            if (first + i >= 0 && first + i < PaletteSize()) palette_[static_cast<size_t>(first + i)] = entries[i];
    }
    int GetPaletteEntries(int first, int count, TRGBTriple* entries) const override {
        int n = 0;
        for (int i = 0; i < count && first + i < PaletteSize(); ++i, ++n)
            if (first + i >= 0) entries[i] = palette_[static_cast<size_t>(first + i)];
        return n;
    }
    TCanvas* Canvas() override { return nullptr; }

private:
    int Bits() const {
        const int b = TPixelFormatBits(format_);
        return b ? b : 32;
    }
    int Stride() const { return static_cast<int>(RowLen(static_cast<uint32_t>(width_), static_cast<uint32_t>(Bits()))); }
    static size_t PaletteFor(TPixelFormat f) { return f == pf1bit ? 2 : f == pf4bit ? 16 : f == pf8bit ? 256 : 0; }

    int width_ = 0;
    int height_ = 0;
    TPixelFormat format_ = pfDevice;
    std::vector<uint8_t> pixels_;
    std::vector<TRGBTriple> palette_;
};

TBitmapFactory gFactory = nullptr;

} // namespace

void SetTBitmapFactory(TBitmapFactory factory) { gFactory = factory; }

std::unique_ptr<TBitmap> NewTBitmap() { return gFactory ? gFactory() : NewMemoryTBitmap(); }

std::unique_ptr<TBitmap> NewMemoryTBitmap() { return std::make_unique<TMemoryBitmap>(); }

} // namespace sx
