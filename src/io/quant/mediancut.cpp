/*
 * Builds a palette of up to n colours by cutting the image's colour histogram into boxes. Pixels
 * are counted in 32 bins a channel; then the box with the largest variance is split again and
 * again along the channel that leaves the smallest sum of variances. Each final box gives one
 * palette colour, its mean, and its cells in the inverse table get the box's index.
 */
#include "io/quant/mediancut.h"

#include "core/pxbitmap.h"

#include <array>
#include <cmath>

namespace sx {

namespace {

// The score of a channel that cannot be split, and the bound a real split has to stay under to be
// taken.
constexpr double FailedSplit = 17523.6;

// Index of a cell, red highest: bins 3, 2, 1 give 3072 + 64 + 1 = 3137.
inline int Cell(int r, int g, int b) { return r * 1024 + g * 32 + b; }

// A box of the histogram: channel ranges lo..hi (exclusive) in bins of 8
// levels, red, green, blue; its marginal histograms and statistics.
struct TBox {
    std::array<int, 3> lo{0, 0, 0}, hi{32, 32, 32};
    // 32 bins and a spare entry that stays 0, so index 32, which the loop bound in Split admits,
    // is still inside the array.
    std::array<std::array<int64_t, 33>, 3> h{};
    int64_t count = 0;
    std::array<double, 3> mean{};
    double variance = 0;
};

class TCutter {
public:
    TCutter(const std::vector<uint32_t>& hist, int64_t pixels) : FHist(hist), FPixels(pixels) {}

    // Needs count above 0. The squared deviations are divided by the pixels of the whole image,
    // not of the box, so large boxes weigh more. Bins 2 and 4 with one pixel each have mean 3 and
    // a sum of 20 - 9 x 2 = 2; in an image of 10 pixels that adds 0.2.
    void Stats(TBox& box) const {
        double sum = 0;
        for (int c = 0; c < 3; ++c) {
            int64_t s1 = 0, s2 = 0;
            for (int j = box.lo[c]; j < box.hi[c]; ++j) {
                s1 += j * box.h[c][j];
                s2 += int64_t(j) * j * box.h[c][j];
            }
            box.mean[c] = double(s1) / double(box.count);
            sum += double(s2) - box.mean[c] * box.mean[c] * double(box.count);
        }
        box.variance = sum / double(FPixels);
    }

    // Marginals from the cells inside the ranges, then the ranges shrunk to
    // their non-empty bins.
    void Recount(TBox& box) const {
        for (auto& h : box.h) h.fill(0);
        box.count = 0;
        for (int r = box.lo[0]; r < box.hi[0]; ++r)
            for (int g = box.lo[1]; g < box.hi[1]; ++g) {
                const uint32_t* cells = &FHist[Cell(r, g, 0)];
                int64_t rowSum = 0;
                for (int b = box.lo[2]; b < box.hi[2]; ++b) {
                    rowSum += cells[b];
                    box.h[2][b] += cells[b];
                }
                box.h[0][r] += rowSum;
                box.h[1][g] += rowSum;
                box.count += rowSum;
            }
        // Without a pixel the shrinking loops below would find no bin to stop at.
        if (box.count == 0) return;
        for (int c = 0; c < 3; ++c) {
            while (box.h[c][box.lo[c]] == 0) ++box.lo[c];
            while (box.h[c][box.hi[c] - 1] == 0) --box.hi[c];
        }
        Stats(box);
    }

