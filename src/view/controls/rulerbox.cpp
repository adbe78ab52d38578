/*
 * Draws a scale band with ticks and labels, and draggable grips, into an off-screen image and
 * turns mouse input into grip moves, clicks and axis scrolling. The free functions compute shapes
 * and tick values as if the axis were horizontal; Place then maps along and across to x and y.
 * Setters store a field and call Update, which fits the scale if asked, redraws FBitmap and
 * requests a paint; paintEvent only copies the bitmap. Press records the grip, the pointer and the
 * grip's pixel, on which the later move, timer and release steps rely.
 */
#include "view/controls/rulerbox.h"

#include "platform/numtext.h"
#include "qtglue/canvas.h"

#include <QFontInfo>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sx {

// ---------------------------------------------------------------- geometry and values

int RulerHeight(bool ruler, int fontPixelHeight) {
    // The absolute value accepts heights given as negative numbers. A 12-pixel font gives 12 * 1.7
    // = 20.4, cut to 20, plus 3: a band of 23.
    return ruler ? static_cast<int>(std::abs(fontPixelHeight) * 1.7) + 3 : 0;
}

std::vector<QPoint> GripPolygon(int shape, int b, int base, int tip, int gripBaseDim, TGripsDir dir) {
    const int half = gripBaseDim / 2, quarter = gripBaseDim / 4;
    // The row where shape 3 widens into its head, about a third of the way from tip to base. The
    // integer division comes first: upwards, base 39 and tip 23 give 23 + 16 / 3 = 28; downwards,
    // base 0 and tip 16 give 16 / 3 * 2 = 10.
    const int m3 = dir == gdUp ? tip + (base - tip) / 3 : base + (tip - base) / 3 * 2;
    const int m2 = dir == gdUp ? tip + (base - tip) / 2 : base + (tip - base) / 2;
    switch (shape) {
    case 1: return {{b - half, base}, {b, base}, {b, tip}};
    case 2: return {{b, base}, {b + half, base}, {b, tip}};
    case 3:
        return {{b - quarter, base}, {b + quarter, base}, {b + quarter, m3}, {b + half, m3},
                {b, tip},            {b - half, m3},      {b - quarter, m3}};
    case 4: return {{b - half, base}, {b + half, base}, {b + half, m2}, {b, tip}, {b - half, m2}};
    default: return {{b - half, base}, {b + half, base}, {b, tip}};
    }
}

TGripBox PolygonBox(const std::vector<QPoint>& points) {
    TGripBox box{0, 0, 0, 0};
    if (points.empty()) return box;
    // Starting from the first point instead of 0 keeps the origin out of the box.
    box = {points[0].x(), points[0].y(), points[0].x(), points[0].y()};
    for (const QPoint& p : points) {
        box.Left = std::min(box.Left, p.x());
        box.Top = std::min(box.Top, p.y());
        box.Right = std::max(box.Right, p.x());
        box.Bottom = std::max(box.Bottom, p.y());
    }
    return box;
}

int GripAtPos(const std::vector<TGripBox>& boxes, QPoint p) {
    // DrawGrips paints in ascending order, so searching from the end finds the grip on top where
    // boxes overlap.
    for (int i = static_cast<int>(boxes.size()) - 1; i >= 0; --i) {
        const TGripBox& b = boxes[static_cast<size_t>(i)];
        if (p.x() >= b.Left && p.x() < b.Right && p.y() >= b.Top && p.y() < b.Bottom) return i;
    }
    return -1;
}

std::vector<double> TickValues(double viewPos, double dotPerUnit, double step, int pixels) {
    std::vector<double> values;
    // The negated comparisons also turn away NaN, which would slip through a test for 0 or less.
    if (!(dotPerUnit > 0) || !(step > 0) || pixels < 0) return values;
    // 300 pixels at 1 dot per unit and a step of 10 give 31. From viewPos 25 the loop below then
    // yields 20, 30 and so on up to 330, which covers the visible 25 to 325.
    const double count = std::trunc(pixels / dotPerUnit / step) + 1;
    // Ticks closer than a pixel would only darken the band; past this many
    // a tiny step would stall the drawing.
    if (!(count < 100000)) return values;
    const double first = std::trunc(viewPos / step);
    // Multiplying afresh for each tick keeps rounding errors from adding up along the band.
    for (int k = 0; k <= static_cast<int>(count); ++k) values.push_back((first + k) * step);
    return values;
}

