#pragma once
// Pixel-format conversion and the copies between a TPxBitmap and its
// neighbours (platform bitmap, mask). The members themselves are declared in
// core/pxbitmap.h: ConvertPixelFormat, CopyToTBitmap, CopyFromTBitmap,
// CopyFromMask, CopyToMask.
//
// Conversion of a 24-bit image to Pixel8Palette needs a colour quantiser,
// which lives with the file codecs; they install it here at start-up.
#include "core/pxtypes.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace sx {

class TPxBitmap;

// A palette computed for one image, and the entry that stands for a colour.
class TPxQuantizerBase {
public:
    virtual ~TPxQuantizerBase() = default;
    // colour packed with red in bits 16-23, green 8-15, blue 0-7.
    virtual int ColorToIndex(uint32_t colour) = 0;
};

// Computes a palette of at most colourCount colours for a Pixel24RGB bitmap
// into palette (colourCount entries) and returns the quantizer.
using TPxQuantizerFactory = std::function<std::unique_ptr<TPxQuantizerBase>(
    TPxBitmap& bitmap, TRGBTriple* palette, int limit, int colourCount, int sampling, int method)>;

// Installs the quantizer (an empty function removes it).
void SetPxQuantizerFactory(TPxQuantizerFactory factory);
bool HasPxQuantizer();
// Throws EInvalidOperation when no quantizer is installed.
void RequirePxQuantizer();
// Throws EInvalidOperation when no quantizer is installed.
std::unique_ptr<TPxQuantizerBase> NewPxQuantizer(TPxBitmap& bitmap, TRGBTriple* palette, int limit,
                                                 int colourCount, int sampling, int method);

// 16-bit gray of a colour: weights 212, 713 and 75 per mille times 256.
inline int TripleToGray16(const TRGBTriple& t) {
    return (t.rgbtRed * 54272 + t.rgbtGreen * 182528 + t.rgbtBlue * 19200) / 1000;
}

} // namespace sx
