#pragma once
// The chart a form places: the axis panel with four titles, the walls, the
// legend, mouse zoom and panning with one undo, click routing to the part
// under the mouse and wheel scrolling. The axis panel runs the draw pass;
// the chart fills in its hooks for the plot rectangle, titles, legend and
// walls.
//
// The mouse half (zoom, panning, wheel, clicks and the Qt events) lives in
// chartmouse.cpp.
#include "chart/control/axispanel.h"
#include "chart/control/legend.h"
#include "chart/control/wallstitles.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class QMouseEvent;
class QWheelEvent;

namespace sx {

class TCustomChart;

// One axis's scales as they were before the first zoom or scroll: 19
// bytes, packed.
#pragma pack(push, 1)
struct TAxisSavedScales {
    bool Auto = false;
    bool AutoMin = false;
    bool AutoMax = false;
    double Min = 0;
    double Max = 0;
};
#pragma pack(pop)
static_assert(sizeof(TAxisSavedScales) == 19);
// One record per axis of the axis list, in its order.
using TAllAxisSavedScales = std::vector<TAxisSavedScales>;

// The part of the chart under a point.
enum TChartClickedPartStyle : uint8_t {
    cpNone, cpLegend, cpAxis, cpSeries, cpTitle, cpFoot, cpChartRect, cpSeriesMarks, cpSubTitle, cpSubFoot,
};
struct TChartPartHit {
    TChartClickedPartStyle Part = cpNone;
    int PointIndex = -1;
    TChartSeries* ASeries = nullptr;
    TChartAxis* AAxis = nullptr;
};

using TChartAllowScrollEvent = std::function<void(TChartAxis* axis, double& newMin, double& newMax, bool& allow)>;
using TChartClick = std::function<void(TCustomChart* chart, TMouseButton, TShiftState, int x, int y)>;
using TChartClickAxis =
    std::function<void(TCustomChart* chart, TChartAxis* axis, TMouseButton, TShiftState, int x, int y)>;
using TChartClickSeries = std::function<void(TCustomChart* chart, TChartSeries* series, int valueIndex, TMouseButton,
                                             TShiftState, int x, int y)>;
using TChartClickTitle =
    std::function<void(TCustomChart* chart, TChartTitle* title, TMouseButton, TShiftState, int x, int y)>;
using TOnGetLegendPos = std::function<void(TCustomChart* chart, int index, int& x, int& y, int& xColor)>;
using TOnGetLegendRect = std::function<void(TCustomChart* chart, TRect& rect)>;
using TOnGetLegendText =
    std::function<void(TCustomAxisPanel* chart, TLegendStyle style, int index, std::string& text)>;
// The class library's wheel events: a handler that sets handled ends the
// wheel step.
using TMouseWheelEvent = std::function<void(TShiftState, int wheelDelta, TPoint mousePos, bool& handled)>;
using TMouseWheelUpDownEvent = std::function<void(TShiftState, TPoint mousePos, bool& handled)>;

// What every chart of the program shares: the wheel scrolls the vertical
// axes, and the keys that must be down for panning.
inline bool ChartWheelScroll = true;
inline TShiftState ChartPanningShift;

class TCustomChart : public TCustomAxisPanel {
    SX_CLASS_INFO()
public:
    explicit TCustomChart(TComponent* owner = nullptr, QWidget* parent = nullptr);
    ~TCustomChart() override;

    // ---- Titles, walls and legend
    TChartTitle& Title() { return *FTitle; }
    const TChartTitle* TitleIfAny() const { return FTitle.get(); }
    void SetTitle(const TChartTitle* v);
    TChartTitle& SubTitle() { return *FSubTitle; }
    const TChartTitle* SubTitleIfAny() const { return FSubTitle.get(); }
    void SetSubTitle(const TChartTitle* v);
    TChartFootTitle& Foot() { return *FFoot; }
    const TChartFootTitle* FootIfAny() const { return FFoot.get(); }
    void SetFoot(const TChartFootTitle* v);
    TChartFootTitle& SubFoot() { return *FSubFoot; }
    const TChartFootTitle* SubFootIfAny() const { return FSubFoot.get(); }
    void SetSubFoot(const TChartFootTitle* v);
    TChartWalls& Walls() { return *FWalls; }
    const TChartWalls& Walls() const { return *FWalls; }
    TChartBackWall& BackWall() { return FWalls->Back(); }
    const TChartBackWall* BackWallIfAny() const { return &FWalls->Back(); }
    void SetBackWall(const TChartBackWall* v);
    TChartWall& LeftWall() { return FWalls->Left(); }
    const TChartWall* LeftWallIfAny() const { return &FWalls->Left(); }
    void SetLeftWall(const TChartWall* v);
    TChartWall& BottomWall() { return FWalls->Bottom(); }
    const TChartWall* BottomWallIfAny() const { return &FWalls->Bottom(); }
    void SetBottomWall(const TChartWall* v);
    TChartRightWall& RightWall() { return FWalls->Right(); }
    const TChartRightWall* RightWallIfAny() const { return &FWalls->Right(); }
    void SetRightWall(const TChartRightWall* v);
    // The back wall's pen.
    TChartPen& Frame() { return FWalls->Back().Pen(); }
    const TChartPen* FrameIfAny() const { return FWalls->Back().PenIfAny(); }
    void SetFrame(const TChartPen* v);
    TChartLegend& Legend() { return *FLegend; }
    const TChartLegend* LegendIfAny() const { return FLegend.get(); }
    void SetLegend(const TChartLegend* v);

