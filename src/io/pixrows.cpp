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
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    int x = 0;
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
        for (int x = 0; x < w; ++x) {
            uint8_t v = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = v;
        }
        break;
    case Pixel8Gray:
        for (int x = 0; x < w; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = row[x];
        break;
    case Pixel16Gray:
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
        std::memset(out, 0, size_t(w) * 3);
        break;
    }
}

namespace {

uint32_t Pack(const uint8_t* p) { return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }

} // namespace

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
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        GetRowBGR(bmp, y, row.data());
        for (int x = 0; x < w; ++x)
            if (row[3 * x] != row[3 * x + 1] || row[3 * x + 1] != row[3 * x + 2]) return false;
    }
    return true;
}

// ---- palette

namespace {

struct Box {
    int lo[3], hi[3]; // inclusive 5-bit ranges per channel (r, g, b)
    uint64_t count = 0;
};

inline int Bin(int r5, int g5, int b5) { return (r5 << 10) | (g5 << 5) | b5; }

} // namespace

PaletteMapper::PaletteMapper(TPxBitmap& bmp, int count) {
    if (CollectColors(bmp, count, exact_)) {
        exactMode_ = true;
        for (size_t i = 0; i < exact_.size(); ++i) {
            uint32_t c = exact_[i];
            palette_.push_back({uint8_t(c & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t((c >> 16) & 0xFF)});
            exactIdx_.push_back(static_cast<uint8_t>(i));
        }
        return;
    }
    // Median cut on a 5-5-5 histogram.
    std::vector<uint64_t> hist(32768, 0);
    const int w = bmp.GetWidth(), h = bmp.GetHeight();
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        GetRowBGR(bmp, y, row.data());
        for (int x = 0; x < w; ++x) ++hist[Bin(row[3 * x + 2] >> 3, row[3 * x + 1] >> 3, row[3 * x] >> 3)];
    }
    auto shrink = [&](Box& b) {
        int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
        b.count = 0;
        for (int r = b.lo[0]; r <= b.hi[0]; ++r)
            for (int g = b.lo[1]; g <= b.hi[1]; ++g)
                for (int bl = b.lo[2]; bl <= b.hi[2]; ++bl) {
                    uint64_t n = hist[Bin(r, g, bl)];
                    if (!n) continue;
                    b.count += n;
                    int v[3] = {r, g, bl};
                    for (int k = 0; k < 3; ++k) { lo[k] = std::min(lo[k], v[k]); hi[k] = std::max(hi[k], v[k]); }
                }
        if (b.count) for (int k = 0; k < 3; ++k) { b.lo[k] = lo[k]; b.hi[k] = hi[k]; }
    };
    std::vector<Box> boxes(1, Box{{0, 0, 0}, {31, 31, 31}, 0});
    shrink(boxes[0]);
    while (static_cast<int>(boxes.size()) < count) {
        int best = -1, bestAxis = 0, bestLen = 0;
        for (size_t i = 0; i < boxes.size(); ++i)
            for (int k = 0; k < 3; ++k) {
                int len = boxes[i].hi[k] - boxes[i].lo[k];
                if (len > bestLen) { bestLen = len; best = static_cast<int>(i); bestAxis = k; }
            }
        if (best < 0) break; // every box is a single bin
        Box b = boxes[best];
        // Split at the median along the longest axis.
        std::vector<uint64_t> slab(32, 0);
        for (int r = b.lo[0]; r <= b.hi[0]; ++r)
            for (int g = b.lo[1]; g <= b.hi[1]; ++g)
                for (int bl = b.lo[2]; bl <= b.hi[2]; ++bl) {
                    int v[3] = {r, g, bl};
                    slab[v[bestAxis]] += hist[Bin(r, g, bl)];
                }
        uint64_t acc = 0;
        int cut = b.lo[bestAxis];
        for (int v = b.lo[bestAxis]; v < b.hi[bestAxis]; ++v) {
            acc += slab[v];
            cut = v;
            if (acc * 2 >= b.count) break;
        }
        Box a = b, c = b;
        a.hi[bestAxis] = cut;
        c.lo[bestAxis] = cut + 1;
        shrink(a);
        shrink(c);
        boxes[best] = a;
        if (c.count) boxes.push_back(c);
    }
    for (auto& b : boxes) {
        uint64_t sum[3] = {0, 0, 0}, n = 0;
        for (int r = b.lo[0]; r <= b.hi[0]; ++r)
            for (int g = b.lo[1]; g <= b.hi[1]; ++g)
                for (int bl = b.lo[2]; bl <= b.hi[2]; ++bl) {
                    uint64_t k = hist[Bin(r, g, bl)];
                    sum[0] += k * (r * 8 + 4);
                    sum[1] += k * (g * 8 + 4);
                    sum[2] += k * (bl * 8 + 4);
                    n += k;
                }
        if (!n) n = 1;
        palette_.push_back({uint8_t(sum[2] / n), uint8_t(sum[1] / n), uint8_t(sum[0] / n)});
    }
    table_.resize(32768);
    for (int i = 0; i < 32768; ++i) {
        int r = ((i >> 10) & 31) * 8 + 4, g = ((i >> 5) & 31) * 8 + 4, b = (i & 31) * 8 + 4;
        int best = 0, bestD = INT32_MAX;
        for (size_t k = 0; k < palette_.size(); ++k) {
            int dr = r - palette_[k].rgbtRed, dg = g - palette_[k].rgbtGreen, db = b - palette_[k].rgbtBlue;
            int d = dr * dr + dg * dg + db * db;
            if (d < bestD) { bestD = d; best = static_cast<int>(k); }
        }
        table_[i] = static_cast<uint8_t>(best);
    }
}

int PaletteMapper::ColorToIndex(uint8_t b, uint8_t g, uint8_t r) const {
    if (exactMode_) {
        uint32_t c = uint32_t(r) << 16 | uint32_t(g) << 8 | b;
        auto it = std::lower_bound(exact_.begin(), exact_.end(), c);
        if (it == exact_.end() || *it != c) return 0;
        return exactIdx_[it - exact_.begin()];
    }
    return table_[Bin(r >> 3, g >> 3, b >> 3)];
}

// ---- 1 bit

OneBitSource::OneBitSource(TPxBitmap& bmp, bool keepTwoColors) : bits_(&bmp) {
    if (bmp.GetPixelFormat() == Pixel1Bit) return;
    if (keepTwoColors) {
        owned_ = ConvertTwoColorsTo1Bit(bmp, color0, color1);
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
