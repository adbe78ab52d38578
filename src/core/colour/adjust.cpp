/*
 * Changes pixel colours in place, mostly within a rectangle whose x2 and y2 are exclusive, and
 * averages the colour of a whole bitmap. Most kernels prepare tables or per-channel constants once
 * and let RunRows pass each row to a routine obtained from RowsBuild. HSV works colour by colour
 * through MapColours, while merging and inverting have loops of their own. The rectangle is
 * clipped before any row in it is touched, and finished rows are reported to a progress object.
 * Per-channel arrays are in row order, blue, green, red, although most parameters come as red,
 * green, blue.
 */
#include "core/colour/adjust.h"

#include "core/colour/area.h"
#include "core/colour/colourrows.h"
#include "core/colour/colourmodels.h"
#include "core/pxbitmap.h"
#include "core/pxhelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace sx {

// Averages each row, then the row averages, and drops the fraction both times. Gray rows of 3, 4
// and 4, 5 give 7 / 2 = 3 and 9 / 2 = 4, then 7 / 2 = 3, where a single division of 16 by 4 would
// give 4.
void AverageRGB(TPxBitmap& bitmap, int& r, int& g, int& b) {
    const int width = bitmap.GetWidth();
    const int height = bitmap.GetHeight();
    if (width <= 0 || height <= 0) {
        // A bitmap without pixels has no average, and the middle gray also avoids dividing by zero
        // below.
        r = g = b = 128;
        return;
    }
    const TPxBitmapPixelFormat format = bitmap.GetPixelFormat();
    const TRGBTriple* palette = bitmap.GetPalette();
    if (format == Pixel8Palette && palette == nullptr) {
        r = g = b = 128;
        return;
    }
    int64_t totalR = 0, totalG = 0, totalB = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = bitmap.Scanline<uint8_t>(y);
        int64_t sr = 0, sg = 0, sb = 0;
        switch (format) {
        // The leftmost pixel is the top bit of its byte: x = 10 tests mask 0x20 of byte 1. A set
        // bit counts as 255, without a look at the palette.
        case Pixel1Bit:
            for (int x = 0; x < width; ++x)
                if (row[x >> 3] & (0x80 >> (x & 7))) sr += 255;
            sg = sb = sr;
            break;
        case Pixel8Palette:
            for (int x = 0; x < width; ++x) {
                const TRGBTriple& t = palette[row[x]];
                sr += t.rgbtRed;
                sg += t.rgbtGreen;
                sb += t.rgbtBlue;
            }
            break;
        case Pixel8Gray:
            for (int x = 0; x < width; ++x) sr += row[x];
            sg = sb = sr;
            break;
        // The low byte comes first, so 0x34, 0x12 reads as 0x1234. The average stays on the 16-bit
        // scale, up to 65,535.
        case Pixel16Gray:
            for (int x = 0; x < width; ++x) sr += row[2 * x] | (row[2 * x + 1] << 8);
            sg = sb = sr;
            break;
        case Pixel24RGB: {
            const TRGBTriple* p = reinterpret_cast<const TRGBTriple*>(row);
            for (int x = 0; x < width; ++x) {
                sr += p[x].rgbtRed;
                sg += p[x].rgbtGreen;
                sb += p[x].rgbtBlue;
            }
            break;
        }
        // Formats not listed add nothing, so their average comes out as 0.
        default:
            break;
        }
        totalR += sr / width;
        totalG += sg / width;
        totalB += sb / width;
    }
    r = static_cast<int>(totalR / height);
    g = static_cast<int>(totalG / height);
    b = static_cast<int>(totalB / height);
}

using colourrows::TChannelTables;