int AxisPixel(double value, double viewPos, double dotPerUnit) {
    const double d = (value - viewPos) * dotPerUnit;
    if (std::isnan(d)) return 0;
    // The limits lie within int, so a far-away value lands well off the bitmap instead of
    // overflowing the conversion.
    return static_cast<int>(std::lround(std::clamp(d, -1e9, 1e9)));
}

std::string RulerLabel(double value, bool hex) {
    if (!hex) return FormatGeneral(value, -5);
    // Capping before the cast keeps the conversion defined and the text at eight digits or fewer.
    // -255.7 becomes 255, then FF, and gets its sign back as -FF.
    const double whole = std::trunc(std::min(std::fabs(value), 4294967295.0));
    char digits[16];
    std::snprintf(digits, sizeof digits, "%llX", static_cast<unsigned long long>(whole));
    return std::string(value < 0 ? "-" : "") + digits;
}

// ---------------------------------------------------------------- the control

TRulerBox::TRulerBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);  // the bitmap covers everything
    FGrips.resize(1);
    FScrollTimer.setInterval(20);
    connect(&FScrollTimer, &QTimer::timeout, this, [this] { ScrollBeyondEnd(); });
    resize(300, 40);
}

void TRulerBox::SetViewPos(double v) {
    FViewPos = v;
    ClampViewPos();
    Update();
}

void TRulerBox::SetBackground(TColor c) {
    FBackground = c;
    Update();
}

void TRulerBox::SetGripBaseDim(int v) {
    FGripBaseDim = v;
    Update();
}

void TRulerBox::SetGripsDir(TGripsDir v) {
    FGripsDir = v;
    Update();
}

void TRulerBox::SetRuler(bool v) {
    FRuler = v;
    Update();
}

void TRulerBox::SetDotPerUnit(double v) {
    // With FFitInView on, Update replaces this value by the computed scale unless the range or the
    // control is empty.
    FDotPerUnit = v;
    Update();
}

void TRulerBox::SetFrequency(double v) {
    FFrequency = v;
    Update();
}

void TRulerBox::SetLabelFreq(double v) {
    FLabelFreq = v;
    Update();
}

void TRulerBox::SetRulerColor(TColor c) {
    FRulerColor = c;
    Update();
}

void TRulerBox::SetRulerDir(TRulerDir v) {
    FRulerDir = v;
    Update();
}

void TRulerBox::SetViewMin(double v) {
    FViewMin = v;
    ClampViewPos();
    // The new limit overrides the one each grip had. A position outside it stays until that grip
    // is next set or dragged.
    for (TRulerGrip& g : FGrips) g.Min = v;
    Update();
}

void TRulerBox::SetViewMax(double v) {
    FViewMax = v;
    ClampViewPos();
    for (TRulerGrip& g : FGrips) g.Max = v;
    Update();
}

void TRulerBox::SetFitInView(bool v) {
    FFitInView = v;
    Update();
}

void TRulerBox::SetGripsCount(int count) {
    TRulerGrip fresh;
    // Added grips start in the background colour with the view's range; those already there keep
    // their state.
    fresh.Color = FBackground;
    fresh.Min = FViewMin;
    fresh.Max = FViewMax;
    FGrips.resize(static_cast<size_t>(std::max(count, 0)), fresh);
    // A drag ends here if its grip has just been removed.
    if (!ValidGrip(FDragGrip)) FDragGrip = -1;
    Update();
}

void TRulerBox::SetHexLabels(bool v) {
    FHexLabels = v;
    Update();
}

// Stores first, then lets ClampGrip correct the value by calling back here with the limit. Setting
// 120 on a grip limited to 0..100 stores 120; the inner call stores 100, reports and redraws, and
// the outer call then reports again. The recursion ends because a limit is itself in range.
void TRulerBox::SetGripPosition(int grip, double value) {
    if (!ValidGrip(grip)) return;
    FGrips[static_cast<size_t>(grip)].Position = value;
    ClampGrip(grip);
    if (OnRulerPosChange) OnRulerPosChange(this, grip);
    Update();
}

