/*
 * Reduces 24-bit, palette and gray images to a few colours or to one bit, expands 1-bit rows to
 * triples, and serves file writers with small row and palette helpers. The dither and the
 * threshold share one path: GrayRow turns a source row into gray bytes, GrayToBits asks a test
 * about each of them and sets the bits, and To1Bit wraps this for callers that want the result in
 * place. Both 1-bit expansions read Expand1BitTable, which is filled during static initialisation
 * and must be filled before Expand1BitRow runs. Progress goes through StartRows, which sets the
 * step, and then RowDone after each finished row.
 */
#include "core/colour/reduce.h"

#include "core/colour/adjust.h"
#include "core/colour/histogram.h"
#include "core/pxbitmap.h"
#include "core/pxconvert.h"
#include "core/pxhelpers.h"
#include "core/pxlists.h"
#include "core/tbitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace sx {

uint8_t Expand1BitTable[256][24];

void Build1BitExpandTable() {
    // Bit 7 is the leftmost pixel, so 0x80 >> k picks pixel k: for v = 0xA0 the triples 0 and 2
    // are 255 and the other six are 0.
    for (int v = 0; v < 256; ++v)
        for (int k = 0; k < 8; ++k)
            std::memset(&Expand1BitTable[v][3 * k], (v & (0x80 >> k)) ? 255 : 0, 3);
}

