/*
 * Selects the pixels whose colour is near that of a seed pixel in a 24-bit bitmap, and gives the
 * selection as a polygon or as bits in a mask. Usable screens the arguments of the three public
 * functions. Two of them then run Fill, which collects the region connected to the seed together
 * with its bounding box; the polygon function blows that box up to a grid of cells, walks the ring
 * of cells around the shape and scales the corners back. The global function skips Fill and
 * compares each pixel with the seed.
 */
#include "core/magicwand_oracle.h"

#include "core/colour/reduce.h"
#include "core/pxlists.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace sx::oracle {

namespace {

bool Usable(TPxBitmap& b, int x, int y, int tolerance) {
    return tolerance >= 0 && b.GetPixelFormat() == Pixel24RGB && x >= 0 && y >= 0 && x < b.GetWidth() &&
           y < b.GetHeight();
}

// The largest of the three channel differences decides, not their sum. The comparison is with the
// seed, not with a neighbour, so a slow gradient cannot creep past the tolerance. Differences of
// 10, 10 and 10 pass at tolerance 10.
bool Similar(TPxBitmap& b, int x, int y, int x0, int y0, int tolerance) {
    if (x < 0 || y < 0 || x >= b.GetWidth() || y >= b.GetHeight()) return false;
    const uint8_t* p = b.Scanline(y) + 3 * x;
    const uint8_t* p0 = b.Scanline(y0) + 3 * x0;
    const int dB = std::abs(p[0] - p0[0]), dG = std::abs(p[1] - p0[1]), dR = std::abs(p[2] - p0[2]);
    return std::max(std::max(dR, dG), dB) <= tolerance;
}

struct TSegment {
    int32_t Row, Left, Right, Direction;
};
static_assert(sizeof(TSegment) == 16);

struct TRegion {
    int RowLen = 0;
    std::vector<uint8_t> Bits;
    int MinX = 0, MinY = 0, MaxX = -1, MaxY = -1;
    bool Get(int x, int y) const { return GetBit(&Bits[static_cast<size_t>(y) * RowLen], x) != 0; }
};

// The scan-line seed fill with its stack of segments.
TRegion Fill(TPxBitmap& b, int x0, int y0, int tolerance) {
    const int w = b.GetWidth(), h = b.GetHeight();
    TRegion region;
    region.RowLen = w / 8 + 1;
    region.Bits.assign(static_cast<size_t>(region.RowLen) * h, 0);
    region.MinX = w;
    region.MinY = h;

    TPxRecordList stack(sizeof(TSegment));
    stack.SetCount(2 * w);
    int top = 0;
    auto push = [&](int row, int left, int right, int direction) {
        // top, not Count, is the number of live segments; popped slots are used again before the
        // list grows.
        if (top == stack.Count()) stack.SetCount(stack.Count() + 2 * w);
        const TSegment s{row, left, right, direction};
        stack.PutItem(top++, &s);
    };
    // A filled pixel counts as closed, so no pixel is filled twice and the fill comes to an end.
    auto open = [&](int x, int row) {
        return !GetBit(&region.Bits[static_cast<size_t>(row) * region.RowLen], x) &&
               Similar(b, x, row, x0, y0, tolerance);
    };
    auto fill = [&](int x, int row) {
        SetBit(&region.Bits[static_cast<size_t>(row) * region.RowLen], x, true);
        region.MinX = std::min(region.MinX, x);
        region.MaxX = std::max(region.MaxX, x);
        region.MinY = std::min(region.MinY, row);
        region.MaxY = std::max(region.MaxY, row);
    };

    // The segment pushed last is popped first, so the seed's own row is scanned before the row
    // below: row y0 + 1 with direction -1 leads to y0. Row may equal h here, as only Row +
    // Direction is read.
    push(y0, x0, x0, 1);
    push(y0 + 1, x0, x0, -1);
    while (top > 0) {
        // Copied out of the list, because the pushes below reuse this slot.
        const TSegment s = *static_cast<const TSegment*>(stack.GetItem(--top));
        const int row = s.Row + s.Direction;
        if (row < 0 || row >= h) continue;
        // Leftwards from the segment's left end.
        int x = s.Left;
        while (x >= 0 && open(x, row)) fill(x--, row);
        // If Left is 4 and pixels 4 and 3 fill, x stops at 2, runLeft is 3 and the run resumes at
        // 5. If nothing fills, runLeft is 5 and there is no run yet.
        int runLeft = x + 1;
        bool inRun = runLeft <= s.Left;
        x = inRun ? s.Left + 1 : s.Left;
        // Then rightwards: every run that starts under the segment.
        for (;;) {
            if (inRun) {
                while (x < w && open(x, row)) fill(x++, row);
                const int runRight = x - 1;
                push(row, runLeft, runRight, s.Direction);
                // Where the run overhangs the segment, the region may also continue behind it.
                // Segment 4 to 6 with run 2 to 9 sends 2 to 3 and 7 to 9 back the other way.
                if (runLeft < s.Left) push(row, runLeft, s.Left - 1, -s.Direction);
                if (runRight > s.Right) push(row, s.Right + 1, runRight, -s.Direction);
                inRun = false;
            }
            while (x <= s.Right && !open(x, row)) ++x;
            if (x > s.Right) break;
            runLeft = x;
            inRun = true;
        }
    }
    return region;
}

// Chain code steps: 0 right, then counter-clockwise by 45 degrees (up is
// towards row 0).
constexpr int kStepX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kStepY[8] = {0, -1, -1, -1, 0, 1, 1, 1};
// The direction table of the trace: dx, dy and the chain code.
constexpr int kDirX[8] = {1, 0, -1, 0, 1, -1, -1, 1};
constexpr int kDirY[8] = {0, -1, 0, 1, -1, -1, 1, 1};
// The trace's own order puts the four straight steps before the diagonals, so its search prefers
// them; index 4, right and up, becomes chain code 1.
constexpr int kDirCode[8] = {0, 2, 4, 6, 1, 3, 5, 7};

} // namespace

