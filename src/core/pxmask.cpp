/*
 * Keeps a 1-bit or 8-bit mask in rows stored bottom-up and padded to 32 bits, together with a box
 * that is meant to enclose its non-zero pixels. Allocate must give the mask a size before anything
 * can be drawn into it; polygons are then turned into row spans that DrawHorizLine writes. Moving,
 * masked copying and the stretched display visit only the box, so code that writes bits without
 * widening it leaves them unseen there. Outline and veil first scale the mask into a cache of
 * display size and then read that cache, while the inverting overlay hands the raw bits to the
 * canvas.
 */
#include "core/pxmask.h"

#include "core/colour/reduce.h"
#include "platform/exceptions.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace sx {

namespace {

// A row that an int cannot measure is a mask too large to allocate.
int MaskRowLen(int width, int bits) {
    // Rounds the row up to whole 32-bit units: 33 pixels of 1 bit give (33 + 31) / 32 * 4 = 8
    // bytes. The 64-bit arithmetic keeps the product from wrapping before the limit is tested.
    const uint64_t len = (static_cast<uint64_t>(static_cast<uint32_t>(width)) * static_cast<uint32_t>(bits) + 31) / 32 * 4;
    if (len > static_cast<uint64_t>(INT32_MAX)) throw EOutOfMemory("Image too large");
    return static_cast<int>(len);
}

// One edge of the scan-line fill: x at the current row, and Bresenham-style
// stepping toward yMax.
struct Edge {
    long long x;
    long long yMax;
    // Signed run from the upper to the lower end; dy is positive because horizontal edges are
    // dropped and the ends are swapped into order.
    long long dx;
    long long dy;
    // Twice the accumulated remainder of dx / dy, kept within -dy..dy after each step, so x stays
    // the nearest column.
    long long error;
};

} // namespace

// Discards the old bits first. A size that is not positive or a depth other than 1 or 8 leaves a
// mask of width and height 0, which the drawing methods treat as nothing to draw on.
void TPxMask::Allocate(int width, int height, int bitsPerPixel) {
    FreeBits();
    if (width <= 0 || height <= 0 || (bitsPerPixel != 1 && bitsPerPixel != 8)) {
        SetEmptyBox();
        FFull = false;
        return;
    }
    const int rowLen = MaskRowLen(width, bitsPerPixel);
    FBits.assign(static_cast<size_t>(rowLen) * static_cast<size_t>(height), 0);
    // The sizes are stored only once the memory exists, so an exception above leaves them at the
    // zeros set by FreeBits.
    FWidth = width;
    FHeight = height;
    FBitsPerPixel = bitsPerPixel;
    FRowLen = rowLen;
    SetEmptyBox();
    FFull = false;
}

// Leaves the box and FFull alone, so IsEmpty can still be false afterwards; Allocate resets both
// itself.
void TPxMask::FreeBits() {
    FBits.clear();
    // clear() alone keeps the vector's capacity; this asks for the memory to be given back.
    FBits.shrink_to_fit();
    FWidth = FHeight = FBitsPerPixel = FRowLen = 0;
}

// Allocate resets box and flag, so both are copied after it. The display cache is not copied, as
// StretchMaskBits rebuilds it on each use.
void TPxMask::Assign(const TPxMask* mask) {
    if (mask == nullptr || mask == this) return;
    Allocate(mask->FWidth, mask->FHeight, mask->FBitsPerPixel);
    FBits = mask->FBits;
    X1 = mask->X1;
    Y1 = mask->Y1;
    X2 = mask->X2;
    Y2 = mask->Y2;
    FFull = mask->FFull;
}

void TPxMask::ClipBox() {
    // An empty box must stay untouched: clamping its X1 of INT_MAX to FWidth - 1 would make
    // IsEmpty report false.
    if (IsEmpty() || FWidth <= 0 || FHeight <= 0) return;
    X1 = std::clamp(X1, 0, FWidth - 1);
    X2 = std::clamp(X2, 0, FWidth - 1);
    Y1 = std::clamp(Y1, 0, FHeight - 1);
    Y2 = std::clamp(Y2, 0, FHeight - 1);
}

