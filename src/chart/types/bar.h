#pragma once
// Bar series: TBarSeries draws one vertical bar per point from an origin to
// its Y value at its X position, THorizBarSeries the mirror along the
// vertical axis. TCustomBarSeries holds what both share, written once over a
// category axis (where the bars stand) and a value axis (how long they are):
// the bar width, how the bar series of a chart share a category (MultiBar),
// origins and stacking, the axis extremes and margins, depth order and hit
// tests.
//
// Before each drawing BeforeChartDraw counts the bar series of the same
// class that share a category: N of them, this one the P-th, M category
// slots. Series of other bar classes are never counted together.
#include "chart/base/gradientsettings.h"
#include "chart/series/series.h"

#include <functional>

namespace sx {

enum TBarStyle : uint8_t {
    bsRectangle, bsPyramid, bsInvPyramid, bsCilinder, bsEllipse, bsArrow, bsRectGradient, bsCone, bsBevel,
};
enum TMultiBar : uint8_t { mbNone, mbSide, mbStacked, mbStacked100, mbSideAll, mbSelfStack };

class TCustomBarSeries;
using TGetBarStyleEvent = std::function<void(TCustomBarSeries* sender, int valueIndex, TBarStyle& style)>;

// The fill of gradient bars; Relative shades each bar by its value.
class TBarSeriesGradient : public TCustomPlotGradient {
    SX_CLASS_INFO()
public:
    explicit TBarSeriesGradient(TNotifyEvent onChange = {});

    bool Relative() const { return FRelative; }
    void SetRelative(bool v) { Store(FRelative, v); }
    void Assign(const TPersistent& source) override;

private:
    bool FRelative = false;
};

class TCustomBarSeries : public TChartSeries {
    SX_CLASS_INFO()
public:
    explicit TCustomBarSeries(TComponent* owner = nullptr);
    ~TCustomBarSeries() override;

    // ---- Published properties
    bool AutoBarSize() const { return FAutoBarSize; }
    void SetAutoBarSize(bool v) { UpdateField(FAutoBarSize, v); }
    bool AutoMarkPosition() const { return FAutoMarkPosition; }
    void SetAutoMarkPosition(bool v) { UpdateField(FAutoMarkPosition, v); }
    TBarStyle BarStyle() const { return FBarStyle; }
    void SetBarStyle(TBarStyle v) { UpdateField(FBarStyle, v); }
    int BarWidthPercent() const { return FBarWidthPercent; }
    void SetBarWidthPercent(int v) { UpdateField(FBarWidthPercent, v); }
    int BevelSize() const { return FBevelSize; }
    void SetBevelSize(int v) { UpdateField(FBevelSize, v); }
    bool Dark3D() const { return FDark3D; }
    void SetDark3D(bool v) { UpdateField(FDark3D, v); }
    TBarSeriesGradient& Gradient() { return *FGradient; }
    const TBarSeriesGradient* GradientIfAny() const { return FGradient.get(); }
    void SetGradient(const TBarSeriesGradient* gradient);
    // Copied to every bar series of the same class on the chart.
    TMultiBar MultiBar() const { return FMultiBar; }
    void SetMultiBar(TMultiBar v);
    int OffsetPercent() const { return FOffsetPercent; }
    void SetOffsetPercent(int v) { UpdateField(FOffsetPercent, v); }
    // Copied to every bar series of the same class on the chart.
    bool SideMargins() const { return FSideMargins; }
    void SetSideMargins(bool v);
    int StackGroup() const { return FStackGroup; }
    void SetStackGroup(int v) { UpdateField(FStackGroup, v); }
    bool UseYOrigin() const { return FUseYOrigin; }
    void SetUseYOrigin(bool v) { UpdateField(FUseYOrigin, v); }
    double YOrigin() const { return FYOrigin; }
    void SetYOrigin(double v) { UpdateField(FYOrigin, v); }
    // A fixed bar width in pixels; 0 computes it.
    int CustomBarWidth() const { return FCustomBarWidth; }
    void SetCustomBarWidth(int v) { UpdateField(FCustomBarWidth, v); }
    TChartBrush& BarBrush() { return Brush(); }
    TChartPen& BarPen() { return Pen(); }
    TGetBarStyleEvent OnGetBarStyle;

