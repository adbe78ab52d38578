#pragma once
// The base of every series: chart elements (active, brush, pen, the chart
// that draws them), series with a title and legend flag, and TChartSeries
// with its points stored column-wise in value lists, point colours and
// labels that exist only once a point needs them, marks, statistics for the
// axes, the update counter, texts and sample values.
//
// Repainting: every property write stores only a different value and then
// repaints the element, which calls its change handler (TPersistent); the
// chart that draws the element sets that handler to its own repaint. A
// series without a chart repaints nothing and has no axes.
#include "chart/base/chartmath.h"
#include "chart/base/drawsettings.h"
#include "chart/series/marks.h"
#include "chart/series/valuelist.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sx {

class TCustomAxisPanel;
class TChartAxis;
class TChartSeries;
class TPlotFunction;

// The series that take a series as their source.
using TChartSeriesList = std::vector<TChartSeries*>;

// What a series tells the series that take it as their source.
enum TDependentChange : uint8_t { dcCleared, dcPointAdded, dcPointDeleted, dcRefresh, dcModified };

// The changes of its source a series follows (bits 1, 2, 4, 8).
enum TSourceChange : uint8_t { scDeletions, scModifications, scAdditions, scClearing };
using TSourceChanges = TSet<TSourceChange>;

// Series events a chart passes to its listeners.
enum TPlotSeriesEventKind : uint8_t {
    seAdded, seRemoved, seTitleChanged, seColorChanged, seOrderChanged, seActiveChanged, seDataChanged,
};

enum THorizAxis : uint8_t { aTopAxis, aBottomAxis, aBothHorizAxis, aCustomHorizAxis };
enum TVertAxis : uint8_t { aLeftAxis, aRightAxis, aBothVertAxis, aCustomVertAxis };

enum TLegendTextStyle : uint8_t {
    ltsPlain, ltsLeftValue, ltsRightValue, ltsLeftPercent, ltsRightPercent, ltsXValue, ltsValue, ltsPercent,
    ltsXAndValue, ltsXAndPercent,
};

// The editors' style bits of a series (stored as bits 0-5).
enum TChartSeriesStyleFlag : uint8_t {
    tssHideSourceAndPersistent, // no data-source page, no "Persistent" box, no deleting or cloning
    tssNoTypeChange,
    tssNoDelete,
    tssNoClone,
    tssPersistent,              // the "Persistent" box
    tssHideSource,              // no data-source page
};
using TChartSeriesStyle = TSet<TChartSeriesStyleFlag>;

class TCustomChartLegend;

// What the legend lends a series that draws its symbol: the symbol pen
// (nothing: the series' own) and the legend's colour.
struct TLegendSymbolLook {
    const TChartPen* Pen = nullptr;
    TColor BackColor = clWhite;
};

// Character 6 separates the two columns of a legend item.
constexpr char LegendColumnSeparator = '\x06';
// Character 13 separates the lines of marks, labels and titles.
constexpr char TextLineSeparator = '\r';

// ---------------------------------------------------------------- elements

class TCustomChartElement : public TComponent {
    SX_CLASS_INFO()
public:
    explicit TCustomChartElement(TComponent* owner = nullptr);
    ~TCustomChartElement() override;

    bool Active() const { return FActive; }
    virtual void SetActive(bool v);
    // Colour clPlotColor until chosen.
    TChartBrush& Brush() { return *FBrush; }
    const TChartBrush* BrushIfAny() const { return FBrush.get(); }
    void SetBrush(const TChartBrush* brush);
    TChartPen& Pen() { return *FPen; }
    const TChartPen* PenIfAny() const { return FPen.get(); }
    virtual void SetPen(const TChartPen* pen);
    // The chart that draws the element, or nothing.
    TCustomAxisPanel* ParentChart() const { return FParentChart; }
    // Leaves the present chart and joins the new one (series do it through
    // the chart's list).
    virtual void SetParentChart(TCustomAxisPanel* chart) { FParentChart = chart; }