    // The halves of a split along channel c; false when there is none.
    bool Split(const TBox& box, int c, TBox& first, TBox& second) const {
        const int lo = box.lo[c], hi = box.hi[c];
        if (hi == lo + 1) return false;
        const double m = box.mean[c];
        // Cuts are tried only between the midpoints from the mean to either end: lo 0, mean 10, hi
        // 32 tries bins 5 to 21.
        const int s = static_cast<int>(std::nearbyint((lo + m) / 2));
        const int e = static_cast<int>(std::nearbyint((m + hi) / 2));
        int64_t cum = 0;
        for (int j = lo; j < s; ++j) cum += box.h[c][j];
        double t = 0, best = -1;
        int at = -1;
        int64_t atCum = 0;
        for (int k = s; k <= e && k <= 32; ++k) {
            cum += box.h[c][k];
            // Nothing would be left above this bin, and the score would divide by zero.
            if (cum == box.count) break;
            t += double(box.h[c][k] * k) / double(box.count);
            const double score = double(cum) / double(box.count - cum) * (m - t) * (m - t);
            if (score > best) {
                best = score;
                at = k;
                atCum = cum;
            }
        }
        // Either no cut was scored, or the best one has no pixel below it.
        if (at < 0 || atCum == 0) return false;
        first = box;
        second = box;
        // The cut bin belongs to the first half, as hi is exclusive. Recount then shrinks both
        // halves to the bins they really use.
        first.hi[c] = at + 1;
        second.lo[c] = at + 1;
        Recount(first);
        Recount(second);
        return first.count > 0 && second.count > 0;
    }

private:
    const std::vector<uint32_t>& FHist;
    int64_t FPixels;
};

} // namespace

// Expects rows of 3 bytes a pixel and n from 1 to 256: the palette must hold n entries, and the
// inverse table keeps an index in one byte.
TMedianCut::TMedianCut(TPxBitmap& bitmap, int n, TRGBTriple* palette) : FInverse(32768, 0) {
    std::vector<uint32_t> hist(32768, 0);
    std::vector<TBox> boxes(1);
    // Refers into the vector, so it must not be used once push_back below may have moved the
    // boxes.
    TBox& all = boxes[0];
    const int width = bitmap.GetWidth(), height = bitmap.GetHeight();
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = bitmap.Scanline<uint8_t>(y);
        for (int x = 0; x < width; ++x, p += 3) {
            const int b = p[0] >> 3, g = p[1] >> 3, r = p[2] >> 3;
            ++hist[Cell(r, g, b)];
            ++all.h[0][r];
            ++all.h[1][g];
            ++all.h[2][b];
        }
    }
    const int64_t pixels = int64_t(width) * height;
    for (int i = 0; i < n; ++i) palette[i] = {0, 0, 0};
    if (pixels <= 0) return;
    all.count = pixels;
    TCutter cutter(hist, pixels);
    cutter.Stats(all);

    while (static_cast<int>(boxes.size()) < n) {
        int pick = -1;
        double most = 0;
        for (size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].variance > most) {
                most = boxes[i].variance;
                pick = static_cast<int>(i);
            }
        // No box has any spread left, as in an image of one colour; the remaining entries stay
        // black.
        if (pick < 0) break;
        TBox bestFirst, bestSecond, first, second;
        double bestScore = FailedSplit;
        for (int c = 0; c < 3; ++c) {
            const double score =
                cutter.Split(boxes[pick], c, first, second) ? first.variance + second.variance : FailedSplit;
            if (score < bestScore) {
                bestScore = score;
                bestFirst = first;
                bestSecond = second;
            }
        }
        if (bestScore >= FailedSplit) {
            // Takes the box out of the choice for good; otherwise the loop would pick it again for
            // ever.
            boxes[pick].variance = 0;
            continue;
        }
        boxes[pick] = bestFirst;
        boxes.push_back(bestSecond);
    }

    FBoxCount = static_cast<int>(boxes.size());
    for (int i = 0; i < FBoxCount; ++i) {
        const TBox& box = boxes[i];
        // From bins back to levels: a mean of 10.6 rounds to 11 and gives 88. The highest bin, 31,
        // gives 248, so pure white comes out as 248.
        palette[i] = {static_cast<uint8_t>(std::nearbyint(box.mean[2]) * 8),
                      static_cast<uint8_t>(std::nearbyint(box.mean[1]) * 8),
                      static_cast<uint8_t>(std::nearbyint(box.mean[0]) * 8)};
        // Split boxes cover only the bins they use; cells outside every box keep index 0, and no
        // pixel of this image falls into them.
        for (int r = box.lo[0]; r < box.hi[0]; ++r)
            for (int g = box.lo[1]; g < box.hi[1]; ++g)
                for (int b = box.lo[2]; b < box.hi[2]; ++b) FInverse[Cell(r, g, b)] = static_cast<uint8_t>(i);
    }
}

} // namespace sx
