/*
 * Turns images into black and white and back. The threshold path reduces each row to 8-bit gray
 * and sets a bit for each pixel at or above a cut-off, which comes from the caller, the mean or
 * the histogram's entropy; the dither path compares with a repeating 8 x 8 matrix instead. Another
 * routine packs an image of exactly two colours without loss. The way back widens bits to 24-bit
 * pixels through a table filled at start-up. StartRows must run before the first RowDone, as the
 * step is kept in the progress record.
 */
#include "core/pxcolorreduce.h"

#include "core/pxbitmap.h"
#include "core/pxcoloradjust.h"
#include "core/pxhelpers.h"
#include "core/pxprogress.h"
#include "core/tbitmap.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace sx {

uint8_t Expand1BitTable[256][24];

// The highest bit is the leftmost pixel, and each bit becomes three equal bytes: entry 0xA0 has
// 255 in bytes 0 to 2 and 6 to 8, and 0 elsewhere.
void Build1BitExpandTable() {
    for (int v = 0; v < 256; ++v)
        for (int k = 0; k < 8; ++k)
            std::memset(&Expand1BitTable[v][3 * k], (v & (0x80 >> k)) ? 255 : 0, 3);
}

namespace {

// Built when the module starts, as the processing kernels expect.
const bool expandTableBuilt = (Build1BitExpandTable(), true);

// The extra half row keeps the divisor above zero for height 0 and the last report below 100: 10
// rows end at 95.
void StartRows(TPxProgressRec& progress, int height) { progress.Per1 = 100.0 / (height + 0.5); }

void RowDone(TPxProgressRec& progress, int rowsDone) {
    if (progress.OnProgress) progress.OnProgress(progress.Sender, static_cast<int>(progress.Per1 * rowsDone));
}

// Gray levels of one row, by the system's 21/71/8 rule (16-bit: the high byte).
void GrayRow(TPxBitmap& bitmap, const uint8_t* row, int width, uint8_t* gray) {
    switch (bitmap.GetPixelFormat()) {
    case Pixel8Palette: {
        const TRGBTriple* pal = bitmap.GetPalette();
        for (int x = 0; x < width; ++x) gray[x] = static_cast<uint8_t>(TripleToGray(pal[row[x]]));
        break;
    }
    case Pixel8Gray:
        std::memcpy(gray, row, static_cast<size_t>(width));
        break;
    case Pixel16Gray:
        for (int x = 0; x < width; ++x) gray[x] = row[2 * x + 1];
        break;
    case Pixel24RGB: {
        const TRGBTriple* p = reinterpret_cast<const TRGBTriple*>(row);
        for (int x = 0; x < width; ++x) gray[x] = static_cast<uint8_t>(TripleToGray(p[x]));
        break;
    }
    default:
        std::memset(gray, 0, static_cast<size_t>(width));
        break;
    }
}

// The mean gray used by threshold -1. For 16-bit gray the mean is taken over
// the high bytes, the scale at which its pixels are compared.
int MeanGray(TPxBitmap& source) {
    const int width = source.GetWidth(), height = source.GetHeight();
    if (source.GetPixelFormat() == Pixel16Gray) {
        if (width <= 0 || height <= 0) return 128;
        int64_t total = 0;
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = source.Scanline<uint8_t>(y);
            int64_t sum = 0;
            for (int x = 0; x < width; ++x) sum += row[2 * x + 1];
            total += sum / width;
        }
        return static_cast<int>(total / height);
    }
    int r, g, b;
    AverageRGB(source, r, g, b);
    return (r * 21 + g * 71 + b * 8) / 100;
}

