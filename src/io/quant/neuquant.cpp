/*
 * Trains a line of n colour neurons on sampled pixels and turns them into a palette with a quick
 * nearest-entry search. The constructor does all the work: neurons start along the gray diagonal,
 * Learn pulls them towards the samples while step size and neighbourhood shrink, and Finish scales
 * them back to bytes, keeps the palette in network order and sorts a copy by green. Search walks
 * that sorted copy outwards and maps its hit back through FIndexOf, so its result indexes the
 * array GetPalette fills.
 */
#include "io/quant/neuquant.h"

#include "core/pxbitmap.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

namespace sx {

namespace {

constexpr int InitAlpha = 1024;
constexpr int RadiusBias = 64;
constexpr int Cycles = 100;

// Neighbours of the winner move by radPower[k] / 2^18 of their difference.
void RadPowers(int alpha, int rad, std::vector<int>& radPower) {
    // A rad of 0 gives an empty table and skips the loop, so the division by rad * rad never meets
    // zero. With alpha 1024 and rad 32, entry 1 is 1024 * 255 = 261120, which moves a neighbour
    // 255/256 of its difference.
    radPower.assign(static_cast<size_t>(rad), 0);
    for (int i = 0; i < rad; ++i) radPower[i] = alpha * (((rad * rad - i * i) * 256) / (rad * rad));
}

} // namespace

int NeuQuantStep(int64_t bytes) {
    for (int prime : {499, 491, 487})
        if (bytes % prime != 0) return prime;
    return 503;
}

TNeuQuant::TNeuQuant(TPxBitmap& bitmap, int n, int factor)
    : FCount(n), FB(n), FG(n), FR(n), FFreq(n), FBias(n) {
    for (int i = 0; i < n; ++i) {
        // Sixteen times a byte's scale: with n = 256, neuron 1 starts at 16, which is gray level
        // 1.
        FB[i] = FG[i] = FR[i] = i * 4096 / n;
        FFreq[i] = 65536 / n;
        FBias[i] = 0;
    }
    Learn(bitmap, factor);
    Finish();
}

void TNeuQuant::Learn(TPxBitmap& bitmap, int factor) {
    const int n = FCount;
    const int width = bitmap.GetWidth();
    const int64_t pixels = int64_t(width) * bitmap.GetHeight();
    if (pixels <= 0) return;
    const int64_t bytes = pixels * 3;
    const int alphaDec = 30 + (factor - 1) / 3;
    const int64_t samples = bytes / (3 * int64_t(factor));
    // The rates decay about a hundred times in a run; with fewer samples than that, delta must
    // still be 1 because i % delta divides by it.
    const int64_t delta = std::max<int64_t>(samples / Cycles, 1);
    // The remainder keeps step below pixels, so a single subtraction wraps p at the end of the
    // loop. A prime that does not divide the pixel count reaches every position once before any
    // repeats.
    const int64_t step = NeuQuantStep(bytes) % pixels;
    int alpha = InitAlpha;
    int radius = (n / 8) * RadiusBias;
    int rad = radius / RadiusBias;
    if (rad <= 1) rad = 0;
    std::vector<int> radPower;
    RadPowers(alpha, rad, radPower);

    int32_t* nb = FB.data();
    int32_t* ng = FG.data();
    int32_t* nr = FR.data();
    int32_t* freq = FFreq.data();
    int32_t* bias = FBias.data();
    int64_t p = 0;
    for (int64_t i = 0; i < samples;) {
        const uint8_t* px = bitmap.Scanline<uint8_t>(static_cast<int>(p / width)) + (p % width) * 3;
        const int b = px[0] << 4, g = px[1] << 4, r = px[2] << 4;

        // The contest: the nearest neuron gains frequency, the nearest by the
        // biased distance wins. Frequencies and biases age in a separate
        // pass, which the compiler vectorises.
        int bestD = INT_MAX, bestBiasD = INT_MAX, bestPos = -1, bestBiasPos = -1;
        for (int k = 0; k < n; ++k) {
            const int d = std::abs(nb[k] - b) + std::abs(ng[k] - g) + std::abs(nr[k] - r);
            if (d < bestD) {
                bestD = d;
                bestPos = k;
            }
            // Being nearest lowers a neuron's bias by 65536, which after this shift costs it 16
            // distance units, one byte level in one channel. Neurons that are nearest too often
            // thus leave wins to others.
            const int biasD = d - (bias[k] >> 12);
            if (biasD < bestBiasD) {
                bestBiasD = biasD;
                bestBiasPos = k;
            }
        }
        for (int k = 0; k < n; ++k) {
            // A frequency below 1024 gives betaFreq 0: that neuron neither ages nor gains bias in
            // this pass.
            const int betaFreq = freq[k] >> 10;
            freq[k] -= betaFreq;
            bias[k] += betaFreq << 10;
        }
        freq[bestPos] += 64;
        bias[bestPos] -= 65536;

        const int j = bestBiasPos;
        // The quotient truncates towards zero and alpha is at most InitAlpha, so a neuron never
        // passes the sample; values stay in 0..4095 and fit a byte after Finish's shift.
        nb[j] -= alpha * (nb[j] - b) / InitAlpha;
        ng[j] -= alpha * (ng[j] - g) / InitAlpha;
        nr[j] -= alpha * (nr[j] - r) / InitAlpha;
        if (rad > 0) {
            // Both limits are exclusive: the walk ends at most rad - 1 neurons from j, which keeps
            // m inside radPower.
            const int lo = std::max(j - rad, -1), hi = std::min(j + rad, n);
            int up = j + 1, down = j - 1, m = 1;
            while (up < hi || down > lo) {
                const int a = radPower[m++];
                if (up < hi) {
                    nb[up] -= a * (nb[up] - b) / 262144;
                    ng[up] -= a * (ng[up] - g) / 262144;
                    nr[up] -= a * (nr[up] - r) / 262144;
                    ++up;
                }
                if (down > lo) {
                    nb[down] -= a * (nb[down] - b) / 262144;
                    ng[down] -= a * (ng[down] - g) / 262144;
                    nr[down] -= a * (nr[down] - r) / 262144;
                    --down;
                }
            }
        }
        p += step;
        if (p >= pixels) p -= pixels;
        ++i;
        if (i % delta == 0) {
            alpha -= alpha / alphaDec;
            radius -= radius / 30;
            rad = radius / RadiusBias;
            if (rad <= 1) rad = 0;
            RadPowers(alpha, rad, radPower);
        }
    }
}

void TNeuQuant::Finish() {
    const int n = FCount;
    FPalette.resize(n);
    FSortedB.resize(n);
    FSortedG.resize(n);
    FSortedR.resize(n);
    FIndexOf.resize(n);
    for (int i = 0; i < n; ++i) {
        FSortedB[i] = static_cast<uint8_t>(FB[i] >> 4);
        FSortedG[i] = static_cast<uint8_t>(FG[i] >> 4);
        FSortedR[i] = static_cast<uint8_t>(FR[i] >> 4);
        FIndexOf[i] = i;
        FPalette[i] = {FSortedB[i], FSortedG[i], FSortedR[i]};
    }
    // Selection sort by green: the first neuron of least green goes forward.
    for (int i = 0; i < n; ++i) {
        int small = i;
        for (int j = i + 1; j < n; ++j)
            if (FSortedG[j] < FSortedG[small]) small = j;
        if (small != i) {
            std::swap(FSortedB[i], FSortedB[small]);
            std::swap(FSortedG[i], FSortedG[small]);
            std::swap(FSortedR[i], FSortedR[small]);
            std::swap(FIndexOf[i], FIndexOf[small]);
        }
    }
    // A green that occurs maps to the middle of its run, a missing one to the first neuron of
    // greater green, or to the last neuron. Sorted greens 10, 10, 40 give entry 10 = (0 + 2) / 2 =
    // 1, entries 11 to 39 = 2 and entries 41 to 255 = 2.
    int previous = 0, start = 0;
    for (int s = 0; s < n; ++s) {
        const int g = FSortedG[s];
        if (g != previous) {
            FGreenIndex[previous] = (start + s) / 2;
            for (int j = previous + 1; j < g; ++j) FGreenIndex[j] = s;
            previous = g;
            start = s;
        }
    }
    FGreenIndex[previous] = (start + n - 1) / 2;
    for (int j = previous + 1; j < 256; ++j) FGreenIndex[j] = n - 1;
}

void TNeuQuant::GetPalette(TRGBTriple* palette) const { std::copy(FPalette.begin(), FPalette.end(), palette); }

int TNeuQuant::Search(int b, int g, int r) const {
    const int n = FCount;
    int best = 1000, result = -1;
    int up = FGreenIndex[g & 255], down = up - 1;
    while (up < n || down >= 0) {
        if (up < n) {
            int d = FSortedG[up] - g;
            // Greens only grow in this direction, so once green alone costs as much as the best
            // match, no later neuron can win.
            if (d >= best) {
                up = n;
            } else {
                d = std::abs(d) + std::abs(FSortedB[up] - b);
                if (d < best) {
                    d += std::abs(FSortedR[up] - r);
                    if (d < best) {
                        best = d;
                        result = FIndexOf[up];
                    }
                }
                ++up;
            }
        }
        if (down >= 0) {
            int d = g - FSortedG[down];
            if (d >= best) {
                down = -1;
            } else {
                d = std::abs(d) + std::abs(FSortedB[down] - b);
                if (d < best) {
                    d += std::abs(FSortedR[down] - r);
                    if (d < best) {
                        best = d;
                        result = FIndexOf[down];
                    }
                }
                --down;
            }
        }
    }
    return result;
}

} // namespace sx