    // The change handler, then the chart's repaint.
    virtual void Repaint();
    virtual std::string EditorClassName() const { return {}; }
    // Active, brush, pen and tag of another element, silently.
    void Assign(const TPersistent& source) override;

protected:
    // The element's write rule: stores a different value, then repaints.
    template <class T, class U> bool UpdateField(T& field, const U& value) {
        if (field == value) return false;
        field = value;
        Repaint();
        return true;
    }

private:
    friend class TCustomAxisPanel;
    bool FActive = true;
    std::unique_ptr<TChartBrush> FBrush;
    std::unique_ptr<TChartPen> FPen;
    TCustomAxisPanel* FParentChart = nullptr;
};

class TCustomChartSeries : public TCustomChartElement {
    SX_CLASS_INFO()
public:
    explicit TCustomChartSeries(TComponent* owner = nullptr) : TCustomChartElement(owner) {}

    // The chart's listeners hear of the change.
    void SetActive(bool v) override;

    bool ShowInLegend() const { return FShowInLegend; }
    void SetShowInLegend(bool v) { UpdateField(FShowInLegend, v); }
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& v);
    const std::string& Identifier() const { return FIdentifier; }
    void SetIdentifier(const std::string& v) { FIdentifier = v; }
    TChartSeriesStyle SeriesStyle() const { return FStyle; }
    void SetSeriesStyle(TChartSeriesStyle v) { FStyle = v; }

    // The room the series needs beside its points, in pixels (none here).
    virtual void HorizontalAxisMargins(int& left, int& right) const {
        left = 0;
        right = 0;
    }
    virtual void VerticalAxisMargins(int& top, int& bottom) const {
        top = 0;
        bottom = 0;
    }
    // Called for every active series as each drawing starts.
    virtual void BeforeChartDraw() {}
    // The element's part, the legend flag, title, style and identifier.
    void Assign(const TPersistent& source) override;
    // "Identifier" and "Style" (seriesstream.cpp).
    void DefineProperties(std::vector<TDefinedProperty>& properties) override;

protected:
    // Passes a series event to the chart's listeners; a series without a
    // chart has nobody to tell.
    void SeriesEvent(TPlotSeriesEventKind kind);

private:
    bool FShowInLegend = true;
    std::string FTitle;
    std::string FIdentifier;
    TChartSeriesStyle FStyle;
};

// ---------------------------------------------------------------- labels

// One optional text per point.
class TLabelsList {
public:
    explicit TLabelsList(TChartSeries* owner = nullptr) : FOwner(owner) {}

    int Count() const { return static_cast<int>(FItems.size()); }
    // Empty for a missing or empty entry and past the end.
    const std::string& GetLabel(int index) const;
    // A text fills the list with empty entries up to the index; an empty
    // text clears an existing entry. Repaints the series.
    void SetLabel(int index, const std::string& text);
    // Inserts, adding empty entries until the list reaches the index; an
    // empty text on an empty list inserts nothing.
    void InsertLabel(int index, const std::string& text);
    // Removes the entries of the index or run that exist.
    void DeleteLabel(int index) { DeleteLabels(index, 1); }
    void DeleteLabels(int index, int count);
    // Swaps two entries (missing ones count as empty).
    void Exchange(int index1, int index2);
    void Clear() { FItems.clear(); }
    void Assign(const TLabelsList& source) { FItems = source.FItems; }

private:
    TChartSeries* FOwner;
    std::vector<std::string> FItems;
};

// ---------------------------------------------------------------- series

class TChartSeries : public TCustomChartSeries {
    SX_CLASS_INFO()
public:
    explicit TChartSeries(TComponent* owner = nullptr);
    ~TChartSeries() override;

