/*
 * Draws, stacks and hit-tests series whose points are joined by segments. DrawValueRange prepares
 * the working state and runs the points once for the outline, if visible, and once for the line.
 * DrawPoint makes a segment from the previous point, and DrawSegment sends it through the ribbon,
 * area or flat line steps and then the pointers. Flat lines wait in FRun, so a step that draws
 * anything else must flush it first and then set FLinePenColour to clNone. Stacked positions go
 * through StackedPixel for both drawing and mouse tests, so the two agree.
 */
#include "chart/types/customseries.h"

#include "chart/base/plotutils.h"
#include "chart/canvas/plotcanvas3d.h"
#include "chart/control/axispanel.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sx {

// Each type publishes its own share of the settings.
SX_DEFINE_CLASS(TCustomSeries, TCustomLineSeries)

TCustomSeries::TCustomSeries(TComponent* owner) : TCustomLineSeries(owner) {
    // The callback captures this. The objects that hold it are owned by the series through
    // unique_ptr, so they do not outlive the members declared here.
    const auto repaint = [this](void*) { Repaint(); };
    FAreaBrush = std::make_unique<TChartBrush>();
    FAreaBrush->SetOnChange(repaint);
    FAreaLinesPen = std::make_unique<TChartPen>();
    FAreaLinesPen->SetOnChange(repaint);
    FOutLine = std::make_unique<TChartHiddenPen>(repaint);
    FPointer = std::make_unique<TSeriesPointer>(this);
    FGradient = std::make_unique<TPlotGradient>();
    FGradient->SetOnChange(repaint);
    // A line to the edge needs the point just past it.
    KeepPointBeyondEnd = true;
}

TCustomSeries::~TCustomSeries() = default;

// Null leaves the settings alone. Otherwise they are assigned to the brush the series owns and the
// caller's pointer is not kept; the four setters below work the same way.
void TCustomSeries::SetAreaChartBrush(const TChartBrush* brush) {
    if (brush) FAreaBrush->Assign(*brush);
}
void TCustomSeries::SetAreaLinesPen(const TChartPen* pen) {
    if (pen) FAreaLinesPen->Assign(*pen);
}
void TCustomSeries::SetOutLine(const TChartHiddenPen* pen) {
    if (pen) FOutLine->Assign(*pen);
}
void TCustomSeries::SetPointer(const TSeriesPointer* pointer) {
    if (pointer) FPointer->Assign(*pointer);
}
void TCustomSeries::SetGradient(const TPlotGradient* gradient) {
    if (gradient) FGradient->Assign(*gradient);
}

// The test runs both ways, so a series matches one of a derived class as well as one of a base
// class. The argument must not be null.
bool TCustomSeries::SameClass(const TChartSeries* other) const {
    return other->InheritsFrom(ClassType()) || InheritsFrom(other->ClassType());
}

void TCustomSeries::SetStacked(TCustomSeriesStack v) {
    if (FStacked == v) return;
    FStacked = v;
    // The field is written directly, since calling SetStacked on the others would make each walk
    // the list and repaint again. The test runs one way only: series of this class or an ancestor
    // of it are changed, those of a derived class are not.
    if (ParentChart())
        for (TChartSeries* s : ParentChart()->SeriesList())
            if (s != this && InheritsFrom(s->ClassType())) static_cast<TCustomSeries*>(s)->FStacked = v;
    Repaint();
}

void TCustomSeries::Assign(const TPersistent& source) {
    TChartSeries::Assign(source);
    // A source of another kind stops here with just the common series settings copied.
    const auto* s = dynamic_cast<const TCustomSeries*>(&source);
    if (!s) return;
    FClickableLine = s->FClickableLine;
    // Owned objects are assigned, not re-pointed, so the two series keep separate brushes, pens
    // and pointers and the change callbacks stay in place.
    FAreaBrush->Assign(*s->FAreaBrush);
    FAreaColor = s->FAreaColor;
    FAreaLinesPen->Assign(*s->FAreaLinesPen);
    FColorEachLine = s->FColorEachLine;
    FDark3D = s->FDark3D;
    FDrawArea = s->FDrawArea;
    FLinePresent = s->FLinePresent;
    FInvertedStairs = s->FInvertedStairs;
    FLineHeight = s->FLineHeight;
    FPointer->Assign(*s->FPointer);
    FStacked = s->FStacked;
    FStairs = s->FStairs;
    FOutLine->Assign(*s->FOutLine);
    FTransparency = s->FTransparency;
    FGradient->Assign(*s->FGradient);
}