namespace {

// The kernels that map each component on its own run a row body of
// colourrows.h over the rows of the area.
template <typename F>
void RunRows(TPxBitmap& bitmap, int x1, int y1, int x2, int y2, const TPxProgressEvent& onProgress, void* sender,
             F rowBody) {
    if (!Clip24Area(bitmap, x1, y1, x2, y2)) return;
    const TPxRowProgress progress(onProgress, sender, y1, y2);
    for (int y = y1; y < y2; ++y) {
        // The row body gets the first pixel of the area, three bytes per pixel from the row start,
        // and a count of pixels, not bytes.
        rowBody(bitmap.Scanline<uint8_t>(y) + 3 * x1, x2 - x1);
        progress.Row(y);
    }
}

void ApplyTables(TPxBitmap& bitmap, const TChannelTables& tables, int x1, int y1, int x2, int y2,
                 const TPxProgressEvent& onProgress, void* sender) {
    colourrows::TMapRow* const map = colourrows::RowsBuild().Map;
    RunRows(bitmap, x1, y1, x2, y2, onProgress, sender, [&](uint8_t* row, int pixels) { map(row, pixels, tables); });
}

// value(channel, c) with the channels in row order: blue, green, red.
template <typename F> TChannelTables MakeTables(F value) {
    // value runs 768 times however large the area is. The cast keeps just the low 8 bits, so value
    // has to clamp its own result.
    TChannelTables tables;
    for (int ch = 0; ch < 3; ++ch)
        for (int c = 0; c < 256; ++c) tables.Table[ch][c] = static_cast<uint8_t>(value(ch, c));
    return tables;
}

// The factor in 16.16 fixed point, where 65,536 means unchanged. Contrast 10 gives 131,072, a
// doubling; -25 gives 1 - 5 / 10, so 32,768; -100 gives 0, which pulls each component to the mean.
// The negative side follows a square root and so acts strongly from the first steps.
int ContrastFactor(int contrast) {
    if (contrast >= 0) return static_cast<int>((contrast / 10.0 + 1) * 65536);
    return static_cast<int>((1 - std::sqrt(static_cast<double>(-contrast)) / 10) * 65536);
}

// Rows of a Pixel24RGB area as packed colours, one row at a time: the HSV and
// HSL kernels compute per colour.
template <typename F>
void MapColours(TPxBitmap& bitmap, int x1, int y1, int x2, int y2, const TPxProgressEvent& onProgress, void* sender,
                F&& map) {
    // map is taken by reference, so a THSVAdjuster fills its own table and not that of a copy.
    if (!Clip24Area(bitmap, x1, y1, x2, y2)) return;
    const TPxRowProgress progress(onProgress, sender, y1, y2);
    for (int y = y1; y < y2; ++y) {
        TRGBTriple* p = bitmap.Scanline<TRGBTriple>(y);
        for (int x = x1; x < x2; ++x) p[x] = map(p[x]);
        progress.Row(y);
    }
}

// HSV depends only on the components' 0..99 scale values, so a large area
// computes each of the 100^3 scaled colours at most once.
class THSVAdjuster {
public:
    // FScale brings 256 levels down to 100 and FBack leads back, so a channel has at most 100
    // different results, even with all shifts at 0.
    THSVAdjuster(int hueShift, int saturationShift, int valueShift, int64_t pixels)
        : FHue(hueShift), FSaturation(saturationShift), FValue(valueShift) {
        for (int c = 0; c < 256; ++c) FScale[c] = static_cast<uint8_t>(ComponentToHSVScale(c));
        for (int x = 0; x < 100; ++x) FBack[x] = HSVScaleToComponent(x);
        // The table takes 1,000,000 entries of 4 bytes, and it pays from 262,144 pixels on, such
        // as an area of 512 x 512. Left empty, it tells operator() to compute each pixel.
        if (pixels >= kMemoFrom) FMemo.assign(100 * 100 * 100, 0);
    }
    TRGBTriple operator()(TRGBTriple t) {
        const int r = FScale[t.rgbtRed], g = FScale[t.rgbtGreen], b = FScale[t.rgbtBlue];
        if (FMemo.empty()) return Compute(r, g, b);
        // The three scale values are the digits of a number in base 100: 10, 20, 30 gives entry
        // 102,030. The scale must not pass 99, or the index would run into other colours or off
        // the end.
        uint32_t& m = FMemo[static_cast<size_t>((r * 100 + g) * 100 + b)];
        if (m == 0) {
            const TRGBTriple o = Compute(r, g, b);
            // Bit 24 marks the entry as computed. Without it a black result, packed as 0, would
            // look empty and be computed each time.
            m = 0x1000000u | TripleToPacked(o);
        }
        return CreateRGB(uint8_t(m >> 16), uint8_t(m >> 8), uint8_t(m));
    }

private:
    // Below this many pixels filling the table costs more than it saves.
    static constexpr int64_t kMemoFrom = 1 << 18;