double TRulerBox::GetGripPosition(int grip) const { return ValidGrip(grip) ? FGrips[size_t(grip)].Position : 0; }

void TRulerBox::SetGripColor(int grip, TColor c) {
    if (!ValidGrip(grip)) return;
    FGrips[static_cast<size_t>(grip)].Color = c;
    Update();
}

TColor TRulerBox::GetGripColor(int grip) const { return ValidGrip(grip) ? FGrips[size_t(grip)].Color : 0; }

void TRulerBox::SetGripShape(int grip, int shape) {
    if (!ValidGrip(grip)) return;
    FGrips[static_cast<size_t>(grip)].Shape = static_cast<uint8_t>(shape);
    Update();
}

int TRulerBox::GetGripShape(int grip) const { return ValidGrip(grip) ? FGrips[size_t(grip)].Shape : 0; }

double TRulerBox::GetGripMin(int grip) const { return ValidGrip(grip) ? FGrips[size_t(grip)].Min : 0; }

double TRulerBox::GetGripMax(int grip) const { return ValidGrip(grip) ? FGrips[size_t(grip)].Max : 0; }

int TRulerBox::GripPixel(int grip) const { return AxisPixel(GetGripPosition(grip), FViewPos, FDotPerUnit); }

double TRulerBox::VisibleUnits() const { return AxisLength() / FDotPerUnit; }

// QFontInfo gives the pixel size in use, whereas a QFont set in points answers -1.
int TRulerBox::RulerHeight() const { return sx::RulerHeight(FRuler, QFontInfo(font()).pixelSize()); }

int TRulerBox::AxisLength() const { return FRulerDir == rdHorizontal ? width() : height(); }

int TRulerBox::AxisDepth() const { return FRulerDir == rdHorizontal ? height() : width(); }

QPoint TRulerBox::Place(int along, int across) const {
    return FRulerDir == rdHorizontal ? QPoint(along, across) : QPoint(across, along);
}

// In a control 40 deep with a band of 23, upward grips reach from row 39 to 23 and downward ones
// from 0 to 16. Drawing and hit testing share these points, so they agree.
std::vector<QPoint> TRulerBox::GripPoints(int grip) const {
    const int rh = RulerHeight(), depth = AxisDepth();
    const int base = FGripsDir == gdUp ? depth - 1 : 0;
    const int tip = FGripsDir == gdUp ? rh : depth - 1 - rh;
    std::vector<QPoint> points = GripPolygon(GetGripShape(grip), GripPixel(grip), base, tip, FGripBaseDim, FGripsDir);
    for (QPoint& p : points) p = Place(p.x(), p.y());
    return points;
}

TGripBox TRulerBox::GripBounds(int grip) const { return PolygonBox(GripPoints(grip)); }

int TRulerBox::GripAtPos(QPoint p) const {
    std::vector<TGripBox> boxes;
    for (int i = 0; i < GripsCount(); ++i) boxes.push_back(GripBounds(i));
    return sx::GripAtPos(boxes, p);
}

// The caller must have checked the index. An empty range, such as the default 0 to 0, means no
// limits.
void TRulerBox::ClampGrip(int grip) {
    const TRulerGrip& g = FGrips[static_cast<size_t>(grip)];
    if (!(g.Max > g.Min)) return;
    if (g.Position < g.Min) SetGripPosition(grip, g.Min);
    else if (g.Position > g.Max) SetGripPosition(grip, g.Max);
}

// A range of 0 to 1000 with 300 units visible allows positions up to 700. The upper limit is
// applied last, so it wins when the range is shorter than the view.
void TRulerBox::ClampViewPos() {
    if (!(FViewMin < FViewMax)) return;
    if (FViewPos < FViewMin) FViewPos = FViewMin;
    if (FViewPos > FViewMax - VisibleUnits()) FViewPos = FViewMax - VisibleUnits();
}

