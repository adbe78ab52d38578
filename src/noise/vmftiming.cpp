#include "noise/vmftiming.h"

#include "core/pxbitmap.h"
#include "noise/bytematrix.h"
#include "noise/distances.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sx {

namespace {

// Cells of three bytes blue, green, red: a byte matrix of rows 0..h + 1.
// A cell read for a window is held as three integers, so that each of its
// distances is three differences of registers.
class TByteCells {
public:
    struct Cell {
        int B, G, R;
    };
    TByteCells(int w, int h) : FRows(h + 1) {
        AllocByteMatrix(FM, h + 1, w + 1);
        // The frame is black, as the packed cells' frame is.
        for (int y = 0; y <= h + 1; ++y) std::memset(FM[y], 0, 3 * (static_cast<size_t>(w) + 2));
    }
    ~TByteCells() { FreeByteMatrix(FM, FRows); }
    TByteCells(const TByteCells&) = delete;
    TByteCells& operator=(const TByteCells&) = delete;
    void Swap(TByteCells& o) noexcept { std::swap(FM, o.FM); }

    Cell At(int x, int y) const {
        const uint8_t* p = FM[y] + 3 * x;
        return {p[0], p[1], p[2]};
    }
    void Put(int x, int y, Cell c) {
        uint8_t* p = FM[y] + 3 * x;
        p[0] = static_cast<uint8_t>(c.B);
        p[1] = static_cast<uint8_t>(c.G);
        p[2] = static_cast<uint8_t>(c.R);
    }
    static Cell Pack(TRGBTriple p) { return {p.rgbtBlue, p.rgbtGreen, p.rgbtRed}; }
    static TRGBTriple Unpack(Cell c) {
        return TRGBTriple{static_cast<uint8_t>(c.B), static_cast<uint8_t>(c.G), static_cast<uint8_t>(c.R)};
    }
    // DistL1 of the two triples.
    static int Dist(Cell a, Cell b) { return std::abs(a.B - b.B) + std::abs(a.G - b.G) + std::abs(a.R - b.R); }
#if defined(__SSE2__)
    // The 21 distances of the new column r, each the DistL1 of two triples,
    // in 16-bit lanes: a channel of l[0..2], r[1], m[0..2], r[2] against
    // each cell of r. Lanes 3 and 7 give r's own distances.
    static void NewColumn(const Cell (&l)[3], const Cell (&m)[3], const Cell (&r)[3], int (&lr)[3], int (&rl)[3],
                          int (&mr)[3], int (&rm)[3], int (&wr)[3]) {
        auto lanes = [&](int Cell::*c) {
            return _mm_setr_epi16(short(l[0].*c), short(l[1].*c), short(l[2].*c), short(r[1].*c), short(m[0].*c),
                                  short(m[1].*c), short(m[2].*c), short(r[2].*c));
        };
        const __m128i b = lanes(&Cell::B), g = lanes(&Cell::G), rr = lanes(&Cell::R);
        auto absDiff = [](__m128i x, __m128i y) { return _mm_or_si128(_mm_subs_epu16(x, y), _mm_subs_epu16(y, x)); };
        __m128i column = _mm_setzero_si128();
        int d01 = 0, d02 = 0, d12 = 0;
        for (int k = 0; k < 3; ++k) {
            __m128i d = _mm_add_epi16(absDiff(b, _mm_set1_epi16(short(r[k].B))), absDiff(g, _mm_set1_epi16(short(r[k].G))));
            d = _mm_add_epi16(d, absDiff(rr, _mm_set1_epi16(short(r[k].R))));
            column = _mm_add_epi16(column, d);
            // Lane 0: lanes 0..2 summed, lane 4: lanes 4..6.
            const __m128i h = _mm_add_epi16(_mm_add_epi16(d, _mm_srli_si128(d, 2)), _mm_srli_si128(d, 4));
            rl[k] = _mm_extract_epi16(h, 0);
            rm[k] = _mm_extract_epi16(h, 4);
            if (k == 0) {
                d01 = _mm_extract_epi16(d, 3);
                d02 = _mm_extract_epi16(d, 7);
            } else if (k == 1) {
                d12 = _mm_extract_epi16(d, 7);
            }
        }
        lr[0] = _mm_extract_epi16(column, 0);
        lr[1] = _mm_extract_epi16(column, 1);
        lr[2] = _mm_extract_epi16(column, 2);
        mr[0] = _mm_extract_epi16(column, 4);
        mr[1] = _mm_extract_epi16(column, 5);
        mr[2] = _mm_extract_epi16(column, 6);
        wr[0] = d01 + d02;
        wr[1] = d01 + d12;
        wr[2] = d02 + d12;
    }
#endif

private:
    TByteMatrix FM;
    int FRows;
};

// Cells of one word, bytes red, green, blue, 0; all cells start at zero.
class TPackedCells {
public:
    using Cell = uint32_t;
    TPackedCells(int w, int h) : FStride(static_cast<size_t>(w) + 2), FCells(FStride * (static_cast<size_t>(h) + 2)) {}
    void Swap(TPackedCells& o) noexcept { std::swap(FCells, o.FCells); }