    // ---- Events
    std::function<void(TChartSeries* sender, int valueIndex)> OnAfterAdd;
    // False rejects the point.
    std::function<bool(TChartSeries* sender)> OnBeforeAdd;
    std::function<void(TChartSeries* sender)> OnClearValues;
    std::function<void(TChartSeries* sender, int valueIndex, std::string& markText)> OnGetMarkText;

    // ---- Published properties
    TColor SeriesColor() const { return FSeriesColor; }
    virtual void SetSeriesColor(TColor v);
    bool ColorEachPoint() const { return FColorEachPoint; }
    virtual void SetColorEachPoint(bool v) { UpdateField(FColorEachPoint, v); }
    const std::string& ColorSource() const { return FColorSource; }
    void SetColorSource(const std::string& v);
    int Cursor() const { return FCursor; }
    void SetCursor(int v) { UpdateField(FCursor, v); }
    // -1: the chart's depth per series.
    int Depth() const { return FDepth; }
    void SetDepth(int v) { UpdateField(FDepth, v); }
    THorizAxis HorizAxis() const { return FHorizAxis; }
    void SetHorizAxis(THorizAxis v);
    TVertAxis VertAxis() const { return FVertAxis; }
    void SetVertAxis(TVertAxis v);
    TSeriesMarks& Marks() { return *FMarks; }
    const TSeriesMarks* MarksIfAny() const { return FMarks.get(); }
    void SetMarks(const TSeriesMarks* marks);
    const std::string& PercentFormat() const { return FPercentFormat; }
    void SetPercentFormat(const std::string& v) { UpdateField(FPercentFormat, v); }
    const std::string& ValueFormat() const { return FValueFormat; }
    void SetValueFormat(const std::string& v) { UpdateField(FValueFormat, v); }
    const std::string& XLabelsSource() const { return FXLabelsSource; }
    void SetXLabelsSource(const std::string& v);
    TChartValueList& XValues() { return *FXValues; }
    const TChartValueList& XValues() const { return *FXValues; }
    const TChartValueList* XValuesIfAny() const { return FXValues; }
    void SetXValues(const TChartValueList* list);
    TChartValueList& YValues() { return *FYValues; }
    const TChartValueList& YValues() const { return *FYValues; }
    const TChartValueList* YValuesIfAny() const { return FYValues; }
    void SetYValues(const TChartValueList* list);
    // A fixed depth slot; -1 automatic.
    int ZOrder() const { return FZOrder; }
    void SetZOrder(int v) { UpdateField(FZOrder, v); }

    // ---- Custom axes. Setting one selects it (aCustomHorizAxis,
    // aCustomVertAxis); nothing returns to the bottom or left axis.
    TChartAxis* CustomHorizAxis() const { return FCustomHorizAxis; }
    void SetCustomHorizAxis(TChartAxis* axis);
    TChartAxis* CustomVertAxis() const { return FCustomVertAxis; }
    void SetCustomVertAxis(TChartAxis* axis);
    // The axes the series is drawn on; nothing without a chart.
    TChartAxis* GetHorizAxis() const { return FHorizAxisInUse; }
    TChartAxis* GetVertAxis() const { return FVertAxisInUse; }
    // The series is drawn on the axis (aBothHorizAxis and aBothVertAxis take
    // every axis of their orientation).
    virtual bool UsesAxis(const TChartAxis* axis) const;

    // ---- The chart
    // Leaves the present chart (series event 1) and joins the new one: a
    // free palette colour when none is chosen, the axes, series event 0.
    void SetParentChart(TCustomAxisPanel* chart) override;
    virtual void JoinedChart();
    virtual void LeftChart();

