/*
 * Gathers statistics from bitmaps and splits their channels into gray images. The histogram and
 * the colour count read a clipped area of a 24-bit image, while the channel splits and the gray
 * counts take the whole bitmap. Both channel kernels run the same row loop and differ only in the
 * function that turns a pixel into three levels. The gray counts accept several pixel formats and
 * hand 24-bit rows to the row body chosen for the processor. Nothing is kept between calls.
 */
#include "core/colour/histogram.h"

#include "core/colour/area.h"
#include "core/colour/colourmodels.h"
#include "core/colour/colourrows.h"
#include "core/pxbitmap.h"
#include "core/pxhelpers.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace sx {

void HistogramKernel(TPxBitmap& bitmap, TPxHistogram& histogram, int x1, int y1, int x2, int y2) {
    // The format test comes before the fill, so another format leaves the caller's table as it
    // was, while an empty area leaves it all zero.
    if (bitmap.GetPixelFormat() != Pixel24RGB) return;
    histogram.fill(TPxHistogramEntry{0, 0, 0, 0});
    if (!ClipKernelArea(bitmap, x1, y1, x2, y2)) return;
    for (int y = y1; y < y2; ++y) {
        const TRGBTriple* p = bitmap.Scanline<TRGBTriple>(y);
        for (int x = x1; x < x2; ++x) {
            const TRGBTriple t = p[x];
            ++histogram[t.rgbtRed].Red;
            ++histogram[t.rgbtGreen].Green;
            ++histogram[t.rgbtBlue].Blue;
            ++histogram[TripleToGray(t)].Gray;
        }
    }
}

int CountColorsKernel(TPxBitmap& bitmap, int x1, int y1, int x2, int y2) {
    if (!Clip24Area(bitmap, x1, y1, x2, y2)) return 0;
    // One bit per 24-bit colour: 2 MB, its pages zeroed by the system on first touch.
    std::unique_ptr<uint64_t[]> seen(new uint64_t[(1u << 24) / 64]());
    int count = 0;
    for (int y = y1; y < y2; ++y) {
        const uint8_t* p = bitmap.Scanline<uint8_t>(y) + 3 * x1;
        for (int x = x1; x < x2; ++x, p += 3) {
            const uint32_t c = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            // The upper 18 bits of the colour pick the word and the lower 6 the bit in it: colour
            // 65 is bit 1 of word 1.
            uint64_t& word = seen[c >> 6];
            const uint64_t bit = uint64_t(1) << (c & 63);
            // Adds 1 only at the first sight of a colour, so it must read the word before the bit
            // is set.
            count += (word & bit) == 0;
            word |= bit;
        }
    }
    return count;
}

namespace {

// Fills three gray targets from the source, one triple of levels per pixel.
template <typename F>
void SplitChannels(TPxBitmap& sourceIn, TPxBitmap& first, TPxBitmap& second, TPxBitmap& third,
                   const TPxProgressEvent& onProgress, void* sender, F levels) {
    // Returns before any target is allocated, so for other formats the targets keep their old
    // content.
    if (sourceIn.GetPixelFormat() != Pixel24RGB) return;
    // A target that is the source itself is reallocated: read from a copy then.
    TPxBitmap copy;
    TPxBitmap* source = &sourceIn;
    if (&first == source || &second == source || &third == source) {
        copy.AssignBitmap(sourceIn);
        source = &copy;
    }
    const int width = source->GetWidth(), height = source->GetHeight();
    TPxBitmap* targets[3] = {&first, &second, &third};
    for (TPxBitmap* t : targets) t->Allocate(width, height, Pixel24RGB);
    const double step = 100.0 / height;
    // Holds one row of levels per channel. When two targets are the same bitmap, the later channel
    // overwrites the earlier one row by row and is the one that remains.
    std::vector<uint8_t> levelRows[3];
    for (auto& r : levelRows) r.resize(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        const TRGBTriple* in = source->Scanline<TRGBTriple>(y);
        for (int x = 0; x < width; ++x) {
            uint8_t level[3];
            levels(in[x], level);
            for (int k = 0; k < 3; ++k) levelRows[k][static_cast<size_t>(x)] = level[k];
        }
        // One target row at a time: two targets may be one bitmap.
        for (int k = 0; k < 3; ++k) {
            TRGBTriple* out = targets[k]->Scanline<TRGBTriple>(y);
            for (int x = 0; x < width; ++x) {
                const uint8_t v = levelRows[k][static_cast<size_t>(x)];
                out[x] = CreateRGB(v, v, v);
            }
        }
        // Uses the index of the row just finished, so a height of 4 reports 0, 25, 50 and 75 and
        // the loop ends without a 100.
        if (onProgress) onProgress(sender, static_cast<int>(y * step));
    }
}

} // namespace

