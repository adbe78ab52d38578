/*
 * Allocates and frees a matrix whose rows are separate byte buffers, each owned by the matrix.
 */
#include "noise/bytematrix.h"

#include "platform/exceptions.h"

#include <new>

namespace sx {

void AllocByteMatrix(TByteMatrix& m, int maxRow, int maxCol) {
    const int rowCount = CheckedAdd(maxRow, 1);
    const int rowBytes = CheckedMul(3, CheckedAdd(maxCol, 1));
    if (rowCount < 0 || rowBytes < 0) throw EIntOverflow();
    try {
        // Built aside and moved in only when complete, so a failed allocation leaves m as it was
        // and frees the rows already made.
        TByteMatrix fresh;
        fresh.Rows.resize(static_cast<size_t>(rowCount));
        for (auto& row : fresh.Rows) row.reset(new uint8_t[static_cast<size_t>(rowBytes)]);
        m = std::move(fresh);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

void FreeByteMatrix(TByteMatrix& m, int /*maxRow*/) {
    // Every row goes, whatever count the caller passes.
    m.Rows.clear();
    m.Rows.shrink_to_fit();
}

} // namespace sx