// ---------------------------------------------------------------- axes

void TCustomSeries::HorizontalAxisMargins(int& left, int& right) const {
    left = right = 0;
    // Margins from the pointer and the pens overlap at the same edge, so the largest wins and they
    // are not added: a pointer margin of 4 and an outline of 6 give 6.
    FPointer->HorizontalMargins(left, right);
    if (FLinePresent) {
        if (FStairs) left = std::max(left, LinePenIfAny()->Width()), right = std::max(right, LinePenIfAny()->Width());
        if (FOutLine->Visible()) left = std::max(left, FOutLine->Width()), right = std::max(right, FOutLine->Width());
    }
    if (!Vertical() && MarksIfAny() && MarksIfAny()->Visible()) {
        const TMarksCallout& callout = *MarksIfAny()->CalloutIfAny();
        right = std::max(left, ClampPixelInt(int64_t(callout.Length()) + callout.Distance()));
    }
}

void TCustomSeries::VerticalAxisMargins(int& top, int& bottom) const {
    top = bottom = 0;
    FPointer->VerticalMargins(top, bottom);
    if (FLinePresent) {
        if (FStairs) top = std::max(top, LinePenIfAny()->Width()), bottom = std::max(bottom, LinePenIfAny()->Width());
        if (FOutLine->Visible()) top = std::max(top, FOutLine->Width()), bottom = std::max(bottom, FOutLine->Width());
    }
    if (Vertical() && MarksIfAny() && MarksIfAny()->Visible()) {
        const TMarksCallout& callout = *MarksIfAny()->CalloutIfAny();
        top = std::max(bottom, ClampPixelInt(int64_t(callout.Length()) + callout.Distance()));
    }
    // DrawRibbon hangs a front face FLineHeight pixels below the line, but only in 3D and without
    // an area. The same conditions reserve its room here.
    if (FLineHeight > 0 && !FDrawArea && ParentChart() && ParentChart()->View3D())
        bottom = std::max(bottom, FLineHeight);
}

double TCustomSeries::HighestY() const {
    // Below cssStack the values stand on their own, and in a horizontal series Y is not the value,
    // so the plain extent holds.
    if (!Vertical() || FStacked < cssStack) return TCustomLineSeries::HighestY();
    if (FStacked == cssStack100) return 100;
    double r = TCustomLineSeries::HighestY();
    const TChartValueList& values = YValues();
    // The top of a stacked point is the sum below it plus its own value: 20 and 30 below a 10 need
    // an axis up to 60. The base maximum is the starting point, so an empty list returns it.
    for (int i = 0; i < values.Count(); ++i) r = std::max(r, StackSum(i, false) + values.Value(i));
    return r;
}

double TCustomSeries::LowestY() const {
    if (Vertical() && FStacked == cssStack100) return 0;
    return TCustomLineSeries::LowestY();
}

double TCustomSeries::HighestX() const {
    if (Vertical() || FStacked < cssStack) return TCustomLineSeries::HighestX();
    if (FStacked == cssStack100) return 100;
    double r = TCustomLineSeries::HighestX();
    const TChartValueList& values = XValues();
    for (int i = 0; i < values.Count(); ++i) r = std::max(r, StackSum(i, false) + values.Value(i));
    return r;
}

double TCustomSeries::LowestX() const {
    if (!Vertical() && FStacked == cssStack100) return 0;
    return TCustomLineSeries::LowestX();
}

void TCustomSeries::CalcZOrder() {
    TCustomAxisPanel* chart = ParentChart();
    if (FStacked != cssNone && chart && ZOrder() == -1) {
        // Stacked series share the depth of the series before them.
        SetDepthSlot(chart->View3D() ? chart->SeriesDepthCounter : 0);
        return;
    }
    TCustomLineSeries::CalcZOrder();
}

// ---------------------------------------------------------------- stacking

double TCustomSeries::StackSum(int index, bool wholeStack) const {
    if (!ParentChart()) return 0;
    double sum = 0;
    for (TChartSeries* s : ParentChart()->SeriesList()) {
        // Stops before adding this series, so the result is the level it stands on. With
        // wholeStack the walk goes on through all of them.
        if (s == this && !wholeStack) break;
        if (!s->Active() || !SameClass(s) || index >= s->ValuesCount()) continue;
        const double v = s->MandatoryValueList().Value(index);
        // Negative values are not summed into the stack below.
        if (v > 0) sum += v;
    }
    return sum;
}

