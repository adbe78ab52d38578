#include "noise/vmftiming.h"

#include "core/pxbitmap.h"
#include "noise/bytematrix.h"
#include "noise/distances.h"

#include <cstring>
#include <utility>
#include <vector>

namespace sx {

namespace {

// Cells of three bytes blue, green, red: a byte matrix of rows 0..h + 1.
class TByteCells {
public:
    using Cell = TRGBTriple;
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
        Cell c;
        std::memcpy(&c, FM[y] + 3 * x, 3);
        return c;
    }
    void Put(int x, int y, Cell c) { std::memcpy(FM[y] + 3 * x, &c, 3); }
    static Cell Pack(TRGBTriple p) { return p; }
    static TRGBTriple Unpack(Cell c) { return c; }
    static int Dist(Cell a, Cell b) { return DistL1(a, b); }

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

// One pass over the cells 1..w x 1..h of src into dst. Window cell i is
// (x - 1 + i / 3, y - 1 + i % 3): three columns of three, left to right.
template <class M> void Pass(const M& src, M& dst, int w, int h) {
    using Cell = typename M::Cell;
    int d[9][9];
    Cell c[9];
    for (int y = 1; y <= h; ++y) {
        for (int x = 1; x <= w; ++x) {
            if (x == 1 || y == 1) {
                for (int i = 0; i < 9; ++i) c[i] = src.At(x - 1 + i / 3, y - 1 + i % 3);
                for (int i = 0; i < 9; ++i) {
                    d[i][i] = 0;
                    for (int j = i + 1; j < 9; ++j) d[i][j] = d[j][i] = M::Dist(c[i], c[j]);
                }
            } else {
                // The window moved one column: its first six cells are the
                // previous window's last six, and so are their distances.
                for (int i = 0; i < 6; ++i) c[i] = c[i + 3];
                for (int i = 6; i < 9; ++i) c[i] = src.At(x + 1, y - 7 + i);
                for (int i = 0; i < 6; ++i)
                    for (int j = 0; j < 6; ++j) d[i][j] = d[i + 3][j + 3];
                for (int i = 6; i < 9; ++i) {
                    d[i][i] = 0;
                    for (int j = 0; j < i; ++j) d[i][j] = d[j][i] = M::Dist(c[i], c[j]);
                }
            }
            // The table is symmetric: its column sums are its row sums, and
            // they add up lane by lane.
            int s[9] = {};
            for (int i = 0; i < 9; ++i)
                for (int j = 0; j < 9; ++j) s[j] += d[i][j];
            int k = 0;
            for (int i = 1; i < 9; ++i)
                if (s[i] < s[k]) k = i;
            dst.Put(x, y, c[k]);
        }
    }
}

template <class M> void Run(int w, int h, int passes, const TTimingRows& rows, const TTimingPassDone& done) {
    if (w <= 0 || h <= 0 || passes <= 0) return;
    M src(w, h), dst(w, h);
    for (int y = 0; y < h; ++y) {
        const TRGBTriple* row = rows(y);
        for (int x = 0; x < w; ++x) src.Put(x + 1, y + 1, M::Pack(row[x]));
    }
    for (int pass = 1; pass <= passes; ++pass) {
        Pass(src, dst, w, h);
        for (int y = 0; y < h; ++y) {
            TRGBTriple* row = rows(y);
            for (int x = 0; x < w; ++x) row[x] = M::Unpack(dst.At(x + 1, y + 1));
        }
        // The target, frame included, becomes the next source; the pass
        // rewrites every inner cell of the other, and both frames are black.
        src.Swap(dst);
        if (done) done(pass);
    }
}

} // namespace

void VmfTimingBytes(int width, int height, int passes, const TTimingRows& rows, const TTimingPassDone& done) {
    Run<TByteCells>(width, height, passes, rows, done);
}

void VmfTimingPacked(int width, int height, int passes, const TTimingRows& rows, const TTimingPassDone& done) {
    Run<TPackedCells>(width, height, passes, rows, done);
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
