#include "chart/functions/function.h"

#include "chart/axis/axis.h"
#include "chart/base/chartmath.h"
#include "chart/base/chartmessages.h"
#include "chart/base/plotutils.h"
#include "chart/control/axispanel.h"
#include "chart/series/series.h"

#include <algorithm>

namespace sx {

namespace {
constexpr const char* PeriodStyleNames[] = {"psNumPoints", "psRange"};
constexpr const char* PeriodAlignNames[] = {"paFirst", "paCenter", "paLast"};

using PlotFn = TPlotFunction;
constexpr TPropInfo FunctionProps[] = {
    Prop<&PlotFn::Period, &PlotFn::SetPeriod>("Period", TPropKind::Float),
    NamedProp<&PlotFn::PeriodAlign, &PlotFn::SetPeriodAlign>("PeriodAlign", TPropKind::Enumeration, PeriodAlignNames, paCenter),
    NamedProp<&PlotFn::PeriodStyle, &PlotFn::SetPeriodStyle>("PeriodStyle", TPropKind::Enumeration, PeriodStyleNames,
                                                   psNumPoints),
};

double Aligned(TFunctionPeriodAlign align, double first, double last) {
    switch (align) {
    case paFirst: return first;
    case paLast: return last;
    default: return (first + last) / 2;
    }
}
} // namespace

SX_DEFINE_CLASS(TPlotFunction, TComponent, FunctionProps)

TPlotFunction::TPlotFunction(TComponent* owner) : TComponent(owner) {}

TPlotFunction::~TPlotFunction() {
    if (FParent) FParent->ReleaseFunction(this);
}

void TPlotFunction::SetPeriod(double v) {
    // Not-a-number is refused too: it would never end a block.
    if (!(v >= 0)) throw ChartException(ChartMessages[msgFunctionPeriod]);
    if (v == FPeriod) return;
    // While updating, only the pair the update ends with is filled (and
    // refused there), not each setting on the way.
    if (!FUpdating) CheckPeriod(v, FPeriodStyle);
    FPeriod = v;
    Recalculate();
}

void TPlotFunction::SetPeriodStyle(TFunctionPeriodStyle v) {
    if (v == FPeriodStyle) return;
    if (!FUpdating) CheckPeriod(FPeriod, v);
    FPeriodStyle = v;
    Recalculate();
}

int64_t TPlotFunction::PointCountFor(const TChartSeries& source, double period, TFunctionPeriodStyle style) const {
    if (period == 0 || (FParent && FParent->DataSources().size() > 1)) return 0;
    const TChartValueList& positions = source.NotMandatoryValueList();
    const int n = positions.Count();
    if (n == 0) return 0;
    if (style == psNumPoints) return n / std::max<int64_t>(1, Round(std::min(period, double(n) + 1)));
    // Ranges: one point per step from the first position past the highest,
    // empty steps included. A step too small to leave the first position
    // ends the walk in one block.
    const double first = positions.Value(0);
    if (!(first + period > first)) return 1;
    double highest = first;
    for (int i = 1; i < n; ++i) highest = std::max(highest, positions.Value(i));
    const double steps = std::floor((highest - first) / period) + 1;
    return steps < double(kMaxFunctionPoints) * 2 ? int64_t(steps) : kMaxFunctionPoints * 2;
}

void TPlotFunction::CheckPointCount(const TChartSeries& source, double period, TFunctionPeriodStyle style) const {
    if (PointCountFor(source, period, style) > kMaxFunctionPoints)
        throw ChartException(ChartMessages[msgFunctionTooManyPoints]);
}

void TPlotFunction::CheckPeriod(double period, TFunctionPeriodStyle style) const {
    if (FParent)
        if (const auto* source = dynamic_cast<const TChartSeries*>(FParent->DataSource()))
            CheckPointCount(*source, period, style);
}

void TPlotFunction::SetPeriodAlign(TFunctionPeriodAlign v) {
    if (v == FPeriodAlign) return;
    FPeriodAlign = v;
    Recalculate();
}

void TPlotFunction::SetParentSeries(TChartSeries* series) {
    if (series == FParent) return;
    if (FParent) FParent->ReleaseFunction(this);
    if (series) series->AssignFunction(this);
}

void TPlotFunction::BeginUpdate() {
    if (FUpdating) return;
    FUpdating = true;
    FUpdatePeriod = FPeriod;
    FUpdatePeriodStyle = FPeriodStyle;
}

void TPlotFunction::EndUpdate() {
    if (!FUpdating) return;
    FUpdating = false;
    // The check the fill makes, made here so that a refused pair is not
    // kept: the function would show it and store it while its points
    // come from the old one.
    try {
        CheckPeriod(FPeriod, FPeriodStyle);
    } catch (...) {
        FPeriod = FUpdatePeriod;
        FPeriodStyle = FUpdatePeriodStyle;
        throw;
    }
    Recalculate();
}

void TPlotFunction::Recalculate() {
    if (!FUpdating && FParent) FParent->ReloadData();
}

void TPlotFunction::Assign(const TPersistent& source) {
    if (const auto* f = dynamic_cast<const TPlotFunction*>(&source)) {
        FPeriod = f->FPeriod;
        FPeriodStyle = f->FPeriodStyle;
        FPeriodAlign = f->FPeriodAlign;
        return;
    }
    TComponent::Assign(source);
}

double TPlotFunction::ValueOfRange(TChartSeries&, int, int) { return 0; }

double TPlotFunction::ValueOfMany(const std::vector<TChartSeries*>&, int) { return 0; }

void TPlotFunction::PrepareGalleryChart(TCustomAxisPanel& chart) {
    for (TChartSeries* s : chart.SeriesList()) s->PrepareForGallery(true);
}

// ---------------------------------------------------------------- the walk

void TPlotFunction::AddPointsFrom(TChartSeries* source) {
    if (FUpdating || !source || !FParent) return;
    if (FParent->DataSources().size() > 1) CalculateMany(*source);
    else if (source->ValuesCount() > 0) CalculateSource(*source, source->NotMandatoryValueList());
}

void TPlotFunction::CalculateSource(TChartSeries& source, TChartValueList& positions) {
    if (FPeriod != 0) CalculateByPeriod(source, positions);
    else CalculateAll(source, positions);
}

void TPlotFunction::AddFunctionPoint(TChartSeries& source, double position, double value) {
    if (FPending) {
        FPending->Positions.push_back(position);
        FPending->Values.push_back(value);
        return;
    }
    if (source.YMandatory()) FParent->AddXYPoint(position, value);
    else FParent->AddXYPoint(value, position);
}

void TPlotFunction::AddPeriodPoint(TChartSeries& source, int first, int last, double position) {
    AddFunctionPoint(source, position, ValueOfRange(source, first, last));
}

void TPlotFunction::CalculateAll(TChartSeries& source, TChartValueList& positions) {
    const double v = ValueOfRange(source, -1, -1);
    if (FParent->SinglePointFunctionResult) {
        const double centre = positions.ValueRange() * 0.5 + positions.LowestValue();
        if (FParent->YMandatory()) FParent->AddXYPoint(centre, v);
        else FParent->AddXYPoint(v, centre);
    } else {
        AddFunctionPoint(source, positions.LowestValue(), v);
        AddFunctionPoint(source, positions.HighestValue(), v);
    }
}

TChartValueList& TPlotFunction::FindValueList(TChartSeries& source) const {
    const std::string& name = FParent ? FParent->MandatoryValueList().ValueSource() : std::string();
    return name.empty() ? source.MandatoryValueList() : source.ValueListByName(name);
}

void TPlotFunction::CalculateByPeriod(TChartSeries& source, TChartValueList& positions) {
    const int n = positions.Count();
    if (n == 0) return;
    // The walk's points reach the parent together at its end, as many
    // AddXYPoint calls would (a block's value depends on the source alone),
    // and its value list is found once.
    TPendingPoints pending;
    FPending = &pending;
    FWalkSource = &source;
    FWalkList = &FindValueList(source);
    const auto hand = [&] {
        FPending = nullptr;
        FWalkSource = nullptr;
        const double* p = pending.Positions.data();
        const double* v = pending.Values.data();
        const int count = int(pending.Positions.size());
        if (source.YMandatory()) FParent->AppendXYPoints(p, v, count);
        else FParent->AppendXYPoints(v, p, count);
    };
    try {
        WalkByPeriod(source, positions, pending);
    } catch (...) {
        hand();
        throw;
    }
    hand();
}

void TPlotFunction::WalkByPeriod(TChartSeries& source, TChartValueList& positions, TPendingPoints& pending) {
    const int n = positions.Count();
    const double* x = positions.Data();
    int e = 0;
    if (FPeriodStyle == psNumPoints) {
        // A period that rounds to no points takes one point per block;
        // a trailing block shorter than the period is dropped.
        const int64_t size = std::max<int64_t>(1, Round(std::min(FPeriod, double(n) + 1)));
        pending.Positions.reserve(size_t(n / size));
        pending.Values.reserve(size_t(n / size));
        while (e <= n - 1) {
            const int64_t last = e + size - 1;
            if (last >= n) break;
            AddPeriodPoint(source, e, int(last), Aligned(FPeriodAlign, x[e], x[last]));
            e = int(last) + 1;
        }
        return;
    }
    // Ranges step along the parent's horizontal axis: by calendar on an
    // exact date-time axis, else by the period.
    const TChartAxis* axis = FParent->GetHorizAxis();
    const bool calendar = axis && axis->ExactDateTime() && axis->ShowsDateTime();
    const int stepIndex = FindDateTimeStep(FPeriod);
    double next = x[0];
    while (e <= n - 1) {
        const double start = next;
        StepDateTime(calendar, true, next, FPeriod, stepIndex);
        const double end = next - FPeriod * 0.001;
        const double position = Aligned(FPeriodAlign, start, end);
        // A step that leaves the end where it was would never end the walk:
        // the remaining points form the last block.
        const bool stuck = !(next > start);
        int last = stuck ? n - 1 : e;
        while (!stuck && last + 1 < n && x[last + 1] < next) ++last;
        // A position that is not a number takes a block of its own.
        if (stuck || !(x[e] >= next)) {
            AddPeriodPoint(source, e, last, position);
            e = last + 1;
        } else {
            // An empty range still gives its point.
            AddFunctionPoint(source, position, 0);
        }
    }
}

void TPlotFunction::CalculateMany(TChartSeries& source) {
    std::vector<TChartSeries*> sources;
    for (TComponent* c : FParent->DataSources())
        if (auto* s = dynamic_cast<TChartSeries*>(c)) sources.push_back(s);
    TChartSeries* model = &source;
    for (TChartSeries* s : sources)
        if (s->ValuesCount() > model->ValuesCount()) model = s;
    const TChartValueList& positions = model->NotMandatoryValueList();
    const int n = model->ValuesCount();
    for (int i = 0; i < n; ++i) {
        double x = positions.Value(i);
        double y = ValueOfMany(sources, i);
        if (!model->YMandatory()) std::swap(x, y);
        FParent->AddXYPoint(x, y, model->Labels().GetLabel(i), clPlotColor);
    }
}

} // namespace sx