    Cell At(int x, int y) const { return FCells[static_cast<size_t>(y) * FStride + static_cast<size_t>(x)]; }
    void Put(int x, int y, Cell c) { FCells[static_cast<size_t>(y) * FStride + static_cast<size_t>(x)] = c; }
    static Cell Pack(TRGBTriple p) {
        return static_cast<uint32_t>(p.rgbtRed) | static_cast<uint32_t>(p.rgbtGreen) << 8 |
               static_cast<uint32_t>(p.rgbtBlue) << 16;
    }
    static TRGBTriple Unpack(Cell c) {
        return TRGBTriple{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
    }
    static int Dist(Cell a, Cell b) {
        int64_t s;
        MMXSumAbsDiff64(a, b, s);
        return static_cast<int>(s);
    }

private:
    size_t FStride;
    std::vector<uint32_t> FCells;
};

// The distances of three cells to each other: each cell's sum.
template <class M> void Within(const typename M::Cell (&a)[3], int (&sums)[3]) {
    const int d01 = M::Dist(a[0], a[1]), d02 = M::Dist(a[0], a[2]), d12 = M::Dist(a[1], a[2]);
    sums[0] = d01 + d02;
    sums[1] = d01 + d12;
    sums[2] = d02 + d12;
}

// The nine distances between two columns: ab[k] sums those of a[k], ba[j]
// those of b[j].
template <class M>
void Across(const typename M::Cell (&a)[3], const typename M::Cell (&b)[3], int (&ab)[3], int (&ba)[3]) {
    ab[0] = ab[1] = ab[2] = ba[0] = ba[1] = ba[2] = 0;
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j) {
            const int d = M::Dist(a[k], b[j]);
            ab[k] += d;
            ba[j] += d;
        }
}

// One pass over the cells 1..w x 1..h of src into dst. The window is three
// columns of three cells: left l, middle m, right r, window order l[0..2],
// m[0..2], r[0..2]. Its 9 x 9 distance table is carried along the row as the
// row sums of its 3 x 3 blocks: within each column (wl, wm, wr) and between
// two columns (lm: the cells of l against m, and so on). When the window
// moves one column, the blocks among its first six cells are the previous
// window's last six; only the 21 distances of the new column are computed.
template <class M> void Pass(const M& src, M& dst, int w, int h) {
    using Cell = typename M::Cell;
    for (int y = 1; y <= h; ++y) {
        Cell l[3]{}, m[3]{}, r[3]{};
        int wl[3]{}, wm[3]{}, wr[3]{};
        int lm[3]{}, ml[3]{}, mr[3]{}, rm[3]{}, lr[3]{}, rl[3]{};
        for (int x = 1; x <= w; ++x) {
            if (x == 1 || y == 1) {
                for (int k = 0; k < 3; ++k) {
                    l[k] = src.At(x - 1, y - 1 + k);
                    m[k] = src.At(x, y - 1 + k);
                    r[k] = src.At(x + 1, y - 1 + k);
                }
                Within<M>(l, wl);
                Within<M>(m, wm);
                Across<M>(l, m, lm, ml);
            } else {
                for (int k = 0; k < 3; ++k) {
                    l[k] = m[k];
                    m[k] = r[k];
                    r[k] = src.At(x + 1, y - 1 + k);
                    wl[k] = wm[k];
                    wm[k] = wr[k];
                    lm[k] = mr[k];
                    ml[k] = rm[k];
                }
            }
            if constexpr (requires { M::NewColumn(l, m, r, lr, rl, mr, rm, wr); }) {
                M::NewColumn(l, m, r, lr, rl, mr, rm, wr);
            } else {
                Within<M>(r, wr);
                Across<M>(l, r, lr, rl);
                Across<M>(m, r, mr, rm);
            }
            const int s[9] = {wl[0] + lm[0] + lr[0], wl[1] + lm[1] + lr[1], wl[2] + lm[2] + lr[2],
                              wm[0] + ml[0] + mr[0], wm[1] + ml[1] + mr[1], wm[2] + ml[2] + mr[2],
                              wr[0] + rl[0] + rm[0], wr[1] + rl[1] + rm[1], wr[2] + rl[2] + rm[2]};
            // The smallest sum; on equal sums the first cell in window order.
            // A sum (at most 8 x 765) and its cell's index as one key: the
            // smallest key is the winner, found without a branch.
            int key = s[0] * 16;
            for (int i = 1; i < 9; ++i) key = std::min(key, s[i] * 16 + i);
            const int k = key & 15;
            const Cell cells[9] = {l[0], l[1], l[2], m[0], m[1], m[2], r[0], r[1], r[2]};
            dst.Put(x, y, cells[k]);
        }
    }
}

template <class M> class TWorkOf final : public TVmfTiming::TWork {
public:
    TWorkOf(int w, int h) : FW(w), FH(h), FSrc(w, h), FDst(w, h) {}
    void Load(const TTimingRows& rows) override {
        for (int y = 0; y < FH; ++y) {
            const TRGBTriple* row = rows(y);
            for (int x = 0; x < FW; ++x) FSrc.Put(x + 1, y + 1, M::Pack(row[x]));
        }
    }
    void RunPass() override {
        Pass(FSrc, FDst, FW, FH);
        // The target, frame included, becomes the next source; the pass
        // rewrites every inner cell of the other, and both frames are black.
        FSrc.Swap(FDst);
    }
    void Store(const TTimingRows& rows) const override {
        for (int y = 0; y < FH; ++y) {
            TRGBTriple* row = rows(y);
            for (int x = 0; x < FW; ++x) row[x] = M::Unpack(FSrc.At(x + 1, y + 1));
        }
    }

private:
    int FW, FH;
    M FSrc, FDst;
};

void Run(TVmfTimingCells cells, int w, int h, int passes, const TTimingRows& rows, const TTimingPassDone& done) {
    if (w <= 0 || h <= 0 || passes <= 0) return;
    TVmfTiming t(cells, w, h);
    t.Load(rows);
    for (int pass = 1; pass <= passes; ++pass) {
        t.RunPass();
        t.Store(rows);
        if (done) done(pass);
    }
}

} // namespace

