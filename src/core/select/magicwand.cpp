#include "core/select/magicwand.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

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

// The region as one bit per pixel, with its bounding box.
class TRegion {
public:
    TRegion(int width, int height) : FRowLen(width / 8 + 1), FBits(static_cast<size_t>(FRowLen) * height) {}
    bool Get(int x, int y) const { return (FBits[Index(x, y)] >> (x & 7)) & 1; }
    void Set(int x, int y) {
        FBits[Index(x, y)] |= static_cast<uint8_t>(1u << (x & 7));
        MinX = std::min(MinX, x);
        MaxX = std::max(MaxX, x);
        MinY = std::min(MinY, y);
        MaxY = std::max(MaxY, y);
    }
    int MinX = std::numeric_limits<int>::max(), MinY = std::numeric_limits<int>::max();
    int MaxX = -1, MaxY = -1;

private:
    size_t Index(int x, int y) const { return static_cast<size_t>(y) * FRowLen + (x >> 3); }
    int FRowLen;
    std::vector<uint8_t> FBits;
};

// Scan-line seed fill with a stack of segments: each segment is a run of its
// parent row, and the row parent + direction is scanned under it. Runs that
// overhang the parent are pushed back in the opposite direction.
TRegion FillRegion(TPxBitmap& bitmap, int x, int y, int tolerance) {
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    const TSimilar similar = SimilarTo(bitmap, x, y, tolerance);
    TRegion region(w, h);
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
        auto open = [&](int cx) { return !region.Get(cx, row) && similar(p + 3 * cx); };
        int cx = s.Left;
        while (cx >= 0 && open(cx)) region.Set(cx--, row);
        bool run = cx < s.Left;  // a run reaches into the segment from its left end
        int left = cx + 1;
        if (run) {
            if (left < s.Left) stack.push_back({row, left, s.Left - 1, -s.Dir});
            cx = s.Left + 1;
        }
        for (;;) {
            if (run) {
                while (cx < w && open(cx)) region.Set(cx++, row);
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

// Outline trace: the directions in the order they are tried, with the chain
// code each appends (0 right, then counter-clockwise in steps of 45 degrees;
// up is towards row 0).
constexpr int kDirX[8] = {1, 0, -1, 0, 1, -1, -1, 1};
constexpr int kDirY[8] = {0, -1, 0, 1, -1, -1, 1, 1};
constexpr int kDirCode[8] = {0, 2, 4, 6, 1, 3, 5, 7};
constexpr int kCodeX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kCodeY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

} // namespace

std::vector<TPxPoint> MagicWandPolygon(TPxBitmap& bitmap, int x, int y, bool maxFilter, int tolerance) {
    if (!Usable(bitmap, x, y, tolerance)) return {};
    const TRegion region = FillRegion(bitmap, x, y, tolerance);
    const int boxW = region.MaxX - region.MinX + 1, boxH = region.MaxY - region.MinY + 1;

    // The region inside its box, grown by the filter within the box.
    std::vector<uint8_t> box(static_cast<size_t>(boxW) * boxH);
    for (int j = 0; j < boxH; ++j)
        for (int i = 0; i < boxW; ++i) {
            if (!region.Get(region.MinX + i, region.MinY + j)) continue;
            const int r = maxFilter ? 1 : 0;
            for (int v = std::max(j - r, 0); v <= std::min(j + r, boxH - 1); ++v)
                for (int u = std::max(i - r, 0); u <= std::min(i + r, boxW - 1); ++u)
                    box[static_cast<size_t>(v) * boxW + u] = 1;
        }

    // Each pixel a 4 x 4 block of cells, two cells of margin around the box.
    const int gw = 4 * boxW + 4, gh = 4 * boxH + 4;
    std::vector<uint8_t> grid(static_cast<size_t>(gw) * gh);
    auto cell = [&](int c, int r) -> uint8_t& { return grid[static_cast<size_t>(r) * gw + c]; };
    for (int j = 0; j < boxH; ++j)
        for (int i = 0; i < boxW; ++i)
            if (box[static_cast<size_t>(j) * boxW + i])
                for (int r = 4 * j + 2; r <= 4 * j + 5; ++r) std::fill_n(&cell(4 * i + 2, r), 4, uint8_t{1});

    // Boundary cells: the cell before and after each run of 1s, along rows and columns.
    for (int r = 0; r < gh; ++r)
        for (int c = 1; c < gw; ++c) {
            if (cell(c, r) == 1 && cell(c - 1, r) != 1) cell(c - 1, r) = 3;
            if (cell(c - 1, r) == 1 && cell(c, r) != 1) cell(c, r) = 3;
        }
    for (int c = 0; c < gw; ++c)
        for (int r = 1; r < gh; ++r) {
            if (cell(c, r) == 1 && cell(c, r - 1) != 1) cell(c, r - 1) = 3;
            if (cell(c, r - 1) == 1 && cell(c, r) != 1) cell(c, r) = 3;
        }

    // Start: the boundary cell nearest the corner of the smallest column and
    // row any boundary cell has, the first in row order on ties.
    int minC = gw, minR = gh;
    for (int r = 0; r < gh; ++r)
        for (int c = 0; c < gw; ++c)
            if (cell(c, r) == 3) {
                minC = std::min(minC, c);
                minR = std::min(minR, r);
            }
    int sc = 0, sr = 0;
    long long best = std::numeric_limits<long long>::max();
    for (int r = 0; r < gh; ++r)
        for (int c = 0; c < gw; ++c) {
            if (cell(c, r) != 3) continue;
            const long long d = static_cast<long long>(c - minC) * (c - minC) + static_cast<long long>(r - minR) * (r - minR);
            if (d < best) {
                best = d;
                sc = c;
                sr = r;
            }
        }
    cell(sc, sr) = 2;

    // Trace: the last direction is tried first, then all in table order.
    std::vector<uint8_t> chain;
    int cc = sc, cr = sr, d = 4;
    auto boundary = [&](int k) {
        const int c = cc + kDirX[k], r = cr + kDirY[k];
        return c >= 0 && r >= 0 && c < gw && r < gh && cell(c, r) == 3;
    };
    auto step = [&](int k) {
        cc += kDirX[k];
        cr += kDirY[k];
        cell(cc, cr) = 2;
        chain.push_back(static_cast<uint8_t>(kDirCode[k]));
    };
    for (;;) {
        if (boundary(d)) step(d);
        int k = 0;
        while (k < 8 && !boundary(k)) ++k;
        if (k == 8) break;
        step(k);
        d = k;
    }
    for (int k = 0; k < 8; ++k)
        if (cc + kDirX[k] == sc && cr + kDirY[k] == sr) {
            chain.push_back(static_cast<uint8_t>(kDirCode[k]));
            break;
        }

    // A corner at every change of direction, back in pixel coordinates.
    std::vector<TPxPoint> points;
    int px = sc + 4 * region.MinX - 1, py = sr + 4 * region.MinY - 1;
    points.push_back({px, py});
    int prev = chain.empty() ? 0 : chain.front();
    for (const uint8_t code : chain) {
        if (code != prev) points.push_back({px, py});
        px += kCodeX[code];
        py += kCodeY[code];
        prev = code;
    }
    for (TPxPoint& p : points) {
        p.X /= 4;
        p.Y /= 4;
    }
    return points;
}

void MagicWandFill(TPxBitmap& bitmap, int x, int y, bool maxFilter, int tolerance, TPxMask& mask) {
    if (!Usable(bitmap, x, y, tolerance)) return;
    const TRegion region = FillRegion(bitmap, x, y, tolerance);
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    const int r = maxFilter ? 1 : 0;
    for (int j = region.MinY; j <= region.MaxY; ++j)
        for (int i = region.MinX; i <= region.MaxX; ++i) {
            if (!region.Get(i, j)) continue;
            for (int v = std::max(j - r, 0); v <= std::min(j + r, h - 1); ++v)
                for (int u = std::max(i - r, 0); u <= std::min(i + r, w - 1); ++u) mask.SetPixel(u, v, 1);
        }
}

void MagicWandGlobal(TPxBitmap& bitmap, int x, int y, int tolerance, TPxMask& mask) {
    if (!Usable(bitmap, x, y, tolerance)) return;
    const TSimilar similar = SimilarTo(bitmap, x, y, tolerance);
    for (int j = 0; j < bitmap.GetHeight(); ++j) {
        const uint8_t* p = bitmap.Scanline(j);
        for (int i = 0; i < bitmap.GetWidth(); ++i)
            if (similar(p + 3 * i)) mask.SetPixel(i, j, 1);
    }
}

} // namespace sx