// Turns a value into the pixel where it ends on top of the stack. Passing 0 gives the level the
// point stands on, which is how GetOriginPos uses it.
int TCustomSeries::StackedPixel(int index, double value) const {
    const TChartAxis* axis = ValueAxis();
    if (!axis) return 0;
    if (FStacked == cssStack100) {
        const double total = StackSum(index, true);
        // No positive value at this index would mean a division by 0 below.
        if (total == 0) return axis->IEndPos();
        // With values 10, 30 and 40 the total is 80, so the second series ends at (10 + 30) * 100
        // / 80 = 50 percent and starts at 12.5.
        return CalcPos((StackSum(index, false) + value) * 100 / total);
    }
    // The pixel is held at or before the axis's end pixel.
    return std::min(CalcPos(StackSum(index, false) + value), axis->IEndPos());
}

int TCustomSeries::XScreenPos(int index) const {
    // Stacking moves only the coordinate along the value axis; the other one comes from the base.
    if (!Vertical() && FStacked >= cssStack) return StackedPixel(index, XValues().Value(index));
    return TCustomLineSeries::XScreenPos(index);
}

int TCustomSeries::YScreenPos(int index) const {
    if (Vertical() && FStacked >= cssStack) return StackedPixel(index, YValues().Value(index));
    return TCustomLineSeries::YScreenPos(index);
}

int TCustomSeries::ValueAxisOrigin() const {
    const TChartAxis* axis = ValueAxis();
    if (!axis) return 0;
    // The value axis's minimum end: the bottom, or the left.
    if (Vertical()) return axis->Inverted() ? axis->IStartPos() : axis->IEndPos();
    return axis->Inverted() ? axis->IEndPos() : axis->IStartPos();
}

int TCustomSeries::GetOriginPos(int index) const {
    // The area starts where the stack beneath ends, so the filled bands adjoin instead of covering
    // each other.
    if (FStacked >= cssStack) return StackedPixel(index, 0);
    return ValueAxisOrigin();
}

// ---------------------------------------------------------------- drawing

const TChartPen& TCustomSeries::LinePenNow() const { return FOutlinePass ? *FOutlinePass : *LinePenIfAny(); }

// Skips the device call when the colour is already selected. The cache holds only while no one
// else changes the pen, so code that selects another must reset it, or the next line would be
// drawn with the wrong pen. An unknown clNone never counts as a match.
void TCustomSeries::SelectLinePen(TColor colour) {
    if (FLinePenColour == colour && colour != clNone) return;
    ParentChart()->Canvas().SelectPenColor(LinePenNow(), colour);
    FLinePenColour = colour;
}

void TCustomSeries::FlushRun() {
    // A single point makes no line. The run is emptied in either case, so the next one starts
    // afresh.
    if (FRun.size() >= 2) {
        SelectLinePen(FRunColour);
        ParentChart()->Canvas().Polyline(FRun);
    }
    FRun.clear();
}

void TCustomSeries::DrawValueRange() {
    TCustomAxisPanel* chart = ParentChart();
    // An index of -1 means that no point is visible, and the index arithmetic below would be
    // meaningless.
    if (!chart || FirstVisibleIndex() == -1) return;
    // Brushes with a back colour make the background opaque in that colour;
    // the texts drawn after the series (labels, legend) must not take it.
    TPlotCanvas3D& canvas = chart->Canvas();
    const int bkMode = canvas.GetBkMode();
    const TColor bkColour = canvas.GetBkColor();
    const bool forward = DrawValuesForward();
    // First and last follow the drawing order, not the index order: drawn backward, points 3 to 7
    // start at 7 and end at 3.
    FFirstIndex = forward ? FirstVisibleIndex() : LastVisibleIndex();
    FLastIndex = forward ? LastVisibleIndex() : FirstVisibleIndex();
    FRun.clear();
    // Room for the visible points plus the one the line comes in from, doubled for stair corners.
    // Indices 3 to 7 need 7 - 3 + 2 = 6 places, or 12 with stairs.
    FRun.reserve(size_t(LastVisibleIndex() - FirstVisibleIndex() + 2) * (FStairs ? 2 : 1));
    if (FOutLine->Visible()) {
        // The outline first, wider, under the line.
        FOutlinePass = std::make_unique<TChartPen>();
        FOutlinePass->Assign(*FOutLine);
        // The pen is centred on the line, so an outline of width 1 becomes 4 and reaches about 2
        // pixels to each side.
        FOutlinePass->SetWidth(2 * FOutLine->Width() + 2);
        // clNone tells DrawPoint that there is no previous point to join, and makes SelectLinePen
        // select the pen afresh.
        FPrevColour = clNone;
        FLinePenColour = clNone;
        TCustomLineSeries::DrawValueRange();
        // The last run is still waiting and must be drawn before the outline's pen is released, or
        // LinePenNow would give it the line's pen.
        FlushRun();
        FOutlinePass.reset();
    }
    // The second pass starts from the same clean state, so nothing is joined to the last point of
    // the outline.
    FPrevColour = clNone;
    FLinePenColour = clNone;
    TCustomLineSeries::DrawValueRange();
    FlushRun();
    FLinePenColour = clNone;
    canvas.SetBkColor(bkColour);
    canvas.SetBkMode(bkMode);
}

