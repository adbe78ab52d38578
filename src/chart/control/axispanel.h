#pragma once
// The panel that owns series and axes: the series list in drawing and
// legend order, the five standard axes and the custom ones, paging of long
// series, the automatic axis limits, the series' free colours and titles,
// and the series events its listeners hear.
#include "chart/axis/axis.h"
#include "chart/panel/extendedpanel.h"
#include "chart/series/series.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sx {

// What a series event tells the listeners: the kind and the series (none
// for a change of order).
struct TPlotSeriesEvent : TPlotEvent {
    TPlotSeriesEventKind Event = seAdded;
    TCustomChartSeries* Series = nullptr;
};
// The page changed.
struct TChartChangePage : TPlotEvent {};

enum TAxisLimitKind : uint8_t { alMinimum, alMaximum };

using TAxisOnGetLabel = std::function<void(TChartAxis* axis, TChartSeries* series, int valueIndex, std::string& text)>;
using TAxisOnGetNextLabel = std::function<void(TChartAxis* axis, int labelIndex, double& value, bool& stop)>;

// What a chart tells its tools while it draws.
enum TChartToolEvent : uint8_t { cteBeforeDraw, cteBeforeDrawSeries, cteAfterDraw };

// A tool attached to a chart, told of drawings and mouse events. No tool
// types exist in this program, so a chart's tool list stays empty.
class TChartTool {
public:
    virtual ~TChartTool() = default;
    bool Active = true;
    virtual void ChartEvent(TChartToolEvent) {}
    // May set the chart's CancelMouse to keep the event from later tools.
    virtual void ChartMouseEvent(TPlotMouseEventKind, TMouseButton, TShiftState, int /*x*/, int /*y*/) {}
};
using TChartTools = std::vector<TChartTool*>;

class TCustomAxisPanel : public TCustomPlotPanelExtended {
    SX_CLASS_INFO()
public:
    explicit TCustomAxisPanel(TComponent* owner = nullptr, QWidget* parent = nullptr);
    ~TCustomAxisPanel() override;

    // ---- Axes
    TChartAxis& BottomAxis() { return *FBottomAxis; }
    TChartAxis& TopAxis() { return *FTopAxis; }
    TChartAxis& LeftAxis() { return *FLeftAxis; }
    TChartAxis& RightAxis() { return *FRightAxis; }
    TChartDepthAxis& DepthAxis() { return *FDepthAxis; }
    // Every axis, standard ones first, in creation order.
    const std::vector<TChartAxis*>& Axes() const { return FAxes; }
    // A new custom axis, owned by the chart.
    TChartAxis* AddCustomAxis();
    int CustomAxisCount() const { return int(FCustomAxes.size()); }
    TChartAxis* CustomAxis(int index) const { return FCustomAxes.at(size_t(index)).get(); }
    // Frees a custom axis (its series go back to the bottom or left axis).
    void FreeCustomAxis(TChartAxis* axis);
    // Called by the axes themselves.
    void RegisterAxis(TChartAxis* axis);
    void UnregisterAxis(TChartAxis* axis);

    bool AxisBehind() const { return FAxisBehind; }
    void SetAxisBehind(bool v) { UpdateBool(FAxisBehind, v); }
    bool AxisVisible() const { return FAxisVisible; }
    void SetAxisVisible(bool v) { UpdateBool(FAxisVisible, v); }
    bool ClipPoints() const { return FClipPoints; }
    void SetClipPoints(bool v) { UpdateBool(FClipPoints, v); }
    bool View3DWalls() const { return FView3DWalls; }
    void SetView3DWalls(bool v) { UpdateBool(FView3DWalls, v); }
    bool ScaleLastPage() const { return FScaleLastPage; }
    void SetScaleLastPage(bool v) { UpdateBool(FScaleLastPage, v); }
    // Clamped to 1..NumPages; a change tells the listeners and OnPageChange.
    int Page() const { return FPage; }
    void SetPage(int v);
    // Negative raises ChartException; Page is lowered to the page count.
    int MaxPointsPerPage() const { return FMaxPointsPerPage; }
    void SetMaxPointsPerPage(int v);
    virtual int NumPages();

