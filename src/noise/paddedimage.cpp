/*
 * Keeps a working copy of an image as 4-byte pixels with a border of pad pixels on all sides, so
 * that a filter window can reach over the edge without tests. SetRow packs 3-byte triples into a
 * row, GetRow and UnpackPixels turn words back into triples, and the border is filled with black
 * or with the nearest edge pixels. Replicating reads the image, so it has to follow the SetRow
 * calls; black can be filled at any time. Packing and unpacking pick the widest vector code the
 * processor offers, and each version hands its leftover pixels to the next narrower one.
 */
#include "noise/paddedimage.h"

#include "platform/cpu.h"
#include "platform/exceptions.h"
#include "platform/workblocks.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#if SX_X86_ISA
#include <immintrin.h>
#endif

namespace sx {

// Counts pixels, not bytes: 100 by 50 with a pad of 3 gives 106 * 56 = 5936 words.
size_t TPaddedImage::StorageSize(int width, int height, int pad) {
    // Has to come before the casts, which would turn a negative size into a huge one.
    if (width < 0 || height < 0 || pad < 0) throw EInvalidOperation("Invalid working copy size");
    const size_t stride = static_cast<size_t>(width) + 2 * static_cast<size_t>(pad);
    const size_t rows = static_cast<size_t>(height) + 2 * static_cast<size_t>(pad);
    const size_t size = CheckedMul<size_t>(stride, rows);
    // At most 2^40 pixels, so that the later multiplication by 4 for the byte count stays within
    // 64 bits.
    if (size > (size_t{1} << 40)) throw EOutOfMemory();
    return size;
}

TPaddedImage::TPaddedImage(int width, int height, int pad, bool fillBorder)
    : FWidth(width), FHeight(height), FPad(pad) {
    FSize = StorageSize(width, height, pad);
    FStride = static_cast<ptrdiff_t>(width) + 2 * static_cast<ptrdiff_t>(pad);
    // No image pixel is written here, and without fillBorder no border pixel either; both must be
    // filled before they are read.
    FData = static_cast<uint32_t*>(TakeWorkBlock(FSize * sizeof(uint32_t)));
    FOwned = true;
    if (fillBorder) FillBorderBlack();
}

// Works in storage lent by the caller, which must hold StorageSize(width, height, pad) words and
// outlive this object. Neither the image nor the border is filled.
TPaddedImage::TPaddedImage(int width, int height, int pad, uint32_t* storage)
    : FWidth(width), FHeight(height), FPad(pad) {
    FSize = StorageSize(width, height, pad);
    FStride = static_cast<ptrdiff_t>(width) + 2 * static_cast<ptrdiff_t>(pad);
    FData = storage;
}

TPaddedImage::~TPaddedImage() {
    if (FOwned) GiveWorkBlock(FData, FSize * sizeof(uint32_t));
}

// Exchanges the storage without copying pixels, so row pointers taken earlier now belong to the
// other object. FSize and FOwned must travel with FData, since the destructor uses them to give
// the block back.
void TPaddedImage::Swap(TPaddedImage& other) noexcept {
    std::swap(FWidth, other.FWidth);
    std::swap(FHeight, other.FHeight);
    std::swap(FPad, other.FPad);
    std::swap(FStride, other.FStride);
    std::swap(FSize, other.FSize);
    std::swap(FData, other.FData);
    std::swap(FOwned, other.FOwned);
}

namespace {

// Rows move as 4-byte words (little-endian), the last pixel as 3 bytes so
// that nothing past the row's end is touched. Rgb: the triples hold red,
// green, blue (an array's order), swapped on the way.
template <bool Rgb> void PackRowWords(const uint8_t* s, uint32_t* d, int x, int n) {
    if constexpr (std::endian::native == std::endian::little)
        for (; x + 1 < n; ++x) {
            // The load takes one byte of the next pixel along, which the mask or the shift
            // removes; that is why the loop stops before the last pixel. For Rgb the byte swap
            // puts red, green, blue in the top three bytes, and the shift brings blue down to the
            // lowest.
            uint32_t v;
            std::memcpy(&v, s + 3 * x, 4);
            d[x] = Rgb ? __builtin_bswap32(v) >> 8 : v & 0xFFFFFFu;
        }
    // Takes the last pixel, or the whole row on a big-endian machine. The Rgb bytes 10, 20, 30
    // become 30 + 20 * 2^8 + 10 * 2^16.
    for (; x < n; ++x) {
        const uint8_t* p = s + 3 * x;
        d[x] = uint32_t(p[Rgb ? 2 : 0]) | uint32_t(p[1]) << 8 | uint32_t(p[Rgb ? 0 : 2]) << 16;
    }
}

// Converts pixels x to x2, both included. d points to the output of pixel x, not to that of pixel
// 0.
template <bool Rgb> void UnpackRowWords(const uint32_t* s, uint8_t* d, int x, int x2) {
    if constexpr (std::endian::native == std::endian::little)
        for (; x < x2; ++x, d += 3) {
            const uint32_t v = Rgb ? __builtin_bswap32(s[x] << 8) : s[x];
            std::memcpy(d, &v, 4); // the 4th byte is overwritten next
        }
    for (; x <= x2; ++x, d += 3) {
        d[Rgb ? 2 : 0] = uint8_t(s[x]);
        d[1] = uint8_t(s[x] >> 8);
        d[Rgb ? 0 : 2] = uint8_t(s[x] >> 16);
    }
}

#if SX_X86_ISA
// Eight pixels at a time with byte shuffles; reads and writes stay inside
// the rows.
template <bool Rgb> __attribute__((target("avx2"))) void PackRowAvx2(const uint8_t* s, uint32_t* d, int n) {
    const __m128i lo = Rgb ? _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1)
                           : _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    // Eight pixels are 24 bytes, read as two overlapping loads at 0 and 8. The fifth pixel starts
    // at byte 12, which is byte 4 of the second load, so these indices start there. An index of -1
    // writes the zero fourth byte.
    const __m128i hi = Rgb ? _mm_setr_epi8(6, 5, 4, -1, 9, 8, 7, -1, 12, 11, 10, -1, 15, 14, 13, -1)
                           : _mm_setr_epi8(4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * x + 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_shuffle_epi8(a, lo));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x + 4), _mm_shuffle_epi8(b, hi));
    }
    PackRowWords<Rgb>(s, d, x, n);
}