void TCustomSeries::DrawPoint(int i) {
    TCustomAxisPanel* chart = ParentChart();
    if (!chart) return;
    const int x = XScreenPos(i), y = YScreenPos(i);
    TColor c = PointColor(i);
    // A null point keeps clNone in the outline's pass too, so both passes leave the same gaps.
    if (FOutlinePass && c != clNone) c = FOutlinePass->Color();
    // After a null point, or at the start, the segment begins at the point itself. Its length is
    // then 0 and DrawSegment draws no line, which leaves the gap open.
    if (FPrevColour == clNone) FPrevX = x, FPrevY = y;
    FOrigin = GetOriginPos(i);
    if (i == FFirstIndex) {
        if (FDark3D) {
            const int dx = chart->SeriesDepthWidth, dy = chart->SeriesDepthHeight;
            // The slope of the depth edges on screen, against which DrawRibbon compares each
            // segment. The test for 0 avoids a division by zero.
            FSlopeLimit = dx == 0 ? 1 : std::abs(double(dy) / dx);
        }
        // When drawing backward the first point drawn is the last visible one, so this holds only
        // if it is the only one visible.
        if (i == FirstVisibleIndex() && i > 0) {
            // Points lie before the visible range: the line comes in from
            // the edge (the area from the point before).
            const int before = i - 1;
            if (FDrawArea) {
                FPrevX = XScreenPos(before);
                FPrevY = YScreenPos(before);
                FPrevOrigin = GetOriginPos(before);
            } else {
                const TChartAxis* h = GetHorizAxis();
                const TChartAxis* v = GetVertAxis();
                // The line enters at the left edge of the chart, or at the right one when the
                // horizontal axis is inverted.
                FPrevX = h && h->Inverted() ? chart->ChartRect.Right : chart->ChartRect.Left;
                if (FStairs) {
                    // A stair stays level until the next point, so the earlier point's height
                    // already holds at the edge.
                    FPrevY = YScreenPos(before);
                } else if (v && v->Logarithmic()) {
                    // A straight line between pixels is not linear in the values on a logarithmic
                    // axis, so the segment starts at the real earlier point.
                    FPrevX = XScreenPos(before);
                    FPrevY = YScreenPos(before);
                } else {
                    const double x0 = XValues().Value(before), x1 = XValues().Value(i);
                    const double y0 = YValues().Value(before), y1 = YValues().Value(i);
                    const double edge = h ? h->ValueAtPixel(FPrevX) : x0;
                    // The height at the edge is interpolated: from (2, 10) to (6, 30) with the
                    // edge at 3 it is 10 + 1 * 20 / 4 = 15. Equal X values would divide by 0, so
                    // the earlier Y is used.
                    FPrevY = CalcYPos(x1 == x0 ? y0 : y0 + (edge - x0) * (y1 - y0) / (x1 - x0));
                }
            }
            FPrevIndex = before;
            // No pointers are asked for, because the earlier point lies outside the visible range.
            if (!IsNullPoint(before)) DrawSegment({FPrevX, FPrevY, x, y, i, c}, false);
        }
        // A point that is both first and last has no further segment to draw its pointer.
        if (IsLastPoint(i) && FPointer->Visible() && c != clNone) DrawPointer(x, y, i, c);
    } else {
        DrawSegment({FPrevX, FPrevY, x, y, i, c}, true);
    }
    // Saved only after drawing, since the segment and FillArea still need the previous point's
    // values above.
    FPrevX = x;
    FPrevY = y;
    FPrevOrigin = FOrigin;
    FPrevColour = c;
    FPrevIndex = i;
}

