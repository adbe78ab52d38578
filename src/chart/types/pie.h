#pragma once
// Pie series. TCircledSeries places a circle (or ellipse) inside the chart
// rectangle, keeps it round on screen when asked, converts between angles
// and pixels, and gives the chart a pie-friendly 3D view while it is shown.
// TPieSeries draws each point as a slice whose angle follows |value|: part
// of a circle (AngleSize), rotated, exploded, shadowed, patterned, with
// small slices grouped into one "other" slice before each drawing.
#include "chart/series/series.h"

#include <memory>
#include <string>
#include <vector>

namespace sx {

class TChartLegend;
class TView3DOptions;

class TCircledSeries : public TChartSeries {
    SX_CLASS_INFO()
public:
    explicit TCircledSeries(TComponent* owner = nullptr);
    ~TCircledSeries() override;

    // Copied to every series of the chart of this class.
    bool Circled() const { return FCircled; }
    void SetCircled(bool v);
    int CustomXRadius() const { return FCustomXRadius; }
    void SetCustomXRadius(int v);
    int CustomYRadius() const { return FCustomYRadius; }
    void SetCustomYRadius(int v);
    // Degrees, stored modulo 360.
    int RotationAngle() const { return FRotationAngle; }
    void SetRotationAngle(int v);
    TColor CircleBackColor() const { return FCircleBackColor; }
    void SetCircleBackColor(TColor v) { UpdateField(FCircleBackColor, v); }
    bool HasCircleBackColor() const { return FCircleBackColor != clPlotColor && FCircleBackColor != clNone; }
    // The back colour patterned slices draw on.
    TColor ResolvedBackColor() const;

    int XRadius() const { return FXRadius; }
    int YRadius() const { return FYRadius; }
    int XCenter() const { return FXCenter; }
    int YCenter() const { return FYCenter; }
    const TRect& CircleRect() const { return FCircleRect; }
    int CircleWidth() const { return FCircleRect.Right - FCircleRect.Left; }
    int CircleHeight() const { return FCircleRect.Bottom - FCircleRect.Top; }

    // Angles run counter-clockwise from three o'clock, in radians.
    TPoint AngleToPos(double angle, double xRadius, double yRadius) const;
    double PointToAngle(int x, int y) const;

    void Assign(const TPersistent& source) override;
    void SetActive(bool v) override;
    void SetParentChart(TCustomAxisPanel* chart) override;
    // Places the circle before the values are drawn.
    void FireBeforeDrawValues() override;
    bool UsesAxis(const TChartAxis*) const override { return true; }
    bool UsesAxes() const override { return false; }
    // restore: give the chart back its own 3D options (leaving it, hidden,
    // going away); else save them once and show the pie's.
    virtual void Restore3DView(bool restore);
    // The circle inside the chart rectangle (marks, roundness, radii).
    void PlaceCircle();

protected:
    void SetCircleRect(const TRect& r);
    void SetRadii(int x, int y) {
        FXRadius = x;
        FYRadius = y;
    }
    void NormalizeCircle();
    double RotationRadians() const { return FRotation; }

private:
    bool FCircled = false;
    int FCustomXRadius = 0, FCustomYRadius = 0;
    int FRotationAngle = 0;
    double FRotation = 0;
    TColor FCircleBackColor = clPlotColor;
    int FXRadius = 0, FYRadius = 0, FXCenter = 0, FYCenter = 0;
    TRect FCircleRect{};
    std::unique_ptr<TView3DOptions> FSavedView;
    bool FGoing = false;
};

enum TPieOtherStyle : uint8_t { poNone, poBelowPercent, poBelowValue };

class TPieSeries;

// How small slices are grouped into one.
class TPieOtherSlice : public TPersistent {
    SX_CLASS_INFO()
public:
    explicit TPieOtherSlice(TPieSeries* owner = nullptr);
    ~TPieOtherSlice() override;

    TColor Color() const { return FColor; }
    void SetColor(TColor v) { Store(FColor, v); }
    TPieOtherStyle Style() const { return FStyle; }
    void SetStyle(TPieOtherStyle v) { Store(FStyle, v); }
    // Empty reads as "Other".
    std::string Text() const;
    const std::string& StoredText() const { return FText; }
    void SetText(const std::string& v) { Store(FText, v); }
    double Value() const { return FValue; }
    void SetValue(double v) { Store(FValue, v); }
    // The grouped points' own legend, made on first read: hidden, on the
    // owner's chart, listing the owner.
    TChartLegend& Legend();
    const TChartLegend* LegendIfAny() const { return FLegend.get(); }
    // Nothing frees it; a legend is copied in and lists the owner.
    void SetLegend(const TChartLegend* v);
    // The owner moved to another chart: the legend moves with it, keeping
    // its settings (it must not outlive the chart it was made for).
    void ChartChanged();
    void Assign(const TPersistent& source) override;

private:
    TPieSeries* FOwner;
    std::unique_ptr<TChartLegend> FLegend;
    TColor FColor = clPlotColor;
    TPieOtherStyle FStyle = poNone;
    std::string FText;
    double FValue = 0;
};

// X value of the point that stands for the grouped slices.
constexpr double PieOtherFlag = 2147483647;

class TPieSeries : public TCircledSeries {
    SX_CLASS_INFO()
public:
    explicit TPieSeries(TComponent* owner = nullptr);
    ~TPieSeries() override;