// Maximum-entropy threshold (sum of the two classes' entropies); -2 when no
// level gives a positive measure.
int MaxEntropyThreshold(TPxBitmap& source) {
    const int width = source.GetWidth(), height = source.GetHeight();
    double hist[256] = {};
    std::vector<uint8_t> gray(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        GrayRow(source, source.Scanline<uint8_t>(y), width, gray.data());
        for (int x = 0; x < width; ++x) hist[gray[static_cast<size_t>(x)]] += 1;
    }
    const double n = static_cast<double>(width) * height;
    double p[256];
    double ht = 0;
    for (int k = 0; k < 256; ++k) {
        p[k] = hist[k] / n;
        if (p[k] != 0) ht -= p[k] * std::log(p[k]);
    }
    int threshold = -2;
    double best = 0, e = 0, sumP = 0, hb = 0;
    for (int t = 1; t <= 255; ++t) {
        sumP += p[t - 1];
        if (p[t - 1] > 0) hb -= p[t - 1] * std::log(p[t - 1]);
        if (sumP > 0 && sumP < 1) {
            // Entropy of the levels below t plus that of the rest, each normalised by its share of
            // the pixels. hb is the running sum for the lower class, ht the sum for all levels,
            // and the logarithm collects both normalising terms. With sumP at 0 or 1 one class is
            // empty and a division by zero would follow.
            e = std::log(sumP - sumP * sumP) + hb / sumP + (ht - hb) / (1 - sumP);
            // Two gray levels give 0 exactly in theory; rounding must not make a winner of it.
            if (std::fabs(e) < 1e-12) e = 0;
        }
        // Strictly greater, so the lowest of equal cut-offs wins.
        if (e > best) {
            best = e;
            threshold = t;
        }
    }
    return threshold;
}

} // namespace