// Can only take the full flag away, never set it; Fill, Assign and SetFull are the ways to turn it
// on.
void TPxMask::UpdateFull(int value) {
    // A 1-bit mask keeps its flag; an 8-bit one stays full only under 255.
    if (FFull && FBitsPerPixel == 8) FFull = (value == 255);
}

void TPxMask::SetPixel(int x, int y, int value) {
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
    // Writing 0 does not shrink the box, so it may end up larger than the pixels that remain. The
    // empty box needs no special case: setting (5, 3) gives min(INT_MAX, 5) = 5 and max(0, 5) = 5,
    // and likewise 3 and 3.
    if (value != 0) {
        X1 = std::min(X1, x);
        Y1 = std::min(Y1, y);
        X2 = std::max(X2, x);
        Y2 = std::max(Y2, y);
        ClipBox();
    }
    UpdateFull(value);
    uint8_t* row = GetScanline(y);
    if (FBitsPerPixel == 1) SetBit(row, x, value != 0);
    else if (FBitsPerPixel == 8) row[x] = static_cast<uint8_t>(value);
}

int TPxMask::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return 0;
    const uint8_t* row = GetScanline(y);
    if (FBitsPerPixel == 1) return GetBit(row, x) ? 1 : 0;
    if (FBitsPerPixel == 8) return row[x];
    return 0;
}

void TPxMask::Fill(uint8_t value) {
    // The value is a raw byte, so on a 1-bit mask it is a pattern for eight pixels: 0xFF sets them
    // all, 1 sets just one of them.
    std::fill(FBits.begin(), FBits.end(), value);
    FFull = (FBitsPerPixel != 8) || (value == 255);
}

void TPxMask::Clear() {
    Fill(0);
    SetEmptyBox();
}

int TPxMask::DrawHorizLine(int value, int x1, int x2, int y) {
    if (y < 0 || y >= FHeight || FWidth <= 0) return 0;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, FWidth - 1);
    // Clipping can turn the span around when it lies wholly left or right of the mask; returning
    // here also keeps UpdateFull from acting on a line that writes nothing.
    if (x2 < x1) return 0;
    UpdateFull(value);
    uint8_t* row = GetScanline(y);
    if (FBitsPerPixel == 1) {
        const bool on = value != 0;
        int x = x1;
        // Single bits up to a byte boundary, then whole bytes, then the remaining bits. For x1 =
        // 3, x2 = 20 the loop sets 3..7, whole = (21 - 8) / 8 = 1 fills byte 1 (8..15), and the
        // last loop sets 16..20. A span inside one byte gets whole = 0.
        for (; x <= x2 && (x & 7); ++x) SetBit(row, x, on);
        const int whole = (x2 + 1 - x) / 8;
        if (whole > 0) {
            std::memset(row + (x >> 3), on ? 0xFF : 0x00, static_cast<size_t>(whole));
            x += whole * 8;
        }
        for (; x <= x2; ++x) SetBit(row, x, on);
    } else if (FBitsPerPixel == 8) {
        std::memset(row + x1, static_cast<uint8_t>(value), static_cast<size_t>(x2 - x1 + 1));
    } else {
        return 0;
    }
    return x2 - x1 + 1;
}