    // r, g and b go in as the scaled colour and are overwritten with the result. The shifted sums
    // are passed on without clamping, so HSVToScaledRGB must bring its results back to 0..99, as
    // they index FBack.
    TRGBTriple Compute(int r, int g, int b) const {
        int h, s, v;
        ScaledRGBToHSV(r, g, b, h, s, v);
        HSVToScaledRGB(h + FHue, s + FSaturation, v + FValue, r, g, b);
        return CreateRGB(FBack[r], FBack[g], FBack[b]);
    }

    int FHue, FSaturation, FValue;
    uint8_t FScale[256];
    uint8_t FBack[100];
    std::vector<uint32_t> FMemo; // 0: not computed yet, else 0x1000000 | packed result
};

} // namespace

void HSLAdjustKernel(TPxBitmap& bitmap, int hueShift, int saturationShift, int lightnessShift, int x1, int y1,
                     int x2, int y2, const TPxProgressEvent& onProgress, void* sender) {
    // Shifts become fractions, of a full turn for the hue and of the whole range for the others:
    // 90 degrees is 0.25, a lightness of -50 is -0.5.
    const double dh = hueShift / 360.0, ds = saturationShift / 100.0, dl = lightnessShift / 100.0;
    colourrows::THSLRow* const hsl = colourrows::RowsBuild().HSL;
    RunRows(bitmap, x1, y1, x2, y2, onProgress, sender, [&](uint8_t* row, int pixels) { hsl(row, pixels, dh, ds, dl); });
}

void HSVAdjustKernel(TPxBitmap& bitmap, int hueShift, int saturationShift, int valueShift, int x1, int y1, int x2,
                     int y2, const TPxProgressEvent& onProgress, void* sender) {
    // Clipped before the adjuster is built, because the pixel count of the area decides whether it
    // gets a table.
    if (!Clip24Area(bitmap, x1, y1, x2, y2)) return;
    THSVAdjuster adjust(hueShift, saturationShift, valueShift, int64_t(x2 - x1) * (y2 - y1));
    MapColours(bitmap, x1, y1, x2, y2, onProgress, sender, adjust);
}

void ContrastKernel(TPxBitmap& bitmap, int contrast, int meanR, int meanG, int meanB, int x1, int y1, int x2, int y2,
                    const TPxProgressEvent& onProgress, void* sender) {
    const int m = ContrastFactor(contrast);
    const int mean[3] = {meanB, meanG, meanR};
    // Moves each component away from or towards the mean of its channel. With contrast 10 and a
    // mean of 100, 110 becomes 100 + 20 = 120, and 30 becomes 100 - 140, clamped to 0. The product
    // is formed unsigned, where passing 32 bits wraps; a signed one would be undefined. At
    // contrast 100 and a mean within 0..255 it stays below 183,828,481.
    const TChannelTables tables = MakeTables([&](int ch, int c) {
        // A 32-bit product, the division truncating toward zero.
        const int32_t product = static_cast<int32_t>(static_cast<uint32_t>(c - mean[ch]) * static_cast<uint32_t>(m));
        return ClampByte(mean[ch] + product / 65536);
    });
    ApplyTables(bitmap, tables, x1, y1, x2, y2, onProgress, sender);
}

void RGBAdjustKernel(TPxBitmap& bitmap, int dRed, int dGreen, int dBlue, int x1, int y1, int x2, int y2,
                     const TPxProgressEvent& onProgress, void* sender) {
    // Offsets beyond the range clamp every component anyway.
    colourrows::TChannelOffsets offsets{};
    const int delta[3] = {dBlue, dGreen, dRed};
    for (int ch = 0; ch < 3; ++ch) {
        // A signed offset is split into two unsigned bytes, at least one of which is 0: 40 gives
        // Up 40 and Down 0, -300 gives Up 0 and Down 255.
        offsets.Up[ch] = static_cast<uint8_t>(std::clamp(delta[ch], 0, 255));
        offsets.Down[ch] = static_cast<uint8_t>(std::clamp(-delta[ch], 0, 255));
    }
    colourrows::TOffsetRow* const offset = colourrows::RowsBuild().Offset;
    RunRows(bitmap, x1, y1, x2, y2, onProgress, sender, [&](uint8_t* row, int pixels) { offset(row, pixels, offsets); });
}

