/*
 * Keeps every task as one point of a horizontal point series: the X value is the start, and two
 * further lists hold the end and the index of a following task. Adding a task first leaves the end
 * and then an empty link in those lists' TempValue, and only then lets the base class add the
 * point. Drawing, marks, clicks and the axis maximum all combine the start with the end value, so
 * that the whole bar counts and not just its first pixel.
 */
#include "chart/types/gantt.h"

#include "chart/base/chartmessages.h"
#include "chart/canvas/plotcanvas3d.h"
#include "chart/control/axispanel.h"
#include "chart/series/sampledraws.h"
#include "chart/types/seriesprops.h"

#include <cmath>

namespace sx {

namespace {
using Gantt = TGanttSeries;
constexpr auto ConnectingPenOf = static_cast<TChartPen& (Gantt::*)()>(&Gantt::ConnectingPen);
constexpr TPropInfo GanttProps[] = {
    Prop<&Gantt::ColorEachPoint, &Gantt::SetColorEachPoint>("ColorEachPoint", TPropKind::Boolean, 1),
    ObjectProp<ConnectingPenOf, &Gantt::SetConnectingPen, &Gantt::ConnectingPenIfAny>("ConnectingPen"),
    seriesprops::Pointer,
};

// Sample tasks index this table with b % 10, so it must keep at least ten entries.
constexpr TChartMessage TaskNames[] = {
    msgGanttDesign,   msgGanttPrototyping, msgGanttDevelopment, msgGanttSales,       msgGanttMarketing,
    msgGanttTesting,  msgGanttManufacturing, msgGanttDebugging, msgGanttNewVersion, msgGanttBanking,
};
} // namespace

SX_DEFINE_CLASS(TGanttSeries, TPointSeries, GanttProps)

TGanttSeries::TGanttSeries(TComponent* owner) : TPointSeries(owner) {
    FEndValues = new TChartValueList(this, ChartMessages[msgValuesEnd]);
    FNextTask = new TChartValueList(this, ChartMessages[msgValuesNextTask]);
    XValues().SetName(ChartMessages[msgValuesStart]);
    XValues().SetDefaultDateTime(true);
    FEndValues->SetDefaultDateTime(true);
    MakeHorizontal();
    // Tasks stay in the order they were added: next-task indexes and rows
    // refer to it.
    XValues().SetOrder(loNone);
    SetClickableLine(false);
    // Bars reach left and right of their start: every task is looked at.
    VisibleRangeByX = false;
    Pointer().SetStyle(psRectangle);
    SetColorEachPoint(true);
}

void TGanttSeries::Assign(const TPersistent& source) {
    // The pen is copied only if the source has one; otherwise this step leaves the present
    // connecting pen alone.
    if (const auto* g = dynamic_cast<const TGanttSeries*>(&source); g && g->ConnectingPenIfAny())
        ConnectingPen().Assign(*g->ConnectingPenIfAny());
    TPointSeries::Assign(source);
}

int TGanttSeries::AddTaskColor(double start, double end, double y, const std::string& label, TColor colour) {
    // The end has to be in place before AddXYPoint runs, because that call adds the whole point,
    // links included.
    FEndValues->TempValue = end;
    return AddXYPoint(start, y, label, colour);
}

int TGanttSeries::AddXYPoint(double x, double y, const std::string& label, TColor colour) {
    // Set anew on each add, so a task never takes over a link value left from an earlier one.
    // Links are written into the list afterwards, by index.
    FNextTask->TempValue = -1;
    return TPointSeries::AddXYPoint(x, y, label, colour);
}

void TGanttSeries::DrawPoint(int i) {
    TCustomAxisPanel* chart = ParentChart();
    // A hidden pointer ends the drawing here, so the connector disappears together with the bar.
    if (!chart || !Pointer().Visible()) return;
    TPlotCanvas3D& canvas = chart->Canvas();
    const TColor colour = PointColor(i);
    Pointer().PrepareCanvas(canvas, colour);
    const int xs = CalcXPos(XValues().Value(i)), xe = CalcXPos(FEndValues->Value(i)), y = YScreenPos(i);
    // With the start at pixel 100 and the end at 160, half is 30 and the centre 130. Swapped, half
    // is -30 around the same centre.
    const int half = (xe - xs) / 2;
    // The sizes go straight to the shape: an end before the start gives a
    // negative half, a bar reaching left.
    Pointer().DrawShape(canvas, chart->View3D(), xs + half, y, half, Pointer().VertSize(), colour, PointerStyle(i));

    const TChartPen& pen = ConnectingPen();
    const double next = FNextTask->Value(i);
    // NaN and infinities must be turned away before rounding, as they have no integer value.
    if (!pen.Visible() || !std::isfinite(next)) return;
    const int64_t n = Round(next);
    // The range is checked in 64 bits before n is narrowed to int. The -1 of an unlinked task
    // drops out here too.
    if (n < 0 || n >= XValues().Count()) return;
    const int xn = XScreenPos(int(n)), yn = YScreenPos(int(n));
    // The connector turns halfway: from xe 100 to xn 140 it runs level to 120, changes rows there
    // and goes on to 140. If the next task starts further left, the same sum leads it backwards.
    const int xm = xe + (xn - xe) / 2;
    canvas.SelectPen(pen);
    canvas.ClearBrush();
    const TPoint path[] = {{xe, y}, {xm, y}, {xm, yn}, {xn, yn}};
    if (chart->View3D()) canvas.PolylineAtDepth(path, StartZ);
    else canvas.Polyline(path);
}

void TGanttSeries::DrawPointMark(int index, const std::string& text, TSeriesMarkPosition& position) {
    // Over the middle of the bar, not its start.
    const int dx = (CalcXPos(FEndValues->Value(index)) - position.ArrowFrom.X) / 2;
    // Adding in double keeps the sum from overflowing before it is clamped. A bar from pixel 100
    // to 160 shifts its mark by 30.
    position.LeftTop.X = ClampPixel(double(position.LeftTop.X) + dx);
    position.LeftTop.Y = ClampPixel(double(position.LeftTop.Y) + position.Height / 2);
    TPointSeries::DrawPointMark(index, text, position);
}

double TGanttSeries::HighestX() const {
    const double x = TPointSeries::HighestX();
    // A long task can end after the last start, so the larger of both maxima counts.
    return FEndValues->Count() > 0 ? std::max(x, FEndValues->HighestValue()) : x;
}

bool TGanttSeries::ClickedPointer(int index, int pointX, int pointY, int x, int y) const {
    // Both ends of the bar count as hits, but the vertical limit is exclusive: a VertSize of 3
    // accepts up to 2 pixels above or below the row.
    return pointX <= x && x <= CalcXPos(FEndValues->Value(index)) && std::abs(pointY - y) < Pointer().VertSize();
}

int TGanttSeries::AddRandomValues(int n) {
    const int count = std::min(n, 10 + samples::Below(20));
    const double today = samples::Today();
    int last = -1;
    for (int b = 0; b <= count; ++b) {
        const int c = samples::Below(5), e = samples::Below(16);
        // For b = 4, c = 2 and e = 5 the task starts 14 days from today and ends after 28, on row
        // 4.
        const double start = today + 3 * b + c;
        const double end = start + 9 + e;
        last = AddTask(start, end, b % 10, ChartMessages[TaskNames[b % 10]]);
        if (last < 0) continue;
        // The first earlier task still free that ends before this start
        // leads to this one.
        for (int j = 0; j < last; ++j)
            if (FNextTask->Value(j) == -1 && FEndValues->Value(j) < start) {
                // Once linked, task j is no longer free, so it leads to one task only, and the
                // break gives the new task a single predecessor.
                FNextTask->SetValue(j, last);
                break;
            }
    }
    return last;
}

void TGanttSeries::PrepareForGallery(bool colours) {
    TPointSeries::PrepareForGallery(colours);
    SetColorEachPoint(colours);
    Pointer().SetVertSize(3);
}

bool TGanttSeries::DiffersFrom(const TChartSeries& source) const {
    // Only a series of its own class can stand in for it (the gallery greys the others).
    return source.InheritsFrom(ClassType());
}

} // namespace sx
