#include "core/select/magicwand.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace sx {

namespace {

// The clicked colour and the tolerance around it.
struct TSimilar {
    uint8_t B, G, R;
    int Tolerance;
    bool operator()(const uint8_t* p) const {
        return std::max({std::abs(p[0] - B), std::abs(p[1] - G), std::abs(p[2] - R)}) <= Tolerance;
    }
};

bool Usable(TPxBitmap& bitmap, int x, int y, int tolerance) {
    return tolerance >= 0 && bitmap.GetPixelFormat() == Pixel24RGB && x >= 0 && y >= 0 && x < bitmap.GetWidth() &&
           y < bitmap.GetHeight();
}

TSimilar SimilarTo(TPxBitmap& bitmap, int x, int y, int tolerance) {
    const uint8_t* p = bitmap.Scanline(y) + 3 * x;
    return {p[0], p[1], p[2], tolerance};
}

// The first pixel at or after x whose bit is value in a row of words (pixel
// x is bit x % 64 of word x / 64), or 64 x words.
int NextBit(const uint64_t* row, int words, int x, bool value) {
    const uint64_t flip = value ? 0 : ~uint64_t{0};
    int k = x >> 6;
    if (k >= words) return 64 * words;
    uint64_t w = (row[k] ^ flip) & (~uint64_t{0} << (x & 63));
    while (w == 0) {
        if (++k == words) return 64 * words;
        w = row[k] ^ flip;
    }
    return 64 * k + std::countr_zero(w);
}

// Rows of bits, the bits past the width always 0.
class TBitRows {
public:
    TBitRows(int width, int height)
        : FWidth(width), FHeight(height), FWords((width + 63) / 64), FBits(static_cast<size_t>(FWords) * height) {}
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Words() const { return FWords; }
    uint64_t* Row(int y) { return FBits.data() + static_cast<size_t>(y) * FWords; }
    const uint64_t* Row(int y) const { return FBits.data() + static_cast<size_t>(y) * FWords; }
    bool Get(int x, int y) const { return (Row(y)[x >> 6] >> (x & 63)) & 1; }
    // The first set pixel of row y at or after x, or the width.
    int NextSet(int x, int y) const { return std::min(NextBit(Row(y), FWords, x, true), FWidth); }

private:
    int FWidth;
    int FHeight;
    int FWords;
    std::vector<uint64_t> FBits;
};

// 64 bits of a row starting at pixel x (x >= 0), 0 past its end.
uint64_t BitsAt(const uint64_t* row, int words, int x) {
    const int k = x >> 6, s = x & 63;
    if (k >= words) return 0;
    uint64_t w = row[k] >> s;
    if (s != 0 && k + 1 < words) w |= row[k + 1] << (64 - s);
    return w;
}

// Sets the row's 1 pixels in the mask's row y, each run through its two ends
// (so that the box and the full flag change as SetPixel changes them) and a
// line between. Pixels outside the mask are ignored.
void SetRuns(TPxMask& mask, int y, const uint64_t* bits, int words) {
    if (y < 0 || y >= mask.Height()) return;
    const int limit = std::min(64 * words, mask.Width());
    for (int a = NextBit(bits, words, 0, true); a < limit; a = NextBit(bits, words, a, true)) {
        const int b = NextBit(bits, words, a, false);
        const int last = std::min(b, mask.Width()) - 1;
        mask.SetPixel(a, y, 1);
        if (last > a) mask.SetPixel(last, y, 1);
        if (last > a + 1) mask.DrawHorizLine(1, a + 1, last - 1, y);
        a = b;
    }
}

// Grows a row by one pixel to the left and right, within width.
void GrowRow(uint64_t* row, int words, int width) {
    uint64_t carry = 0;
    for (int k = 0; k < words; ++k) {
        const uint64_t w = row[k], next = k + 1 < words ? row[k + 1] : 0;
        row[k] = w | (w << 1) | carry | (w >> 1) | (next << 63);
        carry = w >> 63;
    }
    if (width & 63) row[words - 1] &= (uint64_t{1} << (width & 63)) - 1;
}

// The region as bits, with its bounding box.
struct TRegion {
    TBitRows Bits;
    int MinX = INT_MAX, MinY = INT_MAX;
    int MaxX = -1, MaxY = -1;
};

// Scan-line seed fill with a stack of segments: each segment is a run of its
// parent row, and the row parent + direction is scanned under it. Runs that
// overhang the parent are pushed back in the opposite direction.
TRegion FillRegion(TPxBitmap& bitmap, int x, int y, int tolerance) {
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    const TSimilar similar = SimilarTo(bitmap, x, y, tolerance);
    TRegion region{TBitRows(w, h)};
    struct TSegment {
        int Row, Left, Right, Dir;
    };
    std::vector<TSegment> stack;
    stack.reserve(static_cast<size_t>(2) * w);
    stack.push_back({y, x, x, 1});
    stack.push_back({y + 1, x, x, -1});
    while (!stack.empty()) {
        const TSegment s = stack.back();
        stack.pop_back();
        const int row = s.Row + s.Dir;
        if (row < 0 || row >= h) continue;
        const uint8_t* p = bitmap.Scanline(row);
        uint64_t* bits = region.Bits.Row(row);
        auto open = [&](int cx) { return !((bits[cx >> 6] >> (cx & 63)) & 1) && similar(p + 3 * cx); };
        auto fill = [&](int left, int right) {  // right exclusive
            for (int i = left; i < right; ++i) bits[i >> 6] |= uint64_t{1} << (i & 63);
            region.MinX = std::min(region.MinX, left);
            region.MaxX = std::max(region.MaxX, right - 1);
            region.MinY = std::min(region.MinY, row);
            region.MaxY = std::max(region.MaxY, row);
        };
        int cx = s.Left;
        while (cx >= 0 && open(cx)) --cx;
        int left = cx + 1;
        bool run = left <= s.Left;  // a run reaches into the segment from its left end
        if (run) {
            if (left < s.Left) stack.push_back({row, left, s.Left - 1, -s.Dir});
            cx = s.Left + 1;
        }
        for (;;) {
            if (run) {
                while (cx < w && open(cx)) ++cx;
                fill(left, cx);
                stack.push_back({row, left, cx - 1, s.Dir});
                if (cx > s.Right + 1) stack.push_back({row, s.Right + 1, cx - 1, -s.Dir});
            }
            for (++cx; cx <= s.Right && !open(cx); ++cx) {}
            if (cx > s.Right) break;
            left = cx;
            run = true;
        }
    }
    return region;
}

// The region inside its box, grown by the filter within the box.
TBitRows BoxBits(const TRegion& region, bool maxFilter) {
    const int boxW = region.MaxX - region.MinX + 1, boxH = region.MaxY - region.MinY + 1;
    TBitRows box(boxW, boxH);
    const int words = box.Words();
    const uint64_t lastWord = boxW & 63 ? (uint64_t{1} << (boxW & 63)) - 1 : ~uint64_t{0};
    for (int j = 0; j < boxH; ++j) {
        uint64_t* out = box.Row(j);
        for (int v = maxFilter ? std::max(j - 1, 0) : j; v <= (maxFilter ? std::min(j + 1, boxH - 1) : j); ++v) {
            const uint64_t* in = region.Bits.Row(region.MinY + v);
            for (int k = 0; k < words; ++k) out[k] |= BitsAt(in, region.Bits.Words(), region.MinX + 64 * k);
        }
        out[words - 1] &= lastWord;
        if (maxFilter) GrowRow(out, words, boxW);
    }
    return box;
}

// Cells already walked by the trace: an open-addressed set of cell numbers.
class TCellSet {
public:
    TCellSet() : FSlots(1024, kEmpty) {}
    bool Contains(uint64_t key) const {
        for (size_t i = Hash(key);; i = (i + 1) & (FSlots.size() - 1)) {
            if (FSlots[i] == key) return true;
            if (FSlots[i] == kEmpty) return false;
        }
    }
    void Insert(uint64_t key) {
        if (2 * (FCount + 1) > FSlots.size()) Grow();
        size_t i = Hash(key);
        while (FSlots[i] != kEmpty && FSlots[i] != key) i = (i + 1) & (FSlots.size() - 1);
        if (FSlots[i] == kEmpty) ++FCount;
        FSlots[i] = key;
    }

private:
    static constexpr uint64_t kEmpty = ~uint64_t{0};
    size_t Hash(uint64_t key) const { return (key * 0x9E3779B97F4A7C15ull >> 20) & (FSlots.size() - 1); }
    void Grow() {
        std::vector<uint64_t> old(2 * FSlots.size(), kEmpty);
        old.swap(FSlots);
        FCount = 0;
        for (const uint64_t key : old)
            if (key != kEmpty) Insert(key);
    }
    std::vector<uint64_t> FSlots;
    size_t FCount = 0;
};

// The outline is traced on a grid of 4 x 4 cells per box pixel with two cells
// of margin: cell column c belongs to pixel column (c + 2) / 4 - 1. A cell
// outside the region next to a region cell (sharing a side) is a boundary
// cell. The cells are worked out from the box bits when the trace asks, so the
// grid (16 bytes a pixel) is never built; only walked cells are stored.
class TCellGrid {
public:
    explicit TCellGrid(const TBitRows& box) : FBox(box), FW(box.Width()), FH(box.Height()) {}
    int Columns() const { return 4 * FW + 4; }
    bool Pixel(int p, int q) const { return p >= 0 && q >= 0 && p < FW && q < FH && FBox.Get(p, q); }
    bool Boundary(int c, int r) const {
        const int p = (c + 2) / 4 - 1, q = (r + 2) / 4 - 1, ox = (c + 2) % 4, oy = (r + 2) % 4;
        if (Pixel(p, q)) return false;
        return (ox == 0 && Pixel(p - 1, q)) || (ox == 3 && Pixel(p + 1, q)) || (oy == 0 && Pixel(p, q - 1)) ||
               (oy == 3 && Pixel(p, q + 1));
    }
    uint64_t Key(int c, int r) const { return static_cast<uint64_t>(r) * Columns() + c; }
    // A boundary cell not yet walked; the trace never leaves the grid, as the
    // cells beyond its edges are inside margin pixels.
    bool Open(int c, int r) const { return Boundary(c, r) && !FWalked.Contains(Key(c, r)); }
    void Walk(int c, int r) { FWalked.Insert(Key(c, r)); }