    // ---- Data sources and dependents
    // The first source, or nothing.
    TComponent* DataSource() const { return FDataSources.empty() ? nullptr : FDataSources.front(); }
    // Nothing drops every source (clearing the points unless they are the
    // series' own). A component needs a chart that accepts it and may not
    // feed itself through its sources; it then replaces the sources. A
    // refusal raises ChartException and changes nothing.
    void SetDataSource(TComponent* source);
    // The sources in order (a function may read several).
    const std::vector<TComponent*>& DataSources() const { return FDataSources; }
    // Replaces every source by the list, checked as SetDataSource checks
    // one; nothing changes when any is refused. Empty drops them all.
    void SetDataSources(const std::vector<TComponent*>& sources);
    // Drops one source and refills.
    void RemoveDataSource(TComponent* source);
    // The series that take this one as a source.
    const TChartSeriesList& Dependents() const { return FDependents; }
    TSourceChanges FollowedChanges() const { return FFollowed; }
    void SetFollowedChanges(TSourceChanges v) { FFollowed = v; }
    // True without a function; a function decides for itself.
    virtual bool AcceptsSource(const TChartSeries& source) const;

    // ---- Calculated function
    TPlotFunction* Function() const { return FFunction; }
    // Frees the present function and takes f (taken from the series that
    // had it), then refills; nothing when f is the present function.
    void AssignFunction(TPlotFunction* f);
    // Gives up the function without freeing it.
    void ReleaseFunction(TPlotFunction* f);
    // The components a stream writes inside the series: its function.
    void GetChildren(const std::function<void(TComponent*)>& proc) const;

    // Every setting, the sources (or else the points) of another series; a
    // function moves here when this series has none.
    void Assign(const TPersistent& source) override;
    // "DataSources", the custom axes by index and the points ("Data");
    // read source names are resolved when loading ends (seriesstream.cpp).
    void DefineProperties(std::vector<TDefinedProperty>& properties) override;
    void Loaded() override;

    // ---- Value lists
    TChartValueLists& ValuesList() { return FValuesList; }
    const TChartValueLists& ValuesList() const { return FValuesList; }
    // The value the series shows (Y, or X for horizontal series) and the
    // position of the value.
    TChartValueList& MandatoryValueList() const { return *FMandatory; }
    TChartValueList& NotMandatoryValueList() const { return *FNotMandatory; }
    bool YMandatory() const { return FYMandatory; }
    // For horizontal series types: X becomes the mandatory list.
    void MakeHorizontal();
    // The extra list (index 2 on) with the name, ignoring case; YValues
    // when none matches.
    virtual TChartValueList& ValueListByName(const std::string& name);

    // ---- Points
    // -1 when OnBeforeAdd rejects the point. The X list alone decides the
    // position; extra lists insert their TempValue.
    virtual int AddXYPoint(double x, double y, const std::string& label = {}, TColor colour = clPlotColor);
    // AddXYPoint (x[i], y[i]) for i = 0 .. count-1, no label or colour:
    // the same points, events and lists, in one step in the plain case
    // (inside an update, no OnBeforeAdd, only X and Y, no colour or label
    // lists, every point going last), which function refills meet. Types
    // that override AddXYPoint have lists of their own, so they never take
    // the plain case.
    void AppendXYPoints(const double* x, const double* y, int count);
    // At the next position.
    virtual int AddValue(double value, const std::string& label = {}, TColor colour = clPlotColor);
    // Null points have colour clNone; they keep their values.
    virtual int AddNullPoint(const std::string& label = {});
    virtual int AddNullXYPoint(double x, double y, const std::string& label = {});
    // The coordinates of a source's point i; returns the new index.
    virtual int AddPointValuesFrom(TChartSeries& source, int index);
    // Coordinates, colour and label of a source's point i.
    virtual void AddPointFrom(TChartSeries& source, int index);
    // Refills the series with the points of the source.
    virtual void CopyValuesFrom(TChartSeries& source);
    // True for any other series.
    virtual bool DiffersFrom(const TChartSeries& source) const { return &source != this; }
    // Raises ChartException outside 0..Count-1, changing nothing.
    virtual void DeletePoint(int index);
    // The points of the run that exist (nothing for count < 1).
    virtual void DeletePointRange(int index, int count);
    virtual void SourcePointDeleted(TChartSeries& source, int index);
    virtual void ClearValueLists();
    // Also on an empty series: fires OnClearValues.
    virtual void ClearPoints();
    virtual int ValuesCount() const { return FXValues->Count(); }
    int GetPointCount() const { return ValuesCount(); }
    virtual double GetXValue(int index) const { return FXValues->Value(index); }
    virtual double GetYValue(int index) const { return FYValues->Value(index); }
    virtual void SwapPoints(int index1, int index2);
    // Sorts by the mandatory list's Order (when it has one) and renumbers
    // the positions 0, 1, 2 ... unless a source feeds them.
    virtual void SortByOrder();

