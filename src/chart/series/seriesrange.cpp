// What a series needs from its chart while drawing: the points inside the
// chart rectangle, the drawing order, screen positions and depth slots.
#include "chart/base/plotutils.h"
#include "chart/control/axispanel.h"
#include "chart/series/series.h"

namespace sx {

// Leaves the inclusive index range that DrawValueRange walks. Both ends at -1 mean nothing to
// draw, which holds for an empty series and for one whose points all lie before the start edge.
void TChartSeries::CalcVisibleRange() {
    FFirstVisible = FLastVisible = -1;
    const int count = ValuesCount();
    if (count == 0) return;
    TChartAxis* axis = FYMandatory ? FHorizAxisInUse : FVertAxisInUse;
    // Both searches below stop at the first match, which only works on sorted positions. Without
    // an order, an axis or a chart, the whole series counts as visible.
    if (!VisibleRangeByPosition() || FNotMandatory->Order() == loNone || !axis || !ParentChart()) {
        FFirstVisible = 0;
        FLastVisible = count - 1;
        return;
    }
    const TRect& r = ParentChart()->ChartRect;
    int startEdge, endEdge;
    if (FYMandatory) {
        // An inverted axis has its low value at the opposite side, so the edges are swapped and
        // startEdge still gives the low end of the window.
        startEdge = axis->Inverted() ? r.Right : r.Left;
        endEdge = axis->Inverted() ? r.Left : r.Right;
    } else {
        startEdge = axis->Inverted() ? r.Top : r.Bottom;
        endEdge = axis->Inverted() ? r.Bottom : r.Top;
    }
    const TChartValueList& positions = *FNotMandatory;
    const double low = axis->ValueAtPixel(startEdge);
    int first = -1;
    for (int i = 0; i < count; ++i)
        if (positions.Value(i) >= low) {
            first = i;
            break;
        }
    if (first == -1) return;
    FFirstVisible = first;
    const double high = axis->ValueAtPixel(endEdge);
    // With positions 0 to 9 and a window from 2.5 to 5.5, first is 3 and the scan stops at 6;
    // point 6 stays only with KeepPointBeyondEnd, otherwise last becomes 5. If no point lies
    // inside the window, last can end up at first - 1, and the drawing loops then run zero times.
    if (positions.Value(count - 1) > high) {
        int last = count - 1;
        for (int i = first; i < count; ++i)
            if (positions.Value(i) >= high) {
                last = i;
                break;
            }
        // The point just past the end keeps a line running to the edge.
        if (!KeepPointBeyondEnd && positions.Value(last) > high) --last;
        FLastVisible = last;
    } else {
        FLastVisible = count - 1;
    }
}

void TChartSeries::DrawValueRange() {
    if (FFirstVisible == -1) return;
    if (DrawValuesForward())
        for (int i = FFirstVisible; i <= FLastVisible; ++i) DrawPoint(i);
    else
        for (int i = FLastVisible; i >= FFirstVisible; --i) DrawPoint(i);
}

bool TChartSeries::DrawValuesForward() const {
    if (FYMandatory) {
        if (!FHorizAxisInUse) return true;
        const bool behind = ParentChart() && ParentChart()->ViewFromBehind();
        // Seen from behind, the horizontal order flips, so inversion and rear view together cancel
        // out.
        return behind ? FHorizAxisInUse->Inverted() : !FHorizAxisInUse->Inverted();
    }
    return !FVertAxisInUse || !FVertAxisInUse->Inverted();
}

bool TChartSeries::DrawSeriesForward(int) const { return !(ParentChart() && ParentChart()->ViewFromBehind()); }

int TChartSeries::CalcXPos(double value) const { return FHorizAxisInUse ? FHorizAxisInUse->CalcXPosValue(value) : 0; }

int TChartSeries::CalcYPos(double value) const { return FVertAxisInUse ? FVertAxisInUse->CalcYPosValue(value) : 0; }

void TChartSeries::CalcZOrder() {
    TCustomAxisPanel* chart = ParentChart();
    if (!chart) return;
    // -1 asks for an automatic slot: in 3D each such series takes the next number, so the order of
    // these calls decides the depth. A fixed order of 5 lifts a counter of 2 to 5, and the next
    // automatic series gets 6; the counter is never lowered here.
    if (FZOrder == -1) {
        if (chart->View3D()) FDepthSlot = ++chart->SeriesDepthCounter;
        else FDepthSlot = 0;
    } else {
        // Slots past a device's pixels all lie beyond its edge; the counter
        // stays where the next series can still count on.
        chart->SeriesDepthCounter = std::max(chart->SeriesDepthCounter, std::min(FZOrder, kMaxPixel));
    }
}

bool TChartSeries::SharesDepthWithOthers() const {
    if (!ParentChart()) return false;
    for (TChartSeries* s : ParentChart()->SeriesList())
        if (s != this && s->Active() && s->EffectiveZOrder() == EffectiveZOrder()) return true;
    return false;
}

// Among active series with the same effective order, exactly the earliest in the chart's list
// answers true, so work done once per slot can hang on it.
bool TChartSeries::FirstOfDepthSlot() const {
    if (!Active()) return false;
    if (!ParentChart()) return true;
    for (TChartSeries* s : ParentChart()->SeriesList()) {
        if (s == this) return true;
        if (s->Active() && s->EffectiveZOrder() == EffectiveZOrder()) return false;
    }
    return true;
}

bool TChartSeries::CheckMouse(int x, int y) {
    // Without a cursor or handlers the hit test has no effect to produce, so its cost is spared on
    // each mouse move.
    if (FCursor == 0 && !OnMouseEnter && !OnMouseLeave) return false;
    if (PointAtPixel(x, y) == -1) {
        if (FMouseOver) {
            // The flag changes before the handler runs, so a handler that leads back here does not
            // fire the same event twice.
            FMouseOver = false;
            if (OnMouseLeave) OnMouseLeave(this);
        }
        return false;
    }
    if (FCursor != 0 && ParentChart()) ShowCursorNumber(*ParentChart(), FCursor);
    if (!FMouseOver) {
        FMouseOver = true;
        if (OnMouseEnter) OnMouseEnter(this);
    }
    return true;
}

} // namespace sx