    // The boundary cell nearest the grid corner (1, 1), the first in row order
    // on ties. (1, 1) is where the smallest column and row of all boundary
    // cells meet, as the region touches every side of its box. Each boundary
    // cell lies beside a side of a region pixel, and on a side the first cell
    // is the nearest, so the region pixels are visited in row order until
    // they are too far to beat the best.
    void Start(int& sc, int& sr) const {
        long long best = LLONG_MAX;
        auto consider = [&](int c, int r) {
            const long long d = static_cast<long long>(c - 1) * (c - 1) + static_cast<long long>(r - 1) * (r - 1);
            if (d < best || (d == best && (r < sr || (r == sr && c < sc)))) {
                best = d;
                sc = c;
                sr = r;
            }
        };
        auto reach = [](long long i, long long j) { return 16 * (i * i + j * j); };  // the least d of pixel (i, j)
        for (int j = 0; j < FH && reach(0, j) <= best; ++j)
            for (int i = FBox.NextSet(0, j); i < FW && reach(i, j) <= best; i = FBox.NextSet(i + 1, j)) {
                if (!Pixel(i - 1, j)) consider(4 * i + 1, 4 * j + 2);
                if (!Pixel(i, j - 1)) consider(4 * i + 2, 4 * j + 1);
                if (!Pixel(i + 1, j)) consider(4 * i + 6, 4 * j + 2);
                if (!Pixel(i, j + 1)) consider(4 * i + 2, 4 * j + 6);
            }
    }

private:
    const TBitRows& FBox;
    int FW, FH;
    TCellSet FWalked;
};

// Trace directions in the order they are tried, with the chain code each
// gives (0 right, then counter-clockwise in steps of 45 degrees; up is
// towards row 0).
constexpr int kDirX[8] = {1, 0, -1, 0, 1, -1, -1, 1};
constexpr int kDirY[8] = {0, -1, 0, 1, -1, -1, 1, 1};
constexpr int kDirCode[8] = {0, 2, 4, 6, 1, 3, 5, 7};

} // namespace