    // ---- Working state of the current drawing
    int NumBars() const { return FNumBars; }
    int BarPosition() const { return FBarPosition; }
    int PrecedingPoints() const { return FPrecedingPoints; }
    int MaxBarPoints() const { return FMaxBarPoints; }
    // The bar width in pixels as BeforeChartDraw and the axes left it.
    int BarWidth() const { return CalcBarWidth(); }

    // ---- The chart
    // Joins, then takes MultiBar and SideMargins from the first bar series
    // of the same class already there.
    void SetParentChart(TCustomAxisPanel* chart) override;
    void BeforeChartDraw() override;
    void CalcZOrder() override;
    bool SharesDepthWithOthers() const override;
    std::string EditorClassName() const override { return "TBarSeriesEditor"; }

    // ---- Values and positions
    // The value the bar starts at; with wholeStack the whole category's
    // stack of the same sign (this series included).
    double PointOrigin(int index, bool wholeStack) const;
    // The pixel of the bar's origin end on the value axis.
    int BarEndPosition(int index, int defaultPixel) const;
    // The bar's start on the category axis and its end on the value axis.
    int CategoryScreenPos(int index) const;
    int ValueScreenPos(int index) const;
    // The room of one mark beside a bar; 0 without points or shown marks.
    virtual int MarkLength(int index);
    int MarksExtent() const;

    // The extremes along the category and the value axis, stacking and
    // origin included.
    double MaxCategory() const;
    double MinCategory() const;
    double MaxValue() const;
    double MinValue() const;
    // Self-stacked points stand in the series' own column, whatever their
    // positions: every one of them is drawn there.
    bool VisibleRangeByPosition() const override;

    // ---- Hit tests
    // Whether the pixel lies in the bar of the point (2D).
    bool InBar(int index, TPoint p) const;
    // The first visible point whose bar holds the pixel; -1.
    int PointAtPixel(int x, int y) const;

    // ---- Legend symbol: the bar's pen and brush, a rectangle.
    void PrepareLegendSymbol(int legendIndex, TColor& back, TBrushStyle& style) override;

    // ---- Gallery
    void FillSubGallery(const std::function<void(const std::string&)>& add) const override;
    void ApplySubGalleryVariant(int variant) override;
    bool SubGalleryStacks() const { return true; }
    void PrepareForGallery(bool colours) override;
    int DefaultSampleCount() const override;

protected:
    // True for TBarSeries: bars stand on the horizontal axis.
    virtual bool Vertical() const = 0;
    TChartAxis* CategoryAxis() const { return Vertical() ? GetHorizAxis() : GetVertAxis(); }
    TChartAxis* ValueAxis() const { return Vertical() ? GetVertAxis() : GetHorizAxis(); }
    int CategoryPixel(double v) const { return Vertical() ? CalcXPos(v) : CalcYPos(v); }
    int ValuePixel(double v) const { return Vertical() ? CalcYPos(v) : CalcXPos(v); }
    // The pixel of the value axis where a bar of nothing lies.
    int DefaultEndPixel() const;
    // The same class (either is an instance of the other's class).
    bool SameBarClass(const TChartSeries* other) const;
    int CalcBarWidth() const;
    // Grows both margins along the category axis.
    void CategoryMargins(int& start, int& end) const;
    // The margins along the value axis: low below the origin, high above.
    void ValueMargins(int& low, int& high) const;
    // Pen and brush of a bar in its colour.
    void PrepareBar(TColor colour);
    // A rectangle that keeps its colour when too small for pen and fill.
    void BarRectangle(const TRect& r, TColor colour);
    TBarStyle StyleOf(int index);
    // The bar in its style, flat or at the series' depths, then its
    // gradient or bevel.
    void DrawStyledBar(int index, const TRect& r);
    void DrawGradientBar(int index, const TRect& r, TColor colour);
    void DrawBevelBar(const TRect& r, TColor colour);
public:
    // The gradient's end: the bar colour, or with Relative the share of
    // the way from the start colour that the value takes of the range.
    TColor GradientEndColor(int index, TColor colour) const;
protected:
    // The far edge of a bar along the category axis: start + W + 1, or for
    // bars filling their slot the start of the neighbour step points away.
    int FarCategoryEdge(int index, int start, int step) const;
    // Copies MultiBar and SideMargins to the other bar series of the class.
    void ShareGrouping();

private:
    bool FAutoBarSize = false;
    bool FAutoMarkPosition = true;
    TBarStyle FBarStyle = bsRectangle;
    int FBarWidthPercent = 70;
    int FBevelSize = 1;
    bool FDark3D = true;
    std::unique_ptr<TBarSeriesGradient> FGradient;
    TMultiBar FMultiBar = mbSide;
    int FOffsetPercent = 0;
    bool FSideMargins = true;
    int FStackGroup = 0;
    bool FUseYOrigin = true;
    double FYOrigin = 0;
    int FCustomBarWidth = 0;