    TAxisOnGetLabel OnGetAxisLabel;
    TAxisOnGetNextLabel OnGetNextAxisLabel;
    TNotifyEvent OnPageChange, OnBeforeDrawChart, OnBeforeDrawAxes, OnBeforeDrawSeries;

    // Each page from..to (0, 0: all) on the printer, one printer page per
    // chart page, in one job. Page is put back whatever happens; without a
    // printer raises ChartException before any job starts.
    void PrintPages(int from = 0, int to = 0);

    // The tools (never any here: no tool types exist).
    const TChartTools& Tools() const { return FTools; }

    // ---- Series
    TChartSeries* GetSeries(int index) const { return FSeries.at(size_t(index)); }
    int SeriesCount() const { return int(FSeries.size()); }
    const std::vector<TChartSeries*>& SeriesList() const { return FSeries; }
    int SeriesIndexOf(const TChartSeries* series) const;
    // Unless listed: the series joins (colour, axes), is appended, series
    // event 0, repaint.
    void AddSeries(TChartSeries* series);
    // Unless not listed: series event 1, the series leaves, repaint.
    void RemoveSeries(TChartSeries* series);
    // A series made by the factory, owned by the chart's owner, on this chart.
    TChartSeries* AddSeriesOfClass(const TClassInfo& seriesClass);
    // Frees every series of the class (every series for nothing).
    void FreeSeriesOfClass(const TClassInfo* seriesClass);
    // Swaps two series, series event 4 (no series), repaint.
    void ExchangeSeriesAt(int index1, int index2);
    void ExchangeSeries(TChartSeries* a, TChartSeries* b);
    int CountActiveSeries() const;
    int MaxPointCount() const;
    // The n-th (0-based) series shown in the legend.
    TChartSeries* LegendSeries(int n, bool onlyActive) const;
    std::string LegendSeriesTitle(int n, bool onlyActive) const;
    void BroadcastSeriesEvent(TCustomChartSeries* series, TPlotSeriesEventKind kind);
    // The first default palette colour the chart calls free; the last one
    // tried when none is.
    TColor FreeSeriesColor(bool checkBackColours);
    // Not used by an active series (and, when asked, not the background).
    virtual bool IsFreeSeriesColor(TColor colour, bool checkBackColours);
    bool CheckMouseOverSeries(int x, int y);
    // Refills a series from its source series, or from a function that
    // needs no source; else samples while designing.
    virtual void ReloadSeriesData(TChartSeries* series);
    // Another series that the series accepts.
    virtual bool IsValidDataSource(const TChartSeries* series, const TComponent* component) const;
    // Raises ChartException when series would feed on component through
    // its sources (component among them, or among theirs).
    static void CheckCircularSource(const TComponent* component, const TChartSeries* series);
    // Told when a series drops its source (nothing to do for series sources).
    virtual void SourceRemoved(TChartSeries* /*series*/, TComponent* /*source*/) {}
    virtual std::string GetLegendItemText(TChartSeries*, int) const { return {}; }