std::vector<TPxPoint> MagicWandPolygon(TPxBitmap& bitmap, int x, int y, bool maxFilter, int tolerance) {
    if (!Usable(bitmap, x, y, tolerance)) return {};
    int minX = 0, minY = 0;
    const TBitRows box = [&] {
        const TRegion region = FillRegion(bitmap, x, y, tolerance);
        minX = region.MinX;
        minY = region.MinY;
        return BoxBits(region, maxFilter);
    }();
    TCellGrid grid(box);
    int sc = 0, sr = 0;
    grid.Start(sc, sr);
    grid.Walk(sc, sr);

    // A corner at the start and wherever the chain code changes: the cell
    // where it changes, back in pixel coordinates.
    std::vector<TPxPoint> points;
    auto corner = [&](int c, int r) { points.push_back({(c + 4 * minX - 1) / 4, (r + 4 * minY - 1) / 4}); };
    corner(sc, sr);
    int cc = sc, cr = sr, previous = -1;
    auto code = [&](int k) {
        if (previous >= 0 && kDirCode[k] != previous) corner(cc, cr);
        previous = kDirCode[k];
    };
    auto open = [&](int k) { return grid.Open(cc + kDirX[k], cr + kDirY[k]); };
    auto move = [&](int k) {
        code(k);
        cc += kDirX[k];
        cr += kDirY[k];
        grid.Walk(cc, cr);
    };
    // The last direction is tried first, then all in table order.
    int d = 4;
    for (;;) {
        if (open(d)) move(d);
        int k = 0;
        while (k < 8 && !open(k)) ++k;
        if (k == 8) break;
        move(k);
        d = k;
    }
    for (int k = 0; k < 8; ++k)
        if (cc + kDirX[k] == sc && cr + kDirY[k] == sr) {
            code(k);
            break;
        }
    return points;
}

