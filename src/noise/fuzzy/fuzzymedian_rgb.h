#pragma once
// Per-channel fuzzy median: the red, green and blue values of the window
// scored separately by their summed memberships to the other window values;
// each channel takes the value of its best candidate.
#include "noise/noisetypes.h"

#include <vector>

namespace sx {

// 256 x 256 memberships Exp(-temp * |i - j| / 255), row i at i * 256.
class TFuzzyMembershipTable {
public:
    explicit TFuzzyMembershipTable(double temp);
    double operator()(int i, int j) const { return FTable[static_cast<size_t>(i) * 256 + static_cast<size_t>(j)]; }
    const double* Row(int i) const { return FTable.data() + static_cast<size_t>(i) * 256; }

private:
    std::vector<double> FTable;
};

// Scratch of one worker: the window's values and positions.
struct TFuzzyRGBScratch {
    std::vector<int> Pos;
    std::vector<uint8_t> B, G, R;
    std::vector<int> VPos;
    std::vector<uint8_t> VB, VG, VR;
    std::vector<const TRGBTriple*> RowPtr;
};

// Row y of the copy, windows of radius m clamped to it. Raises EFloatError
// when a score is not finite (memberships beyond the range of a double).
void FuzzyMedianRGBRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int m,
                       const TFuzzyMembershipTable& table, TFuzzyRGBScratch& scratch);

} // namespace sx
