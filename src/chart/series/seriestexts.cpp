// The texts a series' points give for marks and legend rows, and the sample
// values that fill a series for previews.
#include "chart/base/chartmessages.h"
#include "chart/base/plotutils.h"
#include "chart/control/axispanel.h"
#include "chart/series/series.h"
#include "platform/datetime.h"
#include "platform/formatfloat.h"
#include "chart/series/sampledraws.h"
#include "platform/random.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace sx {

namespace {
std::string Joined(const std::string& a, char separator, const std::string& b) { return a + separator + b; }
} // namespace

// ---------------------------------------------------------------- text pieces

std::string TChartSeries::ValueText(int index) const { return FormatFloat(FValueFormat, MarkValue(index)); }

std::string TChartSeries::XText(double position) const {
    // Without an axis to label the position, it is written as a value.
    if (FHorizAxisInUse) return FHorizAxisInUse->LabelText(position);
    return FormatFloat(FValueFormat, position);
}

// The share is taken from the magnitude of the mark value against the sum of absolute values, so
// no sign shows: with mark values 30 and -10 over a total of 40, the texts stand for 75 and 25
// percent.
std::string TChartSeries::PercentText(int index, bool withTotal) const {
    const double total = FMandatory->TotalAbsolute();
    // A zero total, from an empty list or one holding just zeros, would divide by zero, so such a
    // point counts as the whole.
    const double percent = total == 0 ? 100.0 : std::fabs(MarkValue(index)) * 100.0 / total;
    std::string text = FormatFloat(FPercentFormat, percent);
    if (withTotal)
        text = ChartMessage(FMarks->MultiLine() ? msgPageOfTwoLines : msgPageOf,
                            {text, FormatFloat(FValueFormat, total)});
    return text;
}

std::string TChartSeries::MarkText(int index) const {
    const char sep = FMarks->MultiLine() ? TextLineSeparator : ' ';
    const std::string& label = FLabels.GetLabel(index);
    // An unlabelled point falls back to its value, so the combined styles still have two pieces to
    // join: smsLabelPercent then reads value, separator, percentage.
    auto labelOrValue = [&] { return label.empty() ? ValueText(index) : label; };
    std::string text;
    switch (FMarks->Style()) {
    case smsValue: text = ValueText(index); break;
    case smsPercent: text = PercentText(index, false); break;
    case smsLabel: text = labelOrValue(); break;
    case smsLabelPercent: text = Joined(labelOrValue(), sep, PercentText(index, false)); break;
    case smsLabelValue: text = Joined(labelOrValue(), sep, ValueText(index)); break;
    // The legend's text of the point: a series without a chart has no
    // legend, so none.
    case smsLegend:
        // GetLegendItemText takes a non-const series, hence the cast in this const method.
        if (ParentChart()) text = ParentChart()->GetLegendItemText(const_cast<TChartSeries*>(this), index);
        break;
    case smsPercentTotal: text = PercentText(index, true); break;
    case smsLabelPercentTotal: text = Joined(labelOrValue(), sep, PercentText(index, true)); break;
    case smsXValue: text = XText(FNotMandatory->Value(index)); break;
    case smsXY: text = Joined(XText(FNotMandatory->Value(index)), sep, ValueText(index)); break;
    }
    // The handler runs after the style has built its text, and also when that text is empty, as
    // for smsLegend without a chart.
    if (OnGetMarkText) OnGetMarkText(const_cast<TChartSeries*>(this), index, text);
    return text;
}

// The row is first mapped to a point index, and everything after that works on the point. Pieces
// are joined with the column separator, which is how one string carries several legend columns.
std::string TChartSeries::LegendText(int legendIndex, TLegendTextStyle style) const {
    const int index = LegendToValueIndex(legendIndex);
    const std::string& label = FLabels.GetLabel(index);
    if (style == ltsPlain) return label;

    const double v = ValueForLegend(index);
    auto value = [&] {
        // The date format is picked from the value itself, so rows of one legend may be formatted
        // differently.
        return FMandatory->DateTime() ? FormatDateTime(PickDateTimeFormat(v), v) : FormatFloat(FValueFormat, v);
    };
    // Signed here, unlike the marks' percentages.
    auto percent = [&] {
        // A value of -10 over an absolute total of 40 gives -25 here, where PercentText would give
        // 25.
        const double total = FMandatory->TotalAbsolute();
        return FormatFloat(FPercentFormat, total == 0 ? 100.0 : v * 100.0 / total);
    };
    auto x = [&] { return XText(FXValues->Value(index)); };
    const char c = LegendColumnSeparator;
    // The styles name the side of the number, these helpers the side of the label, so ltsLeftValue
    // uses labelRight. An empty label drops the separator too, leaving no blank column.
    auto labelLeft = [&](const std::string& piece) { return label.empty() ? piece : Joined(label, c, piece); };
    auto labelRight = [&](const std::string& piece) { return label.empty() ? piece : Joined(piece, c, label); };

    switch (style) {
    case ltsLeftValue: return labelRight(value());
    case ltsRightValue: return labelLeft(value());
    case ltsLeftPercent: return labelRight(percent());
    case ltsRightPercent: return labelLeft(percent());
    case ltsXValue: return x();
    case ltsValue: return value();
    case ltsPercent: return percent();
    case ltsXAndValue: return Joined(x(), c, value());
    case ltsXAndPercent: return Joined(x(), c, percent());
    case ltsPlain: break;
    }
    return label;
}

