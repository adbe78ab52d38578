#pragma once
// The eight basic calculated functions: add, subtract, multiply, divide,
// high, low, average and y = f(x). Each supplies only its arithmetic (the
// value of a block of one source, of one index across sources); the base
// walks the sources. y = f(x) needs no source: it asks OnCalculate for y at
// NumPoints positions from StartX by Period.
#include "chart/functions/function.h"

#include <functional>

namespace sx {

class TAddPlotFunction : public TPlotFunction {
    SX_CLASS_INFO()
public:
    using TPlotFunction::TPlotFunction;
    double ValueOfRange(TChartSeries& source, int first, int last) override;
    double ValueOfMany(const std::vector<TChartSeries*>& sources, int index) override;
};

// Folds the values that the sources have at an index, first to last.
class TManySeriesPlotFunction : public TPlotFunction {
    SX_CLASS_INFO()
public:
    using TPlotFunction::TPlotFunction;
    double ValueOfMany(const std::vector<TChartSeries*>& sources, int index) override;
    virtual double CalculateValue(double result, double value) const = 0;
};

class TSubtractPlotFunction : public TManySeriesPlotFunction {
    SX_CLASS_INFO()
public:
    using TManySeriesPlotFunction::TManySeriesPlotFunction;
    double CalculateValue(double result, double value) const override { return result - value; }
};

class TMultiplyPlotFunction : public TManySeriesPlotFunction {
    SX_CLASS_INFO()
public:
    using TManySeriesPlotFunction::TManySeriesPlotFunction;
    double CalculateValue(double result, double value) const override { return result * value; }
};

// A zero divisor leaves the result as it was.
class TDividePlotFunction : public TManySeriesPlotFunction {
    SX_CLASS_INFO()
public:
    using TManySeriesPlotFunction::TManySeriesPlotFunction;
    double CalculateValue(double result, double value) const override {
        return value == 0 ? result : result / value;
    }
};

class THighPlotFunction : public TPlotFunction {
    SX_CLASS_INFO()
public:
    using TPlotFunction::TPlotFunction;
    double ValueOfRange(TChartSeries& source, int first, int last) override;
    double ValueOfMany(const std::vector<TChartSeries*>& sources, int index) override;
};

class TLowPlotFunction : public TPlotFunction {
    SX_CLASS_INFO()
public:
    using TPlotFunction::TPlotFunction;
    double ValueOfRange(TChartSeries& source, int first, int last) override;
    double ValueOfMany(const std::vector<TChartSeries*>& sources, int index) override;
};

class TAveragePlotFunction : public TPlotFunction {
    SX_CLASS_INFO()
public:
    using TPlotFunction::TPlotFunction;
    // Null points count (true) or are skipped; a change recalculates.
    bool IncludeNulls() const { return FIncludeNulls; }
    void SetIncludeNulls(bool v);
    double ValueOfRange(TChartSeries& source, int first, int last) override;
    double ValueOfMany(const std::vector<TChartSeries*>& sources, int index) override;
    std::string EditorClassName() const override { return "TAverageFuncEditor"; }

private:
    bool FIncludeNulls = true;
};

class TCustomPlotFunction;
// The handler sets y for x.
using TCalculateEvent = std::function<void(TCustomPlotFunction* sender, double x, double& y)>;

class TCustomPlotFunction : public TPlotFunction {
    SX_CLASS_INFO()
public:
    explicit TCustomPlotFunction(TComponent* owner = nullptr);
    int NumPoints() const { return FNumPoints; }
    void SetNumPoints(int v);
    double StartX() const { return FStartX; }
    void SetStartX(double v);
    TCalculateEvent OnCalculate;
    // The x being calculated.
    double X() const { return FX; }
    // Ignores any source: clears the parent and adds the points of OnCalculate
    // (nothing without a handler).
    void AddPointsFrom(TChartSeries* source) override;
    std::string EditorClassName() const override { return "TCustomFunctionEditor"; }

private:
    int FNumPoints = 100;
    double FStartX = 0;
    double FX = 0;
};

// The eight types on the gallery's "Standard" page, in the gallery's order.
void RegisterBasicFunctions();

} // namespace sx