TVmfTiming::TVmfTiming(TVmfTimingCells cells, int width, int height) {
    if (width <= 0 || height <= 0) return;
    if (cells == TVmfTimingCells::Bytes) FWork = std::make_unique<TWorkOf<TByteCells>>(width, height);
    else FWork = std::make_unique<TWorkOf<TPackedCells>>(width, height);
}

TVmfTiming::~TVmfTiming() = default;

void TVmfTiming::Load(const TTimingRows& rows) {
    if (FWork) FWork->Load(rows);
}

void TVmfTiming::RunPass() {
    if (FWork) FWork->RunPass();
}

void TVmfTiming::Store(const TTimingRows& rows) const {
    if (FWork) FWork->Store(rows);
}

void VmfTimingBytes(int width, int height, int passes, const TTimingRows& rows, const TTimingPassDone& done) {
    Run(TVmfTimingCells::Bytes, width, height, passes, rows, done);
}

void VmfTimingPacked(int width, int height, int passes, const TTimingRows& rows, const TTimingPassDone& done) {
    Run(TVmfTimingCells::Packed, width, height, passes, rows, done);
}

bool VmfTiming(TVmfTimingCells cells, TPxBitmap& b, int passes, const TTimingPassDone& done) {
    if (b.GetWidth() <= 0 || b.GetHeight() <= 0) return false;
    if (b.GetPixelFormat() != Pixel24RGB) b.SetPixelFormat(Pixel24RGB);
    // One row at a time, as the row-pointer rule of mapped bitmaps asks.
    const TTimingRows rows = [&b](int y) { return b.Scanline<TRGBTriple>(y); };
    if (cells == TVmfTimingCells::Bytes) VmfTimingBytes(b.GetWidth(), b.GetHeight(), passes, rows, done);
    else VmfTimingPacked(b.GetWidth(), b.GetHeight(), passes, rows, done);
    return true;
}

} // namespace sx
