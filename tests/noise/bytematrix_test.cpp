/*
 * Checks that a byte matrix sized by its last row and column index has writable rows, empties on
 * release and rejects sizes that overflow.
 */
#include "noise/bytematrix.h"

#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include <climits>

using namespace sx;

TEST(ByteMatrix, RowsAreWritableAndSizesChecked) {
    TByteMatrix m;
    AllocByteMatrix(m, 2, 3);
    ASSERT_EQ(m.Rows.size(), 3u);
    for (int r = 0; r <= 2; ++r)
        for (int i = 0; i < 12; ++i) m[r][i] = static_cast<uint8_t>(r + i); // every byte writable (ASan)
    FreeByteMatrix(m, 2);
    EXPECT_TRUE(m.Rows.empty());
    EXPECT_THROW(AllocByteMatrix(m, 0, INT_MAX), EIntOverflow);
    // At three bytes per column, (INT_MAX / 3 + 1) * 3 is 2147483649, two past INT_MAX.
    EXPECT_THROW(AllocByteMatrix(m, 0, INT_MAX / 3), EIntOverflow);
    EXPECT_THROW(AllocByteMatrix(m, INT_MAX, 1), EIntOverflow);
    EXPECT_THROW(AllocByteMatrix(m, -2, 1), EIntOverflow);
    AllocByteMatrix(m, -1, -1); // empty is fine
    EXPECT_TRUE(m.Rows.empty());
}