// dest must already be a Pixel1Bit bitmap of the source's size, except for a Pixel1Bit source,
// which is simply copied. A threshold of -1 asks for the mean and -2 for maximum entropy; if the
// entropy search finds no level, -2 remains and every pixel passes the test, so all become set
// bits.
void BWThresholdConvert(TPxBitmap& source, TPxBitmap& dest, int threshold, TPxProgressRec& progress) {
    if (source.GetPixelFormat() == Pixel1Bit) {
        dest.AssignBitmap(source);
        return;
    }
    const int width = source.GetWidth(), height = source.GetHeight();
    StartRows(progress, height);
    if (source.GetPixelFormat() == PixelNone || width <= 0 || height <= 0) return;
    if (threshold == -1)
        threshold = MeanGray(source);
    else if (threshold == -2)
        threshold = MaxEntropyThreshold(source);
    std::vector<uint8_t> gray(static_cast<size_t>(width));
    const int rowLen = dest.GetRowLen();
    for (int y = 0; y < height; ++y) {
        GrayRow(source, source.Scanline<uint8_t>(y), width, gray.data());
        uint8_t* out = dest.Scanline<uint8_t>(y);
        // Bits are only switched on below, and Allocate leaves pixels uninitialised, so the row
        // has to start at zero.
        std::memset(out, 0, static_cast<size_t>(rowLen));
        for (int x = 0; x < width; ++x)
            if (gray[static_cast<size_t>(x)] >= threshold) out[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        RowDone(progress, y + 1);
    }
}

// Builds the result in a second bitmap because the source pixels are read twice when the threshold
// is computed; AssignBitmap then turns the caller's bitmap into Pixel1Bit. Formats other than
// Pixel24RGB are left as they are.
void BWThresholdKernel(TPxBitmap& bitmap, int threshold, TPxProgressRec& progress) {
    if (bitmap.GetPixelFormat() != Pixel24RGB) return;
    TPxBitmap bw;
    bw.Allocate(bitmap.GetWidth(), bitmap.GetHeight(), Pixel1Bit);
    BWThresholdConvert(bitmap, bw, threshold, progress);
    bitmap.AssignBitmap(bw);
}

void OrderedDitherKernel(TPxBitmap& bitmap, TPxProgressRec& progress) {
    if (bitmap.GetPixelFormat() != Pixel24RGB) return;
    const int width = bitmap.GetWidth(), height = bitmap.GetHeight();
    TPxBitmap bw;
    bw.Allocate(width, height, Pixel1Bit);
    StartRows(progress, height);
    const int rowLen = bw.GetRowLen();
    for (int y = 0; y < height; ++y) {
        const TRGBTriple* in = bitmap.Scanline<TRGBTriple>(y);
        uint8_t* out = bw.Scanline<uint8_t>(y);
        std::memset(out, 0, static_cast<size_t>(rowLen));
        for (int x = 0; x < width; ++x) {
            // Gray on a scale of 0 to 63: the weights add up to 100 and the remaining factor 4
            // maps 256 levels to 64, so 128 gives 12800 / 400 = 32.
            const int v = (in[x].rgbtRed * 21 + in[x].rgbtGreen * 71 + in[x].rgbtBlue * 8) / 400;
            if (DitherMatrix8[x & 7][y & 7] < v) out[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        }
        RowDone(progress, y + 1);
    }
    bitmap.AssignBitmap(bw);
}

// Writes exactly 3 * width bytes. Width 10 copies 24 bytes for the first source byte and 6 for the
// second; when width is a multiple of 8, no further source byte is read.
void Expand1BitRow(const uint8_t* source, uint8_t* dest, int width) {
    const int full = width / 8;
    for (int i = 0; i < full; ++i) std::memcpy(dest + 24 * i, Expand1BitTable[source[i]], 24);
    const int rest = width % 8;
    if (rest) std::memcpy(dest + 24 * full, Expand1BitTable[source[full]], static_cast<size_t>(rest) * 3);
}

// Returns null unless the image has exactly two colours; colour0 and colour1 may have been
// overwritten even then, so use them only with a result. Clear bits stand for colour0 and set bits
// for colour1.
std::unique_ptr<TPxBitmap> ConvertTwoColorsTo1Bit(TPxBitmap& bitmap, TRGBTriple& colour0, TRGBTriple& colour1) {
    const int width = bitmap.GetWidth(), height = bitmap.GetHeight();
    auto result = std::make_unique<TPxBitmap>();
    result->Allocate(width, height, Pixel1Bit);
    std::vector<TRGBTriple> row(static_cast<size_t>(width));
    std::vector<uint8_t> bits(static_cast<size_t>(result->GetRowLen()));
    int found = 0;
    for (int y = 0; y < height && found <= 2; ++y) {
        if (bitmap.GetPixelFormat() == Pixel24RGB) {
            std::memcpy(row.data(), bitmap.Scanline<uint8_t>(y), sizeof(TRGBTriple) * row.size());
        } else {
            for (int x = 0; x < width; ++x) bitmap.GetPixelRGB(x, y, row[x]);
        }
        std::fill(bits.begin(), bits.end(), 0);
        for (int x = 0; x < width; ++x) {
            const TRGBTriple& c = row[x];
            // The first pixel gives colour0 and the first different one colour1. A third colour
            // pushes found past 2, which ends the row loop and discards the result.
            if (found == 0) {
                colour0 = c;
                found = 1;
            } else if (c != colour0 && (found == 1 || c != colour1)) {
                if (found == 1) colour1 = c;
                ++found;
            }
            if (c != colour0) bits[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        }
        std::memcpy(result->Scanline<uint8_t>(y), bits.data(), bits.size());
    }
    if (found != 2) return nullptr;
    // The darker colour takes the 0 bits.
    const auto gray = [](const TRGBTriple& t) {
        return std::nearbyint((t.rgbtRed * 21 + t.rgbtGreen * 71 + t.rgbtBlue * 8) / 100.0);
    };
    // Inverting the bits and swapping the colours together leaves the picture the same: white
    // found first and black second compares 0 < 255, so black becomes colour0. Equal grays keep
    // the order of discovery.
    if (gray(colour1) < gray(colour0)) {
        for (int y = 0; y < height; ++y) {
            uint8_t* r = result->Scanline<uint8_t>(y);
            for (int i = 0; i < result->GetRowLen(); ++i) r[i] = static_cast<uint8_t>(~r[i]);
        }
        std::swap(colour0, colour1);
    }
    return result;
}

void Convert1BitTBitmapTo24(TBitmap& source, TBitmap& dest, TPxProgressRec& progress) {
    const int width = source.Width(), height = source.Height();
    dest.SetSize(1, 1);
    dest.SetPixelFormat(pf24bit);
    dest.SetSize(width, height);
    StartRows(progress, height);
    if (source.PixelFormat() != pf1bit) return;
    for (int y = 0; y < height; ++y) {
        // Set bits become white and clear bits black; the source's palette is not consulted.
        Expand1BitRow(source.ScanLine(y), dest.ScanLine(y), width);
        RowDone(progress, y + 1);
    }
}

} // namespace sx
