#include "core/effects/userfilter.h"

#include "core/geometry/rowblocks.h"
#include "core/pxbitmap.h"
#include "core/pxrows.h"
#include "platform/atomicfile.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "platform/workblocks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace sx {

namespace {

void PutInt(uint8_t* p, int32_t v) {
    const uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(u >> (8 * i));
}

int32_t GetInt(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// One output row: per channel the weighted sum of the three source rows at
// columns x - 1, x, x + 1 (clamped to the image). Acc is 32 bits when the
// weights cannot overflow it, else 64: the sums are the same.
template <typename Acc>
void ConvolveRow(const uint8_t* rows[3], uint8_t* out, int x1, int x2, int width, const int32_t* w, int32_t divisor) {
    for (int x = x1; x < x2; ++x) {
        const int cols[3] = {3 * std::max(x - 1, 0), 3 * x, 3 * std::min(x + 1, width - 1)};
        for (int ch = 0; ch < 3; ++ch) {
            Acc sum = 0;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) sum += Acc(w[3 * r + c]) * rows[r][cols[c] + ch];
            const Acc v = sum / divisor;
            out[3 * x + ch] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    }
}

} // namespace

void LoadUserFilter(const std::string& fileName, TPxUserFilter& filter) {
    uint8_t bytes[kUserFilterFileSize];
    int64_t got = 0;
    try {
        TFileStream f(fileName, TFileStream::fmOpenRead);
        while (got < kUserFilterFileSize) {
            const int64_t n = f.Read(bytes + got, kUserFilterFileSize - got);
            if (n <= 0) break;
            got += n;
        }
    } catch (const EStreamError& e) {
        throw EInOutError(e.Message());
    }
    // Only a whole filter under the right header replaces the caller's.
    if (got < kUserFilterFileSize || bytes[0] != 1 || bytes[1] != 3 || bytes[2] != 3) return;
    for (int i = 0; i < 9; ++i) filter.Weights[i] = GetInt(bytes + 3 + 4 * i);
    filter.Divisor = GetInt(bytes + 39);
}

void SaveUserFilter(const std::string& fileName, const TPxUserFilter& filter) {
    uint8_t bytes[kUserFilterFileSize] = {1, 3, 3};
    for (int i = 0; i < 9; ++i) PutInt(bytes + 3 + 4 * i, filter.Weights[i]);
    PutInt(bytes + 39, filter.Divisor);
    try {
        // Whole first, then in the old file's place: a full disk leaves an
        // older filter as it was.
        WriteFileReplacing(fileName, [&](TStream& f) { f.WriteBuffer(bytes, kUserFilterFileSize); });
    } catch (const EStreamError& e) {
        throw EInOutError(e.Message());
    }
}

// The source rows of the area and the one above and below it are copied
// first (the results go back into the same rows). Rows that stay put are
// then filtered straight into the bitmap on the row pool; a mapped bitmap's
// rows are filtered in blocks and written back in order on this thread.
void UserFilterKernel(TPxBitmap& bitmap, TPxUserFilter filter, int x1, int y1, int x2, int y2,
                      TPxProgressRec& progress) {
    if (bitmap.GetPixelFormat() != Pixel24RGB) return;
    const int width = bitmap.GetWidth(), height = bitmap.GetHeight();
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, width);
    y2 = std::min(y2, height);
    const int32_t divisor = filter.Divisor == 0 ? 1 : filter.Divisor;
    TPxRowProgress rowProgress(progress, y1, y2);
    if (x1 >= x2 || y1 >= y2) return;
    const int first = std::max(y1 - 1, 0), last = std::min(y2, height - 1);
    const size_t rowBytes = size_t(width) * 3;
    std::vector<uint8_t, TWorkAllocator<uint8_t>> source(size_t(last - first + 1) * rowBytes);
    ForBitmapRows(bitmap, first, last,
                  [&](const uint8_t* row, int i, int) { std::memcpy(&source[size_t(i) * rowBytes], row, rowBytes); });
    int64_t reach = 0;
    for (int32_t w : filter.Weights) reach += std::llabs(w);
    const bool narrow = reach * 255 <= INT32_MAX && divisor != INT32_MIN;
    // Row y of the area into o (a whole row: columns x1..x2 - 1 are written).
    auto filterRow = [&](int y, uint8_t* o) {
        const uint8_t* rows[3];
        for (int r = 0; r < 3; ++r) rows[r] = &source[size_t(std::clamp(y - 1 + r, 0, height - 1) - first) * rowBytes];
        if (narrow)
            ConvolveRow<int32_t>(rows, o, x1, x2, width, filter.Weights, divisor);
        else
            ConvolveRow<int64_t>(rows, o, x1, x2, width, filter.Weights, divisor);
    };
    if (RowsStayPut(bitmap)) {
        std::vector<uint8_t*> rows;
        for (int y = y1; y < y2; ++y) rows.push_back(bitmap.Scanline(y));
        ParallelRowsReported(
            y1, y2 - 1, [&](int y, int) { filterRow(y, rows[size_t(y - y1)]); }, [&](int y) { rowProgress.Row(y); });
        return;
    }
    std::vector<uint8_t> out(size_t(kGeometryBlock) * rowBytes);
    int blockStart = 0;
    InRowBlocks(
        y2 - y1, [&](int y0, int) { blockStart = y0; },
        [&](int i) { filterRow(y1 + i, &out[size_t(i - blockStart) * rowBytes]); },
        [&](int b0, int b1) {
            for (int i = b0; i <= b1; ++i)
                std::memcpy(bitmap.Scanline(y1 + i) + 3 * x1, &out[size_t(i - b0) * rowBytes + 3 * size_t(x1)],
                            size_t(x2 - x1) * 3);
        },
        [&](int i) { rowProgress.Row(y1 + i); });
}

} // namespace sx