namespace {

// Built when the module starts, as the processing kernels expect.
const bool expandTableBuilt = (Build1BitExpandTable(), true);

// The reduction kernels report Trunc(100 / (Height + 0.5) x rows done).
void StartRows(TPxProgressRec& progress, int height) { progress.Per1 = 100.0 / (height + 0.5); }

void RowDone(const TPxProgressRec& progress, int rowsDone) {
    // The half row added in StartRows keeps the last report below 100: with 10 rows the step is
    // 9.52 and row 10 reports 95.
    if (progress.OnProgress) progress.OnProgress(progress.Sender, static_cast<int>(progress.Per1 * rowsDone));
}

// Gray levels of one row, by the system's 21/71/8 rule (16-bit: the high byte).
void GrayRow(const TPxBitmap& bitmap, const uint8_t* row, int width, uint8_t* gray) {
    switch (bitmap.GetPixelFormat()) {
    case Pixel8Palette: {
        const TRGBTriple* pal = bitmap.GetPalette();
        // The row byte indexes the palette unchecked, so the palette must cover each index that
        // the pixels use.
        for (int x = 0; x < width; ++x) gray[x] = static_cast<uint8_t>(TripleToGray(pal[row[x]]));
        break;
    }
    case Pixel8Gray:
        std::memcpy(gray, row, static_cast<size_t>(width));
        break;
    case Pixel16Gray:
        // The words are stored low byte first, so the odd offset is the high byte: 0x1234 gives
        // gray 0x12.
        for (int x = 0; x < width; ++x) gray[x] = row[2 * x + 1];
        break;
    case Pixel24RGB: {
        const TRGBTriple* p = reinterpret_cast<const TRGBTriple*>(row);
        for (int x = 0; x < width; ++x) gray[x] = static_cast<uint8_t>(TripleToGray(p[x]));
        break;
    }
    default:
        // A format without a case above reads as black instead of leaving the previous row's grays
        // in the buffer.
        std::memset(gray, 0, static_cast<size_t>(width));
        break;
    }
}

// Fills the rows of dest (Pixel1Bit) from the gray of each source pixel:
// bit 1 where white(x, y, gray) holds. PixelNone rows are left unwritten.
template <typename F> void GrayToBits(TPxBitmap& source, TPxBitmap& dest, TPxProgressRec& progress, F white) {
    const int width = source.GetWidth(), height = source.GetHeight();
    // Leaving here also skips the progress reports, and dest keeps whatever its rows held.
    if (source.GetPixelFormat() == PixelNone || width <= 0) return;
    std::vector<uint8_t> gray(static_cast<size_t>(width));
    const int rowLen = dest.GetRowLen();
    for (int y = 0; y < height; ++y) {
        GrayRow(source, source.Scanline<uint8_t>(y), width, gray.data());
        uint8_t* out = dest.Scanline<uint8_t>(y);
        // The loop below only ORs bits in, so the row must start at zero; this also clears the
        // padding behind the last pixel.
        std::memset(out, 0, static_cast<size_t>(rowLen));
        for (int x = 0; x < width; ++x)
            if (white(x, y, gray[static_cast<size_t>(x)])) out[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        RowDone(progress, y + 1);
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
            // The mean is built from row means, and both divisions truncate: a row of 10 and 11
            // counts as 10. The result can therefore lie slightly below the true mean.
            total += sum / width;
        }
        return static_cast<int>(total / height);
    }
    int r, g, b;
    AverageRGB(source, r, g, b);
    // The channels are averaged first and the gray is taken from the mean colour, so this is not
    // the mean of the pixels' grays.
    return (r * 21 + g * 71 + b * 8) / 100;
}

// Maximum-entropy threshold (sum of the two classes' entropies); -2 when no
// level gives a positive measure.
int MaxEntropyThreshold(TPxBitmap& source) {
    TGrayHistogram hist;
    GrayHistogram(source, hist);
    // The caller must rule out an empty image, because n divides every count below.
    const double n = static_cast<double>(source.GetWidth()) * source.GetHeight();
    double p[256];
    double ht = 0;
    for (int k = 0; k < 256; ++k) {
        p[k] = hist[static_cast<size_t>(k)] / n;
        // The logarithm of 0 is not finite, so empty levels are skipped; they add nothing to an
        // entropy.
        if (p[k] != 0) ht -= p[k] * std::log(p[k]);
    }
    int threshold = -2;
    double best = 0, e = 0, sumP = 0, hb = 0;
    for (int t = 1; t <= 255; ++t) {
        // At step t the dark class holds levels 0 to t - 1, which matches the test gray >=
        // threshold for white. sumP is its share of the pixels and hb its part of the entropy sum
        // ht.
        sumP += p[t - 1];
        if (p[t - 1] > 0) hb -= p[t - 1] * std::log(p[t - 1]);
        // Both classes need pixels, otherwise a division by 0 or the logarithm of 0 follows.
        // Outside this range e keeps its last value, which cannot beat best again.
        if (sumP > 0 && sumP < 1) {
            // This is the sum of log(P) + hb / P and log(1 - P) + (ht - hb) / (1 - P), the
            // entropies of the two classes, with both logarithms joined as log(P - P x P).
            e = std::log(sumP - sumP * sumP) + hb / sumP + (ht - hb) / (1 - sumP);
            // Two gray levels give 0 exactly in theory; rounding must not make a winner of it.
            if (std::fabs(e) < 1e-12) e = 0;
        }
        // The strict comparison keeps the lowest of equal levels. With a quarter of the pixels
        // each at 10, 20, 30 and 40, t = 11 gives ln 3 = 1.10 and t = 21 gives 2 ln 2 = 1.39; the
        // levels 22 to 30 only tie, so 21 is returned.
        if (e > best) {
            best = e;
            threshold = t;
        }
    }
    return threshold;
}

// Replaces a Pixel24RGB image by the 1-bit result of convert(image, result).
template <typename F> void To1Bit(TPxBitmap& bitmap, F convert) {
    if (bitmap.GetPixelFormat() != Pixel24RGB) return;
    TPxBitmap bw;
    bw.Allocate(bitmap.GetWidth(), bitmap.GetHeight(), Pixel1Bit);
    // The result goes to a bitmap of its own because convert still reads the 24-bit pixels while
    // it writes; the image is replaced only afterwards.
    convert(bitmap, bw);
    bitmap.AssignBitmap(bw);
}

} // namespace

void QuantizeKernel(TPxBitmap& bitmap, int colours, TRGBTriple* palette, void* sender,
                    const TPxProgressEvent& onProgress) {
    if (bitmap.GetPixelFormat() != Pixel24RGB || colours <= 0) return;
    // Declared ahead of the quantizer, so a palette held here outlives the object that was given a
    // pointer to it.
    std::vector<TRGBTriple> own;
    if (palette == nullptr) {
        own.assign(static_cast<size_t>(colours), TRGBTriple{0, 0, 0});
        palette = own.data();
    }
    // The quantizer takes the image before the loop below starts to overwrite its pixels with
    // palette colours.
    auto quantizer = NewPxQuantizer(bitmap, palette, 0x7FFFFFF, colours, -1, 0);
    const int width = bitmap.GetWidth(), height = bitmap.GetHeight();
    const double per = 100.0 / (height + 0.5);
    for (int y = 0; y < height; ++y) {
        TRGBTriple* p = bitmap.Scanline<TRGBTriple>(y);
        // The clamp keeps the lookup inside the colours entries whatever index the quantizer
        // returns.
        for (int x = 0; x < width; ++x) p[x] = palette[std::clamp(quantizer->ColorToIndex(TripleToPacked(p[x])), 0, colours - 1)];
        if (onProgress) onProgress(sender, static_cast<int>(per * (y + 1)));
    }
}

