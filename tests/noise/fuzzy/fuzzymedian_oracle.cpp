/*
 * Computes fuzzy median passes by brute force, rescoring the whole window for each candidate. A
 * candidate's score is the sum of its memberships with the other window pixels, and the highest
 * score replaces the centre. One pass compares whole colours through Membership, the other treats
 * each channel separately through a table. Both read only src, so results do not feed into later
 * pixels.
 */
#include "fuzzymedian_oracle.h"

#include "noise/distances.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace sx::oracle {

namespace {

// Equal colours give 1, and for positive temp the value falls with distance. With norm 2, a
// largest channel difference of 51 and temp 5, p is -51 * 5 / 255 = -1 and the result about 0.368.
double Membership(int norm, TRGBTriple a, TRGBTriple b, double temp) {
    long double p;
    switch (norm) {
    case 0: p = static_cast<long double>(DistL1(a, b)) * -temp / 255 / 3; break;
    case 1: p = static_cast<long double>(DistL2(a, b)) * -temp / 255 / 3; break;
    case 2: p = static_cast<long double>(DistLmax(a, b)) * -temp / 255; break;
    case 3: p = static_cast<long double>(DistCanberra(a, b)) * -temp / 3; break;
    case 4: p = DistSquaredL2Norm(a, b) * -temp; break;
    case 5: p = DistChiSquareNorm(a, b) * -temp; break;
    case 6: p = DistSquaredChordNorm(a, b) * -temp; break;
    default: p = DistCzekanowski(a, b) * -temp; break;
    }
    return static_cast<double>(std::exp(p));
}

} // namespace

TRGBTripleDynamicArray FuzzyVectorMedianPass(const TRGBTripleDynamicArray& src, int m, int norm, double temp) {
    TRGBTripleDynamicArray out = src;
    const int mx = src.Cols() - 1, my = src.Rows() - 1;
    for (int y = 0; y <= my; ++y)
        for (int x = 0; x <= mx; ++x) {
            // Memberships are not negative, so the first candidate's score beats -100, even the
            // empty sum 0 when m is 0.
            double best = -100;
            TRGBTriple bestColour = src(x, y);
            for (int cy = -m; cy <= m; ++cy)
                for (int cx = -m; cx <= m; ++cx) {
                    const int px = std::clamp(x + cx, 0, mx), py = std::clamp(y + cy, 0, my);
                    double score = 0.0;
                    for (int oy = -m; oy <= m; ++oy)
                        for (int ox = -m; ox <= m; ++ox) {
                            // The centre is left out of the sums, which favours it as a candidate:
                            // in a flat 3 x 3 window it collects 8 terms, the others 7.
                            if (ox == 0 && oy == 0) continue;
                            const int qx = std::clamp(x + ox, 0, mx), qy = std::clamp(y + oy, 0, my);
                            // Compares clamped positions, so at a border each repeat of the
                            // candidate's own pixel is skipped too.
                            if (qx == px && qy == py) continue;
                            score += Membership(norm, src(px, py), src(qx, qy), temp);
                        }
                    // The strict comparison keeps the earliest candidate in scan order on a tie.
                    if (score > best) {
                        best = score;
                        bestColour = src(px, py);
                    }
                }
            out(x, y) = bestColour;
        }
    return out;
}

TRGBTripleDynamicArray FuzzyMedianRGBPass(const TRGBTripleDynamicArray& src, int m, double temp) {
    std::vector<double> table(256 * 256);
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j)
            table[size_t(i) * 256 + size_t(j)] =
                static_cast<double>(std::exp(static_cast<long double>(-temp) * std::abs(i - j) / 255));
    auto channel = [](TRGBTriple p, int ch) { return ch == 0 ? p.rgbtBlue : ch == 1 ? p.rgbtGreen : p.rgbtRed; };
    TRGBTripleDynamicArray out = src;
    const int mx = src.Cols() - 1, my = src.Rows() - 1;
    for (int y = 0; y <= my; ++y)
        for (int x = 0; x <= mx; ++x) {
            // Each channel keeps its own winner, so the output may be a colour that occurs nowhere
            // in the window.
            double best[3] = {-100, -100, -100};
            uint8_t value[3] = {0, 0, 0};
            for (int cy = -m; cy <= m; ++cy)
                for (int cx = -m; cx <= m; ++cx) {
                    const int px = std::clamp(x + cx, 0, mx), py = std::clamp(y + cy, 0, my);
                    for (int ch = 0; ch < 3; ++ch) {
                        const int vc = channel(src(px, py), ch);
                        double score = 0.0;
                        for (int oy = -m; oy <= m; ++oy)
                            for (int ox = -m; ox <= m; ++ox) {
                                if (ox == 0 && oy == 0) continue;
                                const int qx = std::clamp(x + ox, 0, mx), qy = std::clamp(y + oy, 0, my);
                                if (qx == px && qy == py) continue;
                                score += table[size_t(vc) * 256 + channel(src(qx, qy), ch)];
                            }
                        if (score > best[ch]) {
                            best[ch] = score;
                            value[ch] = uint8_t(vc);
                        }
                    }
                }
            out(x, y) = TRGBTriple{value[0], value[1], value[2]};
        }
    return out;
}

} // namespace sx::oracle
