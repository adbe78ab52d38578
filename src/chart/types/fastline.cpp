#include "chart/types/fastline.h"

#include "chart/base/chartmessages.h"
#include "chart/base/plotutils.h"
#include "chart/canvas/plotcanvas3d.h"
#include "chart/control/axispanel.h"

#include <algorithm>
#include <cstdlib>

namespace sx {

namespace {
using CustomLine = TCustomLineSeries;
constexpr auto LinePenOf = static_cast<TChartPen& (CustomLine::*)()>(&CustomLine::LinePen);
constexpr TPropInfo CustomLineProps[] = {
    ObjectProp<LinePenOf, &CustomLine::SetLinePen, &CustomLine::LinePenIfAny>("LinePen"),
};

using FastLine = TFastLineSeries;
constexpr TPropInfo FastLineProps[] = {
    Prop<&FastLine::AutoRepaint, &FastLine::SetAutoRepaint>("AutoRepaint", TPropKind::Boolean, 1),
    Prop<&FastLine::DrawAllPoints, &FastLine::SetDrawAllPoints>("DrawAllPoints", TPropKind::Boolean, 1),
    Prop<&FastLine::IgnoreNulls, &FastLine::SetIgnoreNulls>("IgnoreNulls", TPropKind::Boolean, 1),
    Prop<&FastLine::InvertedStairs, &FastLine::SetInvertedStairs>("InvertedStairs", TPropKind::Boolean, 0),
    Prop<&FastLine::Stairs, &FastLine::SetStairs>("Stairs", TPropKind::Boolean, 0),
};

// A pen of width w needs w - (w - 2) / 2 pixels beside the outermost points.
int PenMargin(int w) { return ClampPixelInt(w - (int64_t(w) - 2) / 2); }
} // namespace

SX_DEFINE_CLASS(TCustomLineSeries, TChartSeries, CustomLineProps)
SX_DEFINE_CLASS(TFastLineSeries, TCustomLineSeries, FastLineProps)

TFastLineSeries::TFastLineSeries(TComponent* owner) : TCustomLineSeries(owner) {
    // A line to the edge needs the point just past it.
    KeepPointBeyondEnd = true;
    SinglePointFunctionResult = false;
}

void TFastLineSeries::SetSeriesColor(TColor v) {
    TCustomLineSeries::SetSeriesColor(v);
    LinePen().SetColor(v);
}

void TFastLineSeries::SetPen(const TChartPen* pen) {
    TCustomLineSeries::SetPen(pen);
    if (pen) SetSeriesColor(pen->Color());
}

void TFastLineSeries::JoinedChart() {
    TCustomLineSeries::JoinedChart();
    // The chart may have chosen a free colour.
    LinePen().SetColor(SeriesColor());
}

void TFastLineSeries::HorizontalAxisMargins(int& left, int& right) const {
    TCustomLineSeries::HorizontalAxisMargins(left, right);
    const int m = PenMargin(PenIfAny() ? PenIfAny()->Width() : 1);
    left += m;
    right += m;
}

void TFastLineSeries::VerticalAxisMargins(int& top, int& bottom) const {
    TCustomLineSeries::VerticalAxisMargins(top, bottom);
    const int m = PenMargin(PenIfAny() ? PenIfAny()->Width() : 1);
    top += m;
    bottom += m;
}

void TFastLineSeries::PrepareCanvas() {
    TPlotCanvas3D& canvas = ParentChart()->Canvas();
    canvas.SelectPen(LinePen());
    canvas.ClearBrush();
    canvas.SetBkMode(gdi::TRANSPARENT);
}

void TFastLineSeries::StartAt(int index) {
    TPlotCanvas3D& canvas = ParentChart()->Canvas();
    FLastX = CalcXPos(XValues().Value(index));
    FLastY = CalcYPos(YValues().Value(index));
    FLastNull = !FIgnoreNulls && IsNullPoint(index);
    if (FBatching) FRun.push_back({FLastX, FLastY});
    else if (ParentChart()->View3D()) canvas.MoveToAtDepth(FLastX, FLastY, MiddleZ);
    else canvas.MoveTo(FLastX, FLastY);
}

// The one step of the drawing loop: no allocation, no pen or brush change.
inline void TFastLineSeries::DrawTo(TPlotCanvas3D& canvas, int x, int y, bool null) {
    if (x == FLastX && (!FDrawAllPoints || y == FLastY)) return;
    const bool depth = ParentChart()->View3D();
    // The segment from a null point is left out as well as the one to it.
    const bool joined = !null && !FLastNull;
    FLastNull = null;
    if (FBatching && !depth) {
        // The flat drawing collects joined points and draws each run as one
        // polyline: the same pixels, with the device's set-up paid once.
        if (!joined) {
            FlushRun(canvas);
            FRun.push_back({x, y});
        } else {
            if (FStairs) FRun.push_back(FInvertedStairs ? TPoint{FLastX, y} : TPoint{x, FLastY});
            FRun.push_back({x, y});
        }
    } else if (joined) {
        if (FStairs) {
            const int sx = FInvertedStairs ? FLastX : x, sy = FInvertedStairs ? y : FLastY;
            if (depth) canvas.LineToAtDepth(sx, sy, MiddleZ);
            else canvas.LineTo(sx, sy);
        }
        if (depth) canvas.LineToAtDepth(x, y, MiddleZ);
        else canvas.LineTo(x, y);
    } else if (depth) {
        canvas.MoveToAtDepth(x, y, MiddleZ);
    } else {
        canvas.MoveTo(x, y);
    }
    FLastX = x;
    FLastY = y;
}

int TFastLineSeries::LastOnColumn(const TChartAxis& axis, const double* xs, int index, int last) const {
    // Gallop to a point off the column (or past the range), then halve.
    int on = index, step = 1, off = index;
    for (;;) {
        off = on + step;
        if (off > last || axis.CalcXPosValue(xs[off]) != FLastX) break;
        on = off;
        step *= 2;
    }
    off = std::min(off, last + 1);
    while (off - on > 1) {
        const int mid = on + (off - on) / 2;
        if (axis.CalcXPosValue(xs[mid]) == FLastX) on = mid;
        else off = mid;
    }
    return on;
}

void TFastLineSeries::FlushRun(TPlotCanvas3D& canvas) {
    if (FRun.size() >= 2) canvas.Polyline(FRun);
    FRun.clear();
}

void TFastLineSeries::DrawPoint(int index) {
    if (!ParentChart()) return;
    const bool null = !FIgnoreNulls && IsNullPoint(index);
    DrawTo(ParentChart()->Canvas(), CalcXPos(XValues().Value(index)), CalcYPos(YValues().Value(index)), null);
}

void TFastLineSeries::DrawValueRange() {
    const int first = FirstVisibleIndex(), last = LastVisibleIndex();
    if (first == -1 || !ParentChart()) return;
    PrepareCanvas();
    TPlotCanvas3D& canvas = ParentChart()->Canvas();
    FBatching = !ParentChart()->View3D();
    if (FBatching) {
        // Room for every point (and a stair step each) before the loop.
        FRun.clear();
        FRun.reserve(size_t(last - first + 2) * (FStairs ? 2 : 1));
    }
    StartAt(first > 0 ? first - 1 : first);
    const TChartAxis* h = GetHorizAxis();
    const TChartAxis* v = GetVertAxis();
    // The visible range lies inside both lists.
    const double* xs = XValues().Data();
    const double* ys = YValues().Data();
    // Null points only matter when they break the line.
    const bool nulls = !FIgnoreNulls && HasColorList();
    // Ascending positions reach their pixels in order, so a column's run of
    // points can be stepped over by halving instead of point by point.
    const bool ordered = h && XValues().Order() == loAscending;
    for (int i = first > 0 ? first : first + 1; i <= last; ++i) {
        const int x = h ? h->CalcXPosValue(xs[i]) : 0;
        // A point on the last column is skipped before its y is needed.
        if (x == FLastX && !FDrawAllPoints) {
            if (ordered) i = LastOnColumn(*h, xs, i, last);
            continue;
        }
        const int y = v ? v->CalcYPosValue(ys[i]) : 0;
        DrawTo(canvas, x, y, nulls && IsNullPoint(i));
    }
    if (FBatching) {
        FlushRun(canvas);
        FBatching = false;
    }
}

void TFastLineSeries::PointAdded(int index) {
    if (FAutoRepaint || !ParentChart()) {
        TCustomLineSeries::PointAdded(index);
        return;
    }
    TCustomAxisPanel& chart = *ParentChart();
    TPlotCanvas3D& canvas = chart.Canvas();
    // Onto the picture the chart shows when it keeps one, else straight onto
    // the device the canvas rests on.
    TPlotDevice* buffer = canvas.Buffer();
    TPlotDevice* resting = buffer ? canvas.AttachDevice(buffer) : nullptr;
    canvas.SelectPen(LinePen());
    StartAt(index > 0 ? index - 1 : 0);
    const int x0 = FLastX, y0 = FLastY;
    DrawPoint(index);
    if (buffer) {
        canvas.AttachDevice(resting);
        // Only the segment's box is copied to the screen.
        const int w = PenMargin(LinePen().Width());
        chart.update(std::min(x0, FLastX) - w, std::min(y0, FLastY) - w, std::abs(FLastX - x0) + 2 * w + 1,
                     std::abs(FLastY - y0) + 2 * w + 1);
    }
}

int TFastLineSeries::PointAtPixel(int x, int y) const {
    const int first = FirstVisibleIndex(), last = LastVisibleIndex();
    if (first == -1 || !ParentChart()) return -1;
    if (ParentChart()->View3D()) ParentChart()->Canvas().ScreenTo3D(x, y, StartZ);
    const TPoint p{x, y};
    TPoint previous{};
    for (int i = first; i <= last; ++i) {
        const TPoint q{XScreenPos(i), YScreenPos(i)};
        if (q == p) return i;
        if (i > first && IsPointOnLine(p, previous, q)) return i - 1;
        previous = q;
    }
    return -1;
}

void TFastLineSeries::PrepareLegendSymbol(int, TColor&, TBrushStyle& style) {
    if (ParentChart()) PrepareCanvas();
    style = bsClear;
}

void TFastLineSeries::DrawPointRect(int, const TRect& r, const TLegendSymbolLook&) {
    if (!ParentChart()) return;
    ParentChart()->Canvas().DrawLine(r.Left, (r.Top + r.Bottom) >> 1, r.Right, (r.Top + r.Bottom) >> 1);
}

void TFastLineSeries::FillSubGallery(const std::function<void(const std::string&)>& add) const {
    TCustomLineSeries::FillSubGallery(add);
    add(ChartMessages[msgSubMarks]);
    add(ChartMessages[msgSubDotted]);
    add(ChartMessages[msgSubStairs]);
}

void TFastLineSeries::ApplySubGalleryVariant(int variant) {
    switch (variant) {
    case 1: Marks().SetVisible(true); break;
    case 2: LinePen().SetSmallDots(true); break;
    case 3: SetStairs(true); break;
    default: break;
    }
}

void TFastLineSeries::DrawPointMark(int index, const std::string& text, TSeriesMarkPosition& position) {
    Marks().RaiseByCallout(position);
    TChartSeries::DrawPointMark(index, text, position);
}

} // namespace sx
