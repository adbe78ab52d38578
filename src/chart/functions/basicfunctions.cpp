/*
 * Calculates the standard chart functions from source series. ValueOfRange reduces a block of one
 * source's value list to a number, where first == -1 stands for the whole list; ValueOfMany
 * combines what several sources hold at one index and passes over sources too short to have it.
 * Both give 0 when there is nothing to combine. The y = f(x) function instead fills its parent
 * series through the OnCalculate callback. RegisterBasicFunctions has to be called for the types
 * to be registered.
 */
#include "chart/functions/basicfunctions.h"

#include "chart/base/chartmessages.h"
#include "chart/series/registry.h"
#include "chart/series/series.h"

#include <algorithm>

namespace sx {

namespace {
using AverageFn = TAveragePlotFunction;
constexpr TPropInfo AverageProps[] = {
    Prop<&AverageFn::IncludeNulls, &AverageFn::SetIncludeNulls>("IncludeNulls", TPropKind::Boolean, 1),
};
using CustomFn = TCustomPlotFunction;
constexpr TPropInfo CustomProps[] = {
    Prop<&CustomFn::NumPoints, &CustomFn::SetNumPoints>("NumPoints", TPropKind::Integer, 100),
    Prop<&CustomFn::StartX, &CustomFn::SetStartX>("StartX", TPropKind::Float),
};

// The values of a block first..last of one list, clipped to the list; an
// empty block (last < first) has none.
struct TBlock {
    // A half-open range into the list's own storage: End is one past the last value. Use a block
    // before the list changes, as growth could move the data.
    const double* Begin;
    const double* End;
};

TBlock BlockOf(const TChartValueList& list, int first, int last) {
    last = std::min(last, list.Count() - 1);
    first = std::max(first, 0);
    const double* data = list.Data();
    return first > last ? TBlock{data, data} : TBlock{data + first, data + last + 1};
}

// The first value starts; a later one replaces it only when better
// (strictly); 0 for no values.
template <class Better> double Extreme(TBlock b, Better better) {
    // Has to come before the first read, since an empty block has no value to start from.
    if (b.Begin == b.End) return 0;
    double r = *b.Begin;
    for (const double* p = b.Begin + 1; p != b.End; ++p)
        if (better(*p, r)) r = *p;
    return r;
}

// The same across sources: each one that has a value at the index.
template <class Better>
double ExtremeOfMany(const TPlotFunction& f, const std::vector<TChartSeries*>& sources, int index, Better better) {
    // Marks whether r holds a real value. Starting from 0 alone would make the highest of -5 and
    // -3 come out as 0 instead of -3.
    bool any = false;
    double r = 0;
    for (TChartSeries* s : sources) {
        const TChartValueList& list = f.ValueListOf(*s);
        if (index >= list.Count()) continue;
        const double v = list.Value(index);
        if (!any || better(v, r)) r = v;
        any = true;
    }
    return r;
}

constexpr auto Greater = [](double a, double b) { return a > b; };
constexpr auto Less = [](double a, double b) { return a < b; };
} // namespace

SX_DEFINE_CLASS(TAddPlotFunction, TPlotFunction)
SX_DEFINE_CLASS(TManySeriesPlotFunction, TPlotFunction)
SX_DEFINE_CLASS(TSubtractPlotFunction, TManySeriesPlotFunction)
SX_DEFINE_CLASS(TMultiplyPlotFunction, TManySeriesPlotFunction)
SX_DEFINE_CLASS(TDividePlotFunction, TManySeriesPlotFunction)
SX_DEFINE_CLASS(THighPlotFunction, TPlotFunction)
SX_DEFINE_CLASS(TLowPlotFunction, TPlotFunction)
SX_DEFINE_CLASS(TAveragePlotFunction, TPlotFunction, AverageProps)
SX_DEFINE_CLASS(TCustomPlotFunction, TPlotFunction, CustomProps)

// ---------------------------------------------------------------- add

double TAddPlotFunction::ValueOfRange(TChartSeries& source, int first, int last) {
    const TChartValueList& list = ValueListOf(source);
    // Tested before BlockOf, which would take -1 for a start before the list and clip it to 0.
    if (first == -1) return list.TotalValue();
    double sum = 0;
    const TBlock b = BlockOf(list, first, last);
    for (const double* p = b.Begin; p != b.End; ++p) sum += *p;
    return sum;
}

double TAddPlotFunction::ValueOfMany(const std::vector<TChartSeries*>& sources, int index) {
    double sum = 0;
    for (TChartSeries* s : sources) {
        const TChartValueList& list = ValueListOf(*s);
        // Only the upper end is checked, so index must not be negative.
        if (index < list.Count()) sum += list.Value(index);
    }
    return sum;
}

// ---------------------------------------------------------------- subtract, multiply, divide

double TManySeriesPlotFunction::ValueOfMany(const std::vector<TChartSeries*>& sources, int index) {
    bool any = false;
    double r = 0;
    for (TChartSeries* s : sources) {
        const TChartValueList& list = ValueListOf(*s);
        if (index >= list.Count()) continue;
        // Folds from the left: sources a, b, c give CalculateValue(CalculateValue(a, b), c), so
        // their order matters for subtracting and dividing. The first source long enough supplies
        // the start; if a is too short, b takes its place.
        r = any ? CalculateValue(r, list.Value(index)) : list.Value(index);
        any = true;
    }
    return r;
}

// ---------------------------------------------------------------- high, low

double THighPlotFunction::ValueOfRange(TChartSeries& source, int first, int last) {
    const TChartValueList& list = ValueListOf(source);
    return first == -1 ? list.HighestValue() : Extreme(BlockOf(list, first, last), Greater);
}

double THighPlotFunction::ValueOfMany(const std::vector<TChartSeries*>& sources, int index) {
    return ExtremeOfMany(*this, sources, index, Greater);
}

double TLowPlotFunction::ValueOfRange(TChartSeries& source, int first, int last) {
    const TChartValueList& list = ValueListOf(source);
    return first == -1 ? list.LowestValue() : Extreme(BlockOf(list, first, last), Less);
}

double TLowPlotFunction::ValueOfMany(const std::vector<TChartSeries*>& sources, int index) {
    return ExtremeOfMany(*this, sources, index, Less);
}

// ---------------------------------------------------------------- average

void TAveragePlotFunction::SetIncludeNulls(bool v) {
    if (v == FIncludeNulls) return;
    FIncludeNulls = v;
    Recalculate();
}

double TAveragePlotFunction::ValueOfRange(TChartSeries& source, int first, int last) {
    const TChartValueList& list = ValueListOf(source);
    if (first == -1) {
        // TotalValue and Count take no account of null points, so the whole list is walked as an
        // explicit range. The second call has first 0 and cannot come back here; for an empty list
        // its last is -1, the block is empty and the result 0.
        if (!FIncludeNulls) return ValueOfRange(source, 0, list.Count() - 1);
        return list.Count() == 0 ? 0 : list.TotalValue() / list.Count();
    }
    const TBlock b = BlockOf(list, first, last);
    double sum = 0;
    int counted = 0;
    if (FIncludeNulls) {
        for (const double* p = b.Begin; p != b.End; ++p) sum += *p;
        counted = int(b.End - b.Begin);
    } else {
        for (const double* p = b.Begin; p != b.End; ++p) {
            // IsNullPoint wants an index into the whole series, so the distance is taken from the
            // start of the list, not of the block.
            if (source.IsNullPoint(int(p - list.Data()))) continue;
            sum += *p;
            ++counted;
        }
    }
    // For 4, 0, 8 with the middle point null, the result is 12 / 3 = 4 with nulls included and 12
    // / 2 = 6 without. The test for 0 covers an empty block and one made of nulls alone.
    return counted == 0 ? 0 : sum / counted;
}

double TAveragePlotFunction::ValueOfMany(const std::vector<TChartSeries*>& sources, int index) {
    double sum = 0;
    int counted = 0;
    for (TChartSeries* s : sources) {
        const TChartValueList& list = ValueListOf(*s);
        // A source passed over also drops out of the divisor, so the mean is over the sources that
        // contributed.
        if (index >= list.Count() || (!FIncludeNulls && s->IsNullPoint(index))) continue;
        sum += list.Value(index);
        ++counted;
    }
    return counted == 0 ? 0 : sum / counted;
}

// ---------------------------------------------------------------- y = f(x)

TCustomPlotFunction::TCustomPlotFunction(TComponent* owner) : TPlotFunction(owner) {
    FNoSourceRequired = true;
    // Period serves as the step in x here, so points lie 1 apart by default.
    SetPeriod(1);
}

void TCustomPlotFunction::SetNumPoints(int v) {
    if (v == FNumPoints) return;
    FNumPoints = v;
    Recalculate();
}

void TCustomPlotFunction::SetStartX(double v) {
    if (v == FStartX) return;
    FStartX = v;
    Recalculate();
}

void TCustomPlotFunction::AddPointsFrom(TChartSeries*) {
    TChartSeries* parent = ParentSeries();
    // Checked before clearing, so without a handler the parent keeps the points it has.
    if (!OnCalculate || !parent) return;
    parent->ClearPoints();
    double x = FStartX;
    for (int i = 0; i < FNumPoints; ++i) {
        // Stored before the callback, so the handler finds the current x in the function object
        // too.
        FX = x;
        double y = 0;
        OnCalculate(this, x, y);
        // A series whose values do not run along y gets the pair swapped, so the calculated value
        // still lands on its value axis.
        if (parent->YMandatory()) parent->AddXYPoint(x, y);
        else parent->AddXYPoint(y, x);
        // With StartX 2, a period of 0.5 and 4 points, x runs through 2, 2.5, 3 and 3.5. For steps
        // without an exact binary form, such as 0.1, rounding errors add up along the way.
        x += Period();
    }
}

// ---------------------------------------------------------------- registration

void RegisterBasicFunctions() {
    RegisterStandardFunctionType(TAddPlotFunction::StaticClass(), msgFunctionAdd);
    RegisterStandardFunctionType(TSubtractPlotFunction::StaticClass(), msgFunctionSubtract);
    RegisterStandardFunctionType(TMultiplyPlotFunction::StaticClass(), msgFunctionMultiply);
    RegisterStandardFunctionType(TDividePlotFunction::StaticClass(), msgFunctionDivide);
    RegisterStandardFunctionType(THighPlotFunction::StaticClass(), msgFunctionHigh);
    RegisterStandardFunctionType(TLowPlotFunction::StaticClass(), msgFunctionLow);
    RegisterStandardFunctionType(TAveragePlotFunction::StaticClass(), msgFunctionAverage);
    RegisterStandardFunctionType(TCustomPlotFunction::StaticClass(), msgFunctionCustom);
}

} // namespace sx
