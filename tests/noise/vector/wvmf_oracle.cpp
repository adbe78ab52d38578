/*
 * Brute-force vector median filtering of RGB pixels: every window position is a candidate, its
 * distances to the window are summed, and the lowest sum wins. WindowRect runs its five rules
 * through ChoosePixel on a copy of the rectangle, while FMVMFTest has its own 3 x 3 loop. Both
 * read one buffer and write another, so a pass sees only the pixels of the pass before. The order
 * of candidates and of floating-point operations settles ties, so reordering either can change the
 * output.
 */
#include "wvmf_oracle.h"

#include <algorithm>

namespace sx::oracle {

namespace {

struct Pos {
    int x, y;
    bool operator==(const Pos&) const = default;
};

TRGBTriple ChoosePixel(WRule rule, const WImage& src, int x, int y, int w, int h, int r, TDistanceNorm norm,
                       double beta, double t) {
    const TDistanceFunc d = RawDistanceFunc(norm);
    const TDistanceFunc dn = NormDistanceFunc(norm);
    auto clampPos = [&](int px, int py) { return Pos{std::clamp(px, 0, w - 1), std::clamp(py, 0, h - 1)}; };
    const Pos centre{x, y};
    // The two fast rules start at 1E26 with the centre as winner, so a window with no sum below
    // that keeps its pixel; the others take the first candidate whatever its sum.
    const bool fast = rule == WRule::FMVMF || rule == WRule::CWFMVMF;
    double best = fast ? 1E26 : 0;
    Pos bestPos = centre;
    bool first = true;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const Pos q = clampPos(x + dx, y + dy);
            double s = 0.0;
            for (int ey = -r; ey <= r; ++ey)
                for (int ex = -r; ex <= r; ++ex) {
                    const Pos wp = clampPos(x + ex, y + ey);
                    const TRGBTriple a = src(q.x, q.y), b = src(wp.x, wp.y);
                    switch (rule) {
                    case WRule::TVMF:
                    case WRule::CWVMF: s = s + d(a, b); break;
                    // At an edge several offsets clamp onto the centre and each gets the weight:
                    // with x = 0 and ey = 0, both ex = -1 and ex = 0 do.
                    case WRule::WVMF: s = wp == centre ? s + d(a, b) * beta : s + d(a, b); break;
                    case WRule::FMVMF:
                        // Each counted term takes t off. Away from the edges, at r = 1, the centre
                        // has 8 terms and another candidate 7, so a pixel at distance 465 from
                        // uniform neighbours has 3720 - 8t against their -7t and stays once t
                        // exceeds 3720.
                        if (!(wp == q) && !(ex == 0 && ey == 0)) s = (s - t) + d(a, b);
                        break;
                    case WRule::CWFMVMF:
                        if (!(wp == q) && !(ex == 0 && ey == 0)) s = s + dn(a, b);
                        break;
                    }
                }
            if ((rule == WRule::CWVMF || rule == WRule::CWFMVMF) && q == centre) s = s * beta;
            if (fast ? s < best : (first || s < best)) {
                best = s;
                bestPos = q;
            }
            first = false;
        }
    if (rule == WRule::TVMF) {
        const double dist = d(src(x, y), src(bestPos.x, bestPos.y));
        // Equality keeps the pixel. With L1 and 10 percent, t is 76.5, so a distance of 76 keeps
        // it and 77 replaces it.
        return dist > t ? src(bestPos.x, bestPos.y) : src(x, y);
    }
    return src(bestPos.x, bestPos.y);
}

} // namespace

void WindowRect(WRule rule, WImage& img, int x1, int y1, int x2, int y2, int passes, TDistanceNorm norm, int maskSize,
                double beta) {
    const int w = x2 - x1 + 1, h = y2 - y1 + 1;
    double t = 0;
    if (rule == WRule::TVMF) t = NormToRawScale(norm, beta) / 100;
    if (rule == WRule::FMVMF) t = NormToRawScale(norm, beta);
    WImage src(w, h), res(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) src(x, y) = img(x1 + x, y1 + y);
    for (int p = 1; p <= passes; ++p) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) res(x, y) = ChoosePixel(rule, src, x, y, w, h, maskSize, norm, beta, t);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img(x1 + x, y1 + y) = res(x, y);
        src = res;
    }
}

void FMVMFTest(WImage& img, int passes, double beta, TDistanceNorm norm) {
    const int w = img.Cols(), h = img.Rows();
    // norm only scales the threshold here; the distances are L2 whatever it is.
    const double t = NormToRawScale(norm, beta);
    WImage src(w + 2, h + 2), res(w + 2, h + 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) src(x + 1, y + 1) = img(x, y);
    for (int p = 1; p <= passes; ++p) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                TRGBTriple px[9];
                // Filled column by column, so ties go to the leftmost column and then the top row,
                // unlike the row order in ChoosePixel.
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b) px[3 * a + b] = src(x + a, y + b);
                double dt[9][9];
                for (int k = 0; k < 9; ++k) {
                    dt[k][k] = 0;
                    for (int m = k + 1; m < 9; ++m) dt[k][m] = dt[m][k] = DistL2(px[k], px[m]);
                }
                double best = 1E99;
                int winner = 4;
                for (int k = 0; k < 9; ++k) {
                    double s = 0.0;
                    for (int m = 0; m < 9; ++m) s = s + dt[k][m];
                    if (k == 4) s = s - t;
                    if (s < best) {
                        best = s;
                        winner = k;
                    }
                }
                res(x + 1, y + 1) = px[winner];
            }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img(x, y) = res(x + 1, y + 1);
        src = res;
    }
}

} // namespace sx::oracle
