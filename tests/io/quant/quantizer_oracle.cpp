/*
 * Turns a 24-bit bitmap into a palette of n entries plus the tables that map a colour back to its
 * index. Quantize tries the cheap answers first, a gray identity or an exact colour list, and only
 * then trains: median cut below 128 entries, NeuQuant from 128 up. Each branch fills its own
 * tables in TQuantResult, and ColorToIndex reads them according to the recorded method. Ties go to
 * the first candidate met, so loop order is part of the result. Palette entries and neurons are
 * stored blue first, while the median-cut boxes run red, green, blue.
 */
#include "io/quant/quantizer_oracle.h"

#include <cmath>
#include <cstdlib>

namespace sx::oracle {

namespace {

// Pixels are numbered row by row, p = y * w + x; the bitmap must not be empty, since w divides.
TRGBTriple Pixel(TPxBitmap& bmp, int64_t p) {
    const int w = bmp.GetWidth();
    return bmp.Scanline<TRGBTriple>(static_cast<int>(p / w))[p % w];
}

bool AllGray(TPxBitmap& bmp) {
    for (int64_t p = 0; p < int64_t(bmp.GetWidth()) * bmp.GetHeight(); ++p) {
        TRGBTriple c = Pixel(bmp, p);
        if (c.rgbtRed != c.rgbtGreen || c.rgbtGreen != c.rgbtBlue) return false;
    }
    return true;
}

uint32_t Pack(TRGBTriple c) { return uint32_t(c.rgbtRed) << 16 | uint32_t(c.rgbtGreen) << 8 | c.rgbtBlue; }

// ---- NeuQuant

void NeuQuant(TPxBitmap& bmp, int n, int sampling, TQuantResult& q) {
    const int64_t pixels = int64_t(bmp.GetWidth()) * bmp.GetHeight();
    int factor;
    if (sampling == -1) {
        if (pixels < 2000) factor = 1;
        else {
            // Grows linearly with the picture: 2000 pixels give 2, 150000 give 15, and 1000000
            // would give 90 but is held at 30.
            factor = static_cast<int>(std::nearbyint((pixels - 2000) * 13.0 / 148000 + 2));
            if (factor < 1) factor = 1;
            if (factor > 30) factor = 30;
        }
    } else {
        // Sampling 100 gives 1 (use each pixel), 0 gives 30, and 50 gives trunc(14.5) + 1 = 15.
        factor = static_cast<int>(std::trunc((100 - sampling) / 100.0 * 29)) + 1;
    }
    q.factor = factor;
    // neuron: b, g, r, index; freq; bias
    std::vector<std::vector<int>> net(n, std::vector<int>(4));
    std::vector<int> freq(n), bias(n);
    for (int i = 0; i < n; ++i) {
        // Neurons start evenly spaced on the gray diagonal. Channels carry four extra fraction
        // bits, hence 4096 for 256 levels.
        net[i][0] = net[i][1] = net[i][2] = i * 4096 / n;
        freq[i] = 65536 / n;
        bias[i] = 0;
    }
    // The radius is kept in 64ths of a neuron: n = 256 gives 2048, a reach of 32.
    int radius = (n / 8) * 64;
    int alpha = 1024;
    const int alphadec = 30 + (factor - 1) / 3;
    const int64_t bytes = pixels * 3;
    const int64_t samples = bytes / (3 * factor);
    int64_t delta = samples / 100;
    // With fewer than 100 samples the quotient is 0, and the modulo in the training loop would
    // divide by zero.
    if (delta == 0) delta = 1;
    int step;
    // The steps are primes. One that does not divide the byte count does not divide the pixel
    // count either, so the walk reaches each pixel before it repeats any.
    if (bytes % 499 != 0) step = 499;
    else if (bytes % 491 != 0) step = 491;
    else if (bytes % 487 != 0) step = 487;
    else step = 503;
    q.step = step;
    int rad = radius / 64;
    if (radius <= 127) rad = 0;
    std::vector<int> radpower(256);
    // Weight falls off with the square of the distance. At alpha 1024 and rad 32, distance 16
    // gives 1024 * 192 = 196608, which is 0.75 of the 262144 divided by below.
    for (int i = 0; i < rad; ++i) radpower[i] = alpha * (((rad * rad - i * i) * 256) / (rad * rad));

    int64_t p = 0;
    for (int64_t sample = 1; sample <= samples; ++sample) {
        TRGBTriple c = Pixel(bmp, p);
        const int b = c.rgbtBlue << 4, g = c.rgbtGreen << 4, r = c.rgbtRed << 4;
        // contest
        int bestd = 0x7FFFFFFF, bestbiasd = 0x7FFFFFFF, bestpos = -1, bestbiaspos = -1;
        // Finds two winners in one pass: the closest neuron, and the closest after its bias is
        // taken off. Frequencies decay in the same pass, and what they lose returns as bias. At n
        // = 256 a frequency starts at 256, so nothing decays until twelve wins bring it to 1024.
        for (int i = 0; i < n; ++i) {
            int dist = std::abs(net[i][0] - b) + std::abs(net[i][1] - g) + std::abs(net[i][2] - r);
            if (dist < bestd) {
                bestd = dist;
                bestpos = i;
            }
            int biasdist = dist - (bias[i] >> 12);
            if (biasdist < bestbiasd) {
                bestbiasd = biasdist;
                bestbiaspos = i;
            }
            int betafreq = freq[i] >> 10;
            freq[i] -= betafreq;
            bias[i] += betafreq << 10;
        }
        // The plain winner pays for winning: its bias drops by 65536, which adds 16 to its biased
        // distance next time, so rarely chosen neurons get a turn. The neuron that is moved is the
        // biased winner.
        freq[bestpos] += 64;
        bias[bestpos] -= 65536;
        const int j = bestbiaspos;
        // Multiply before dividing: the integer division truncates toward zero, and another order
        // would change the palette. At the first alpha, 1024, the neuron lands exactly on the
        // pixel.
        net[j][0] -= alpha * (net[j][0] - b) / 1024;
        net[j][1] -= alpha * (net[j][1] - g) / 1024;
        net[j][2] -= alpha * (net[j][2] - r) / 1024;
        if (rad > 0) {
            // Neighbours on both sides follow with less weight. Distance 0 is left out because the
            // winner has already moved.
            for (int k = 1; k < rad; ++k) {
                for (int side : {j + k, j - k}) {
                    if (side < 0 || side >= n) continue;
                    net[side][0] -= radpower[k] * (net[side][0] - b) / 262144;
                    net[side][1] -= radpower[k] * (net[side][1] - g) / 262144;
                    net[side][2] -= radpower[k] * (net[side][2] - r) / 262144;
                }
            }
        }
        p = (p + step) % pixels;
        // About a hundred times per run the learning rate and the radius shrink; radpower depends
        // on both, so it is rebuilt after them.
        if (sample % delta == 0) {
            alpha -= alpha / alphadec;
            radius -= radius / 30;
            rad = radius / 64;
            // A radius below two whole neurons counts as none, so late training moves only the
            // winner.
            if (radius <= 127) rad = 0;
            for (int i = 0; i < rad; ++i) radpower[i] = alpha * (((rad * rad - i * i) * 256) / (rad * rad));
        }
    }
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) net[i][k] >>= 4;
        // The index is stored before sorting, so a search in green order can still return the
        // palette position.
        net[i][3] = i;
        q.palette[i] = {uint8_t(net[i][0]), uint8_t(net[i][1]), uint8_t(net[i][2])};
    }
    for (int i = 0; i < n; ++i) {
        int least = i;
        for (int j = i + 1; j < n; ++j)
            if (net[j][1] < net[least][1]) least = j;
        std::swap(net[i], net[least]);
    }
    // For each green value, the place where a search starts: the middle of the neurons with that
    // green, or the next higher neuron in a gap. Sorted greens 5, 5, 9 give 0 for greens 0 to 4, 1
    // for 5, and 2 from 6 up.
    q.greenIndex.assign(256, 0);
    int prev = 0, start = 0;
    for (int s = 0; s < n; ++s) {
        if (net[s][1] != prev) {
            q.greenIndex[prev] = (start + s) / 2;
            for (int j = prev + 1; j < net[s][1]; ++j) q.greenIndex[j] = s;
            prev = net[s][1];
            start = s;
        }
    }
    q.greenIndex[prev] = (start + n - 1) / 2;
    for (int j = prev + 1; j < 256; ++j) q.greenIndex[j] = n - 1;
    q.network = net;
}