void MagicWandFill(TPxBitmap& bitmap, int x, int y, bool maxFilter, int tolerance, TPxMask& mask) {
    if (!Usable(bitmap, x, y, tolerance)) return;
    const TRegion region = FillRegion(bitmap, x, y, tolerance);
    const TBitRows& bits = region.Bits;
    if (!maxFilter) {
        for (int j = region.MinY; j <= region.MaxY; ++j) SetRuns(mask, j, bits.Row(j), bits.Words());
        return;
    }
    std::vector<uint64_t> row(bits.Words());
    const int h = bitmap.GetHeight();
    for (int j = std::max(region.MinY - 1, 0); j <= std::min(region.MaxY + 1, h - 1); ++j) {
        std::fill(row.begin(), row.end(), 0);
        for (int v = std::max(j - 1, region.MinY); v <= std::min(j + 1, region.MaxY); ++v)
            for (int k = 0; k < bits.Words(); ++k) row[k] |= bits.Row(v)[k];
        GrowRow(row.data(), bits.Words(), bits.Width());
        SetRuns(mask, j, row.data(), bits.Words());
    }
}

void MagicWandGlobal(TPxBitmap& bitmap, int x, int y, int tolerance, TPxMask& mask) {
    if (!Usable(bitmap, x, y, tolerance)) return;
    const TSimilar similar = SimilarTo(bitmap, x, y, tolerance);
    const int w = bitmap.GetWidth();
    std::vector<uint64_t> row((w + 63) / 64);
    for (int j = 0; j < bitmap.GetHeight(); ++j) {
        std::fill(row.begin(), row.end(), 0);
        const uint8_t* p = bitmap.Scanline(j);
        for (int i = 0; i < w; ++i)
            if (similar(p + 3 * i)) row[i >> 6] |= uint64_t{1} << (i & 63);
        SetRuns(mask, j, row.data(), static_cast<int>(row.size()));
    }
}

} // namespace sx