    struct TPieAngle {
        double Start = 0, Middle = 0, End = 0;
    };

    int AngleSize() const { return FAngleSize; }
    void SetAngleSize(int v) { UpdateField(FAngleSize, v); }
    bool AutoMarkPosition() const { return FAutoMarkPosition; }
    void SetAutoMarkPosition(bool v) { UpdateField(FAutoMarkPosition, v); }
    bool Dark3D() const { return FDark3D; }
    void SetDark3D(bool v) { UpdateField(FDark3D, v); }
    bool DarkPen() const { return FDarkPen; }
    void SetDarkPen(bool v) { UpdateField(FDarkPen, v); }
    int ExplodeBiggest() const { return FExplodeBiggest; }
    void SetExplodeBiggest(int v);
    TPieOtherSlice& OtherSlice() { return *FOtherSlice; }
    const TPieOtherSlice* OtherSliceIfAny() const { return FOtherSlice.get(); }
    void SetOtherSlice(const TPieOtherSlice* v);
    TChartPen& PiePen() { return Pen(); }
    TChartValueList& PieValues() { return YValues(); }
    TPlotShadow& Shadow() { return *FShadow; }
    const TPlotShadow* ShadowIfAny() const { return FShadow.get(); }
    void SetShadow(const TPlotShadow* v);
    bool UsePatterns() const { return FUsePatterns; }
    void SetUsePatterns(bool v) { UpdateField(FUsePatterns, v); }

    // Explode percent per point (0 past the end); writing extends.
    int ExplodedSlice(int index) const;
    void SetExplodedSlice(int index, int percent);
    // Per point, as last drawn.
    const std::vector<TPieAngle>& Angles() const { return FAngles; }
    // The slice's pull-out in pixels (dx right, dy up).
    TPoint SliceOffset(int index) const;
    // Grouped into the other slice at the last drawing.
    bool IsGrouped(int index) const { return XValues().Value(index) == -1; }
    static TBrushStyle PiePatternStyle(int index);

    void Assign(const TPersistent& source) override;
    std::string EditorClassName() const override { return "TPieSeriesEditor"; }
    void SetParentChart(TCustomAxisPanel* chart) override;
    void BeforeChartDraw() override;
    void ClearValueLists() override;
    void FillSubGallery(const std::function<void(const std::string&)>& add) const override;
    void ApplySubGalleryVariant(int variant) override;
    void DrawValueRange() override;
    void DrawAllMarks() override;
    void DrawPointMark(int index, const std::string& text, TSeriesMarkPosition& position) override;
    void DrawPoint(int index) override;
    void PrepareLegendSymbol(int legendIndex, TColor& backColour, TBrushStyle& style) override;
    // Grouped points have no legend row while others are grouped; while
    // the other slice's legend is drawn, only they have rows, in its text
    // style.
    int ValuesCount() const override;
    int LegendToValueIndex(int legendIndex) const override;
    const TCustomChartLegend* OwnLegend() const override;
    double HighestX() const override;
    double HighestY() const override;
    double LowestX() const override;
    double LowestY() const override;
    int XScreenPos(int index) const override;
    int PointAtPixel(int x, int y) const override;
    int AddRandomValues(int n) override;
    void PrepareForGallery(bool colours) override;
    // The gallery's 3D switch: the pie's own look, round when flat.
    void SetChartView3D(bool view3D);
    void SortByOrder() override;
    int DefaultSampleCount() const override { return 8; }
    void SwapPoints(int index1, int index2) override;

    // Computes the slice angles from the values.
    void CalcAngles();

private:
    void DrawPie(int index);
    void DrawOtherLegend();
    void GroupSmallSlices();
    int AllPointsCount() const { return XValues().Count(); }

    int FAngleSize = 360;
    bool FAutoMarkPosition = true;
    bool FDark3D = true;
    bool FDarkPen = false;
    int FExplodeBiggest = 0;
    std::unique_ptr<TPieOtherSlice> FOtherSlice;
    std::unique_ptr<TPlotShadow> FShadow;
    bool FUsePatterns = false;
    std::vector<int> FExploded;
    std::vector<TPieAngle> FAngles;
    std::unique_ptr<TChartBrush> FSliceBrush;
    // Grouped points at the last grouping; while counting every point
    // (drawing), ValuesCount answers them all.
    int FGroupedCount = 0;
    bool FCountAll = false;
    bool FOtherLegendRows = false;
    bool FAnyExploded = false;
    TPoint FPrevEnd{};
};

} // namespace sx
