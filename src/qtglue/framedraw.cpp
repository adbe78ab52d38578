/*
 * Paints two-colour line frames and gray shadow strips on a canvas. Right and bottom shadows share
 * one routine, which works in positions across and along the strip and turns them into canvas
 * points last. Frames and the ramp shadow leave the canvas's pen in the last colour they set.
 */
#include "qtglue/framedraw.h"

#include "core/pxhelpers.h"
#include "qtglue/canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sx {

void Draw3DFrame(TCanvas& canvas, int x1, int y1, int x2, int y2, TColor topLeft, TColor bottomRight) {
    canvas.SetPenColor(QColorOf(topLeft));
    canvas.MoveTo(x1, y2);
    canvas.LineTo(x1, y1);
    canvas.LineTo(x2, y1);
    canvas.SetPenColor(QColorOf(bottomRight));
    canvas.MoveTo(x1, y2);
    canvas.LineTo(x2, y2);
    canvas.LineTo(x2, y1);
}

namespace {

// Trunc(exp(t) / e x 255).
int Ramp(long double t) { return static_cast<int>(std::trunc(std::exp(t) / std::numbers::e_v<long double> * 255)); }

QColor Gray(int v) {
    v = ClampByte(v);
    return QColor(v, v, v);
}

// One shadow in strip coordinates: `across` runs over the strip's width
// (n pixels from a1), `along` down its length (b1..b2, m pixels); bottom
// exchanges them on the canvas.
void Shadow(TCanvas& canvas, int a1, int b1, int a2, int b2, int kind, bool bottom) {
    // Both ends count: 10 to 13 is a width of 4. The return below also keeps n and m from being
    // zero divisors.
    const int n = a2 - a1 + 1, m = b2 - b1 + 1;
    if (n <= 0 || m <= 0) return;
    auto at = [bottom](int across, int along) { return bottom ? QPoint(along, across) : QPoint(across, along); };
    switch (kind) {
    case 1: {
        const QPoint p = at(a1, b1 + n), q = at(a2, b2 + 1);
        canvas.FillRect(p.x(), p.y(), q.x(), q.y());
        break;
    }
    case 2:
        for (int k = 0; k < n; ++k) {
            // With n = 4 the columns get the grays 93, 120, 154 and 198.
            canvas.SetPenColor(Gray(Ramp(static_cast<long double>(k) / n)));
            const QPoint p = at(a1 + k, b1 + n), q = at(a1 + k, b2 - n + k + 3);
            canvas.MoveTo(p.x(), p.y());
            canvas.LineTo(q.x(), q.y());
        }
        break;
    case 3: {
        int start = 0;
        for (int j = 0; j <= m; ++j) {
            // Falls from about 255 at j = 0 to 93 at j = m / 3, so it lightens only the first
            // third; beyond that the column's own ramp is larger and wins.
            const int level = ClampByte(Ramp(static_cast<long double>(m - 3 * j) / m));
            if (j > m - n + 1) ++start;
            for (int k = start; k <= n; ++k) {
                const QPoint p = at(a1 + k, b1 + j);
                canvas.SetPixel(p.x(), p.y(), Gray(std::max(Ramp(static_cast<long double>(k) / n), level)));
            }
        }
        break;
    }
    default: break;
    }
}

} // namespace

void DrawShadowRight(TCanvas& canvas, int x1, int y1, int x2, int y2, int kind) {
    Shadow(canvas, x1, y1, x2, y2, kind, false);
}

void DrawShadowBottom(TCanvas& canvas, int x1, int y1, int x2, int y2, int kind) {
    // The y range goes in as the strip's width, the x range as its length.
    Shadow(canvas, y1, x1, y2, x2, kind, true);
}

} // namespace sx