void OrderedDitherConvert(TPxBitmap& source, TPxBitmap& dest, TPxProgressRec& progress) {
    if (source.GetPixelFormat() == Pixel1Bit) {
        dest.AssignBitmap(source);
        return;
    }
    StartRows(progress, source.GetHeight());
    // The shift brings gray 0..255 to 0..63, the scale of the matrix test: gray 130 becomes 32 and
    // is white where the matrix entry is 31 or less.
    GrayToBits(source, dest, progress,
               [](int x, int y, uint8_t gray) { return DitherMatrix8[x & 7][y & 7] < (gray >> 2); });
}

void OrderedDitherKernel(TPxBitmap& bitmap, TPxProgressRec& progress) {
    To1Bit(bitmap, [&](TPxBitmap& image, TPxBitmap& bw) { OrderedDitherConvert(image, bw, progress); });
}

void BWThresholdConvert(TPxBitmap& source, TPxBitmap& dest, int threshold, TPxProgressRec& progress) {
    if (source.GetPixelFormat() == Pixel1Bit) {
        dest.AssignBitmap(source);
        return;
    }
    StartRows(progress, source.GetHeight());
    // Empty images end here, so the threshold searches below are not asked to divide by a pixel
    // count of 0.
    if (source.GetPixelFormat() == PixelNone || source.GetWidth() <= 0 || source.GetHeight() <= 0) return;
    // The special values are replaced by a real level before any pixel is compared. If the entropy
    // search returns -2 again, gray >= -2 holds for every byte, which makes the image white.
    if (threshold == -1) threshold = MeanGray(source);
    else if (threshold == -2) threshold = MaxEntropyThreshold(source);
    GrayToBits(source, dest, progress, [threshold](int, int, uint8_t gray) { return gray >= threshold; });
}

void BWThresholdKernel(TPxBitmap& bitmap, int threshold, TPxProgressRec& progress) {
    To1Bit(bitmap, [&](TPxBitmap& image, TPxBitmap& bw) { BWThresholdConvert(image, bw, threshold, progress); });
}

void Expand1BitRow(const uint8_t* source, uint8_t* dest, int width) {
    // Whole source bytes give 24 bytes each, and the rest copies only its own triples: width 13
    // writes 24 + 15 = 39 bytes. Nothing past 3 x width is touched, and no further source byte is
    // read when width divides by 8.
    const int full = width / 8;
    for (int i = 0; i < full; ++i) std::memcpy(dest + 24 * i, Expand1BitTable[source[i]], 24);
    const int rest = width % 8;
    if (rest) std::memcpy(dest + 24 * full, Expand1BitTable[source[full]], static_cast<size_t>(rest) * 3);
}

void Convert1BitTo24Kernel(TPxBitmap& sourceIn, TPxBitmap& dest, TPxProgressRec& progress) {
    if (sourceIn.GetPixelFormat() != Pixel1Bit) return;
    // dest is reallocated first: a source that is dest is read from a copy.
    TPxBitmap copy;
    TPxBitmap* source = &sourceIn;
    if (source == &dest) {
        copy.AssignBitmap(sourceIn);
        source = &copy;
    }
    const int width = source->GetWidth(), height = source->GetHeight();
    dest.Allocate(width, height, Pixel24RGB);
    StartRows(progress, height);
    const int rowLen = dest.GetRowLen();
    for (int y = 0; y < height; ++y) {
        uint8_t* out = dest.Scanline<uint8_t>(y);
        // Expand1BitRow stops at 3 x width, so the row's padding is cleared here to give it a
        // defined content.
        std::memset(out + 3 * width, 0, static_cast<size_t>(rowLen - 3 * width));
        Expand1BitRow(source->Scanline<uint8_t>(y), out, width);
        RowDone(progress, y + 1);
    }
}