void GrayKernel(TPxBitmap& bitmap, int x1, int y1, int x2, int y2, const TPxProgressEvent& onProgress, void* sender) {
    RunRows(bitmap, x1, y1, x2, y2, onProgress, sender, colourrows::RowsBuild().Gray);
}

// Stretches the other bitmap over the clipped area and blends it in, percent being the weight of
// the bitmap that is changed. At 25, a component of 200 meeting one of 100 becomes 50 + 75 = 125.
void MergeKernel(TPxBitmap& bitmap, TPxBitmap& other, int percent, int x1, int y1, int x2, int y2,
                 const TPxProgressEvent& onProgress, void* sender) {
    if (other.GetWidth() <= 0 || other.GetHeight() <= 0 || other.GetPixelFormat() == PixelNone) return;
    if (!Clip24Area(bitmap, x1, y1, x2, y2)) return;
    // The stretch needs both in one format.
    TPxBitmap converted;
    TPxBitmap* source = &other;
    if (other.GetPixelFormat() != Pixel24RGB) {
        // The conversion works on a copy, so the caller's bitmap keeps its format.
        converted.AssignBitmap(other);
        converted.SetPixelFormat(Pixel24RGB);
        source = &converted;
    }
    TPxBitmap scaled;
    scaled.Allocate(x2 - x1, y2 - y1, Pixel24RGB);
    StretchBitmap(*source, scaled);
    // The weighted parts as the blend computes them, one table per weight.
    const double f = percent / 100.0, g = (100 - percent) / 100.0;
    double own[256], others[256];
    for (int c = 0; c < 256; ++c) {
        own[c] = c * f;
        others[c] = c * g;
    }
    const TPxRowProgress progress(onProgress, sender, y1, y2);
    for (int y = y1; y < y2; ++y) {
        // The stretched picture has the size of the area, so its row 0 and column 0 belong to y1
        // and x1.
        const uint8_t* o = scaled.Scanline<uint8_t>(y - y1);
        uint8_t* p = bitmap.Scanline<uint8_t>(y) + 3 * x1;
        // The clamp matters for a percent outside 0..100, where one weight is negative and the
        // other above 1. In the default rounding mode halves go to the even number, so 124.5
        // becomes 124.
        for (int i = 0; i < 3 * (x2 - x1); ++i)
            p[i] = static_cast<uint8_t>(std::clamp(std::nearbyint(own[p[i]] + others[o[i]]), 0.0, 255.0));
        progress.Row(y);
    }
}

void NegativeKernel(TPxBitmap& bitmap, int x1, int y1, int x2, int y2, const TPxProgressEvent& onProgress,
                    void* sender) {
    const TPxBitmapPixelFormat format = bitmap.GetPixelFormat();
    // Formats other than these two are left as they are, with no progress reported.
    if ((format != Pixel24RGB && format != Pixel1Bit) || !ClipKernelArea(bitmap, x1, y1, x2, y2)) return;
    const TPxRowProgress progress(onProgress, sender, y1, y2);
    for (int y = y1; y < y2; ++y) {
        uint8_t* row = bitmap.Scanline<uint8_t>(y);
        if (format == Pixel24RGB) {
            // Inverting the bits of a byte is 255 minus its value, so the channels need no telling
            // apart.
            for (int i = 3 * x1; i < 3 * x2; ++i) row[i] = static_cast<uint8_t>(~row[i]);
        } else {
            // Whole bytes between the partial ones at both ends.
            int x = x1;
            // For x1 = 5 and x2 = 20 this flips bits 5 to 7, the next loop inverts the byte of
            // pixels 8 to 15, and the last flips 16 to 19. An area within one byte, such as 2 to
            // 5, ends here. The middle loop relies on x being a multiple of 8.
            for (; x < x2 && (x & 7) != 0; ++x) row[x >> 3] ^= static_cast<uint8_t>(0x80 >> (x & 7));
            for (; x + 8 <= x2; x += 8) row[x >> 3] = static_cast<uint8_t>(~row[x >> 3]);
            for (; x < x2; ++x) row[x >> 3] ^= static_cast<uint8_t>(0x80 >> (x & 7));
        }
        progress.Row(y);
    }
}