std::vector<TPxPoint> MagicWandPolygon(TPxBitmap& bitmap, int x, int y, bool maxFilter, int tolerance) {
    if (!Usable(bitmap, x, y, tolerance)) return {};
    const TRegion region = Fill(bitmap, x, y, tolerance);
    const int minX = region.MinX, minY = region.MinY;
    const int boxW = region.MaxX - minX + 1, boxH = region.MaxY - minY + 1;

    // The box bitmap, grown by the filter inside the box.
    const int boxRowLen = boxW / 8 + 1;
    std::vector<uint8_t> box(static_cast<size_t>(boxRowLen) * boxH, 0);
    auto boxRow = [&](int j) { return &box[static_cast<size_t>(j) * boxRowLen]; };
    for (int j = 0; j < boxH; ++j)
        for (int i = 0; i < boxW; ++i) {
            // Reads come from the region and writes go to the box, so a grown pixel does not grow
            // again.
            if (!region.Get(minX + i, minY + j)) continue;
            SetBit(boxRow(j), i, true);
            if (!maxFilter) continue;
            for (int v = j - 1; v <= j + 1; ++v)
                for (int u = i - 1; u <= i + 1; ++u)
                    if (u >= 0 && v >= 0 && u < boxW && v < boxH) SetBit(boxRow(v), u, true);
        }

    // The byte grid: each set pixel a 4 x 4 block of 1s.
    const int gw = 4 * boxW + 4, gh = 4 * boxH + 4;
    // Blocks span cells 2 to 4 * boxW + 1, which leaves two empty columns on either side for the
    // ring. One pixel gives 8 columns, with the block at 2 to 5 and the ring at 1 and 6.
    std::vector<uint8_t> grid(static_cast<size_t>(gw) * gh, 0);
    auto cell = [&](int c, int r) -> uint8_t& { return grid[static_cast<size_t>(r) * gw + c]; };
    for (int j = 0; j < boxH; ++j)
        for (int i = 0; i < boxW; ++i)
            if (GetBit(boxRow(j), i))
                for (int r = 4 * j + 2; r <= 4 * j + 5; ++r)
                    for (int c = 4 * i + 2; c <= 4 * i + 5; ++c) cell(c, r) = 1;

    // Boundary cells, in four sweeps.
    for (int r = 0; r < gh; ++r)
        for (int c = 1; c < gw; ++c)
            if (cell(c, r) == 1 && cell(c - 1, r) != 1) cell(c - 1, r) = 3;
    for (int r = 0; r < gh; ++r)
        for (int c = gw - 2; c >= 0; --c)
            if (cell(c, r) == 1 && cell(c + 1, r) != 1) cell(c + 1, r) = 3;
    for (int c = 0; c < gw; ++c)
        for (int r = 1; r < gh; ++r)
            if (cell(c, r) == 1 && cell(c, r - 1) != 1) cell(c, r - 1) = 3;
    for (int c = 0; c < gw; ++c)
        for (int r = gh - 2; r >= 0; --r)
            if (cell(c, r) == 1 && cell(c, r + 1) != 1) cell(c, r + 1) = 3;

    // The start.
    int cx = gw, cy = gh;
    for (int r = 0; r < gh; ++r)
        for (int c = 0; c < gw; ++c)
            if (cell(c, r) == 3) {
                cx = std::min(cx, c);
                cy = std::min(cy, r);
            }
    int sc = -1, sr = -1;
    long long best = 0;
    for (int r = 0; r < gh; ++r)
        for (int c = 0; c < gw; ++c) {
            if (cell(c, r) != 3) continue;
            const long long d = static_cast<long long>(c - cx) * (c - cx) + static_cast<long long>(r - cy) * (r - cy);
            // Ties keep the cell met first in row order: for one pixel, (2, 1) and (1, 2) are
            // equally near the corner (1, 1), and (2, 1) wins.
            if (sc < 0 || d < best) {
                best = d;
                sc = c;
                sr = r;
            }
        }
    cell(sc, sr) = 2;

    // The trace.
    std::vector<int> chain;
    int cc = sc, cr = sr, d = 4;
    auto isBoundary = [&](int k) {
        const int c = cc + kDirX[k], r = cr + kDirY[k];
        return c >= 0 && r >= 0 && c < gw && r < gh && cell(c, r) == 3;
    };
    auto move = [&](int k) {
        cc += kDirX[k];
        cr += kDirY[k];
        cell(cc, cr) = 2;
        chain.push_back(kDirCode[k]);
    };
    for (;;) {
        // One round can take two steps: one straight on, then one from a fresh search that also
        // sets the new direction. Visited cells hold 2, so the walk cannot repeat and must end.
        if (isBoundary(d)) move(d);
        int k = 0;
        while (k < 8 && !isBoundary(k)) ++k;
        if (k == 8) break;
        move(k);
        d = k;
    }
    for (int k = 0; k < 8; ++k)
        if (cc + kDirX[k] == sc && cr + kDirY[k] == sr) {
            chain.push_back(kDirCode[k]);
            break;
        }

    // The points.
    std::vector<TPxPoint> points;
    int px = sc + 4 * minX - 1, py = sr + 4 * minY - 1;
    points.push_back({px, py});
    int previous = chain.empty() ? 0 : chain[0];
    for (const int code : chain) {
        // A point is kept only where the direction changes. The cut corner of a pixel at (2, 1)
        // has its ends at (12, 4) and (13, 5), and both divide to (3, 1), so corners can come
        // twice.
        if (code != previous) points.push_back({px, py});
        px += kStepX[code];
        py += kStepY[code];
        previous = code;
    }
    for (TPxPoint& p : points) {
        p.X /= 4;
        p.Y /= 4;
    }
    return points;
}

void MagicWandFill(TPxBitmap& bitmap, int x, int y, bool maxFilter, int tolerance, TPxMask& mask) {
    if (!Usable(bitmap, x, y, tolerance)) return;
    const TRegion region = Fill(bitmap, x, y, tolerance);
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            if (!region.Get(i, j)) continue;
            // Bits are only ever set, so earlier selections in the mask stay; the growth below is
            // clipped to the image, not to the region's box.
            mask.SetPixel(i, j, 1);
            if (!maxFilter) continue;
            for (int v = j - 1; v <= j + 1; ++v)
                for (int u = i - 1; u <= i + 1; ++u)
                    if (u >= 0 && v >= 0 && u < w && v < h) mask.SetPixel(u, v, 1);
        }
}

void MagicWandGlobal(TPxBitmap& bitmap, int x, int y, int tolerance, TPxMask& mask) {
    if (!Usable(bitmap, x, y, tolerance)) return;
    for (int j = 0; j < bitmap.GetHeight(); ++j)
        for (int i = 0; i < bitmap.GetWidth(); ++i)
            if (Similar(bitmap, i, j, x, y, tolerance)) mask.SetPixel(i, j, 1);
}

} // namespace sx::oracle