void TRulerBox::Update() {
    // A hidden control gets its resize event late; the bitmap follows the size now.
    if (FBitmap.size() != size()) {
        FBitmap = QImage(size(), QImage::Format_RGB888);
        FBitmap.fill(Qt::black);
    }
    // An empty range or control leaves the scale as it was written.
    if (FFitInView && FViewMax != FViewMin && AxisLength() > 0) {
        // 300 pixels over a range of 1000 give 0.3 dots per unit. The whole range is then visible,
        // so the clamp brings the view back to FViewMin.
        FDotPerUnit = AxisLength() / (FViewMax - FViewMin);
        ClampViewPos();
    }
    // The band goes on after the grips: on a horizontal axis with grips up, its rectangle extends
    // to rh + 1, past the row where theirs begins.
    DrawGrips();
    DrawRuler();
    update();
}

void TRulerBox::DrawGrips() {
    // A control without area has a null bitmap, which no painter can open.
    if (FBitmap.isNull()) return;
    TCanvas c(&FBitmap);
    const int rh = RulerHeight(), length = AxisLength(), depth = AxisDepth();
    const QPoint a = FGripsDir == gdUp ? Place(0, rh) : Place(0, 0);
    const QPoint b = FGripsDir == gdUp ? Place(length, depth) : Place(length, depth - rh);
    c.SetBrushColor(QColorOf(FBackground));
    c.FillRect(a.x(), a.y(), b.x(), b.y());
    QPainter& p = c.Painter();
    p.setPen(Qt::black);
    for (int i = 0; i < GripsCount(); ++i) {
        p.setBrush(QColorOf(GetGripColor(i)));
        const std::vector<QPoint> pts = GripPoints(i);
        p.drawPolygon(pts.data(), static_cast<int>(pts.size()));
    }
}

void TRulerBox::DrawRuler() {
    if (FBitmap.isNull() || !FRuler) return;
    TCanvas c(&FBitmap);
    const int rh = RulerHeight(), length = AxisLength(), depth = AxisDepth();
    const bool horizontal = FRulerDir == rdHorizontal;
    const QPoint a = FGripsDir == gdUp ? Place(0, 0) : Place(0, depth - rh);
    const QPoint b = FGripsDir == gdUp ? Place(length, horizontal ? rh + 1 : rh) : Place(length, depth);
    c.SetBrushColor(QColorOf(FRulerColor));
    c.FillRect(a.x(), a.y(), b.x(), b.y());
    c.SetPenColor(palette().color(QPalette::WindowText));
    c.SetFont(font());
    // Ticks run outwards from the band's inner edge.
    const int inner = FGripsDir == gdUp ? rh : depth - rh, out = FGripsDir == gdUp ? -1 : 1;
    auto tick = [&](double value, int len) {
        const int at = AxisPixel(value, FViewPos, FDotPerUnit);
        const QPoint from = Place(at, inner), to = Place(at, inner + out * len);
        c.MoveTo(from.x(), from.y());
        c.LineTo(to.x(), to.y());
        return at;
    };
    // In a band of 23 these ticks are 5 pixels long and the labelled ones below are 11.
    for (double v : TickValues(FViewPos, FDotPerUnit, FFrequency, length)) tick(v, rh / 4);
    const int fontHeight = QFontInfo(font()).pixelSize();
    QPainter& p = c.Painter();
    for (double v : TickValues(FViewPos, FDotPerUnit, FLabelFreq, length)) {
        const int at = tick(v, rh / 2);
        const std::string text = RulerLabel(v, FHexLabels);
        const int tw = c.TextWidth(text);
        if (horizontal) {
            c.TextOut(at - tw / 2, FGripsDir == gdUp ? 0 : depth - fontHeight, text);
            continue;
        }
        // Turned a quarter: reading upwards at the left edge, downwards at the right.
        p.save();
        // Half the text width centres the label on its tick. With the tick at 100 and a width of
        // 30, upward text starts at 115 and ends at 85.
        if (FGripsDir == gdUp) {
            p.translate(0, at + tw / 2);
            p.rotate(-90);
        } else {
            p.translate(depth, at - tw / 2);
            p.rotate(90);
        }
        c.TextOut(0, 0, text);
        // Without this the next tick would be drawn in turned coordinates.
        p.restore();
    }
}

void TRulerBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, FBitmap);
}

void TRulerBox::resizeEvent(QResizeEvent*) { Update(); }

void TRulerBox::changeEvent(QEvent* e) {
    // The band's height follows the font, so the grips move with it and all is redrawn.
    if (e->type() == QEvent::FontChange) Update();
    QWidget::changeEvent(e);
}

void TRulerBox::Press(QMouseEvent* e, bool twice) {
    if (e->button() != Qt::LeftButton) return;
    FPress = e->position().toPoint();
    FPointerAlong = Along(FPress);
    FDragGrip = GripAtPos(FPress);
    if (FDragGrip >= 0) {
        if (twice && OnRulerGripDblClick) OnRulerGripDblClick(this, FDragGrip);
        // Read after the double-click handler, so that a position set there becomes the start of
        // the drag.
        FPressedGripPixel = GripPixel(FDragGrip);
    } else if (OnRulerClick && FDotPerUnit != 0) {
        OnRulerClick(this, Along(FPress) / FDotPerUnit + FViewPos);
    }
}

void TRulerBox::mousePressEvent(QMouseEvent* e) { Press(e, false); }

// The toolkit reports a double click's second press as a double click.
void TRulerBox::mouseDoubleClickEvent(QMouseEvent* e) { Press(e, true); }

void TRulerBox::mouseMoveEvent(QMouseEvent* e) {
    if (!ValidGrip(FDragGrip) || FDotPerUnit == 0) return;
    FPointerAlong = Along(e->position().toPoint());
    if (FPointerAlong >= 0 && FPointerAlong <= AxisLength()) {
        FScrollTimer.stop();
        // The grip keeps its distance from the pointer. Pressed at 103 with its centre at 100 and
        // now held at 150, it goes to pixel 147, which at 2 dots per unit from view position 10 is
        // 83.5.
        SetGripPosition(FDragGrip,
                        (FPointerAlong + FPressedGripPixel - Along(FPress)) / FDotPerUnit + FViewPos);
        return;
    }
    ScrollBeyondEnd();
    // Starting a running timer would begin its interval again, so steady pointer movement could
    // hold the scrolling back.
    if (!FScrollTimer.isActive()) FScrollTimer.start();
}

void TRulerBox::ScrollBeyondEnd() {
    const int length = AxisLength();
    // The timer calls this as well, so it has to stop itself once the drag is over or the pointer
    // is back inside.
    if (!ValidGrip(FDragGrip) || FDotPerUnit == 0 || (FPointerAlong >= 0 && FPointerAlong < length)) {
        FScrollTimer.stop();
        return;
    }
    TRulerGrip& g = FGrips[static_cast<size_t>(FDragGrip)];
    const int pressAlong = Along(FPress);
    const double unit = 1 / FDotPerUnit;
    if (FPointerAlong < 0) {
        g.Position = (FPressedGripPixel - pressAlong) / FDotPerUnit + FViewPos - unit;
        ClampGrip(FDragGrip);
        FViewPos -= unit;
    } else {
        // Places the grabbed point on the last pixel as seen after the scroll. With 300 pixels, 2
        // dots per unit, view position 10 and the grip pressed at its centre, the grip gets 299 /
        // 2 + 10 + 0.5 = 160; the view moves to 10.5 and the grip shows at pixel 299.
        g.Position = (length + FPressedGripPixel - pressAlong - 1) / FDotPerUnit + FViewPos + unit;
        ClampGrip(FDragGrip);
        FViewPos += unit;
    }
    ClampViewPos();
    // A scroll step changes neither size nor scale, so Update's two drawing steps are enough.
    DrawGrips();
    DrawRuler();
    update();
    if (OnRulerPosChange) OnRulerPosChange(this, FDragGrip);
}

void TRulerBox::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    FScrollTimer.stop();
    const int grip = FDragGrip;
    // Cleared before the click handler runs, so that handler finds no drag in progress.
    FDragGrip = -1;
    // Only a release on the very pixel of the press counts as a click, which tells it from a drag.
    if (grip >= 0 && e->position().toPoint() == FPress && OnRulerGripClick) OnRulerGripClick(this, grip);
}

} // namespace sx