// Works on raw bytes whatever the format, any padding at the row ends included. In a palette
// bitmap the indices are inverted, 0 to 255, and not the colours.
void InvertAllBits(TPxBitmap& bitmap) {
    const int rowLen = bitmap.GetRowLen();
    if (bitmap.GetWidth() <= 0) return;
    for (int y = 0; y < bitmap.GetHeight(); ++y) {
        uint8_t* row = bitmap.Scanline<uint8_t>(y);
        for (int i = 0; i < rowLen; ++i) row[i] = static_cast<uint8_t>(~row[i]);
    }
}

void ThresholdKernel(TPxBitmap& bitmap, int x1, int y1, TRGBTriple downLimit, TRGBTriple upLimit,
                     TRGBTriple downValue, TRGBTriple upValue, int x2, int y2, const TPxProgressEvent& onProgress,
                     void* sender) {
    // No component can lie below 0 or above 255, so the rows need no visit.
    if (downLimit == CreateRGB(0, 0, 0) && upLimit == CreateRGB(255, 255, 255)) return;
    // The groups are lower limits, lower values, upper limits and upper values, and must follow
    // the member order of TChannelLimits.
    const colourrows::TChannelLimits limits{{downLimit.rgbtBlue, downLimit.rgbtGreen, downLimit.rgbtRed},
                                            {downValue.rgbtBlue, downValue.rgbtGreen, downValue.rgbtRed},
                                            {upLimit.rgbtBlue, upLimit.rgbtGreen, upLimit.rgbtRed},
                                            {upValue.rgbtBlue, upValue.rgbtGreen, upValue.rgbtRed}};
    colourrows::TLimitRow* const limit = colourrows::RowsBuild().Limit;
    RunRows(bitmap, x1, y1, x2, y2, onProgress, sender, [&](uint8_t* row, int pixels) { limit(row, pixels, limits); });
}

void EqualizeRangeKernel(TPxBitmap& bitmap, int x1, int y1, TRGBTriple lowColour, TRGBTriple highColour, int x2,
                         int y2, const TPxProgressEvent& onProgress, void* sender) {
    // The high colour is a divisor below, so each of its components is raised to at least 1. The
    // comparison with the low colour sees the raised values.
    highColour.rgbtBlue = std::max<uint8_t>(highColour.rgbtBlue, 1);
    highColour.rgbtGreen = std::max<uint8_t>(highColour.rgbtGreen, 1);
    highColour.rgbtRed = std::max<uint8_t>(highColour.rgbtRed, 1);
    if (lowColour == highColour) return;
    const int low[3] = {lowColour.rgbtBlue, lowColour.rgbtGreen, lowColour.rgbtRed};
    const int high[3] = {highColour.rgbtBlue, highColour.rgbtGreen, highColour.rgbtRed};
    // Cuts the value to -1..256 while it is still a double, which keeps the conversion to int in
    // range; ClampByte then turns the ends into 0 and 255.
    auto round = [](double v) { return ClampByte(static_cast<int>(std::clamp(std::nearbyint(v), -1.0, 256.0))); };
    const TChannelTables tables = MakeTables([&](int ch, int c) {
        // A low limit of 255 would make the divisor 0. With 1 in its place each component maps to
        // 0 or below and ends as 0.
        const int d = 255 - low[ch] == 0 ? 1 : 255 - low[ch];
        const int a = round(static_cast<double>(c - low[ch]) / d * 255);
        // The second step scales the value already stretched, not the original one. With low 55
        // and high 200, a component of 155 first gives 100 / 200 * 255 = 127.5, rounded to 128,
        // and then 128 / 200 * 255 = 163.2, stored as 163.
        return round(static_cast<double>(a) / high[ch] * 255);
    });
    ApplyTables(bitmap, tables, x1, y1, x2, y2, onProgress, sender);
}

} // namespace sx
