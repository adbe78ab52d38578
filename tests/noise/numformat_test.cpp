#include "noise/numformat.h"

#include <gtest/gtest.h>

using namespace sx;

// File names keep 1E-5 in plain notation, the statistics windows switch there.
TEST(NumFormat, NamesAndStatisticsPartAtTenToTheMinusFive) {
    EXPECT_EQ(FormatNameNumber(0.00001), "0.00001");
    EXPECT_EQ(FormatNameNumber(0.000001), "1E-6");
    EXPECT_EQ(FormatStatNumber(0.0001), "0.0001");
    EXPECT_EQ(FormatStatNumber(0.00001), "1E-5");
}
