/*
 * Builds a palette of 1 to 256 entries for a bitmap, then tells which entry a colour maps to. The
 * constructor tries the lossless cases first, the gray identity and the exact colour list, and
 * otherwise runs a median cut or a neural network. What it leaves in FGray, FExact, FNeuQuant or
 * FMedianCut decides how ColorToIndex answers from then on. InstallPxQuantizer registers a factory
 * that returns such objects through their base class.
 */
#include "io/quant/quantizer.h"

#include "core/colour/reduce.h"
#include "core/pxbitmap.h"
#include "io/quant/mediancut.h"
#include "io/quant/neuquant.h"
#include "io/pixrows.h"

#include <algorithm>
#include <cmath>

namespace sx {

namespace {

// The image's distinct colours in order of first appearance (rows from the
// top, pixels from the left); false as soon as there are more than n.
bool ExactPalette(TPxBitmap& bitmap, int n, std::vector<TRGBTriple>& colours,
                  std::unordered_map<uint32_t, int>& index) {
    const int width = bitmap.GetWidth();
    // Packed colours use 24 bits, so this start value equals no pixel.
    uint32_t last = 0xFFFFFFFF; // runs of one colour skip the lookup
    for (int y = 0; y < bitmap.GetHeight(); ++y) {
        const TRGBTriple* p = bitmap.Scanline<TRGBTriple>(y);
        for (int x = 0; x < width; ++x) {
            const uint32_t c = TPxQuantizer::PackColour(p[x]);
            if (c == last) continue;
            last = c;
            if (index.contains(c)) continue;
            // The index keeps its first n colours on this exit, so the constructor clears it
            // before it takes another method.
            if (static_cast<int>(colours.size()) >= n) return false;
            index.emplace(c, static_cast<int>(colours.size()));
            colours.push_back(p[x]);
        }
    }
    return true;
}

} // namespace

int NeuQuantSamplingFactor(int64_t pixels) {
    if (pixels < 2000) return 1;
    // 2000 pixels give 2, 150000 give 13 + 2 = 15, and large images stop at 30.
    const double f = std::nearbyint(double(pixels - 2000) * 13 / 148000 + 2);
    return static_cast<int>(std::clamp(f, 1.0, 30.0));
}

int NeuQuantFactor(int sampling, int64_t pixels) {
    if (sampling == -1) return NeuQuantSamplingFactor(pixels);
    // Quality 100 gives factor 1, 50 gives 14 + 1 = 15 and 0 gives 30.
    return static_cast<int>((100 - std::clamp(sampling, 0, 100)) / 100.0 * 29) + 1;
}

TPxQuantizer::TPxQuantizer(TPxBitmap& bitmap, TRGBTriple* palette, int /*limit*/, int colourCount, int sampling,
                           int /*method*/) {
    // The methods read 24-bit rows: another format is read from a copy.
    TPxBitmap copy;
    if (bitmap.GetPixelFormat() != Pixel24RGB) {
        copy.Allocate(bitmap.GetWidth(), bitmap.GetHeight(), Pixel24RGB);
        for (int y = 0; y < bitmap.GetHeight(); ++y) codec::GetRowBGR(bitmap, y, copy.Scanline<uint8_t>(y));
    }
    // The copy dies with the constructor, so no method may keep a reference to source.
    TPxBitmap& source = bitmap.GetPixelFormat() == Pixel24RGB ? bitmap : copy;
    const int n = std::clamp(colourCount, 1, 256);
    FPalette.assign(n, TRGBTriple{0, 0, 0});
    if (n == 256 && IsGray24(source)) {
        FGray = true;
        for (int i = 0; i < 256; ++i)
            FPalette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
    } else if (std::vector<TRGBTriple> colours; ExactPalette(source, n, colours, FExactIndex)) {
        FExact = true;
        std::copy(colours.begin(), colours.end(), FPalette.begin());
    } else if (n < 128) {
        FExactIndex.clear();
        FMedianCut = std::make_unique<TMedianCut>(source, n, FPalette.data());
    } else {
        FExactIndex.clear();
        const int factor = NeuQuantFactor(sampling, int64_t(source.GetWidth()) * source.GetHeight());
        FNeuQuant = std::make_unique<TNeuQuant>(source, n, factor);
        FCache.resize(65536);
        FNeuQuant->GetPalette(FPalette.data());
    }
    std::copy(FPalette.begin(), FPalette.end(), palette);
}

// Defined here because the header only declares TNeuQuant and TMedianCut, and unique_ptr needs the
// complete types to delete them.
TPxQuantizer::~TPxQuantizer() = default;

int TPxQuantizer::ColorToIndex(uint32_t colour) {
    const int r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    if (FExact) {
        auto it = FExactIndex.find(colour & 0xFFFFFF);
        return it == FExactIndex.end() ? -1 : it->second;
    }
    // Entry i is (i, i, i), so any channel of a gray is its index.
    if (FGray) return r;
    if (FNeuQuant) {
        // The upper 16 bits of the 32-bit product pick one of the 65536 slots; a colour that lands
        // on a taken slot replaces its entry.
        TCached& slot = FCache[((colour & 0xFFFFFF) * 2654435761u) >> 16];
        // Without the extra bit, black would match the key 0 of an empty slot.
        const uint32_t key = (colour & 0xFFFFFF) | 0x1000000;
        if (slot.key != key) {
            slot.key = key;
            slot.index = FNeuQuant->Search(b, g, r);
        }
        return slot.index;
    }
    return FMedianCut->ColorToIndex(r, g, b);
}

int TPxQuantizer::IndexOrNearest(uint32_t colour) {
    const int i = ColorToIndex(colour);
    return i >= 0 ? i : NearestPaletteIndex(FPalette.data(), ColourCount(), colour);
}

void InstallPxQuantizer() {
    SetPxQuantizerFactory([](TPxBitmap& bitmap, TRGBTriple* palette, int limit, int colourCount, int sampling,
                             int method) -> std::unique_ptr<TPxQuantizerBase> {
        return std::make_unique<TPxQuantizer>(bitmap, palette, limit, colourCount, sampling, method);
    });
}

} // namespace sx
