// The normalised path cost: a full step of each norm costs 1, the divisions
// are made at extended precision (two Double divisions differ in the last bit
// for many costs), and the table of integer costs matches.
#include "noise/paths/normcost.h"

#include <gtest/gtest.h>

namespace sx {
namespace {

TEST(NormalisedCost, ScaleOfEachNorm) {
    struct Case {
        TDistanceNorm norm;
        double raw, cost;
    };
    const Case cases[] = {
        {NormL1, 0, 0},
        {NormL1, 765, 1},
        {NormL1, 1530, 2},
        {NormL1, 33, 0x1.6161616161616p-5}, // 33.0 / 255 / 3 in Doubles ends in ...617
        {NormL2, 765, 1},
        {NormL2, 441.6729559300637, 0x1.279a74590331cp-1},
        {NormLmax, 255, 1},
        {NormLmax, 510, 2},
        {NormCanberra, 3, 1},
        {NormCanberra, 1.5, 0.5},
        {NormSquaredL2, 195075, 1},
        {NormSquaredL2, 1, 0x1.5804055c08096p-18}, // in Doubles ...095
        {NormChiSquare, 765, 1},
        {NormSquaredChord, 765, 1},
        {NormCzekanowski, 0.3, 0.3},
        {-1, 7, 7},
        {8, 7, 7},
    };
    for (const Case& c : cases) EXPECT_EQ(NormalisedCost(c.norm, c.raw), c.cost) << c.norm << " " << c.raw;
}

TEST(NormalisedCost, TableOfIntegerCosts) {
    for (TDistanceNorm norm : {NormL1, NormLmax}) {
        TNormalisedCosts t;
        t.Fill(norm, 2 * 765);
        for (int c = 0; c <= 2 * 765; ++c) ASSERT_EQ(t[c], NormalisedCost(norm, c)) << norm << " " << c;
    }
}

} // namespace
} // namespace sx
