#pragma once
// The palette builder of the palette writers (BMP, GIF, PCX, PNG, TGA, TIFF)
// and of core's colour reduction: at most n colours for a 24-bit image, then
// the palette entry of any colour. The method follows the image: the gray
// identity palette, the image's own colours when they fit, else a median cut
// (n below 128) or NeuQuant.
#include "core/pxconvert.h"
#include "core/pxtypes.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace sx {

class TPxBitmap;
class TNeuQuant;
class TMedianCut;

class TPxQuantizer final : public TPxQuantizerBase {
public:
    // Writes colourCount entries into palette (those no colour needs are
    // black). limit and method are accepted for the callers' sake and change
    // nothing; sampling is NeuQuant's quality 0..100, -1 chosen from the size.
    TPxQuantizer(TPxBitmap& bitmap, TRGBTriple* palette, int limit, int colourCount, int sampling, int method);
    ~TPxQuantizer() override;

    // Colour packed 0xRRGGBB. -1 for a colour missing from an exact palette,
    // or that NeuQuant finds no entry within 1000 of. Not for use from several
    // threads at once (it keeps a cache).
    int ColorToIndex(uint32_t colour) override;
    int ColorToIndex(const TRGBTriple& c) { return ColorToIndex(PackColour(c)); }
    // As ColorToIndex, but the nearest entry where that gives -1 (a writer's
    // background or transparent colour must land on some entry).
    int IndexOrNearest(uint32_t colour);

    int ColourCount() const { return static_cast<int>(FPalette.size()); }
    bool IsGrayIdentity() const { return FGray; }
    bool IsExact() const { return FExact; }
    static uint32_t PackColour(const TRGBTriple& c) {
        return uint32_t(c.rgbtRed) << 16 | uint32_t(c.rgbtGreen) << 8 | c.rgbtBlue;
    }

private:
    std::vector<TRGBTriple> FPalette;
    bool FGray = false;
    bool FExact = false;
    std::unordered_map<uint32_t, int> FExactIndex;
    std::unique_ptr<TNeuQuant> FNeuQuant;
    // NeuQuant's answers for the colours met last: neighbouring pixels share
    // colours, and the search visits many neurons. One slot a hash, the
    // colour with a valid bit (bit 24) beside its index.
    struct TCached {
        uint32_t key = 0;
        int32_t index = 0;
    };
    std::vector<TCached> FCache;
    std::unique_ptr<TMedianCut> FMedianCut;
};

// NeuQuant's sampling factor for an image of `pixels` pixels, and the one a
// quality of 0..100 asks for (-1: from the size); 1 visits every position.
int NeuQuantSamplingFactor(int64_t pixels);
int NeuQuantFactor(int sampling, int64_t pixels);

// Puts TPxQuantizer into core's seam (pixel-format conversion to
// Pixel8Palette, colour reduction). Called once at start-up.
void InstallPxQuantizer();

} // namespace sx
