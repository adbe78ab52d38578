/*
 * Filters one row by exhaustive scoring: for each pixel it gathers the clamped window, then sums
 * table lookups for every candidate against the voters. Blue, green and red keep separate winners,
 * so the colour written may occur nowhere in the window. The table must be built beforehand and is
 * only read; the scratch is overwritten by each call, so threads working at once need one each.
 */
#include "noise/fuzzy/fuzzymedian_rgb.h"

#include "noise/floaterror.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace sx {

TFuzzyMembershipTable::TFuzzyMembershipTable(double temp) : FTable(256 * 256) {
    // An entry depends only on |i - j|: 256 exponentials fill the table.
    double byDiff[256];
    // Difference 0 gives 1.0; with temp 5.1, difference 50 gives exp(-1), about 0.368. A negative
    // temp makes entries grow with the difference, possibly to infinity.
    for (int d = 0; d < 256; ++d) byDiff[d] = static_cast<double>(std::exp(static_cast<long double>(-temp) * d / 255));
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j) FTable[static_cast<size_t>(i) * 256 + static_cast<size_t>(j)] = byDiff[std::abs(i - j)];
}

void FuzzyMedianRGBRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int m,
                       const TFuzzyMembershipTable& table, TFuzzyRGBScratch& sc) {
    const int cols = in.Cols(), rows = in.Rows();
    const int side = 2 * m + 1, k = side * side, centre = k / 2;
    sc.RowPtr.resize(side);
    sc.Pos.resize(k);
    sc.B.resize(k), sc.G.resize(k), sc.R.resize(k);
    sc.VPos.resize(k - 1);
    sc.VB.resize(k - 1), sc.VG.resize(k - 1), sc.VR.resize(k - 1);
    std::vector<int> rowOf(side);
    for (int e = 0; e < side; ++e) {
        // Rows beyond the edge repeat the edge row: y = 0 with m = 1 gives rows 0, 0, 1.
        rowOf[e] = std::clamp(y + e - m, 0, rows - 1);
        sc.RowPtr[e] = in.Row(rowOf[e]);
    }
    int* pos = sc.Pos.data();
    int* vpos = sc.VPos.data();
    const uint8_t *vb = sc.VB.data(), *vg = sc.VG.data(), *vr = sc.VR.data();
    TRGBTriple* o = out.Row(y);
    for (int x = 0; x < cols; ++x) {
        // Window values in offset order; the voters are all but the centre.
        for (int ey = 0, j = 0, v = 0; ey < side; ++ey)
            for (int ex = 0; ex < side; ++ex, ++j) {
                const int c = std::clamp(x + ex - m, 0, cols - 1);
                const TRGBTriple p = sc.RowPtr[ey][c];
                // Taken after clamping, so border copies of one pixel share a number.
                pos[j] = rowOf[ey] * cols + c;
                sc.B[j] = p.rgbtBlue, sc.G[j] = p.rgbtGreen, sc.R[j] = p.rgbtRed;
                if (j == centre) continue;
                vpos[v] = pos[j];
                sc.VB[v] = p.rgbtBlue, sc.VG[v] = p.rgbtGreen, sc.VR[v] = p.rgbtRed;
                ++v;
            }
        // Sums of memberships are never negative, so the first candidate always replaces -100,
        // even with a score of 0.
        double bestB = -100, bestG = -100, bestR = -100;
        TRGBTriple res = sc.RowPtr[m][std::clamp(x, 0, cols - 1)];
        for (int c = 0; c < k; ++c) {
            const double* tb = table.Row(sc.B[c]);
            const double* tg = table.Row(sc.G[c]);
            const double* tr = table.Row(sc.R[c]);
            const int pc = pos[c];
            // Voter order; copies of the candidate add 0.0, which changes
            // no sum of memberships.
            double sb = 0.0, sg = 0.0, sr = 0.0;
            for (int v = 0; v < k - 1; ++v) {
                // Compares positions, not values: an equal value elsewhere still votes 1.0. Away
                // from the borders with m = 1, the centre collects 8 votes and the other
                // candidates 7.
                const bool self = vpos[v] == pc;
                sb += self ? 0.0 : tb[vb[v]];
                sg += self ? 0.0 : tg[vg[v]];
                sr += self ? 0.0 : tr[vr[v]];
            }
            CheckFinite(sb, "fuzzy membership overflow");
            CheckFinite(sg, "fuzzy membership overflow");
            CheckFinite(sr, "fuzzy membership overflow");
            // Strictly greater, so a tie keeps the earlier candidate in window order.
            if (sb > bestB) bestB = sb, res.rgbtBlue = sc.B[c];
            if (sg > bestG) bestG = sg, res.rgbtGreen = sc.G[c];
            if (sr > bestR) bestR = sr, res.rgbtRed = sc.R[c];
        }
        o[x] = res;
    }
}

} // namespace sx
