#pragma once
// What the path kernels with tables of their own (real-valued paths,
// escaping paths) share with the path engine's way of working: pixels fall
// into classes by their distance from each border, capped at the step count,
// and every step distance of a band of rows is read from a plane of the
// distances between 8-neighbours, computed once per band.
#include "noise/noisetypes.h"
#include "noise/rowpool.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sx::pathbands {

// Rows of a band (TBandsAhead runs them).
constexpr int kBandRows = 8;

// The classes of columns and rows of a cols x rows image: Near[c] holds the
// capped distances (to the left or top, to the right or bottom) of class c.
struct TBorderAxis {
    void Build(int size, int cap) {
        Class.assign(static_cast<size_t>(size), 0);
        Near.clear();
        for (int i = 0; i < size; ++i) {
            const int lo = std::min(i, cap), hi = std::min(size - 1 - i, cap);
            if (Near.empty() || Near.back()[0] != lo || Near.back()[1] != hi) Near.push_back({lo, hi, i});
            Class[static_cast<size_t>(i)] = static_cast<int>(Near.size()) - 1;
        }
    }
    struct TNear {
        int Lo, Hi, First; // capped distances, and the first index of the class
        int operator[](int i) const { return i == 0 ? Lo : Hi; }
    };
    std::vector<int> Class;
    std::vector<TNear> Near;
};

struct TBorderClasses {
    void Build(int cols, int rows, int cap) {
        X.Build(cols, cap);
        Y.Build(rows, cap);
    }
    int Count() const { return static_cast<int>(X.Near.size() * Y.Near.size()); }
    int Index(int x, int y) const {
        return X.Class[static_cast<size_t>(x)] * static_cast<int>(Y.Near.size()) + Y.Class[static_cast<size_t>(y)];
    }
    TBorderAxis X, Y;
};

// The planes of a band: 0 east, 1 south-east, 2 south, 3 south-west of each
// pixel; with Ordered, planes 4..7 hold the same pairs measured from the
// neighbour back, for a distance whose two argument orders can round apart.
struct TBandPlanes {
    int Cols = 0, Margin = 0;
    bool Ordered = false;
    int PlaneSize() const { return (kBandRows + 2 * Margin) * Cols; }
    int Count() const { return Ordered ? 8 : 4; }

    // The offset of the step from a to b (8-neighbours, relative to the
    // centre) from the centre's place in a plane.
    int32_t StepOffset(int ax, int ay, int bx, int by) const {
        int dx = bx - ax, dy = by - ay, x = ax, y = ay;
        bool back = false;
        if (dy < 0 || (dy == 0 && dx < 0)) {
            dx = -dx;
            dy = -dy;
            x = bx;
            y = by;
            back = true;
        }
        int plane = dy == 0 ? 0 : dx == 1 ? 1 : dx == 0 ? 2 : 3;
        if (back && Ordered) plane += 4;
        return plane * PlaneSize() + y * Cols + x;
    }

    // The planes of image rows y0 - Margin .. y1 + Margin (those inside the
    // image); plane row r holds image row y0 - Margin + r.
    template <class Cost, class Pixel, class Dist>
    void Fill(const TPixelArray<Pixel>& in, int y0, int y1, TThreadScratchVector<Cost>& planes, Dist dist) const {
        const ptrdiff_t size = PlaneSize();
        planes.resize(static_cast<size_t>(Count() * size));
        const int rows = in.Rows();
        for (int y = std::max(0, y0 - Margin); y <= std::min(rows - 1, y1 + Margin); ++y) {
            const Pixel* a = in.Row(y);
            Cost* p = planes.data() + static_cast<ptrdiff_t>(y - y0 + Margin) * Cols;
            for (int x = 0; x + 1 < Cols; ++x) p[x] = dist(a[x], a[x + 1]);
            if (Ordered)
                for (int x = 0; x + 1 < Cols; ++x) p[4 * size + x] = dist(a[x + 1], a[x]);
            if (y + 1 >= rows) continue;
            const Pixel* b = in.Row(y + 1);
            for (int x = 0; x + 1 < Cols; ++x) p[size + x] = dist(a[x], b[x + 1]);
            for (int x = 0; x < Cols; ++x) p[2 * size + x] = dist(a[x], b[x]);
            for (int x = 1; x < Cols; ++x) p[3 * size + x] = dist(a[x], b[x - 1]);
            if (!Ordered) continue;
            for (int x = 0; x + 1 < Cols; ++x) p[5 * size + x] = dist(b[x + 1], a[x]);
            for (int x = 0; x < Cols; ++x) p[6 * size + x] = dist(b[x], a[x]);
            for (int x = 1; x < Cols; ++x) p[7 * size + x] = dist(b[x - 1], a[x]);
        }
    }
};

} // namespace sx::pathbands
