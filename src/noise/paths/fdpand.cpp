#include "noise/paths/fdpand.h"

#include "noise/distances.h"

namespace sx {

namespace {

using TTable = int[9][9];

void WholeTable(TTable& d, const TRGBTriple* p) {
    for (int i = 0; i < 9; ++i) {
        d[i][i] = 0;
        for (int j = i + 1; j < 9; ++j) d[i][j] = d[j][i] = DistL1(p[i], p[j]);
    }
}

// The window moved one column to the right: the old middle and right
// columns become the left and middle ones, the new right column gets its
// 21 distances.
void SlideTable(TTable& d, const TRGBTriple* p) {
    for (int i = 3; i < 9; ++i)
        for (int j = 3; j < 9; ++j) d[i - 3][j - 3] = d[i][j];
    for (int i = 6; i < 9; ++i) {
        for (int j = 0; j < 6; ++j) d[i][j] = d[j][i] = DistL1(p[i], p[j]);
        d[i][i] = 0;
        for (int j = i + 1; j < 9; ++j) d[i][j] = d[j][i] = DistL1(p[i], p[j]);
    }
}

} // namespace

void FdpaNdRow(const TFdpaNdPass& f, const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int Y) {
    const int lastX = in.Cols() - 2;
    const TRGBTriple* rows[3] = {in.Row(Y - 1), in.Row(Y), in.Row(Y + 1)};
    TRGBTriple* target = out.Row(Y);
    TTable d;
    TRGBTriple p[9];
    bool current = false; // the table holds the previous pixel's window
    for (int X = 1; X <= lastX; ++X) {
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) p[3 * c + r] = rows[r][X - 1 + c];
        if (f.Detect) {
            int differing = 0;
            for (int k = 0; k < 9; ++k) differing += static_cast<uint32_t>(DistL1(p[k], p[4])) > f.Thr;
            if (differing <= f.Kappa) {
                target[X] = p[4];
                current = false;
                continue;
            }
        }
        if (X == 1 || Y == 1 || !current || f.WholeTables) WholeTable(d, p);
        else SlideTable(d, p);
        current = true;
        TPathSums s;
        for (const TFdpaNdPath& path : kFdpaNdPaths) s.Add(f.Weights[d[4][path.P1] + d[path.P1][path.P2]], p[path.P1]);
        target[X] = PathMean(s, TZeroWeight::Stop);
    }
}

} // namespace sx
