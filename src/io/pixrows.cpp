/*
 * Gives the writers rows of any pixel format as blue, green, red triples and answers questions
 * about an image's colours. The colour collection and the gray test pull rows one at a time
 * through GetRowBGR into a buffer of their own, so the formats are told apart in one place. The
 * 1-bit source either points at the caller's bitmap or converts a copy it owns, so that the
 * caller's bitmap is not the one converted. The red/blue exchange stands apart and picks its loop
 * by the processor at run time.
 */
#include "io/pixrows.h"

#include "core/colour/reduce.h"

#include "platform/cpu.h"

#include <algorithm>
#include <cstring>

#if SX_X86_ISA
#include <immintrin.h>
#endif

namespace sx::codec {

namespace {

void SwapRedBlueScalar(const uint8_t* src, uint8_t* dst, int count) {
    for (int x = 0; x < count; ++x, src += 3, dst += 3) {
        const uint8_t first = src[0];
        dst[1] = src[1];
        dst[0] = src[2];
        dst[2] = first;
    }
}

#if SX_X86_ISA
// Five triples a step through one byte shuffle (a 16-byte load of which 15
// bytes are used, so it stops while 18 bytes are left): a whole-image row
// conversion otherwise costs as much as a third of a JPEG decode.
__attribute__((target("ssse3"))) void SwapRedBlueSsse3(const uint8_t* src, uint8_t* dst, int count) {
    // Index 15 carries the first byte of the next triple over unswapped. It is stored too, and the
    // next step or the scalar tail overwrites it.
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    int x = 0;
    // Going on needs six triples, not five, so that the 16-byte load and store stay inside both
    // rows. With count 7 one step does five triples and the scalar loop two; with count 5 the
    // scalar loop does them all.
    for (; x + 6 <= count; x += 5, src += 15, dst += 15) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_shuffle_epi8(v, order));
    }
    SwapRedBlueScalar(src, dst, count - x);
}
#endif

} // namespace

void SwapRedBlue(const uint8_t* src, uint8_t* dst, int count) {
#if SX_X86_ISA
    if (MaxIsa() >= TIsa::Ssse3) {
        SwapRedBlueSsse3(src, dst, count);
        return;
    }
#endif
    SwapRedBlueScalar(src, dst, count);
}

void GetRowBGR(TPxBitmap& bmp, int y, uint8_t* out) {
    const int w = bmp.GetWidth();
    const uint8_t* row = bmp.Scanline(y);
    switch (bmp.GetPixelFormat()) {
    case Pixel24RGB:
        std::memcpy(out, row, size_t(w) * 3);
        break;
    case Pixel1Bit:
        // Leftmost pixel in the top bit: x = 10 reads row[1] with mask 0x20.
        for (int x = 0; x < w; ++x) {
            uint8_t v = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = v;
        }
        break;
    case Pixel8Gray:
        for (int x = 0; x < w; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = row[x];
        break;
    case Pixel16Gray:
        // Keeps the byte at the odd offset of each pair, the high one of a little-endian sample:
        // 0xAB12 gives 0xAB.
        for (int x = 0; x < w; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = row[2 * x + 1];
        break;
    case Pixel8Palette:
        for (int x = 0; x < w; ++x) {
            TRGBTriple c{};
            bmp.GetPaletteEntry(row[x], c);
            out[3 * x] = c.rgbtBlue;
            out[3 * x + 1] = c.rgbtGreen;
            out[3 * x + 2] = c.rgbtRed;
        }
        break;
    default:
        // Any other format gives a black row, so the caller never reads an unset buffer.
        std::memset(out, 0, size_t(w) * 3);
        break;
    }
}

namespace {

uint32_t Pack(const uint8_t* p) { return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }

} // namespace

// The list stays sorted, which the binary search relies on. After a false return it holds the
// first `limit` colours found, not the whole set.
bool CollectColors(TPxBitmap& bmp, int limit, std::vector<uint32_t>& colors) {
    colors.clear();
    const int w = bmp.GetWidth(), h = bmp.GetHeight();
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        GetRowBGR(bmp, y, row.data());
        for (int x = 0; x < w; ++x) {
            uint32_t c = Pack(&row[3 * x]);
            // Runs of one colour are common: skip the search for them.
            if (!colors.empty() && x > 0 && c == Pack(&row[3 * x - 3])) continue;
            auto it = std::lower_bound(colors.begin(), colors.end(), c);
            // Tested before the limit: a full list still accepts colours it already has.
            if (it != colors.end() && *it == c) continue;
            if (static_cast<int>(colors.size()) >= limit) return false;
            colors.insert(it, c);
        }
    }
    return true;
}

bool IsGrayImage(TPxBitmap& bmp) {
    const int w = bmp.GetWidth(), h = bmp.GetHeight();
    if (bmp.GetPixelFormat() == Pixel1Bit || bmp.GetPixelFormat() == Pixel8Gray || bmp.GetPixelFormat() == Pixel16Gray)
        return true;
    if (bmp.GetPixelFormat() == Pixel24RGB) return IsGray24(bmp);
    // Palette images are judged by the entries their pixels use; a coloured entry that no pixel
    // refers to does not count.
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        GetRowBGR(bmp, y, row.data());
        for (int x = 0; x < w; ++x)
            if (row[3 * x] != row[3 * x + 1] || row[3 * x + 1] != row[3 * x + 2]) return false;
    }
    return true;
}

// ---- 1 bit

OneBitSource::OneBitSource(TPxBitmap& bmp, bool keepTwoColors) : bits_(&bmp) {
    // bits_ already points at the caller's bitmap, which must therefore outlive this source.
    if (bmp.GetPixelFormat() == Pixel1Bit) return;
    if (keepTwoColors) {
        owned_ = ConvertTwoColorsTo1Bit(bmp, color0, color1);
        // Whatever the failed attempt left in the colours is reset, since the conversion below
        // gives black and white.
        if (!owned_) color0 = {0, 0, 0}, color1 = {255, 255, 255};
    }
    if (!owned_) {
        owned_ = std::make_unique<TPxBitmap>();
        owned_->AssignBitmap(bmp);
        owned_->FBWConversion = bmp.FBWConversion;
        owned_->SetPixelFormat(Pixel1Bit);
    }
    bits_ = owned_.get();
}

} // namespace sx::codec