template <bool Rgb> __attribute__((target("avx2"))) void UnpackRowAvx2(const uint32_t* s, uint8_t* d, int x, int x2) {
    const __m256i pick = Rgb ? _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, //
                                                2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1)
                             : _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, //
                                                0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    // After the shuffle each half holds 12 bytes of pixels and 4 zeros. This closes the gap,
    // leaving 24 bytes in a row, of which 16 and then 8 are stored.
    const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    for (; x + 8 <= x2 + 1; x += 8, d += 24) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
        const __m256i p = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v, pick), join);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(p));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 16), _mm256_extracti128_si256(p, 1));
    }
    // d has moved along with x, so the two are passed on as they stand.
    UnpackRowWords<Rgb>(s, d, x, x2);
}

// Sixteen pixels at a time: the dwords of four pixels go to each 128-bit
// lane, then the same byte shuffles as above. The loads of the last 16
// bytes are masked off, and the stores are 48 bytes, so nothing outside
// the rows is touched.
template <bool Rgb>
__attribute__((target("avx512f,avx512bw"))) void PackRowAvx512(const uint8_t* s, uint32_t* d, int n) {
    // Zero-masked forms throughout: the plain ones start from an undefined
    // vector, which the compiler warns of.
    const __m512i spread = _mm512_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11, 0);
    const int a = int(Rgb ? 0x80000102 : 0x80020100), b = int(Rgb ? 0x80030405 : 0x80050403),
              c = int(Rgb ? 0x80060708 : 0x80080706), e = int(Rgb ? 0x80090A0B : 0x800B0A09);
    const __m512i pick = _mm512_setr_epi32(a, b, c, e, a, b, c, e, a, b, c, e, a, b, c, e);
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        const __m512i v = _mm512_maskz_loadu_epi8(__mmask64{0xFFFFFFFFFFFF}, s + 3 * x);
        // The byte shuffle works within 128-bit lanes, so the dwords must be spread first, 12
        // bytes to a lane.
        _mm512_storeu_si512(d + x, _mm512_shuffle_epi8(_mm512_maskz_permutexvar_epi32(0xFFFF, spread, v), pick));
    }
    // A row of 45 pixels is split into 32 here, 8 in the AVX2 loop and 5 as words.
    PackRowAvx2<Rgb>(s + 3 * x, d + x, n - x);
}

