#pragma once
// The unrolled two-step window filter (FDPA2StepsTest) and its noise-detecting
// form (FDPA_ND), on working copies framed by one black pixel: image pixel
// (x, y) lives at (x + 1, y + 1), so every window lies inside the copy and
// the border is extended by black.
//
// The window of a framed pixel is numbered by column: 0 (-1, -1), 1 (-1, 0),
// 2 (-1, +1), 3 (0, -1), 4 the centre, 5 (0, +1), 6 (+1, -1), 7 (+1, 0),
// 8 (+1, +1) (column offset, row offset). Its L1 distances stand in a 9 x 9
// table that slides one column along a row (21 new distances) and is
// recomputed whole at the first pixel of a row, on the first row and, with
// detection, after a pixel left as it was. Every row starts afresh, so rows
// are independent and run on the filter threads. The distances are integers,
// so the table's history never changes a byte.
#include "noise/paths/pathframe.h"

#include <cstdint>

namespace sx {

// The 24 paths C -> P1 -> P2 of the window in their order; the weight goes
// to P1.
struct TFdpaNdPath {
    uint8_t P1, P2;
};
inline constexpr TFdpaNdPath kFdpaNdPaths[24] = {
    {0, 1}, {0, 3}, {1, 0}, {1, 2}, {1, 3}, {1, 5}, {2, 1}, {2, 5}, {3, 0}, {3, 1}, {3, 6}, {3, 7},
    {5, 1}, {5, 2}, {5, 8}, {5, 7}, {6, 3}, {6, 7}, {7, 3}, {7, 5}, {7, 6}, {7, 8}, {8, 5}, {8, 7},
};

// What the rows of one pass need.
struct TFdpaNdPass {
    bool Detect = false; // FDPA_ND: filter only pixels with more than Kappa
    int Kappa = 0;       // window pixels farther than Thr from the centre
    uint32_t Thr = 0;
    // Recompute the whole table at every pixel (the tests' check that the
    // sliding table changes nothing).
    bool WholeTables = false;
    TCostWeights Weights; // PathWeight of the two-step costs 0..1530

    void Begin(double rawBeta) { Weights.Fill(rawBeta, 2 * 765); }
};

// Framed row Y (1..in.Rows() - 2) of `in` into the same row of `out`.
// Throws as PathMean does for a pixel whose weights add up to zero or
// overflow.
void FdpaNdRow(const TFdpaNdPass& pass, const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int Y);

} // namespace sx