int NeuQuantSearch(const TQuantResult& q, int b, int g, int r) {
    const int n = static_cast<int>(q.network.size());
    // Larger than any possible distance (3 * 255 = 765), so the first neuron visited is accepted.
    int best = 1000, result = -1;
    int i = q.greenIndex[g], j = i - 1;
    auto visit = [&](int k, int greenDist, bool& closed) {
        // Green is sorted, so once it alone is as far as the best match, nothing further on this
        // side can win.
        if (greenDist >= best) {
            closed = true;
            return;
        }
        // The absolute value matters when g lies above all the greens: the upward walk then starts
        // on a neuron below g.
        int dist = std::abs(greenDist) + std::abs(q.network[k][0] - b);
        if (dist < best) {
            dist += std::abs(q.network[k][2] - r);
            if (dist < best) {
                best = dist;
                result = q.network[k][3];
            }
        }
    };
    while (i < n || j >= 0) {
        if (i < n) {
            bool closed = false;
            visit(i, q.network[i][1] - g, closed);
            i = closed ? n : i + 1;
        }
        if (j >= 0) {
            bool closed = false;
            visit(j, g - q.network[j][1], closed);
            j = closed ? -1 : j - 1;
        }
    }
    return result;
}

// ---- median cut

struct Box {
    int lo[3], hi[3]; // r, g, b; hi exclusive
    std::vector<std::vector<double>> h;
    double count = 0;
    double mean[3] = {0, 0, 0};
    double var = 0;
};