// Widens the box from the vertices, then walks the rows with a list of active edges and fills
// between pairs of them. The square (2,1) (6,1) (6,4) (2,4) on an empty, large enough mask fills
// columns 2..5 of rows 1..3, 12 pixels, and gives the box 2,1..5,3.
void TPxMask::FillPolygon(int value, const TPxPoint* points, int count) {
    if (points == nullptr || count <= 0) return;
    // Kept for the end: the box is widened before it is known whether any pixel lies inside the
    // mask.
    const int sx1 = X1, sy1 = Y1, sx2 = X2, sy2 = Y2;
    if (value != 0) {
        for (int i = 0; i < count; ++i) {
            X1 = std::min(X1, points[i].X);
            Y1 = std::min(Y1, points[i].Y);
            // The right and bottom vertices are exclusive, hence the - 1. A later vertex at the
            // same X changes nothing: 10 makes X2 = 9, and a second 10 makes it 9 again.
            if (X2 < points[i].X) X2 = points[i].X - 1;
            if (Y2 < points[i].Y) Y2 = points[i].Y - 1;
        }
        ClipBox();
    }

    // Edge table, ordered by the smaller y; horizontal edges are dropped.
    struct Entry { int yMin; Edge e; };
    std::vector<Entry> table;
    table.reserve(static_cast<size_t>(count));
    int yLow = INT_MAX, yHigh = INT_MIN;
    for (int i = 0; i < count; ++i) {
        TPxPoint a = points[i], b = points[(i + 1) % count];
        yLow = std::min(yLow, a.Y);
        yHigh = std::max(yHigh, a.Y);
        if (a.Y == b.Y) continue;
        // Every edge runs downward from here on, so two polygons sharing an edge compute the same
        // x for it whatever their direction.
        if (b.Y < a.Y) std::swap(a, b);
        table.push_back({a.Y, Edge{a.X, b.Y, (long long)b.X - a.X, (long long)b.Y - a.Y, 0}});
    }
    std::stable_sort(table.begin(), table.end(),
                     [](const Entry& l, const Entry& r) { return l.yMin < r.yMin; });

    // Rows at or below the mask's bottom draw nothing; stop there.
    const long long yEnd = std::min(yHigh, std::max(FHeight, yLow));
    std::vector<Edge> active;
    size_t next = 0;
    long long drawn = 0;
    // Starts at yLow even when that is negative, because the edges must be stepped through the
    // rows above the mask to arrive at row 0 with the right x. DrawHorizLine ignores those rows.
    for (long long y = yLow; y <= yEnd; ++y) {
        // 1. edges ending here leave; the others step one row.
        std::erase_if(active, [y](const Edge& e) { return e.yMax == y; });
        for (Edge& e : active) {
            if (e.dx == 0) continue;
            // Division truncates toward zero and the remainder has the sign of dx, so both
            // directions mirror each other. For dx = 5, dy = 3, the first row adds 1 and the error
            // becomes 4 > 3, so x is 2 and the error -2; the next row gives x = 3, error 2. The
            // exact values are 1.67 and 3.33.
            e.x += e.dx / e.dy;
            e.error += 2 * (e.dx % e.dy);
            if (e.error > e.dy) {
                ++e.x;
                e.error -= 2 * e.dy;
            } else if (e.error < -e.dy) {
                --e.x;
                e.error += 2 * e.dy;
            }
        }
        // 2. edges starting here enter, sorted by x; on equal x by slope.
        for (; next < table.size() && table[next].yMin == y; ++next) {
            const Edge& n = table[next].e;
            // Slopes are compared by cross multiplication, which avoids division and keeps its
            // sign because dy is positive. Of two edges leaving one vertex, the one leaning
            // further left comes first and so opens the span.
            auto at = std::find_if(active.begin(), active.end(), [&n](const Edge& a) {
                if (a.x != n.x) return a.x > n.x;
                return a.dx * n.dy >= n.dx * a.dy;
            });
            active.insert(at, n);
        }
        // 3. spans between pairs of edges, right end exclusive.
        for (size_t k = 0; k + 1 < active.size(); k += 2) {
            // Kept as long long until clipped to the mask, so the casts to int cannot lose
            // anything.
            const long long l = active[k].x, r = active[k + 1].x - 1;
            if (r >= l && r >= 0 && l < FWidth)
                drawn += DrawHorizLine(value, static_cast<int>(std::max(l, 0LL)),
                                       static_cast<int>(std::min<long long>(r, FWidth - 1)), static_cast<int>(y));
        }
    }
    if (drawn == 0) {
        // Nothing filled: the box stays as it was before this polygon.
        X1 = sx1;
        Y1 = sy1;
        X2 = sx2;
        Y2 = sy2;
    }
}