    // ---- Axes and series
    bool IsAxisVisible(TChartAxis* axis) const;
    double AxisLimit(TChartAxis* axis, TAxisLimitKind kind, bool isX);
    double HighestXOnAxis(TChartAxis* axis) { return AxisLimit(axis, alMaximum, true); }
    double HighestYOnAxis(TChartAxis* axis) { return AxisLimit(axis, alMaximum, false); }
    double LowestXOnAxis(TChartAxis* axis) { return AxisLimit(axis, alMinimum, true); }
    double LowestYOnAxis(TChartAxis* axis) { return AxisLimit(axis, alMinimum, false); }
    // Widest line of a text split at character 13 in the canvas font.
    int MultiLineTextWidth(const std::string& text, int& lines);
    int MaxLabelTextWidth();
    int MaxMarksWidth();
    // Wall thickness beside an axis (none here).
    virtual int GetAxisWallSize(const TChartAxis*) const { return 0; }
    // Draw-pass hooks a full chart fills in: the chart rectangle the axes
    // and series use, titles and legend before the series (taking their
    // room) or after them, and the walls behind the series.
    virtual void CalcPlotRect();
    virtual void DrawTitlesAndLegend(bool beforeSeries);
    virtual void DrawWalls();
    // Axes, pages and switches of another axis panel, then the panel's own
    // settings.
    void Assign(const TPersistent& source) override;
    // Keeps the page read within the pages of the series read.
    void Loaded() override;

    // ---- The drawing
    // Frame, titles and legend, the chart rectangle, axis layout, walls,
    // axes and series in their fixed order (see the .cpp).
    void DrawPanelContents(const TRect& rect) override;
    // Depth per series and the chart's 3D size (flat charts: all 0).
    void CalcDepthSize();
    int SeriesDepthWidth = 0, SeriesDepthHeight = 0;
    // Called with the name of each step of the drawing as it starts, so a
    // test can follow the order.
    std::function<void(const char* step)> OnDrawStep;
    virtual void FireBeforeDrawChart() {
        if (OnBeforeDrawChart) OnBeforeDrawChart(this);
    }
    virtual void FireBeforeDrawAxes() {
        if (OnBeforeDrawAxes) OnBeforeDrawAxes(this);
    }
    virtual void FireBeforeDrawSeries() {
        if (OnBeforeDrawSeries) OnBeforeDrawSeries(this);
    }
    virtual void FireAfterDraw() {
        if (OnAfterDraw) OnAfterDraw(this);
    }

    // The 3D view looks from behind.
    bool ViewFromBehind() const { return FViewFromBehind; }
    void SetViewFromBehind(bool v) { FViewFromBehind = v; }
    // The depth counter of the current drawing.
    int SeriesDepthCounter = 0;

protected:
    void UpdateBool(bool& field, bool value) {
        if (field == value) return;
        field = value;
        Invalidate();
    }
    // Page count of one axis: the largest count of an active series on it.
    int AxisPageCount(TChartAxis* axis) const;
    void Step(const char* name) {
        if (OnDrawStep) OnDrawStep(name);
    }
    // The axes that show, after OnBeforeDrawAxes (nothing unless AxisVisible).
    void DrawAxes();
    // One active series: its visible points clipped to the chart box, then
    // its marks.
    void DrawOneSeries(TChartSeries& series);
    void ClipToChartBox();
    // The series of one 3D depth slot from first on, point by point across
    // the series, then their marks.
    void DrawSharedSlot(TChartSeries& first);
    void DrawSeriesMarks(TChartSeries& series);
    void ToolsEvent(TChartToolEvent event);

private:
    std::vector<TChartAxis*> FAxes;
    std::vector<TChartSeries*> FSeries;
    std::unique_ptr<TChartAxis> FBottomAxis, FTopAxis, FLeftAxis, FRightAxis;
    std::unique_ptr<TChartDepthAxis> FDepthAxis;
    std::vector<std::unique_ptr<TChartAxis>> FCustomAxes;
    bool FAxisBehind = true, FAxisVisible = true, FClipPoints = true, FView3DWalls = true;
    int FPage = 1, FMaxPointsPerPage = 0;
    bool FScaleLastPage = true;
    bool FViewFromBehind = false;
    TChartTools FTools;
};

// Title, else the component name, else "Series" and the 1-based place in
// its chart's list.
std::string GetSeriesTitle(const TChartSeries& series);
// Every series' title with the series.
void AddSeriesTitles(std::vector<std::pair<std::string, TChartSeries*>>& list, const TCustomAxisPanel& chart);

} // namespace sx