int CellOf(int r, int g, int b) { return r * 1024 + g * 32 + b; }

// The spread is summed over the three axes and divided by the pixels of the whole picture, not of
// the box, so a box weighs by its population too. The count must not be zero.
void BoxStats(Box& box, double pixels) {
    double total = 0;
    for (int c = 0; c < 3; ++c) {
        double s1 = 0, s2 = 0;
        for (int j = box.lo[c]; j < box.hi[c]; ++j) {
            s1 += j * box.h[c][j];
            s2 += double(j) * j * box.h[c][j];
        }
        box.mean[c] = s1 / box.count;
        total += s2 - box.mean[c] * box.mean[c] * box.count;
    }
    box.var = total / pixels;
}

// Rebuilds the axis histograms from the cube, because a cut along one axis changes the
// distribution along the others too. Then it shrinks the bounds to occupied cells; the early
// return for an empty box is what lets those loops end.
void Recount(Box& box, const std::vector<int>& hist, double pixels) {
    box.h.assign(3, std::vector<double>(33, 0));
    box.count = 0;
    for (int r = box.lo[0]; r < box.hi[0]; ++r)
        for (int g = box.lo[1]; g < box.hi[1]; ++g)
            for (int b = box.lo[2]; b < box.hi[2]; ++b) {
                int v = hist[CellOf(r, g, b)];
                box.h[0][r] += v;
                box.h[1][g] += v;
                box.h[2][b] += v;
                box.count += v;
            }
    if (box.count == 0) return;
    for (int c = 0; c < 3; ++c) {
        while (box.h[c][box.lo[c]] == 0) box.lo[c]++;
        while (box.h[c][box.hi[c] - 1] == 0) box.hi[c]--;
    }
    BoxStats(box, pixels);
}

bool SplitBox(const Box& box, int c, Box& a, Box& b, const std::vector<int>& hist, double pixels) {
    int lo = box.lo[c], hi = box.hi[c];
    if (hi == lo + 1) return false;
    double m = box.mean[c];
    // Only cuts between the midpoints on either side of the mean are tried: lo 0, hi 32 and mean
    // 10 give cells 5 to 21. Halves round to even in the default rounding mode.
    int s = static_cast<int>(std::nearbyint((lo + m) / 2));
    int e = static_cast<int>(std::nearbyint((m + hi) / 2));
    double cum = 0;
    for (int j = lo; j < s; ++j) cum += box.h[c][j];
    double t = 0, best = -1, bestCum = 0;
    int at = -1;
    for (int k = s; k <= e; ++k) {
        cum += box.h[c][k];
        // Nothing would be left for the upper half, and the score would divide by zero. Counts are
        // whole numbers, so the comparison is exact.
        if (cum == box.count) break;
        t += box.h[c][k] * k / box.count;
        double score = cum / (box.count - cum) * (m - t) * (m - t);
        if (score > best) {
            best = score;
            at = k;
            bestCum = cum;
        }
    }
    if (at < 0 || bestCum == 0) return false;
    a = box;
    b = box;
    // Cell at goes to the lower half, since hi is exclusive.
    a.hi[c] = at + 1;
    b.lo[c] = at + 1;
    Recount(a, hist, pixels);
    Recount(b, hist, pixels);
    return a.count > 0 && b.count > 0;
}

