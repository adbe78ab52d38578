#pragma once
// The matrix of pixel rows of the workbench's speed test.
#include <cstdint>
#include <memory>
#include <vector>

namespace sx {

// Rows 0..maxRow of 3 * (maxCol + 1) bytes each (contents undefined).
struct TByteMatrix {
    std::vector<std::unique_ptr<uint8_t[]>> Rows;
    uint8_t* operator[](int row) const { return Rows[static_cast<size_t>(row)].get(); }
};
// Sizes are checked: a negative or overflowing size raises EIntOverflow,
// missing memory EOutOfMemory.
void AllocByteMatrix(TByteMatrix& m, int maxRow, int maxCol);
void FreeByteMatrix(TByteMatrix& m, int maxRow);

} // namespace sx
