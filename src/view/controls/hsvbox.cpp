/*
 * Keeps a colour as HSV and RGB side by side and paints the picker into an off-screen bitmap that
 * paintEvent copies. The markers are drawn by inverting pixels and placed from FHue, FSat and
 * FVal, so a change has to erase them first, then set the fields, repaint the square if the hue
 * changed, and draw them again. Mouse events are confined to the area where the drag began and go
 * through PickAt, which alone calls OnChange.
 */
#include "view/controls/hsvbox.h"

#include "core/colour/colourmodels.h"
#include "core/pxhelpers.h"
#include "view/controls/offscreen.h"
#include "view/viewgeometry.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace sx {

// Truncated, so the last index stays under 100: with size 80 the factor is 1.25 and index 79 gives
// 98.75, hence 98.
int HSVSquareLevel(int index, int size) {
    const float factor = 100.0f / static_cast<float>(size);
    return static_cast<int>(index * static_cast<double>(factor));
}

int HSVBarHue(int row, int height) {
    const float factor = 360.0f / static_cast<float>(height);
    return static_cast<int>(row * static_cast<double>(factor));
}

QRect HueMarkerRect(int hue, int squareWidth, int barsDistance, int width, int height) {
    // Hue 359 lies on row 0 and hue 0 on the last: for height 105, 104 * 359 / 360 rounds to 104.
    const int y = RoundEven((height - 1) * (359 - hue) / 360.0);
    return ExclusiveRect(squareWidth + barsDistance, y - 2, width, y + 2);
}

QRect SVMarkerRect(int sat, int val, int squareWidth, int height) {
    const int x = RoundEven(sat / 99.0 * (squareWidth - 1));
    // This is one more than the value's pixel row (value 99 gives 1, not 0). The offsets -4 and +2
    // below make up for it, so the box lies about the point as it does across.
    const int y = height - RoundEven((height - 1) * val / 99.0);
    return ExclusiveRect(x - 3, y - 4, x + 3, y + 2);
}

THSVBox::THSVBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);  // the bitmap covers everything
    resize(105, 105);
    TakeHSV();
    Redraw();
}

int THSVBox::SquareWidth() const { return FBitmap.width() - FBarsDistance - FHueBarWidth; }

void THSVBox::TakeHSV() {
    TRGBTriple t;
    HSVToRGB(t, FHue, FSat, FVal);
    FRed = t.rgbtRed;
    FGreen = t.rgbtGreen;
    FBlue = t.rgbtBlue;
    FColor = FRed | (FGreen << 8) | (FBlue << 16);
}

void THSVBox::SetHue(int v) {
    // Erases at the old position, which is lost once FHue changes. Repainting the square would not
    // do: the hue marker lies on the bar, and the other can reach into the gap.
    DrawMarkers();
    FHue = std::clamp(v, 0, 359);
    TakeHSV();
    DrawSVSquare();
    DrawMarkers();
    update();
}

// The square's colours depend on the hue alone, so only the markers need redrawing.
void THSVBox::SetSat(int v) {
    DrawMarkers();
    FSat = std::clamp(v, 0, 99);
    TakeHSV();
    DrawMarkers();
    update();
}

void THSVBox::SetVal(int v) {
    DrawMarkers();
    FVal = std::clamp(v, 0, 99);
    TakeHSV();
    DrawMarkers();
    update();
}