void MedianCut(TPxBitmap& bmp, int n, TQuantResult& q) {
    const int64_t pixels = int64_t(bmp.GetWidth()) * bmp.GetHeight();
    std::vector<int> hist(32768, 0);
    std::vector<Box> boxes(1);
    boxes[0].h.assign(3, std::vector<double>(33, 0));
    for (int c = 0; c < 3; ++c) {
        boxes[0].lo[c] = 0;
        boxes[0].hi[c] = 32;
    }
    for (int64_t p = 0; p < pixels; ++p) {
        TRGBTriple c = Pixel(bmp, p);
        hist[CellOf(c.rgbtRed / 8, c.rgbtGreen / 8, c.rgbtBlue / 8)]++;
        boxes[0].h[0][c.rgbtRed / 8]++;
        boxes[0].h[1][c.rgbtGreen / 8]++;
        boxes[0].h[2][c.rgbtBlue / 8]++;
    }
    boxes[0].count = double(pixels);
    BoxStats(boxes[0], double(pixels));
    while (int(boxes.size()) < n) {
        int pick = -1;
        for (int i = 0; i < int(boxes.size()); ++i)
            if (boxes[i].var > 0 && (pick < 0 || boxes[i].var > boxes[pick].var)) pick = i;
        if (pick < 0) break;
        double score[3];
        Box halves[3][2];
        // All three axes are tried and the smallest remaining spread wins, red before green before
        // blue on a tie. A failed split scores 17523.6, beyond any real sum: three axes of 31
        // steps reach at most 3 * 15.5 * 15.5 = 720.75.
        for (int c = 0; c < 3; ++c)
            score[c] = SplitBox(boxes[pick], c, halves[c][0], halves[c][1], hist, double(pixels))
                           ? halves[c][0].var + halves[c][1].var
                           : 17523.6;
        int chosen = -1;
        for (int c = 0; c < 3; ++c)
            if (score[c] < 17523.6 && (chosen < 0 || score[c] < score[chosen])) chosen = c;
        if (chosen < 0) {
            // Retires a box that cannot be split; otherwise it would be picked again forever.
            boxes[pick].var = 0;
            continue;
        }
        // The lower half keeps the box's place and the upper half goes last, which fixes the
        // palette order.
        boxes[pick] = halves[chosen][0];
        boxes.push_back(halves[chosen][1]);
    }
    q.inverse.assign(32768, 0);
    for (int i = 0; i < int(boxes.size()); ++i) {
        const Box& box = boxes[i];
        // Means are in cells of 8 levels: 12.4 rounds to 12 and gives 96, and the top cell gives
        // 248.
        q.palette[i] = {uint8_t(std::nearbyint(box.mean[2]) * 8), uint8_t(std::nearbyint(box.mean[1]) * 8),
                        uint8_t(std::nearbyint(box.mean[0]) * 8)};
        for (int r = box.lo[0]; r < box.hi[0]; ++r)
            for (int g = box.lo[1]; g < box.hi[1]; ++g)
                for (int b = box.lo[2]; b < box.hi[2]; ++b) q.inverse[CellOf(r, g, b)] = i;
    }
}

} // namespace

TQuantResult Quantize(TPxBitmap& bmp, int n, int sampling) {
    TQuantResult q;
    q.palette.assign(n, TRGBTriple{0, 0, 0});
    // Tested before the exact list, so a gray picture with few shades still gets the identity
    // palette.
    if (n == 256 && AllGray(bmp)) {
        q.method = TQuantResult::Gray;
        for (int i = 0; i < 256; ++i) q.palette[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
        return q;
    }
    bool fits = true;
    for (int64_t p = 0; p < int64_t(bmp.GetWidth()) * bmp.GetHeight() && fits; ++p) {
        uint32_t c = Pack(Pixel(bmp, p));
        bool known = false;
        for (uint32_t e : q.exact) known = known || e == c;
        if (known) continue;
        // Colour n + 1 ends the attempt; exactly n colours still fit.
        if (int(q.exact.size()) == n) fits = false;
        else q.exact.push_back(c);
    }
    if (fits) {
        q.method = TQuantResult::Exact;
        for (size_t i = 0; i < q.exact.size(); ++i)
            q.palette[i] = {uint8_t(q.exact[i]), uint8_t(q.exact[i] >> 8), uint8_t(q.exact[i] >> 16)};
        return q;
    }
    q.exact.clear();
    if (n < 128) {
        q.method = TQuantResult::MedianCut;
        MedianCut(bmp, n, q);
    } else {
        q.method = TQuantResult::NeuQuant;
        NeuQuant(bmp, n, sampling, q);
    }
    return q;
}

int TQuantResult::ColorToIndex(int r, int g, int b) const {
    switch (method) {
    case Gray:
        return r;
    case Exact:
        for (size_t i = 0; i < exact.size(); ++i)
            if (exact[i] == (uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b))) return int(i);
        return -1;
    case MedianCut:
        return inverse[CellOf(r / 8, g / 8, b / 8)];
    case NeuQuant:
        return NeuQuantSearch(*this, b, g, r);
    }
    return -1;
}

} // namespace sx::oracle