    // ---- Mouse settings and events
    TMouseButton ScrollMouseButton() const { return FScrollMouseButton; }
    void SetScrollMouseButton(TMouseButton v) { FScrollMouseButton = v; }
    TChartAllowScrollEvent OnAllowScroll;
    TChartClickAxis OnClickAxis;
    TChartClick OnClickBackground;
    TChartClick OnClickLegend;
    TChartClickSeries OnClickSeries;
    TChartClickTitle OnClickTitle;
    TMouseWheelEvent OnMouseWheel;
    TMouseWheelUpDownEvent OnMouseWheelDown, OnMouseWheelUp;

    // ---- Legend events and what the legend leaves for the series
    TOnGetLegendPos OnGetLegendPos;
    TOnGetLegendRect OnGetLegendRect;
    TOnGetLegendText OnGetLegendText;
    // Set by the legend before it draws its rows: nothing means each series
    // draws its symbol with its own pen.
    const TChartPen* LegendPen = nullptr;
    TColor LegendColor = clWhite;

    // ---- Saved scales: those before the first zoom or scroll
    TAllAxisSavedScales& SavedScales() { return FSavedScales; }
    // True while no saved scales wait for UndoZoom.
    bool AxisScalesRestored = true;

    // ---- Chart
    TColor BackgroundColor() const override;
    bool IsFreeSeriesColor(TColor colour, bool checkBackColours) override;
    int GetAxisWallSize(const TChartAxis* axis) const override;
    void CalcPlotRect() override;
    void DrawTitlesAndLegend(bool beforeSeries) override;
    void DrawWalls() override;
    std::string GetLegendItemText(TChartSeries* series, int valueIndex) const override;
    // Every series, then every tool (none exist).
    virtual void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root);
    // Nothing: no other source kind exists.
    virtual void FillSeriesSourceItems(TChartSeries*, const std::function<void(const std::string&)>&) {}
    // The names of the value lists of the series' source series.
    virtual void FillValueSourceItems(TChartValueList* valueList, const std::function<void(const std::string&)>& proc);
    // No active series, or one that uses axes.
    bool NeedsWalls() const;
    // The axis title, else "Left Axis", "Top Axis", ... by kind.
    void GetAxisDisplayName(const TChartAxis* axis, std::string& text);
    TChartSeries* FirstActiveSeries() const;

    // ---- Walls (the chart rectangle at the time)
    void PrepareWallCanvas(TChartWall& wall);
    void DrawBackWall();
    void DrawLeftWall();
    void DrawRightWall();
    void DrawBottomWall();
    bool RightWallInFront();
    bool LeftWallInFront();

    // ---- Mouse (chartmouse.cpp)
    TChartPartHit CalcClickedPart(TPoint point, bool onlyClickable);
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    // Zooms the axes to the values of the rectangle's pixels.
    virtual void ZoomRect(const TRect& rect);
    void ZoomValues(double topMin, double topMax, double bottomMin, double bottomMax, double leftMin,
                    double leftMax, double rightMin, double rightMax);
    // The scales before the first zoom or scroll, then the panel's undo.
    void UndoZoom() override;
    // The wheel handlers: the events first, then the axes scroll.
    virtual bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos);
    virtual bool DoMouseWheelDown(TShiftState shift, TPoint mousePos);
    virtual bool DoMouseWheelUp(TShiftState shift, TPoint mousePos);

    // Foot, Legend, ScrollMouseButton, SubFoot, SubTitle, Title and Walls
    // of another chart, then the axis panel's settings.
    void Assign(const TPersistent& source) override;
    // "BackColor" (read only): the back wall's colour.
    void DefineProperties(std::vector<TDefinedProperty>& properties) override;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // ---- Mouse pieces (chartmouse.cpp)
    // Keeps the scales of every axis unless some are kept already.
    void SaveScalesOnce();
    // Repaints at once: one frame of an animated zoom.
    void RefreshFrame();
    bool StartZoom(TMouseButton button, TShiftState shift, int x, int y);
    void ZoomEnd(int& x, int& y) const;
    bool StartPanning(TMouseButton button, TShiftState shift, int x, int y);
    // Moves the axes of one orientation by the values between two pixels;
    // true when the panning mode allows that orientation.
    bool ScrollAxes(bool horizontal, int previous, int now);
    void PanTo(int x, int y);
    TChartTitle* TitleOfPart(TChartClickedPartStyle part);
    void ToolsMouseEvent(TPlotMouseEventKind kind, TMouseButton button, TShiftState shift, int x, int y);
    void ScrollVerticalAxes(int percent);

    int FWheelAccumulator = 0;
    // Blending and gradient of a wall plane over its corners.
    std::unique_ptr<TPlotBlend> BeginWallPlane(TChartWall& wall, std::span<const TPoint3D> corners);
    bool WallSideCulled(int x);

    std::unique_ptr<TChartTitle> FTitle, FSubTitle;
    std::unique_ptr<TChartFootTitle> FFoot, FSubFoot;
    std::unique_ptr<TChartWalls> FWalls;
    std::unique_ptr<TChartLegend> FLegend;
    TMouseButton FScrollMouseButton = mbRight;
    TAllAxisSavedScales FSavedScales;
};

// The chart with its properties published.
class TChart : public TCustomChart {
    SX_CLASS_INFO()
public:
    explicit TChart(TComponent* owner = nullptr, QWidget* parent = nullptr) : TCustomChart(owner, parent) {}
};

} // namespace sx