void Convert1BitTBitmapTo24(TBitmap& source, TBitmap& dest, TPxProgressRec& progress) {
    const int width = source.Width(), height = source.Height();
    // The format changes while the bitmap is 1 x 1, and the full size is set afterwards, so no old
    // picture has to go through the format change.
    dest.SetSize(1, 1);
    dest.SetPixelFormat(pf24bit);
    dest.SetSize(width, height);
    StartRows(progress, height);
    // Other source formats leave dest with its new size and format, but without written rows or
    // progress.
    if (source.PixelFormat() != pf1bit) return;
    for (int y = 0; y < height; ++y) {
        Expand1BitRow(source.ScanLine(y), dest.ScanLine(y), width);
        RowDone(progress, y + 1);
    }
}

std::unique_ptr<TPxBitmap> ConvertTwoColorsTo1Bit(TPxBitmap& bitmap, TRGBTriple& colour0, TRGBTriple& colour1) {
    const int width = bitmap.GetWidth(), height = bitmap.GetHeight();
    auto result = std::make_unique<TPxBitmap>();
    result->Allocate(width, height, Pixel1Bit);
    // One buffer of triples lets the scan below treat 24-bit rows and rows read pixel by pixel
    // alike.
    std::vector<TRGBTriple> row(static_cast<size_t>(std::max(width, 0)));
    THash1 colours(13);
    // Rows are scanned while at most two colours were met (a row started is finished).
    for (int y = 0; y < height && colours.Count() <= 2; ++y) {
        if (bitmap.GetPixelFormat() == Pixel24RGB)
            std::memcpy(row.data(), bitmap.Scanline<uint8_t>(y), row.size() * sizeof(TRGBTriple));
        else
            for (int x = 0; x < width; ++x) bitmap.GetPixelRGB(x, y, row[static_cast<size_t>(x)]);
        uint8_t* bits = result->Scanline<uint8_t>(y);
        std::memset(bits, 0, static_cast<size_t>(result->GetRowLen()));
        for (int x = 0; x < width; ++x) {
            const TRGBTriple c = row[static_cast<size_t>(x)];
            // Insert answers true for a colour not met before. The very first pixel sets colour0
            // and so gets bit 0; this must happen before the comparison on the next line.
            if (colours.Insert(TripleToPacked(c))) (colours.Count() == 1 ? colour0 : colour1) = c;
            if (c != colour0) SetBit(bits, x, true);
        }
    }
    if (colours.Count() != 2) return nullptr;
    // The quotient is rounded to a whole level, so two colours can differ and still have equal
    // grays; they then keep the order in which they were met.
    const auto gray = [](const TRGBTriple& t) {
        return std::nearbyint((t.rgbtRed * 21 + t.rgbtGreen * 71 + t.rgbtBlue * 8) / 100.0);
    };
    // The darker colour takes the 0 bits.
    if (gray(colour1) < gray(colour0)) {
        // Bits and colours change together, or the pixels would swap colours. If white is met
        // first and black second, white has bit 0 until this step gives it bit 1 and makes black
        // colour0.
        InvertAllBits(*result);
        std::swap(colour0, colour1);
    }
    return result;
}