    // ---- Colours and labels
    // The point's own colour, else the palette's (ColorEachPoint), else
    // SeriesColor.
    virtual TColor PointColor(int index) const;
    // Indexes outside the points are ignored.
    void SetPointColor(int index, TColor colour);
    // The point's own colour; clPlotColor when it has none.
    TColor StoredColor(int index) const;
    bool HasColorList() const { return FColors.has_value(); }
    bool IsNullPoint(int index) const { return PointColor(index) == clNone; }
    TLabelsList& Labels() { return FLabels; }
    const TLabelsList& Labels() const { return FLabels; }

    // ---- Statistics for the axes (null points included)
    virtual double HighestX() const { return FXValues->HighestValue(); }
    virtual double HighestY() const { return FYValues->HighestValue(); }
    virtual double LowestX() const { return FXValues->LowestValue(); }
    virtual double LowestY() const { return FYValues->LowestValue(); }
    // The effective Z order: ZOrder when fixed, else the slot drawing gave.
    virtual double HighestZ() const { return EffectiveZOrder(); }
    virtual double LowestZ() const { return EffectiveZOrder(); }
    int EffectiveZOrder() const { return FZOrder != -1 ? FZOrder : FDepthSlot; }
    void SetDepthSlot(int slot) { FDepthSlot = slot; }
    int DepthSlot() const { return FDepthSlot; }

    // ---- Updates
    void BeginUpdate() { ++FUpdateCount; }
    // Back at 0: the dependents refresh and the chart hears of new data.
    void EndUpdate();
    bool Updating() const { return FUpdateCount > 0; }
    // The dependents refresh; the chart's listeners hear of new data.
    void NotifyDataChanged();
    // After a point was added: OnAfterAdd, the dependents, a repaint.
    virtual void PointAdded(int index);
    // Passes a change to the series that take this one as their source.
    virtual void NotifyDependents(TDependentChange change, int index);
    // Asks the chart to refill the series from its source (not while
    // updating).
    void ReloadData();
    virtual bool UsesAxes() const { return true; }

    // ---- Texts
    // The mandatory value of the point.
    virtual double MarkValue(int index) const { return FMandatory->Value(index); }
    virtual double ValueForLegend(int index) const { return MarkValue(index); }
    virtual int LegendToValueIndex(int legendIndex) const { return legendIndex; }
    // The colour of a legend row: its point's.
    virtual TColor LegendItemColor(int legendIndex) const { return PointColor(LegendToValueIndex(legendIndex)); }
    // The text of the point's mark in Marks.Style, as OnGetMarkText leaves it.
    std::string MarkText(int index) const;
    std::string LegendText(int legendIndex, TLegendTextStyle style) const;
    // The legend that lists this series' rows, when it has one of its own
    // (nothing: the chart's).
    virtual const TCustomChartLegend* OwnLegend() const { return nullptr; }