// In 3D the ribbon is the line, so DrawLine2D is used only in a flat chart without an area. A
// segment of length 0 or a null point draws no line, but the pointers are still considered.
void TCustomSeries::DrawSegment(const TSegment& s, bool pointers) {
    TCustomAxisPanel& chart = *ParentChart();
    if ((s.x != s.px || s.y != s.py) && s.c != clNone) {
        const bool is3D = chart.View3D();
        if (is3D && (FDrawArea || FLinePresent)) DrawRibbon(s);
        if (FDrawArea) FillArea(s);
        else if (!is3D && FLinePresent) DrawLine2D(s);
    }
    // Pointers come after both segments that touch them. A null point
    // hides only its own pointer, not its neighbours'.
    if (pointers && FPointer->Visible()) {
        if (FPrevColour != clNone && FPrevIndex >= 0) DrawPointer(s.px, s.py, FPrevIndex, FPrevColour);
        // The other pointers are drawn with the segment that follows their point; the last point
        // has none, so it gets its own here.
        if (IsLastPoint(s.index) && s.c != clNone) DrawPointer(s.x, s.y, s.index, s.c);
    }
}

void TCustomSeries::DrawRibbon(const TSegment& s) {
    // Lines collected so far must reach the canvas before this face, or they would end up on top
    // of it.
    FlushRun();
    TPlotCanvas3D& canvas = ParentChart()->Canvas();
    const int z0 = StartZ, z1 = EndZ;
    canvas.SelectPen(LinePenNow());
    FLinePenColour = clNone;
    const TColor area = AreaColorOf(s.c);
    canvas.AssignBrushColor(Brush(), area, area);
    if (FStairs) {
        // The face along the value axis is the darker one.
        const auto dark = [&] {
            if (FDark3D) canvas.ApplyDarkBrush(area, 64);
        };
        // The dark brush stays selected on the canvas, so the plain one is put back when the
        // lighter face comes second.
        const auto plain = [&] { canvas.AssignBrushColor(Brush(), area, area); };
        if (Vertical()) {
            // From (10, 50) to (30, 20), inverted stairs rise at X 10 and then run along Y 20.
            // Ordinary ones run along Y 50 first and rise at X 30.
            if (FInvertedStairs) {
                dark();
                canvas.RectangleYZ(s.px, s.py, s.y, z0, z1);
                plain();
                canvas.RectangleXZ(s.px, s.y, s.x, z0, z1);
            } else {
                canvas.RectangleXZ(s.px, s.py, s.x, z0, z1);
                dark();
                canvas.RectangleYZ(s.x, s.py, s.y, z0, z1);
            }
        } else if (FInvertedStairs) {
            dark();
            canvas.RectangleXZ(s.px, s.py, s.x, z0, z1);
            plain();
            canvas.RectangleYZ(s.x, s.py, s.y, z0, z1);
        } else {
            canvas.RectangleYZ(s.px, s.py, s.y, z0, z1);
            dark();
            canvas.RectangleXZ(s.px, s.y, s.x, z0, z1);
        }
        return;
    }
    int py = s.py, y = s.y;
    const bool front = FLineHeight > 0 && !FDrawArea;
    // A height of any size ends at the device's edge.
    const int height = ClampPixelInt(FLineHeight);
    if (front) {
        canvas.PlaneFourPoints({s.x, y}, {s.px, py}, {s.px, py + height}, {s.x, y + height}, z0);
        // Only the last segment gets an end face, as the others are continued by the next segment.
        if (IsLastPoint(s.index)) canvas.RectangleYZ(s.x, y, y + height, z0, z1);
    }
    // Pixel Y grows downward, so a rising line gives a positive quotient. From (10, 100) to (20,
    // 60) it is 40 / 10 = 4, which is steep for a depth of 12 by 12, whose limit is 1. A limit of
    // 0 turns the test off, as does a canvas that draws solid 3D.
    if (FDark3D && !canvas.SupportsSolid3D() && s.x != s.px && FSlopeLimit != 0 &&
        double(s.py - s.y) / (s.x - s.px) > FSlopeLimit) {
        // A steep rise shows its underside.
        canvas.ApplyDarkBrush(area, 64);
        // The underside belongs to the lower edge of the front face, so the plane drawn next moves
        // down with it.
        if (front) py += height, y += height;
    }
    canvas.PlaneBetweenDepths({s.px, py}, {s.x, y}, z0, z1);
}

