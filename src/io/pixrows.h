#pragma once
// Row access in a common shape for the writers, and the 1-bit source of the
// 1-bit writers. Palettes come from the quantiser (io/quant/quantizer.h).
#include "core/pxbitmap.h"
#include "io/ioparams.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace sx::codec {

// Row y of any pixel format as blue, green, red triples (width x 3 bytes).
void GetRowBGR(TPxBitmap& bmp, int y, uint8_t* out);

// count triples from src to dst with their first and third byte exchanged
// (blue, green, red <-> red, green, blue). The two must not overlap.
void SwapRedBlue(const uint8_t* src, uint8_t* dst, int count);

// Distinct colours (packed 0xRRGGBB) of the image, stopping once more than
// `limit` were found; returns false in that case.
bool CollectColors(TPxBitmap& bmp, int limit, std::vector<uint32_t>& colors);

// True when every pixel has red = green = blue.
bool IsGrayImage(TPxBitmap& bmp);

// The 1-bit image a 1-bit writer stores: a Pixel1Bit bitmap as it is (black
// and white); with keepTwoColors an image of exactly two colours as
// ConvertTwoColorsTo1Bit gives it, with those two colours; anything else a
// copy converted by SetPixelFormat (the bitmap's threshold or ordered
// dither), black and white.
class OneBitSource {
public:
    OneBitSource(TPxBitmap& bmp, bool keepTwoColors);
    // Row y from the top: RowBytes() bytes, 1 bit a pixel, MSB first.
    const uint8_t* Row(int y) { return bits_->Scanline<uint8_t>(y); }
    int RowBytes() const { return (bits_->GetWidth() + 7) / 8; }
    // The 1-bit bitmap itself (the source's own copy unless it was 1-bit).
    TPxBitmap& Bitmap() { return *bits_; }
    TRGBTriple color0{0, 0, 0}, color1{255, 255, 255};

private:
    std::unique_ptr<TPxBitmap> owned_;
    TPxBitmap* bits_;
};

inline int TripleGray(int r, int g, int b) { return (r * 21 + g * 71 + b * 8) / 100; }

} // namespace sx::codec