    // ---- Legend symbols
    // The symbol of a legend row (-1: the whole series) in r, with the
    // pen and background the legend lends.
    virtual void DrawLegendSymbol(int legendIndex, const TRect& r, const TLegendSymbolLook& look);
    // Lets a series change the symbol's background and brush style.
    virtual void PrepareLegendSymbol(int /*legendIndex*/, TColor& /*backColour*/, TBrushStyle& /*style*/) {}
    // r in the canvas brush; a symbol the colour of the legend gets an
    // outline (white on black) so it still shows.
    virtual void DrawPointRect(int legendIndex, const TRect& r, const TLegendSymbolLook& look);
    // |value| in percent of the mandatory list's total of absolute values
    // (100 when the total is 0); with the total: "... of total".
    std::string PercentText(int index, bool withTotal) const;
    // The widest mark text line over the points whose mark format is
    // visible, in pixels on the canvas.
    int MaxMarkWidth(TPlotCanvas3D& canvas);

    // ---- Mouse
    // Fired by the chart's click routing.
    std::function<void(TChartSeries* sender, int valueIndex, TMouseButton button, TShiftState shift, int x, int y)>
        OnClick, OnDblClick;
    TNotifyEvent OnMouseEnter, OnMouseLeave;
    // The point under the pixel; none (-1) in the base, series types find
    // their own.
    virtual int PointAtPixel(int /*x*/, int /*y*/) const { return -1; }
    // A series with a cursor or mouse-over events looks for its point under
    // the mouse: over one it shows its cursor, fires OnMouseEnter on coming
    // and answers true; off its points it fires OnMouseLeave on going.
    bool CheckMouse(int x, int y);
    bool MouseOver() const { return FMouseOver; }
    // The marks of the visible points: every DrawEvery-th point that is not
    // null and has a text, centred on top of the point, placed by
    // DrawPointMark.
    virtual void DrawAllMarks();
    // Series types move the computed position first; the base draws the
    // mark in the point's colour.
    virtual void DrawPointMark(int index, const std::string& text, TSeriesMarkPosition& position);

    // ---- Drawing
    std::function<void(void* sender)> BeforeDrawValues, AfterDrawValues;
    // The points inside the chart rectangle along the position axis.
    void CalcVisibleRange();
    // Whether that range follows the points' positions (VisibleRangeByX):
    // not for a series that draws its points elsewhere.
    virtual bool VisibleRangeByPosition() const { return VisibleRangeByX; }
    virtual void DrawValueRange();
    // One point (nothing in the base).
    virtual void DrawPoint(int /*index*/) {}
    virtual bool DrawValuesForward() const;
    virtual bool DrawSeriesForward(int index) const;
    virtual void FireBeforeDrawValues() {
        if (BeforeDrawValues) BeforeDrawValues(this);
    }
    virtual void FireAfterDrawValues() {
        if (AfterDrawValues) AfterDrawValues(this);
    }
    // Pixel positions on the axes in use (0 without a chart).
    virtual int XScreenPos(int index) const { return CalcXPos(FXValues->Value(index)); }
    virtual int YScreenPos(int index) const { return CalcYPos(FYValues->Value(index)); }
    int CalcXPos(double value) const;
    int CalcYPos(double value) const;
    // Along the mandatory value's axis.
    int CalcPos(double value) const { return FYMandatory ? CalcYPos(value) : CalcXPos(value); }
    // Takes a depth slot from the chart's depth counter.
    virtual void CalcZOrder();
    virtual bool SharesDepthWithOthers() const;
    bool FirstOfDepthSlot() const;

    // ---- Sample values
    // n < 0 raises ChartException; 0 takes the sample count (25 when 0).
    // Reseeds the shared random generator with a value drawn from it.
    virtual void FillWithSamples(int n);
    // A random walk of n points over the sample bounds; the last index.
    virtual int AddRandomValues(int n);
    virtual int DefaultSampleCount() const { return 25; }
    // The look of a gallery preview: four samples, small hidden marks on
    // every other point, one colour (a palette colour, else silver).
    virtual void PrepareForGallery(bool colours);
    int SampleCount() const { return FSampleCount; }
    void SetSampleCount(int v) { FSampleCount = v; }
    // Gallery variants: "Normal" in the base.
    virtual void FillSubGallery(const std::function<void(const std::string&)>& add) const;
    virtual void ApplySubGalleryVariant(int /*variant*/) {}