void TCustomSeries::FillArea(const TSegment& s) {
    FlushRun();
    TCustomAxisPanel& chart = *ParentChart();
    TPlotCanvas3D& canvas = chart.Canvas();
    const bool is3D = chart.View3D();
    const TColor area = AreaColorOf(s.c);
    const TChartPen& lines = *FAreaLinesPen;
    // The area lines use their own colour only if they are visible and have one; otherwise the pen
    // takes the point's colour.
    if (lines.Visible() && lines.Color() != clPlotColor) canvas.SelectPen(lines);
    else canvas.SelectPenColor(lines, s.c);
    FLinePenColour = clNone;
    const TColor own = FAreaBrush->Color();
    canvas.AssignBrushColor(*FAreaBrush, area, own == clPlotColor ? SeriesColor() : own);
    const int z0 = StartZ, z1 = EndZ;
    const int o = FOrigin, po = FPrevOrigin;
    // Closes the filled body at its last point with a face from the value to the origin.
    if (is3D && IsLastPoint(s.index)) {
        if (Vertical()) canvas.RectangleYZ(s.x, s.y, o, z0, z1);
        else canvas.RectangleXZ(s.x, s.y, o, z0, z1);
    }
    const TChartPen& linePen = LinePenNow();
    if (FStairs) {
        TRect r;
        if (Vertical()) {
            // A step is level, so one height fills the whole width: the previous point's with its
            // origin, or this point's when inverted. The right side goes one pixel past s.x, into
            // the next step's first column.
            r = FInvertedStairs ? TRect{s.px, s.y, s.x + 1, o} : TRect{s.px, s.py, s.x + 1, po};
        } else {
            const int stepX = FInvertedStairs ? s.x : s.px;
            r = {FInvertedStairs ? o : po, s.py + 1, stepX + 1, s.y};
        }
        if (is3D) {
            canvas.RectangleAtDepth(r, z0);
        } else if (FGradient->Visible()) {
            FGradient->Draw(canvas, r);
            // The gradient has already filled the step, so the border is drawn with an empty brush
            // that does not cover it.
            if (canvas.Pen().Style != gdi::PS_NULL) {
                canvas.ClearBrush();
                canvas.Rectangle(r);
            }
        } else {
            canvas.Rectangle(r);
        }
        // With the area lines hidden, the line pen traces the step over its corner. Visible area
        // lines take its place.
        if (linePen.Visible() && !lines.Visible()) {
            canvas.SelectPen(linePen);
            const TPoint corner = FInvertedStairs ? TPoint{s.px, s.y} : TPoint{s.x, s.py};
            const std::array<TPoint, 3> step{TPoint{s.px, s.py}, corner, TPoint{s.x, s.y}};
            if (is3D) canvas.PolylineAtDepth(step, z0);
            else canvas.Polyline(step);
        }
        return;
    }
    // The corners go round the area in order: origin, previous point, this point, origin. From
    // (10, 60) to (30, 40) with the origin at 100 they are (10, 100), (10, 60), (30, 40) and (30,
    // 100); any other order could cross the sides.
    const std::array<TPoint, 4> pts = Vertical()
                                          ? std::array<TPoint, 4>{TPoint{s.px, po}, TPoint{s.px, s.py},
                                                                  TPoint{s.x, s.y}, TPoint{s.x, o}}
                                          : std::array<TPoint, 4>{TPoint{po, s.py}, TPoint{s.px, s.py},
                                                                  TPoint{s.x, s.y}, TPoint{o, s.y}};
    std::unique_ptr<TPlotBlend> blend;
    if (FTransparency > 0) {
        TRect box{pts[0].X, pts[0].Y, pts[0].X, pts[0].Y};
        for (TPoint p : pts) {
            // Blending works on a screen box, so in 3D each corner is projected before the box
            // grows around it.
            const TPoint q = is3D ? canvas.ProjectPoint(p.X, p.Y, z0) : p;
            box.Left = std::min(box.Left, q.X), box.Right = std::max(box.Right, q.X);
            box.Top = std::min(box.Top, q.Y), box.Bottom = std::max(box.Bottom, q.Y);
        }
        blend = canvas.BeginBlending(box, FTransparency);
    }
    // The rectangle the gradient spans: the segment across the whole value
    // range, so neighbouring segments continue one ramp.
    const auto gradientRect = [&] {
        const TChartValueList& values = MandatoryValueList();
        const int hi = CalcPos(values.HighestValue()), lo = CalcPos(values.LowestValue());
        return Vertical() ? TRect{s.px, hi, s.x, lo} : TRect{lo, s.py, hi, s.y};
    };
    if (is3D) {
        canvas.PlaneFourPoints(pts[0], pts[1], pts[2], pts[3], z0);
        if (FGradient->Visible()) {
            std::array<TPoint, 4> projected;
            // The clip takes screen points, while the plane above took chart points and a depth,
            // so the same corners are projected here.
            for (size_t k = 0; k < 4; ++k) projected[k] = canvas.ProjectPoint(pts[k].X, pts[k].Y, z0);
            canvas.ClipPolygon(projected);
            const TRect g = gradientRect();
            const TPoint a = canvas.ProjectPoint(g.Left, g.Top, z0), b = canvas.ProjectPoint(g.Right, g.Bottom, z0);
            FGradient->Draw(canvas, {a.X, a.Y, b.X, b.Y});
            canvas.RemoveClip();
        }
    } else if (FGradient->Visible()) {
        canvas.ClipPolygon(pts);
        FGradient->Draw(canvas, gradientRect());
        canvas.RemoveClip();
        // The gradient replaces the polygon and with it the outline, so only the side from the
        // previous point to its origin is drawn.
        if (canvas.Pen().Style != gdi::PS_NULL) {
            if (Vertical()) canvas.DrawLine(s.px, s.py, s.px, po);
            else canvas.DrawLine(s.px, s.py, po, s.py);
        }
    } else {
        canvas.Polygon(pts);
    }
    // Blending ends before the line is drawn, so the line on top stays opaque.
    if (blend) canvas.EndBlending(std::move(blend));
    if (linePen.Visible()) {
        canvas.SelectPen(linePen);
        if (is3D) canvas.LineAtDepth(s.px, s.py, s.x, s.y, z0);
        else canvas.DrawLine(s.px, s.py, s.x, s.y);
    }
}

