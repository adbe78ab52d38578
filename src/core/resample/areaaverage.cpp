/*
 * Reduces 1-bit images to gray by counting the set bits in a block of source pixels for each
 * destination pixel. Block limits are worked out once per axis, then one shared loop visits the
 * blocks, while the two entry points supply how a bit is read and where a gray value goes. One
 * entry point works on bitmaps through their scanlines, the other on bottom-up arrays in memory.
 */
#include "core/resample/areaaverage.h"

#include "core/pxbitmap.h"

#include <algorithm>
#include <vector>

namespace sx {

namespace {

// Both ends are inclusive, so From equal to To is a block one pixel wide.
struct TSpan {
    int From, To;
};

// Blocks of one axis: rows take the whole part of the factor on the far
// side, columns the exact half; both limited to 0..size - 1.
std::vector<TSpan> Spans(int first, int last, int count, int size, bool rows) {
    std::vector<TSpan> spans;
    const double f = static_cast<double>(last - first + 1) / count;
    // Example: 19 source pixels over 5 give f = 3.8, so the far side adds 1.9 for columns but 1.5
    // for rows. Block 3 starts at 9 on both axes and ends at 13 for columns, 12 for rows.
    const double after = rows ? static_cast<int>(f) / 2.0 : f / 2;
    for (int i = 0; i < count; ++i) {
        // Blocks are centred on f x i, so the first one would begin before the rectangle and may
        // take in pixels left of or above it; the clamp guards the image edges, not the
        // rectangle's. Neighbouring blocks can share pixels.
        const int from = std::clamp(first + static_cast<int>(f * i - f / 2), 0, size - 1);
        const int to = std::clamp(first + static_cast<int>(f * i + after), 0, size - 1);
        spans.push_back({from, to});
    }
    return spans;
}

// The block average of every destination pixel: bit(x, y) reads the source,
// put(i, j, gray) writes destination column i of row j.
template <typename Bit, typename Put>
void AverageBlocks(const std::vector<TSpan>& cols, const std::vector<TSpan>& rows, Bit bit, Put put) {
    for (size_t j = 0; j < rows.size(); ++j)
        for (size_t i = 0; i < cols.size(); ++i) {
            int set = 0, count = 0;
            for (int y = rows[j].From; y <= rows[j].To; ++y)
                for (int x = cols[i].From; x <= cols[i].To; ++x) {
                    set += bit(x, y);
                    ++count;
                }
            // Multiplied before the integer division to keep the fraction: 3 set bits of 9 give
            // 765 / 9 = 85. Calls come row by row with j rising, which the row buffering in
            // StretchAreaAverage depends on.
            put(static_cast<int>(i), static_cast<int>(j), static_cast<uint8_t>(count ? 255 * set / count : 0));
        }
}

} // namespace

// Collects one destination row in a buffer and writes it out when the next row begins. The scale
// comes from the rectangle and the destination's size, so dest must be allocated beforehand.
void StretchAreaAverage(TPxBitmap& source, int x1, int y1, int x2, int y2, TPxBitmap& dest) {
    const int sw = source.GetWidth(), sh = source.GetHeight(), dw = dest.GetWidth(), dh = dest.GetHeight();
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    if (source.GetPixelFormat() != Pixel1Bit || dest.GetPixelFormat() != Pixel24RGB) return;
    const std::vector<TSpan> cols = Spans(x1, x2, dw, sw, false), rows = Spans(y1, y2, dh, sh, true);
    // Source rows are copied out first: a mapped bitmap keeps one row valid at a time.
    const size_t rowLen = static_cast<size_t>(source.GetRowLen());
    std::vector<uint8_t> bits(rowLen * static_cast<size_t>(sh));
    for (int y = 0; y < sh; ++y) std::copy_n(source.Scanline<uint8_t>(y), rowLen, bits.data() + rowLen * size_t(y));
    std::vector<uint8_t> out(static_cast<size_t>(dw) * 3);
    // No row is pending yet, so the first flush writes nothing.
    int row = -1;
    auto flush = [&] {
        if (row >= 0) std::copy(out.begin(), out.end(), dest.Scanline<uint8_t>(row));
    };
    AverageBlocks(cols, rows,
                  [&](int x, int y) { return (bits[rowLen * size_t(y) + size_t(x >> 3)] >> (7 - (x & 7))) & 1; },
                  [&](int i, int j, uint8_t v) {
                      // Relies on the values of one row arriving together; a row visited twice
                      // would be overwritten by the later flush.
                      if (j != row) {
                          flush();
                          row = j;
                      }
                      out[3 * size_t(i)] = out[3 * size_t(i) + 1] = out[3 * size_t(i) + 2] = v;
                  });
    // The last row has no successor to trigger its flush.
    flush();
}

// The result belongs to the caller. The rectangle counts rows from the top although both arrays
// are stored bottom-up; the two callbacks do the flipping.
std::unique_ptr<uint8_t[]> StretchMaskForDisplay(const uint8_t* bits, int bitsWidth, int bitsHeight, int x1, int y1,
                                                  int x2, int y2, int destWidth, int destHeight) {
    if (destWidth < 1 || destHeight < 1) return nullptr;
    const size_t outRowLen = RowLen(static_cast<uint32_t>(destWidth), 24);
    // The trailing parentheses zero the buffer, so the padding bytes are defined and an absent or
    // empty mask comes back all black instead of null.
    std::unique_ptr<uint8_t[]> out(new uint8_t[outRowLen * static_cast<size_t>(destHeight)]());
    if (bits == nullptr || bitsWidth <= 0 || bitsHeight <= 0) return out;
    const size_t inRowLen = RowLen(static_cast<uint32_t>(bitsWidth), 1);
    const std::vector<TSpan> cols = Spans(x1, x2, destWidth, bitsWidth, false);
    const std::vector<TSpan> rows = Spans(y1, y2, destHeight, bitsHeight, true);
    AverageBlocks(
        cols, rows,
        [&](int x, int y) {
            // Row 0 of the image is the last one stored: with 10 rows, y = 0 reads stored row 9.
            return (bits[inRowLen * size_t(bitsHeight - 1 - y) + size_t(x >> 3)] >> (7 - (x & 7))) & 1;
        },
        [&](int i, int j, uint8_t v) {
            uint8_t* p = out.get() + outRowLen * size_t(destHeight - 1 - j) + 3 * size_t(i);
            p[0] = p[1] = p[2] = v;
        });
    return out;
}

} // namespace sx
