#pragma once
// What both metafile writers share: text as code points, bitmaps as 24-bit
// DIBs and rectangle lists as the bands of a region.
#include "io/metafile/mfwrite.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace sx::metafile {

// Little-endian fields appended to a record.
inline void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, uint16_t(v));
    Put16(b, uint16_t(v >> 16));
}

// The code points of UTF-8 text; a malformed sequence gives U+FFFD.
std::vector<uint32_t> CodePoints(std::string_view utf8);

// The Windows-1252 byte of a code point, '?' when it has none.
uint8_t Cp1252Of(uint32_t c);

// A bottom-up 24-bit packed DIB of the bitmap: the 40-byte header, then the
// rows, each padded to 4 bytes.
inline constexpr size_t DibHeaderSize = 40;
std::vector<uint8_t> Dib24(const TPxBitmap& bitmap);

// The union of rectangles as horizontal bands, top to bottom, each with its
// sorted, disjoint spans [left, right). Empty rectangles add nothing.
struct TBand {
    int32_t Top = 0, Bottom = 0;
    std::vector<std::pair<int32_t, int32_t>> Spans;
};
std::vector<TBand> Bands(std::span<const TRectL> rects);

} // namespace sx::metafile