    int FNumBars = 0, FBarPosition = 1, FPrecedingPoints = 0, FMaxBarPoints = -1;
};

class TBarSeries : public TCustomBarSeries {
    SX_CLASS_INFO()
public:
    explicit TBarSeries(TComponent* owner = nullptr);

    void HorizontalAxisMargins(int& left, int& right) const override;
    void VerticalAxisMargins(int& top, int& bottom) const override;
    int XScreenPos(int index) const override { return CategoryScreenPos(index); }
    int YScreenPos(int index) const override { return ValueScreenPos(index); }
    double HighestX() const override { return MaxCategory(); }
    double LowestX() const override { return MinCategory(); }
    double HighestY() const override { return MaxValue(); }
    double LowestY() const override { return MinValue(); }
    bool DrawSeriesForward(int index) const override;
    void DrawPoint(int index) override;
    // Above the bar's value end (below a bar growing down) by the callout,
    // moved to the bar's middle, off the earlier marks with
    // AutoMarkPosition.
    void DrawPointMark(int index, const std::string& text, TSeriesMarkPosition& position) override;
    // low and high are the bar's top and bottom y.
    virtual void DrawBar(int index, int low, int high);

protected:
    bool Vertical() const override { return true; }

private:
    int FLeft = 0, FRight = 0;
};

class THorizBarSeries : public TCustomBarSeries {
    SX_CLASS_INFO()
public:
    explicit THorizBarSeries(TComponent* owner = nullptr);

    int CustomBarHeight() const { return CustomBarWidth(); }
    void SetCustomBarHeight(int v) { SetCustomBarWidth(v); }

    void HorizontalAxisMargins(int& left, int& right) const override;
    void VerticalAxisMargins(int& top, int& bottom) const override;
    int XScreenPos(int index) const override { return ValueScreenPos(index); }
    int YScreenPos(int index) const override { return CategoryScreenPos(index); }
    double HighestX() const override { return MaxValue(); }
    double LowestX() const override { return MinValue(); }
    double HighestY() const override { return MaxCategory(); }
    double LowestY() const override { return MinCategory(); }
    bool DrawSeriesForward(int index) const override;
    void DrawPoint(int index) override;
    int MarkLength(int index) override;
    // Beside the bar's value end by the callout, on the bar's middle.
    void DrawPointMark(int index, const std::string& text, TSeriesMarkPosition& position) override;
    // low and high are the bar's left and right x.
    virtual void DrawBar(int index, int low, int high);

protected:
    bool Vertical() const override { return false; }

private:
    int FTop = 0, FBottom = 0;
};

} // namespace sx