int NearestPaletteIndex(const TRGBTriple* palette, int count, uint32_t colour) {
    const int r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    // The largest possible distance is 3 x 255 = 765, so with 1000 as the start the first entry is
    // always taken.
    int best = 0, bestDistance = 1000;
    for (int i = 0; i < count; ++i) {
        const TRGBTriple& p = palette[i];
        const int d = std::abs(r - p.rgbtRed) + std::abs(g - p.rgbtGreen) + std::abs(b - p.rgbtBlue);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

void SwapPaletteRB(TRGBTriple* palette, int count) {
    for (int i = 0; i < count; ++i) std::swap(palette[i].rgbtRed, palette[i].rgbtBlue);
}

bool IsGray24(TPxBitmap& bitmap) {
    if (bitmap.GetPixelFormat() != Pixel24RGB) return false;
    const int width = bitmap.GetWidth();
    for (int y = 0; y < bitmap.GetHeight(); ++y) {
        const uint8_t* p = bitmap.Scanline<uint8_t>(y);
        for (int x = 0; x < width; ++x, p += 3)
            if (p[0] != p[1] || p[1] != p[2]) return false;
    }
    // A 24-bit image without pixels also arrives here and counts as gray.
    return true;
}

// The pairs converted (others write nothing):
//   1 -> 1, 4 -> 4, 8 -> 8, 24 -> 24   copies of the row's bytes
//   1 -> 4, 1 -> 8                     the bit as a nibble or a byte 0 / 1
//   1, 4, 8 -> 24                      the palette entry of the bit, nibble or byte
//   4 -> 8                             each nibble (high first) as a byte
//   8 -> 1                             non-zero bytes set their bit
//   24 -> 4, 24 -> 8                   the quantizer's index as a nibble or a byte
//   32 -> 24                           the first three bytes of each pixel
int ConvertRowBitDepth(const uint8_t* source, uint8_t* dest, int sourceBits, int destBits, int count,
                       std::span<const TRGBTriple> palette, TPxQuantizerBase* quantizer) {
    // A negative count would become a huge size in the memcpy and memset calls below.
    count = std::max(count, 0);
    // A negative index turns into a very large size_t and so fails the same test as one past the
    // end.
    const auto entry = [&](int index) { return static_cast<size_t>(index) < palette.size() ? palette[index] : TRGBTriple{0, 0, 0}; };
    const auto nibble = [&](int i) { return (i & 1) ? source[i >> 1] & 0x0F : source[i >> 1] >> 4; };
    // Even pixels take the high nibble. Two pixels share a byte, so the value is ORed in to keep
    // the neighbour.
    const auto putNibble = [&](int i, int v) { dest[i >> 1] |= static_cast<uint8_t>((i & 1) ? (v & 0x0F) : (v & 0x0F) << 4); };
    const auto putTriple = [&](int i, TRGBTriple t) { std::memcpy(dest + 3 * i, &t, 3); };
    // The row stores blue, green, red; the packed colour has red in bits 16 to 23, the order
    // NearestPaletteIndex unpacks.
    const auto pack = [&](int i) { return uint32_t(source[3 * i + 2]) << 16 | uint32_t(source[3 * i + 1]) << 8 | source[3 * i]; };
    const auto bit = [&](int i) { return GetBit(source, i) ? 1 : 0; };
    // Source depth x 100 + destination depth gives each pair a key of its own: 8 to 1 is 801 and
    // 24 to 4 is 2404.
    switch (sourceBits * 100 + destBits) {
    case 101: std::memcpy(dest, source, static_cast<size_t>((count + 7) / 8)); break;
    case 104: for (int i = 0; i < count; ++i) putNibble(i, bit(i)); break;
    case 108: for (int i = 0; i < count; ++i) dest[i] = static_cast<uint8_t>(bit(i)); break;
    case 124: for (int i = 0; i < count; ++i) putTriple(i, entry(bit(i))); break;
    case 404: std::memcpy(dest, source, static_cast<size_t>((count + 1) / 2)); break;
    case 408: for (int i = 0; i < count; ++i) dest[i] = static_cast<uint8_t>(nibble(i)); break;
    case 424: for (int i = 0; i < count; ++i) putTriple(i, entry(nibble(i))); break;
    case 801:
        // SetBit writes the pixels' bits only, so the memset is what zeroes the unused bits of the
        // last byte.
        std::memset(dest, 0, static_cast<size_t>((count + 7) / 8));
        for (int i = 0; i < count; ++i) SetBit(dest, i, source[i] != 0);
        break;
    case 808: std::memcpy(dest, source, static_cast<size_t>(count)); break;
    case 824: for (int i = 0; i < count; ++i) putTriple(i, entry(source[i])); break;
    case 2404:
        if (quantizer) for (int i = 0; i < count; ++i) putNibble(i, quantizer->ColorToIndex(pack(i)));
        break;
    case 2408:
        if (quantizer) for (int i = 0; i < count; ++i) dest[i] = static_cast<uint8_t>(quantizer->ColorToIndex(pack(i)));
        break;
    case 2424: std::memcpy(dest, source, static_cast<size_t>(count) * 3); break;
    case 3224: for (int i = 0; i < count; ++i) std::memcpy(dest + 3 * i, source + 4 * i, 3); break;
    default: break;
    }
    // The length depends on destBits and count alone, so a pair that wrote nothing still returns
    // it: 5 pixels give 1, 3, 5 or 15 bytes.
    switch (destBits) {
    case 1: return (count + 7) / 8;
    case 4: return (count + 1) / 2;
    case 8: return count;
    case 24: return count * 3;
    default: return 0;
    }
}

} // namespace sx