// Draws nothing itself: the segment joins the waiting run, and FlushRun sends the run out later.
void TCustomSeries::DrawLine2D(const TSegment& s) {
    const TColor colour = FColorEachLine || FOutlinePass ? s.c : SeriesColor();
    const TPoint from{s.px, s.py};
    // A run must be unbroken and of one colour. With A to B and B to C in red and C to D in blue,
    // A, B, C goes out as one polyline and a new run starts at C.
    if (!FRun.empty() && (colour != FRunColour || FRun.back() != from)) FlushRun();
    if (FRun.empty()) {
        FRun.push_back(from);
        FRunColour = colour;
    }
    // A stair segment adds its corner, so it takes two points where a straight one takes one.
    if (FStairs) FRun.push_back(FInvertedStairs ? TPoint{s.px, s.y} : TPoint{s.x, s.py});
    FRun.push_back({s.x, s.y});
}

TSeriesPointerStyle TCustomSeries::PointerStyle(int index) const {
    // The event takes precedence over the pointer's own style. It expects a sender it may change,
    // hence the cast in a const method.
    if (OnGetPointerStyle) return OnGetPointerStyle(const_cast<TCustomSeries*>(this), index);
    return FPointer->Style();
}

void TCustomSeries::DrawPointer(int x, int y, int index, TColor colour) {
    if (!ParentChart()) return;
    // The waiting line goes out first so that the pointer lies on top of it. PrepareCanvas may
    // then change the pen, so the cached colour is dropped.
    FlushRun();
    FPointer->PrepareCanvas(ParentChart()->Canvas(), colour);
    FLinePenColour = clNone;
    FPointer->Draw(x, y, colour, PointerStyle(index));
}

// ---------------------------------------------------------------- marks

void TCustomSeries::DrawPointMark(int index, const std::string& text, TSeriesMarkPosition& position) {
    Marks().SetZPosition(StartZ);
    // The position is changed before the base draws the mark with it.
    if (Vertical()) Marks().RaiseByCallout(position);
    TCustomLineSeries::DrawPointMark(index, text, position);
}

// ---------------------------------------------------------------- mouse

bool TCustomSeries::ClickedPointer(int index, int pointX, int pointY, int x, int y) const {
    if (PointerStyle(index) == psNothing) return false;
    // The test is a box whatever the shape, and the limits are exclusive: a half size of 4 accepts
    // offsets from -3 to 3.
    return std::abs(pointX - x) < FPointer->HorizSize() && std::abs(pointY - y) < FPointer->VertSize();
}