template <bool Rgb>
__attribute__((target("avx512f,avx512bw"))) void UnpackRowAvx512(const uint32_t* s, uint8_t* d, int x, int x2) {
    const int a = Rgb ? 0x06000102 : 0x04020100, b = Rgb ? 0x090A0405 : 0x09080605,
              c = Rgb ? 0x0C0D0E08 : 0x0E0D0C0A, e = int(0x80808080);
    const __m512i pick = _mm512_setr_epi32(a, b, c, e, a, b, c, e, a, b, c, e, a, b, c, e);
    const __m512i join = _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15, 15, 15, 15);
    for (; x + 16 <= x2 + 1; x += 16, d += 48) {
        const __m512i p =
            _mm512_maskz_permutexvar_epi32(0xFFFF, join, _mm512_shuffle_epi8(_mm512_loadu_si512(s + x), pick));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm512_maskz_extracti64x4_epi64(0xF, p, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), _mm512_maskz_extracti32x4_epi32(0xF, p, 2));
    }
    UnpackRowAvx2<Rgb>(s, d, x, x2);
}
#endif

template <bool Rgb> void Pack(const uint8_t* s, uint32_t* d, int n) {
#if SX_X86_ISA
    // The widest set is tested first; the other way round, the AVX2 test would also catch the
    // AVX-512 machines.
    if (MaxIsa() >= TIsa::Avx512) {
        PackRowAvx512<Rgb>(s, d, n);
        return;
    }
    if (MaxIsa() >= TIsa::Avx2) {
        PackRowAvx2<Rgb>(s, d, n);
        return;
    }
#endif
    PackRowWords<Rgb>(s, d, 0, n);
}

template <bool Rgb> void Unpack(const uint32_t* s, int x1, int x2, uint8_t* d) {
#if SX_X86_ISA
    if (MaxIsa() >= TIsa::Avx512) {
        UnpackRowAvx512<Rgb>(s, d, x1, x2);
        return;
    }
    if (MaxIsa() >= TIsa::Avx2) {
        UnpackRowAvx2<Rgb>(s, d, x1, x2);
        return;
    }
#endif
    UnpackRowWords<Rgb>(s, d, x1, x2);
}

} // namespace

void TPaddedImage::SetRow(int y, const TRGBTriple* src, TTripleOrder order) {
    const auto* s = reinterpret_cast<const uint8_t*>(src);
    // The order is a template argument, so it is tested once per row and not for every pixel.
    if (order == TTripleOrder::Rgb) Pack<true>(s, Row(y), FWidth);
    else Pack<false>(s, Row(y), FWidth);
}

void UnpackPixels(const uint32_t* src, int n, TRGBTriple* dst, TTripleOrder order) {
    auto* d = reinterpret_cast<uint8_t*>(dst);
    // The end is inclusive, so n = 0 gives the range 0 to -1 and nothing is written.
    if (order == TTripleOrder::Rgb) Unpack<true>(src, 0, n - 1, d);
    else Unpack<false>(src, 0, n - 1, d);
}

void TPaddedImage::GetRow(int y, int x1, int x2, TRGBTriple* dst, TTripleOrder order) const {
    UnpackPixels(Row(y) + x1, x2 - x1 + 1, dst, order);
}

void TPaddedImage::FillBorderBlack(int y0, int y1) {
    // Rows y0 to y1 - 1; a band that touches the top or bottom of the image takes the border rows
    // there along. With a height of 100 and a pad of 3, the bands 0 to 50 and 50 to 100 clear rows
    // -3 to 49 and 50 to 102, so bands that split the image cover the border exactly once.
    if (y0 <= 0) y0 = -FPad;
    if (y1 >= FHeight) y1 = FHeight + FPad;
    for (int y = y0; y < y1; ++y) {
        uint32_t* r = Row(y);
        if (y < 0 || y >= FHeight) {
            std::fill(r - FPad, r + FWidth + FPad, 0u);
        } else {
            std::fill(r - FPad, r, 0u);
            std::fill(r + FWidth, r + FWidth + FPad, 0u);
        }
    }
}

void TPaddedImage::FillBorderReplicate() {
    // An empty image has no edge pixel to repeat; its border stays as it was.
    if (FWidth == 0 || FHeight == 0) return;
    // The sides come first: with a pad of 2 the row 7 8 9 becomes 7 7 7 8 9 9 9. The rows above
    // and below are then copied at full stride, which fills the corners with the corner pixels.
    for (int y = 0; y < FHeight; ++y) {
        uint32_t* r = Row(y);
        std::fill(r - FPad, r, r[0]);
        std::fill(r + FWidth, r + FWidth + FPad, r[FWidth - 1]);
    }
    for (int y = 1; y <= FPad; ++y) {
        std::copy(Row(0) - FPad, Row(0) + FWidth + FPad, Row(-y) - FPad);
        std::copy(Row(FHeight - 1) - FPad, Row(FHeight - 1) + FWidth + FPad, Row(FHeight - 1 + y) - FPad);
    }
}

} // namespace sx