void THSVBox::SetRGB(uint8_t red, uint8_t green, uint8_t blue) {
    DrawMarkers();
    FRed = red;
    FGreen = green;
    FBlue = blue;
    // This call takes red in the high byte, while FColor has it in the low byte. The RGB fields
    // keep the caller's exact values instead of being recomputed from the coarser HSV.
    RGBToHSV(FHue, FSat, FVal, (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue);
    FColor = red | (green << 8) | (blue << 16);
    DrawSVSquare();
    DrawMarkers();
    update();
}

void THSVBox::SetColor(TColor color) {
    const TColor rgb = ColorToRGB(color);
    SetRGB(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
    // Replaces the value SetRGB stored, so Color() returns what was passed, even a system colour
    // such as clBtnFace.
    FColor = color;
}

void THSVBox::SetBackground(TColor c) {
    FBackground = c;
    Redraw();
}

void THSVBox::SetHueBarWidth(int v) {
    if (v < 0) return;
    FHueBarWidth = v;
    Redraw();
}

void THSVBox::SetBarsDistance(int v) {
    if (v < 0) return;
    FBarsDistance = v;
    Redraw();
}

void THSVBox::Redraw() {
    FBitmap = NewOffscreen(size());
    DrawSVSquare();
    DrawHueBar();
    // Last, because the markers invert what is already there; on the fresh bitmap this one call
    // shows them.
    DrawMarkers();
    update();
}

void THSVBox::DrawSVSquare() {
    const int h = FBitmap.height(), d = std::min(SquareWidth(), FBitmap.width());
    for (int a = 0; a < h; ++a) {
        uint8_t* row = FBitmap.scanLine(h - 1 - a);  // rows counted from the bottom
        const int v = HSVSquareLevel(a, h);
        for (int e = 0; e < d; ++e) {
            TRGBTriple t;
            HSVToRGB(t, FHue, HSVSquareLevel(e, d), v);
            SetOffscreenPixel(row, e, t);
        }
    }
}

void THSVBox::DrawHueBar() {
    const int w = FBitmap.width(), h = FBitmap.height(), d = SquareWidth();
    const TColor gap = ColorToRGB(FBackground);
    const TRGBTriple gapColour{uint8_t(gap >> 16), uint8_t(gap >> 8), uint8_t(gap)};
    for (int a = 0; a < h; ++a) {
        uint8_t* row = FBitmap.scanLine(h - 1 - a);
        TRGBTriple bar;
        HSVToRGB(bar, HSVBarHue(a, h), 99, 99);
        // Starts at 0 when the bar and gap are wider than the widget and d is negative.
        for (int x = std::max(d, 0); x < w; ++x) SetOffscreenPixel(row, x, x < d + FBarsDistance ? gapColour : bar);
    }
}

void THSVBox::DrawMarkers() {
    const int d = SquareWidth();
    InvertOutline(FBitmap, HueMarkerRect(FHue, d, FBarsDistance, FBitmap.width(), FBitmap.height()));
    InvertOutline(FBitmap, SVMarkerRect(FSat, FVal, d, FBitmap.height()));
}

void THSVBox::PickAt(int x, int y) {
    const int w = FBitmap.width(), h = FBitmap.height(), d = SquareWidth();
    // A square or bar of one pixel has no scale to pick on.
    if (x < d) {
        // Returns before the markers are erased, so they stay visible when nothing is picked.
        if (d < 2 || h < 2) return;
        DrawMarkers();
        // With d 80 and h 105, the point (40, 26) gives saturation 50 and value 99 - 25 = 74.
        FSat = RoundEven(x / double(d - 1) * 99);
        FVal = 99 - RoundEven(y / double(h - 1) * 99);
    } else if (x >= w - FHueBarWidth) {
        if (h < 2) return;
        DrawMarkers();
        FHue = 359 - RoundEven(y / double(h - 1) * 359);
        DrawSVSquare();
    } else {
        return;
    }
    TakeHSV();
    // Runs after TakeHSV so that the handler reads the new colour.
    if (OnChange) OnChange(this);
    DrawMarkers();
    update();
}

void THSVBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, FBitmap);
}

void THSVBox::resizeEvent(QResizeEvent*) { Redraw(); }

void THSVBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const QPoint p = e->position().toPoint();
    const int d = SquareWidth();
    if (p.x() < d) {
        FDragMode = 1;
    } else if (p.x() < d + FBarsDistance) {
        // A press in the gap starts no drag, even if the pointer then moves onto the square or
        // bar.
        FDragMode = 0;
        return;
    } else {
        FDragMode = 2;
    }
    PickAt(p.x(), p.y());
}

void THSVBox::mouseMoveEvent(QMouseEvent* e) {
    if (FDragMode == 0 || !(e->buttons() & Qt::LeftButton)) return;
    const QPoint p = e->position().toPoint();
    const int w = FBitmap.width(), h = FBitmap.height(), d = SquareWidth();
    int x = std::max(p.x(), 0), y = std::max(p.y(), 0);
    if (y >= h) y = h - 1;
    // Holds the drag in its own area: at width 105 with the default bar and gap, 0 to 79 for the
    // square and 85 to 104 for the bar. The inner max keeps the clamp's bounds in order when the
    // bar has no width.
    if (FDragMode == 1) x = std::min(x, d - 1);
    else x = std::clamp(x, d + FBarsDistance, std::max(w - 1, d + FBarsDistance));
    PickAt(x, y);
}

void THSVBox::mouseReleaseEvent(QMouseEvent*) { FDragMode = 0; }

} // namespace sx