// Each polygon is filled separately, so overlapping ones add up instead of cancelling out. Only X
// of a separator is looked at.
void TPxMask::FillPolygons(int value, const TPxPoint* points, int count) {
    if (points == nullptr) return;
    int start = 0;
    for (int i = 0; i <= count; ++i) {
        // i == count acts as a closing separator and is tested first, so points[count] is never
        // read. Separators in a row give an empty run, which is skipped.
        if (i == count || points[i].X == PxPolygonSeparator) {
            if (i > start) FillPolygon(value, points + start, i - start);
            start = i + 1;
        }
    }
}

void TPxMask::Offset(int& dx, int& dy, bool cutBorders) {
    if (IsEmpty() || FWidth <= 0 || FHeight <= 0) return;
    const int oy1 = Y1, oy2 = Y2;
    if (cutBorders) {
        // Trims the box at its old position to the pixels that survive: X1 = 2 with dx = -5
        // becomes 5, so columns 2..4 are lost.
        if (X1 + dx < 0) X1 = -dx;
        if (X2 + dx >= FWidth) X2 = FWidth - dx - 1;
        if (Y1 + dy < 0) Y1 = -dy;
        if (Y2 + dy >= FHeight) Y2 = FHeight - dy - 1;
    } else {
        // Shortens the move instead: X1 = 2 with dx = -5 gives dx = -2. The caller sees the change
        // through the reference.
        if (X1 + dx < 0) dx = -X1;
        if (X2 + dx >= FWidth) dx = FWidth - X2 - 1;
        if (Y1 + dy < 0) dy = -Y1;
        if (Y2 + dy >= FHeight) dy = FHeight - Y2 - 1;
    }
    if (dx == 0 && dy == 0) return;

    if (FBitsPerPixel == 1) {
        const int count = X2 - X1 + 1;
        // Old and new place may overlap, so the rows are saved before any are cleared or written.
        // Bit 0 of a saved row is column X1.
        std::vector<std::vector<uint8_t>> scratch;
        if (Y2 >= Y1) scratch.resize(static_cast<size_t>(Y2 - Y1 + 1));
        for (int y = Y1; y <= Y2; ++y) {
            auto& s = scratch[static_cast<size_t>(y - Y1)];
            if (count <= 0) continue;
            s.assign(static_cast<size_t>((count + 7) / 8), 0);
            const uint8_t* row = GetScanline(y);
            for (int i = 0; i < count; ++i)
                if (GetBit(row, X1 + i)) SetBit(s.data(), i, true);
        }
        // Every row of the old box is cleared, also rows that the cut dropped,
        // so no pixel is left behind at its old place.
        for (int y = std::max(oy1, 0); y <= std::min(oy2, FHeight - 1); ++y)
            std::memset(GetScanline(y), 0, static_cast<size_t>(FRowLen));
        for (int y = Y1; y <= Y2 && count > 0; ++y) {
            const int ty = y + dy;
            if (ty < 0 || ty >= FHeight) continue;
            const auto& s = scratch[static_cast<size_t>(y - Y1)];
            uint8_t* row = GetScanline(ty);
            for (int i = 0; i < count; ++i) {
                const int tx = X1 + dx + i;
                if (tx >= 0 && tx < FWidth) SetBit(row, tx, GetBit(s.data(), i));
            }
        }
    } else if (FBitsPerPixel == 8) {
        // Same need for a copy as above; here the whole mask is cleared and only the trimmed box
        // is written back.
        const std::vector<uint8_t> copy = FBits;
        std::fill(FBits.begin(), FBits.end(), 0);
        for (int y = Y1; y <= Y2; ++y) {
            const int ty = y + dy;
            if (y < 0 || y >= FHeight || ty < 0 || ty >= FHeight) continue;
            // The row formula of GetScanline, applied to the copy.
            const uint8_t* src = copy.data() + static_cast<size_t>(FHeight - y - 1) * FRowLen;
            uint8_t* dst = GetScanline(ty);
            for (int x = std::max(X1, 0); x <= std::min(X2, FWidth - 1); ++x) {
                const int tx = x + dx;
                if (tx >= 0 && tx < FWidth) dst[tx] = src[x];
            }
        }
    }
    X1 = std::clamp(X1 + dx, 0, FWidth - 1);
    X2 = std::clamp(X2 + dx, 0, FWidth - 1);
    Y1 = std::clamp(Y1 + dy, 0, FHeight - 1);
    Y2 = std::clamp(Y2 + dy, 0, FHeight - 1);
}

} // namespace sx