void HSVChannelsKernel(TPxBitmap& source, TPxBitmap& hueBitmap, TPxBitmap& saturationBitmap, TPxBitmap& valueBitmap,
                       const TPxProgressEvent& onProgress, void* sender) {
    SplitChannels(source, hueBitmap, saturationBitmap, valueBitmap, onProgress, sender,
                  [](TRGBTriple t, uint8_t* level) {
                      int h, s, v;
                      RGBToHSV(h, s, v, TripleToPacked(t));
                      // Stretches each scale to 0..255 and truncates, where HSVScaleToComponent
                      // rounds: a saturation of 50 gives 128 here, not 129.
                      level[0] = static_cast<uint8_t>(h / 359.0 * 255);
                      level[1] = static_cast<uint8_t>(s / 99.0 * 255);
                      level[2] = static_cast<uint8_t>(v / 99.0 * 255);
                  });
}

void RGBChannelsKernel(TPxBitmap& source, TPxBitmap& redBitmap, TPxBitmap& greenBitmap, TPxBitmap& blueBitmap,
                       const TPxProgressEvent& onProgress, void* sender) {
    SplitChannels(source, redBitmap, greenBitmap, blueBitmap, onProgress, sender, [](TRGBTriple t, uint8_t* level) {
        level[0] = t.rgbtRed;
        level[1] = t.rgbtGreen;
        level[2] = t.rgbtBlue;
    });
}

void GrayHistogram(TPxBitmap& bitmap, TGrayHistogram& counts) {
    // Cleared before any return, so an empty bitmap or an unhandled format yields all zeros.
    counts.fill(0);
    const int width = bitmap.GetWidth(), height = bitmap.GetHeight();
    if (width <= 0) return;
    const TRGBTriple* palette = bitmap.GetPalette();
    colourrows::TGrayLevelsRow* const grayLevels = colourrows::RowsBuild().GrayLevels;
    std::vector<uint8_t> grays;
    std::array<TGrayHistogram, 4> split{};
    if (bitmap.GetPixelFormat() == Pixel24RGB) grays.resize(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = bitmap.Scanline<uint8_t>(y);
        switch (bitmap.GetPixelFormat()) {
        case Pixel1Bit:
            // The leftmost pixel sits in the top bit of its byte: x = 10 tests mask 0x20 of byte
            // 1.
            for (int x = 0; x < width; ++x) ++counts[(row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0];
            break;
        case Pixel8Palette:
            if (palette == nullptr) return;
            for (int x = 0; x < width; ++x) ++counts[static_cast<size_t>(TripleToGray(palette[row[x]]))];
            break;
        case Pixel8Gray:
            for (int x = 0; x < width; ++x) ++counts[row[x]];
            break;
        case Pixel16Gray:
            // Takes the second byte of each word, the high one in little-endian order, so 0x1234
            // counts as level 0x12.
            for (int x = 0; x < width; ++x) ++counts[row[2 * x + 1]];
            break;
        case Pixel24RGB: {
            // The grays of a row at once, counted in four tables in turn: a
            // run of one gray would otherwise wait on its own count.
            grayLevels(row, width, grays.data());
            int x = 0;
            for (const uint8_t* g = grays.data(); x + 4 <= width; x += 4, g += 4) {
                ++split[0][g[0]];
                ++split[1][g[1]];
                ++split[2][g[2]];
                ++split[3][g[3]];
            }
            // The up to three pixels left over when the width is no multiple of 4; a width of 10
            // leaves two.
            for (; x < width; ++x) ++split[0][grays[static_cast<size_t>(x)]];
            break;
        }
        default:
            return;
        }
    }
    // Folds the four partial tables into the result. They are still zero for the other formats,
    // whose counts went straight into the result.
    for (const TGrayHistogram& part : split)
        for (size_t i = 0; i < counts.size(); ++i) counts[i] += part[i];
}

} // namespace sx