    // ---- Flags
    // Entered or loaded points (stored with the series), not made by a
    // source, a function or sample filling.
    bool ManualData() const { return FManualData; }
    void SetManualData(bool v) { FManualData = v; }
    bool DoNotSaveData = false;
    bool ForceSaveData = false;
    // Pie series clear these.
    bool SeriesColorInUse = true;
    bool XValuesMatter = true;
    bool VisibleRangeByX = true;
    bool KeepPointBeyondEnd = false;
    bool SinglePointFunctionResult = true;
    int StartZ = 0, MiddleZ = 0, EndZ = 0;
    // Computed with the visible range; -1 until then.
    int FirstVisibleIndex() const { return FFirstVisible; }
    int LastVisibleIndex() const { return FLastVisible; }

protected:
    // A source freed while this series is off its dependents list.
    void Notification(TComponent* component, TOperation operation) override;
    // The bounds of sample values: positions from MinX by StepX, values over
    // MinY..MinY + SpanY.
    struct TSampleBounds {
        double MinX = 0, StepX = 1, MinY = 0, SpanY = 0;
    };
    virtual TSampleBounds SampleBounds(int n) const;
    // The text pieces of a point.
    std::string ValueText(int index) const;
    std::string XText(double position) const;

private:
    // Inserts the colour and label of a new point at index.
    void InsertColorAndLabel(int index, TColor colour, const std::string& label);
    // Resolves the axes in use from the chart.
    void ResolveAxes();
    // Raises unless the chart takes source for this series and the source
    // does not feed on this series.
    void CheckDataSource(TComponent* source);
    // Leaves the dependents lists of the sources, forgets them and, unless
    // the points are the series' own, clears them.
    void DropDataSources();
    // Joins the dependents of every series source (again).
    void FollowSources();
    void StopFollowingSources();

    std::vector<TComponent*> FDataSources;
    std::vector<std::string> FLoadedSourceNames;
    TChartSeriesList FDependents;
    TSourceChanges FFollowed{scDeletions, scModifications, scAdditions, scClearing};
    TPlotFunction* FFunction = nullptr;
    bool FDestroying = false;

    TColor FSeriesColor = clPlotColor;
    bool FColorEachPoint = false;
    std::optional<std::vector<TColor>> FColors;
    std::string FColorSource;
    int FCursor = 0;
    int FDepth = -1;
    int FFirstVisible = -1, FLastVisible = -1;
    bool FMouseOver = false;
    TChartAxis* FHorizAxisInUse = nullptr;
    TChartAxis* FVertAxisInUse = nullptr;
    std::string FXLabelsSource;
    std::unique_ptr<TSeriesMarks> FMarks;
    std::string FPercentFormat;
    std::string FValueFormat;
    TChartValueLists FValuesList;
    TChartValueList* FXValues = nullptr;
    TLabelsList FLabels{this};
    TChartValueList* FYValues = nullptr;
    THorizAxis FHorizAxis = aBottomAxis;
    TChartAxis* FCustomHorizAxis = nullptr;
    TChartAxis* FCustomVertAxis = nullptr;
    int FZOrder = -1;
    TVertAxis FVertAxis = aLeftAxis;
    bool FManualData = false;
    int FSampleCount = 0;
    int FUpdateCount = 0;
    int FDepthSlot = 0;
    TChartValueList* FMandatory = nullptr;
    TChartValueList* FNotMandatory = nullptr;
    bool FYMandatory = true;
};

// The data-source classes other than series that the series editor could
// offer; none exist here, so the list stays empty.
std::vector<const TClassInfo*>& DataSourceStyleList();

} // namespace sx