// Returns the first match in index order, or -1 when nothing is hit. For a given point its pointer
// is tested before the line that leads to it.
int TCustomSeries::PointAtPixel(int x, int y) const {
    TCustomAxisPanel* chart = ParentChart();
    const int first = FirstVisibleIndex(), last = LastVisibleIndex();
    if (!chart || first == -1) return -1;
    const bool is3D = chart->View3D();
    // The mouse position is brought back to the front plane of the series, so it can be compared
    // with unprojected point positions. OnClickPointer receives these converted coordinates.
    if (is3D) chart->Canvas().ScreenTo3D(x, y, StartZ);
    const TPoint p{x, y};
    const int dx = chart->SeriesDepthWidth, dy = chart->SeriesDepthHeight;
    int px = 0, py = 0;
    for (int i = first; i <= last; ++i) {
        const int xi = XScreenPos(i), yi = YScreenPos(i);
        if (FPointer->Visible() && ClickedPointer(i, xi, yi, x, y)) {
            if (OnClickPointer) OnClickPointer(const_cast<TCustomSeries*>(this), i, x, y);
            return i;
        }
        if (xi == x && yi == y) return i;
        // The first visible point has no previous position in px and py yet. Areas are tested
        // inside this block too, so ClickableLine switches them off as well.
        if (i > first && FClickableLine) {
            bool hit;
            if (is3D) {
                // The ribbon is approximated by a band from the line to the same line shifted by
                // the depth, right by dx and up by dy.
                const std::array<TPoint, 4> band{TPoint{xi, yi}, TPoint{xi + dx, yi - dy}, TPoint{px + dx, py - dy},
                                                 TPoint{px, py}};
                hit = IsPointInPolygon(p, band);
            } else if (FStairs) {
                const TPoint corner = FInvertedStairs ? TPoint{px, yi} : TPoint{xi, py};
                hit = IsPointOnLine(p, {px, py}, corner) || IsPointOnLine(p, corner, {xi, yi});
            } else {
                hit = IsPointOnLine(p, {px, py}, {xi, yi});
            }
            if (!hit && FDrawArea) {
                const std::array<TPoint, 4> area{TPoint{px, py}, TPoint{xi, yi}, TPoint{xi, GetOriginPos(i)},
                                                 TPoint{px, GetOriginPos(i - 1)}};
                hit = IsPointInPolygon(p, area);
            }
            // A line or area belongs to the point where it starts: a hit between points 3 and 4
            // returns 3.
            if (hit) return i - 1;
        }
        px = xi;
        py = yi;
    }
    return -1;
}

// ---------------------------------------------------------------- legend

void TCustomSeries::DrawPointRect(int legendIndex, const TRect& r, const TLegendSymbolLook& look) {
    TCustomAxisPanel* chart = ParentChart();
    if (!chart) return;
    TPlotCanvas3D& canvas = chart->Canvas();
    // An index of -1 stands for the series as a whole; other indices name a single legend item.
    const TColor colour = legendIndex == -1 ? SeriesColor() : LegendItemColor(legendIndex);
    const int midY = (r.Top + r.Bottom) / 2;
    if (FPointer->Visible()) {
        // The line comes before the pointer so that the symbol covers its middle.
        if (FLinePresent) canvas.DrawLine(r.Left, midY, r.Right, midY);
        const int w = r.Right - r.Left, h = r.Bottom - r.Top;
        const bool third = LinePenIfAny()->Visible();
        // With a visible line the half size is at most a third of the width, which leaves line on
        // both sides: a width of 30 allows 10, against 16 without the line.
        const int hw = std::min(FPointer->HorizSize(), third ? w / 3 : w / 2 + 1);
        const int hh = std::min(FPointer->VertSize(), third ? h / 3 : h / 2 + 1);
        FPointer->PrepareCanvas(canvas, colour);
        // The legend's pen must be selected after PrepareCanvas, which would otherwise replace it.
        if (look.Pen) canvas.SelectPen(*look.Pen);
        FPointer->DrawShape(canvas, false, (r.Left + r.Right) / 2, midY, hw, hh, colour,
                            legendIndex == -1 ? FPointer->Style() : PointerStyle(LegendToValueIndex(legendIndex)));
    } else if (FLinePresent && !FDrawArea) {
        // When the legend supplies its own pen, the canvas pen is left as it is.
        if (!look.Pen) canvas.SelectPenColor(*LinePenIfAny(), colour);
        if (chart->View3D()) canvas.Rectangle(r);
        else canvas.DrawLine(r.Left, midY, r.Right, midY);
    } else {
        TCustomLineSeries::DrawPointRect(legendIndex, r, look);
    }
    // The legend's text follows with a clear background, and later texts
    // find the legend's colour behind them as after any other series.
    canvas.SetBkColor(look.BackColor != clPlotColor ? look.BackColor : chart->Color());
    canvas.SetBkMode(gdi::TRANSPARENT);
}

} // namespace sx