// Points whose own mark format is hidden are not measured, and the result is 0 when none is
// visible.
int TChartSeries::MaxMarkWidth(TPlotCanvas3D& canvas) {
    int widest = 0;
    for (int i = 0; i < ValuesCount(); ++i)
        if (FMarks->FormatOf(i).Visible()) widest = std::max(widest, FMarks->TextWidthOf(canvas, i));
    return widest;
}

// ---------------------------------------------------------------- sample values

void TChartSeries::FillWithSamples(int n) {
    if (n < 0) throw ChartException(ChartMessage(msgSampleValuesCount));
    // Zero asks for the series' own sample count, or the default of its type when none was set.
    if (n == 0) n = FSampleCount != 0 ? FSampleCount : DefaultSampleCount();
    // Emptied before the bounds are worked out, so that this series' old points do not make
    // SampleBounds think the chart already has data to fit in with.
    ClearPoints();
    BeginUpdate();
    try {
        // Every other user of the generator sees a new sequence from here.
        RandSeed = static_cast<uint32_t>(RandomInt(7774444));
        AddRandomValues(n);
        SortByOrder();
    } catch (...) {
        // BeginUpdate must be matched on the failing path as well, or the series would stay in its
        // updating state.
        EndUpdate();
        throw;
    }
    EndUpdate();
    FManualData = false;
}

TChartSeries::TSampleBounds TChartSeries::SampleBounds(int n) const {
    // Without a chart: values 0..1000 over the positions 0..n-1, or over n
    // days from today for date-time positions.
    double minX = FXValues->DateTime() ? samples::Today() : 0.0;
    // For four points this spans 0 to 3, which gives a step of 1 below.
    double maxX = minX + n - 1;
    double minY = 0, maxY = 1000;
    TCustomAxisPanel* chart = ParentChart();
    bool chartHasPoints = false;
    if (chart)
        for (TChartSeries* s : chart->SeriesList())
            if (s->Active() && s->ValuesCount() > 0) chartHasPoints = true;
    // One active series with points is enough, but both axes must be known; otherwise the defaults
    // above stand.
    if (chartHasPoints && FHorizAxisInUse && FVertAxisInUse) {
        // The other series' ranges: values along the mandatory axis,
        // positions along the other one.
        TChartAxis* valueAxis = FYMandatory ? FVertAxisInUse : FHorizAxisInUse;
        TChartAxis* positionAxis = FYMandatory ? FHorizAxisInUse : FVertAxisInUse;
        // When the values run along the horizontal axis, the X and Y queries trade places in the
        // four calls below.
        const bool valuesOnX = !FYMandatory;
        minY = valuesOnX ? chart->LowestXOnAxis(valueAxis) : chart->LowestYOnAxis(valueAxis);
        maxY = valuesOnX ? chart->HighestXOnAxis(valueAxis) : chart->HighestYOnAxis(valueAxis);
        // A flat range would leave no span to draw from: 5 to 5 becomes 5 to 10, and 0 to 0
        // becomes 0 to 1000.
        if (minY == maxY) maxY = minY == 0 ? 1000 : 2 * minY;
        minX = valuesOnX ? chart->LowestYOnAxis(positionAxis) : chart->LowestXOnAxis(positionAxis);
        maxX = valuesOnX ? chart->HighestYOnAxis(positionAxis) : chart->HighestXOnAxis(positionAxis);
        if (minX == maxX) maxX = minX == 0 ? n - 1 : 2 * minX;
    }
    TSampleBounds b;
    b.MinX = minX;
    // Dividing by n - 1 puts the last point on MaxX: 0 to 30 with four points steps by 10. A
    // single point has no gap to divide by, so it is kept apart.
    b.StepX = n == 1 ? maxX - minX : (maxX - minX) / (n - 1);
    b.MinY = minY;
    b.SpanY = maxY - minY;
    return b;
}

// Makes a random walk, each value starting from the one before. Returns the index given by the
// last add, or -1 when n is 0.
int TChartSeries::AddRandomValues(int n) {
    const TSampleBounds b = SampleBounds(n);
    // Clamped first so that the rounded span fits a signed 32-bit range.
    const int64_t span = Round(std::clamp(b.SpanY, -2147483647.0, 2147483647.0));
    const int64_t q = span / 4;
    double y = b.MinY + samples::Below(span);
    double x = b.MinX;
    int last = -1;
    for (int i = 0; i < n; ++i) {
        // Each step is a draw less half of q: a span of 1000 gives q 250, so a draw of 200 raises
        // y by 75. fabs folds a negative result back: 20 with a draw of 5 gives -100, stored as
        // 100. Nothing holds the walk below the top of the span.
        y = std::fabs(y + samples::Below(q) - static_cast<double>(q / 2));
        // AddXYPoint takes the horizontal coordinate first, so a series with its values on that
        // axis passes them swapped.
        last = FYMandatory ? AddXYPoint(x, y) : AddXYPoint(y, x);
        x += b.StepX;
    }
    return last;
}

// Overwrites the points, mark settings and colours for good; nothing is put back afterwards.
void TChartSeries::PrepareForGallery(bool colours) {
    FillWithSamples(4);
    FMarks->SetVisible(false);
    FMarks->Font().SetSize(7);
    FMarks->Callout().SetLength(4);
    FMarks->SetDrawEvery(2);
    SetColorEachPoint(false);
    // The chart's first series takes the palette's first colour; a series
    // without a chart is not its chart's first.
    const bool first = ParentChart() && ParentChart()->SeriesCount() > 0 && ParentChart()->GetSeries(0) == this;
    SetSeriesColor(colours ? PaletteColor(first ? 0 : 3) : clSilver);
}

void TChartSeries::FillSubGallery(const std::function<void(const std::string&)>& add) const {
    add(ChartMessages[msgSubNormal]);
}

} // namespace sx
