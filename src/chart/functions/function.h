#pragma once
// Calculated functions: a function fills its parent series with values
// derived from the parent's source series. This base owns the whole walk
// over the sources, written once:
// - period 0: one result over the whole source (one point at the centre of
//   the source's positions, or two spanning them for line-like parents);
// - a period: one result per block of points (psNumPoints) or of position
//   range (psRange), the source walked once, block after block;
// - several sources: one result per point index across them.
// A concrete function supplies only the arithmetic: ValueOfRange for a block
// of one source, ValueOfMany for one index across sources.
//
// Blocks always advance: a period that rounds to no points takes one point
// per block, and a range step too small to move past the block's start
// (tiny periods against large positions) ends the walk with one last block
// of the remaining points.
//
// A period whose blocks would give more than kMaxFunctionPoints points is
// refused before anything is filled.
#include "chart/base/component.h"

#include <string>
#include <vector>

namespace sx {

class TChartSeries;
class TChartValueList;
class TCustomAxisPanel;

enum TFunctionPeriodStyle : uint8_t { psNumPoints, psRange };
// The most points one fill by period makes.
constexpr int64_t kMaxFunctionPoints = 10000000;
enum TFunctionPeriodAlign : uint8_t { paFirst, paCenter, paLast };

class TPlotFunction : public TComponent {
    SX_CLASS_INFO()
public:
    explicit TPlotFunction(TComponent* owner = nullptr);
    // The parent series loses its function.
    ~TPlotFunction() override;

    // 0: the whole source. Negative (or not a number) raises ChartException
    // and keeps the period, as does a period (or style) that would give the
    // parent more than kMaxFunctionPoints points from its source (while
    // updating, EndUpdate refuses it). A change recalculates.
    double Period() const { return FPeriod; }
    void SetPeriod(double v);
    TFunctionPeriodStyle PeriodStyle() const { return FPeriodStyle; }
    void SetPeriodStyle(TFunctionPeriodStyle v);
    // How many points a walk by period over the source would give (0 for
    // period 0 or several sources), and the check that raises
    // "the period gives too many points" past kMaxFunctionPoints.
    int64_t PointCountFor(const TChartSeries& source, double period, TFunctionPeriodStyle style) const;
    void CheckPointCount(const TChartSeries& source, double period, TFunctionPeriodStyle style) const;
    // The check against the parent's source, when it has one.
    void CheckPeriod(double period, TFunctionPeriodStyle style) const;
    TFunctionPeriodAlign PeriodAlign() const { return FPeriodAlign; }
    void SetPeriodAlign(TFunctionPeriodAlign v);

    // The series the function fills.
    TChartSeries* ParentSeries() const { return FParent; }
    // The old parent loses the function; the series takes it.
    void SetParentSeries(TChartSeries* series);
    // Set by the series that takes or gives up the function.
    void SetParentDirect(TChartSeries* series) { FParent = series; }

    // Whether a period applies (the editors read it).
    bool CanUsePeriod() const { return FCanUsePeriod; }
    // The function makes its points with no source.
    bool NoSourceRequired() const { return FNoSourceRequired; }

    // Suspends recalculation; EndUpdate resumes and recalculates when it was
    // suspended. A period and style that EndUpdate finds giving too many
    // points are refused there: the pair goes back to what it was at
    // BeginUpdate and ChartException is raised, the parent kept.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return FUpdating; }
    // The parent refills (not while suspended).
    void Recalculate();

    // Refills the parent's points from the source (the caller cleared them):
    // several sources one index at a time, else one source by period.
    virtual void AddPointsFrom(TChartSeries* source);
    virtual bool AcceptsSource(const TChartSeries&) const { return true; }
    // The value of the source's points first..last (-1: all points).
    virtual double ValueOfRange(TChartSeries& source, int first, int last);
    // The value of point index across the sources.
    virtual double ValueOfMany(const std::vector<TChartSeries*>& sources, int index);
    virtual std::string EditorClassName() const { return "TPlotFunctionEditor"; }
    // Gives every series of a gallery chart its preview look.
    virtual void PrepareGalleryChart(TCustomAxisPanel& chart);

    // The source's list named by the ValueSource of the parent's mandatory
    // list; the source's mandatory list when that is empty.
    TChartValueList& ValueListOf(TChartSeries& source) const {
        return &source == FWalkSource ? *FWalkList : FindValueList(source);
    }

    // Period, its style and alignment.
    void Assign(const TPersistent& source) override;

protected:
    // One result at a position, oriented as the source is (during a walk by
    // period, handed to the parent at the walk's end).
    void AddFunctionPoint(TChartSeries& source, double position, double value);
    virtual void AddPeriodPoint(TChartSeries& source, int first, int last, double position);
    virtual void CalculateAll(TChartSeries& source, TChartValueList& positions);
    virtual void CalculateByPeriod(TChartSeries& source, TChartValueList& positions);
    virtual void CalculateSource(TChartSeries& source, TChartValueList& positions);
    void CalculateMany(TChartSeries& source);

    bool FCanUsePeriod = true;
    bool FNoSourceRequired = false;

private:
    struct TPendingPoints {
        std::vector<double> Positions, Values;
    };
    TChartValueList& FindValueList(TChartSeries& source) const;
    void WalkByPeriod(TChartSeries& source, TChartValueList& positions, TPendingPoints& pending);

    double FPeriod = 0;
    TFunctionPeriodStyle FPeriodStyle = psNumPoints;
    TFunctionPeriodAlign FPeriodAlign = paCenter;
    TChartSeries* FParent = nullptr;
    bool FUpdating = false;
    // The pair when the update began, given back when the fill refuses the
    // pair the update ends with.
    double FUpdatePeriod = 0;
    TFunctionPeriodStyle FUpdatePeriodStyle = psNumPoints;
    // The walk by period in progress: its points and its value list.
    TPendingPoints* FPending = nullptr;
    TChartSeries* FWalkSource = nullptr;
    TChartValueList* FWalkList = nullptr;
};

} // namespace sx
