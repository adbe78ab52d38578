#include "noise/noisetypes.h"

#include "platform/exceptions.h"

#include <gtest/gtest.h>

// Helpers keep to this file when test files are compiled together.
namespace noisetypes_test {

using namespace sx;

namespace {

TRGBTriple Px(int r, int g, int b) {
    return TRGBTriple{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)};
}

} // namespace

TEST(WorkingCopies, ColumnRowIndexing) {
    TRGBTripleDynamicArray a(3, 2);
    a[2][1] = Px(1, 2, 3);
    EXPECT_EQ(a(2, 1), Px(1, 2, 3));
    EXPECT_EQ(a.Row(1)[2], Px(1, 2, 3));
    const TRGBTripleDynamicArray& c = a;
    EXPECT_EQ(c[2][1], Px(1, 2, 3));
    EXPECT_EQ(c[0][0], Px(0, 0, 0)); // zero after SetSize
    EXPECT_THROW(a.SetSize(-1, 2), EIntOverflow);
}

} // namespace noisetypes_test