namespace sx {

// Walks the mask's box and turns each mask position into one position per bitmap, skipping those
// that fall outside either. Differing or unset pixel formats copy nothing.
void TPxMask::CopyPxBitmapMasked(TPxBitmap& dest, TPxBitmap& source, bool destAtBox, bool sourceAtBox) const {
    if (IsEmpty() || FWidth <= 0 || FHeight <= 0) return;
    const TPxBitmapPixelFormat fmt = dest.GetPixelFormat();
    if (fmt != source.GetPixelFormat() || fmt == PixelNone) return;
    const int bytes = BitsPerPixelTable[fmt] / 8; // 0 for 1-bit pixels
    if (&dest == &source && destAtBox == sourceAtBox) return; // every pixel onto itself
    const int bx1 = std::max(X1, 0), by1 = std::max(Y1, 0);
    const int bx2 = std::min(X2, FWidth - 1), by2 = std::min(Y2, FHeight - 1);
    // Subtracted from mask coordinates: with X1 = 10 and sourceAtBox, mask column 12 reads source
    // column 2. The unclipped X1 and Y1 are used, since they are the origin the bitmap is
    // addressed from.
    const int sOffX = sourceAtBox ? X1 : 0, sOffY = sourceAtBox ? Y1 : 0;
    const int dOffX = destAtBox ? X1 : 0, dOffY = destAtBox ? Y1 : 0;
    const int sw = source.GetWidth(), sh = source.GetHeight();
    const int dw = dest.GetWidth(), dh = dest.GetHeight();
    // The source row is copied first: dest and source may be one mapped bitmap.
    std::vector<uint8_t> srow(static_cast<size_t>(std::max(source.GetRowLen(), 0)));
    for (int y = by1; y <= by2; ++y) {
        const int sy = y - sOffY, dy = y - dOffY;
        if (sy < 0 || sy >= sh || dy < 0 || dy >= dh) continue;
        std::memcpy(srow.data(), source.GetScanline(sy), srow.size());
        auto* d = static_cast<uint8_t*>(dest.GetScanline(dy));
        const uint8_t* m = GetScanline(y);
        for (int x = bx1; x <= bx2; ++x) {
            const int sx = x - sOffX, dx = x - dOffX;
            if (sx < 0 || sx >= sw || dx < 0 || dx >= dw) continue;
            if (FBitsPerPixel == 1) {
                if (!GetBit(m, x)) continue;
                if (fmt == Pixel1Bit) SetBit(d, dx, GetBit(srow.data(), sx));
                else std::memcpy(d + dx * bytes, srow.data() + sx * bytes, static_cast<size_t>(bytes));
            } else {
                const int a = m[x];
                if (a == 0) continue;
                if (fmt == Pixel1Bit) {
                    SetBit(d, dx, GetBit(srow.data(), sx));
                } else if (fmt != Pixel24RGB) {
                    // Indices and 16-bit grays are copied, not blended.
                    std::memcpy(d + dx * bytes, srow.data() + sx * bytes, static_cast<size_t>(bytes));
                } else {
                    // With a = 255, d = 200 and s = 0 the term is -51000 >> 8 = -200, giving 0;
                    // with d = 0 and s = 200 it is 51000 >> 8 = 199. The result stays within
                    // 0..255, so the cast loses nothing.
                    for (int c = 0; c < 3; ++c) {
                        const int dv = d[dx * 3 + c], sv = srow[static_cast<size_t>(sx) * 3 + c];
                        // floor of (s - d) x a / 256, also for negative differences
                        d[dx * 3 + c] = static_cast<uint8_t>(dv + (((sv - dv) * a) >> 8));
                    }
                }
            }
        }
    }
}

void TPxMask::CopyBitmapMasked(TBitmap& dest, TBitmap& source, bool destAtBox, bool sourceAtBox) const {
    TPxBitmap d, s;
    d.WrapTBitmap(&dest, false);
    s.WrapTBitmap(&source, false);
    CopyPxBitmapMasked(d, s, destAtBox, sourceAtBox);
}

void TPxMask::DrawXor(TPxMaskCanvas& canvas, int xDest, int yDest, int destWidth, int destHeight,
                      int xSrc, int ySrc, int srcWidth, int srcHeight) const {
    if (FBitsPerPixel != 1 || IsEmpty()) return;
    // The canvas counts ySrc from the bottom row. With FHeight = 100, srcHeight = 20 and ySrc =
    // 10, it receives 70.
    canvas.StretchXorBits(FBits.data(), FRowLen, FWidth, FHeight, xDest, yDest, destWidth, destHeight, xSrc,
                          FHeight - srcHeight - ySrc, srcWidth, srcHeight);
}

// Fills the cache with the mask as seen at display size and returns the inclusive range of display
// rows and columns that the box covers. Both callers stop on false, so an empty or 8-bit mask gets
// neither outline nor veil.
bool TPxMask::StretchMaskBits(int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth, int srcHeight,
                              int& row0, int& row1, int& col0, int& col1) {
    if (destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return false;
    if (IsEmpty() || FBitsPerPixel != 1) return false;
    // Only the memory is reused between calls; the content is zeroed and rebuilt each time, so
    // changes to the mask need no invalidation.
    if (destWidth != FCacheWidth || destHeight != FCacheHeight) {
        FCacheRowLen = MaskRowLen(destWidth, 1);
        FCache.assign(static_cast<size_t>(FCacheRowLen) * static_cast<size_t>(destHeight), 0);
        FCacheWidth = destWidth;
        FCacheHeight = destHeight;
    } else {
        std::fill(FCache.begin(), FCache.end(), 0);
    }
    // Source pixels per display pixel in fixed point, 16384 being 1. Showing 50 columns on 100
    // gives 8192, so display column 5 reads source column 5 * 8192 >> 14 = 2.
    const long long stepX = static_cast<long long>(double(srcWidth) / destWidth * 16384);
    const long long stepY = static_cast<long long>(double(srcHeight) / destHeight * 16384);
    auto limit = [](long long v, int lo, int hi) { return static_cast<int>(std::clamp<long long>(v, lo, hi)); };
    // The far ends use Y2 + 1 and X2 + 1 so that the last source pixel is covered in full. At
    // double size with ySrc = 0, rows 10..19 become 20..40. Clamping handles a box that reaches
    // beyond the view.
    row0 = limit(static_cast<long long>(double(Y1 - ySrc) * destHeight / srcHeight), 0, destHeight - 1);
    row1 = limit(static_cast<long long>(double(Y2 - ySrc + 1) * destHeight / srcHeight), 0, destHeight - 1);
    col0 = limit(static_cast<long long>(double(X1 - xSrc) * destWidth / srcWidth), 0, destWidth - 1);
    col1 = limit(static_cast<long long>(double(X2 - xSrc + 1) * destWidth / srcWidth), 0, destWidth - 1);
    for (int i = row0; i <= row1; ++i) {
        const long long my = ySrc + ((i * stepY) >> 14);
        if (my < 0 || my >= FHeight) continue;
        const uint8_t* src = GetScanline(static_cast<int>(my));
        uint8_t* dst = FCache.data() + static_cast<size_t>(i) * FCacheRowLen;
        for (int j = col0; j <= col1; ++j) {
            const long long mx = xSrc + ((j * stepX) >> 14);
            if (mx >= 0 && mx < FWidth && GetBit(src, static_cast<int>(mx))) SetBit(dst, j, true);
        }
    }
    return true;
}

void TPxMask::DrawOutline(TPxMaskCanvas& canvas, int xDest, int yDest, int destWidth, int destHeight,
                          int xSrc, int ySrc, int srcWidth, int srcHeight, int phase, TColor colour1,
                          TColor colour2) {
    int row0, row1, col0, col1;
    if (!StretchMaskBits(destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight, row0, row1, col0, col1)) return;
    const TColor rgb1 = ColorToRGB(colour1), rgb2 = ColorToRGB(colour2);
    // Must match the steps in StretchMaskBits, so that my and mx name the source pixel each cache
    // bit came from.
    const long long stepX = static_cast<long long>(double(srcWidth) / destWidth * 16384);
    const long long stepY = static_cast<long long>(double(srcHeight) / destHeight * 16384);
    for (int i = row0; i <= row1; ++i) {
        const long long my = ySrc + ((i * stepY) >> 14);
        for (int j = col0; j <= col1; ++j) {
            if (!CacheBit(i, j)) continue;
            const long long mx = xSrc + ((j * stepX) >> 14);
            // At the visited area's border the box edge decides (the view may cut the selection).
            bool edge = (i == row0 && my <= Y1) || (i == row1 && my >= Y2) || (j == col0 && mx <= X1) ||
                        (j == col1 && mx >= X2);
            // A set pixel belongs to the outline if one of its eight neighbours is unset.
            // Neighbours beyond the display area are skipped, so a selection that continues past
            // the view gets no line along the cut.
            for (int a = -1; a <= 1 && !edge; ++a) {
                const int r = i + a;
                if (r < 0 || r >= destHeight) continue;
                for (int b = -1; b <= 1; ++b) {
                    const int c = j + b;
                    if ((a != 0 || b != 0) && c >= 0 && c < destWidth && !CacheBit(r, c)) {
                        edge = true;
                        break;
                    }
                }
            }
            if (!edge) continue;
            // xDest + j + yDest + i is the canvas x + y, so the dashes run diagonally: sums of
            // 0..3 modulo 8 take the first colour, 4..7 the second. Raising phase by 8 gives the
            // same picture again.
            const bool second = ((j + xDest + yDest + phase + i) & 4) != 0;
            canvas.SetPixelRGB(xDest + j, yDest + i, static_cast<uint32_t>(second ? rgb2 : rgb1) & 0xFFFFFFu);
        }
    }
}

// Shared by bitmap and raster; rowOf returns the start of a 24-bit row, and bw and bh bound the
// writes.
template <typename RowOf>
void TPxMask::VeilOuter(int bw, int bh, RowOf rowOf, int xDest, int yDest, int destWidth, int destHeight,
                        int xSrc, int ySrc, int srcWidth, int srcHeight) {
    int row0, row1, col0, col1;
    // Called for the cache it fills; the ranges go unused because the veil covers the whole
    // display rectangle, not just the box.
    if (!StretchMaskBits(destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight, row0, row1, col0, col1)) return;
    const long long stepX = static_cast<long long>(double(srcWidth) / destWidth * 16384);
    const long long stepY = static_cast<long long>(double(srcHeight) / destHeight * 16384);
    // Steps of two both ways pick one pixel in four. They count from the corner of the display
    // rectangle, so the pattern moves with it.
    for (int i = 0; i < destHeight; i += 2) {
        const int by = yDest + i;
        const long long my = ySrc + ((i * stepY) >> 14);
        if (by < 0 || by >= bh || my < 0 || my >= FHeight) continue;
        uint8_t* row = rowOf(by);
        for (int j = 0; j < destWidth; j += 2) {
            const int bx = xDest + j;
            const long long mx = xSrc + ((j * stepX) >> 14);
            // Cache bits outside the box are 0 and count as unselected, while display pixels that
            // map outside the mask are left as they are.
            if (bx < 0 || bx >= bw || mx < 0 || mx >= FWidth || CacheBit(i, j)) continue;
            row[bx * 3] = row[bx * 3 + 1] = row[bx * 3 + 2] = 255;
        }
    }
}

void TPxMask::VeilOuterToBitmap(TPxBitmap& bitmap, int xDest, int yDest, int destWidth, int destHeight,
                                int xSrc, int ySrc, int srcWidth, int srcHeight) {
    // VeilOuter writes three bytes per pixel, which would not fit the rows of other formats.
    if (bitmap.GetPixelFormat() != Pixel24RGB) return;
    VeilOuter(bitmap.GetWidth(), bitmap.GetHeight(), [&](int y) { return static_cast<uint8_t*>(bitmap.GetScanline(y)); },
              xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight);
}

void TPxMask::VeilOuterToTarget(const TPxRenderTarget& target, int xDest, int yDest, int destWidth, int destHeight,
                                int xSrc, int ySrc, int srcWidth, int srcHeight) {
    VeilOuter(target.Width, target.Height, [&](int y) { return target.Rows[y]; }, xDest, yDest, destWidth,
              destHeight, xSrc, ySrc, srcWidth, srcHeight);
}

} // namespace sx

namespace sx {

void TPxRasterMaskCanvas::SetPixelRGB(int x, int y, uint32_t rgb) {
    if (x < 0 || y < 0 || x >= FTarget.Width || y >= FTarget.Height) return;
    uint8_t* p = FTarget.Rows[y] + static_cast<ptrdiff_t>(x) * 3;
    // The colour has red in its low byte and the raster stores blue first, so the bytes are
    // reversed: 0x0000FF becomes 0, 0, 255.
    p[0] = static_cast<uint8_t>(rgb >> 16);
    p[1] = static_cast<uint8_t>(rgb >> 8);
    p[2] = static_cast<uint8_t>(rgb);
}

void TPxRasterMaskCanvas::StretchXorBits(const uint8_t* bits, int rowLen, int width, int height, int xDest,
                                         int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                                         int srcWidth, int srcHeight) {
    if (bits == nullptr || destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return;
    // Undoes the conversion in DrawXor: height 100, srcHeight 20 and ySrc 70 give top row 10.
    const long long top = static_cast<long long>(height) - srcHeight - ySrc; // back to top-down rows
    for (int i = 0; i < destHeight; ++i) {
        const int ty = yDest + i;
        if (ty < 0 || ty >= FTarget.Height) continue;
        const long long sy = top + static_cast<long long>(i) * srcHeight / destHeight;
        if (sy < 0 || sy >= height) continue;
        // sy counts from the top and the bits are stored bottom-up, so row 0 is the last one in
        // memory.
        const uint8_t* src = bits + static_cast<size_t>(height - 1 - sy) * static_cast<size_t>(rowLen);
        uint8_t* dst = FTarget.Rows[ty];
        for (int j = 0; j < destWidth; ++j) {
            const int tx = xDest + j;
            if (tx < 0 || tx >= FTarget.Width) continue;
            const long long sx = xSrc + static_cast<long long>(j) * srcWidth / destWidth;
            if (sx < 0 || sx >= width || !GetBit(src, static_cast<int>(sx))) continue;
            uint8_t* p = dst + static_cast<ptrdiff_t>(tx) * 3;
            // Inverting is its own undo: drawing the same overlay again over unchanged pixels
            // restores them.
            p[0] ^= 0xFF;
            p[1] ^= 0xFF;
            p[2] ^= 0xFF;
        }
    }
}

} // namespace sx
