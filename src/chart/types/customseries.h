#pragma once
// The one drawing engine of the line, area and point series. Each visible
// point is joined to the previous one by a segment; the segment's steps are
// separate: the 3D ribbon or stair faces, the area fill down to the origin,
// the 2D line (straight or stairs), then the pointers at both ends. Series
// of one class may stack on each other (cssStack) or to 100 % (cssStack100).
//
// Vertical series show their value on the vertical axis; the horizontal
// types (MakeHorizontal) exchange the roles of X and Y.
#include "chart/base/chartmessages.h"
#include "chart/base/gradientsettings.h"
#include "chart/series/pointer.h"
#include "chart/types/fastline.h"

#include <functional>
#include <memory>
#include <vector>

namespace sx {

enum TCustomSeriesStack : uint8_t { cssNone, cssOverlap, cssStack, cssStack100 };

class TCustomSeries;
using TSeriesClickPointerEvent = std::function<void(TCustomSeries* sender, int valueIndex, int x, int y)>;
using TOnGetPointerStyle = std::function<TSeriesPointerStyle(TCustomSeries* sender, int valueIndex)>;

class TCustomSeries : public TCustomLineSeries {
    SX_CLASS_INFO()
public:
    explicit TCustomSeries(TComponent* owner = nullptr);
    ~TCustomSeries() override;

    // ---- Settings
    TChartBrush& AreaChartBrush() { return *FAreaBrush; }
    const TChartBrush* AreaChartBrushIfAny() const { return FAreaBrush.get(); }
    void SetAreaChartBrush(const TChartBrush* brush);
    TBrushStyle AreaBrush() const { return FAreaBrush->Style(); }
    void SetAreaBrush(TBrushStyle v) { FAreaBrush->SetStyle(v); }
    // clPlotColor: the point's colour.
    TColor AreaColor() const { return FAreaColor; }
    void SetAreaColor(TColor v) { UpdateField(FAreaColor, v); }
    TChartPen& AreaLinesPen() { return *FAreaLinesPen; }
    const TChartPen* AreaLinesPenIfAny() const { return FAreaLinesPen.get(); }
    void SetAreaLinesPen(const TChartPen* pen);
    bool ClickableLine() const { return FClickableLine; }
    void SetClickableLine(bool v) { FClickableLine = v; }
    bool ColorEachLine() const { return FColorEachLine; }
    void SetColorEachLine(bool v) { UpdateField(FColorEachLine, v); }
    bool Dark3D() const { return FDark3D; }
    void SetDark3D(bool v) { UpdateField(FDark3D, v); }
    bool DrawArea() const { return FDrawArea; }
    void SetDrawArea(bool v) { UpdateField(FDrawArea, v); }
    // Whether consecutive points are joined (line and area series).
    bool LinePresent() const { return FLinePresent; }
    void SetLinePresent(bool v) { UpdateField(FLinePresent, v); }
    bool InvertedStairs() const { return FInvertedStairs; }
    void SetInvertedStairs(bool v) { UpdateField(FInvertedStairs, v); }
    // The style of the series brush (3D ribbons).
    TBrushStyle LineBrush() const { return BrushIfAny() ? BrushIfAny()->Style() : bsSolid; }
    void SetLineBrush(TBrushStyle v) { Brush().SetStyle(v); }
    int LineHeight() const { return FLineHeight; }
    void SetLineHeight(int v) { UpdateField(FLineHeight, v); }
    TChartHiddenPen& OutLine() { return *FOutLine; }
    const TChartHiddenPen* OutLineIfAny() const { return FOutLine.get(); }
    void SetOutLine(const TChartHiddenPen* pen);
    TSeriesPointer& Pointer() { return *FPointer; }
    const TSeriesPointer& Pointer() const { return *FPointer; }
    const TSeriesPointer* PointerIfAny() const { return FPointer.get(); }
    void SetPointer(const TSeriesPointer* pointer);
    // Copied to every series of the chart whose class this one belongs to.
    TCustomSeriesStack Stacked() const { return FStacked; }
    void SetStacked(TCustomSeriesStack v);
    bool Stairs() const { return FStairs; }
    void SetStairs(bool v) { UpdateField(FStairs, v); }
    TPlotTransparency Transparency() const { return FTransparency; }
    void SetTransparency(TPlotTransparency v) { UpdateField(FTransparency, v); }
    TPlotGradient& Gradient() { return *FGradient; }
    const TPlotGradient* GradientIfAny() const { return FGradient.get(); }
    void SetGradient(const TPlotGradient* gradient);

    TSeriesClickPointerEvent OnClickPointer;
    TOnGetPointerStyle OnGetPointerStyle;

    // ClickableLine, the area brush, colour and lines pen, ColorEachLine,
    // Dark3D, DrawArea, the line flag, InvertedStairs, LineHeight, Pointer,
    // Stacked, Stairs, OutLine, Transparency, Gradient.
    void Assign(const TPersistent& source) override;
    std::string EditorClassName() const override { return "TCustomSeriesEditor"; }

    // ---- Axes
    void HorizontalAxisMargins(int& left, int& right) const override;
    void VerticalAxisMargins(int& top, int& bottom) const override;
    double HighestX() const override;
    double LowestX() const override;
    double HighestY() const override;
    double LowestY() const override;
    void CalcZOrder() override;

    // ---- Positions and stacking
    int XScreenPos(int index) const override;
    int YScreenPos(int index) const override;
    // The values at index of the active series of the same class before
    // this one (all of them with wholeStack), only those above 0.
    double StackSum(int index, bool wholeStack) const;
    // The value-axis pixel of value stacked on the series before.
    int StackedPixel(int index, double value) const;
    // The pixel the area of the point reaches down to.
    virtual int GetOriginPos(int index) const;

    // ---- Drawing
    void DrawValueRange() override;
    void DrawPoint(int index) override;
    virtual void DrawPointer(int x, int y, int index, TColor colour);
    TSeriesPointerStyle PointerStyle(int index) const;

    // ---- Marks: at the start depth; a vertical series raises them by the
    // callout.
    void DrawPointMark(int index, const std::string& text, TSeriesMarkPosition& position) override;

    // ---- Mouse
    virtual bool ClickedPointer(int index, int pointX, int pointY, int x, int y) const;
    int PointAtPixel(int x, int y) const override;

    // ---- Legend
    void DrawPointRect(int legendIndex, const TRect& r, const TLegendSymbolLook& look) override;

protected:
    bool Vertical() const { return YMandatory(); }
    TChartAxis* ValueAxis() const { return Vertical() ? GetVertAxis() : GetHorizAxis(); }
    // The area colour of a point of colour c.
    TColor AreaColorOf(TColor c) const { return ColorEachPoint() || FAreaColor == clPlotColor ? c : FAreaColor; }
    // The pixel of the value axis where nothing stands.
    int ValueAxisOrigin() const;
    // Series of the same class (either is an instance of the other's).
    bool SameClass(const TChartSeries* other) const;

private:
    struct TSegment {
        int px, py, x, y, index;
        TColor c;
    };
    void DrawSegment(const TSegment& s, bool pointers);
    void DrawRibbon(const TSegment& s);
    void FillArea(const TSegment& s);
    void DrawLine2D(const TSegment& s);
    // The pen the line draws with now (the outline's during its pass).
    const TChartPen& LinePenNow() const;
    void SelectLinePen(TColor colour);
    // Draws the collected run of joined 2D lines as one polyline.
    void FlushRun();
    bool IsLastPoint(int index) const { return index == FLastIndex; }

    std::unique_ptr<TChartBrush> FAreaBrush;
    TColor FAreaColor = clPlotColor;
    std::unique_ptr<TChartPen> FAreaLinesPen;
    bool FClickableLine = true;
    bool FColorEachLine = true;
    bool FDark3D = true;
    bool FDrawArea = false;
    bool FLinePresent = false;
    bool FInvertedStairs = false;
    int FLineHeight = 0;
    std::unique_ptr<TChartHiddenPen> FOutLine;
    std::unique_ptr<TSeriesPointer> FPointer;
    TCustomSeriesStack FStacked = cssNone;
    bool FStairs = false;
    TPlotTransparency FTransparency = 0;
    std::unique_ptr<TPlotGradient> FGradient;

    // Working state of one drawing.
    int FPrevX = 0, FPrevY = 0, FPrevOrigin = 0, FOrigin = 0, FPrevIndex = -1;
    TColor FPrevColour = clNone;
    double FSlopeLimit = 1;
    int FFirstIndex = -1, FLastIndex = -1;
    // The outline's pass: its pen and colour stand in for the line's.
    std::unique_ptr<TChartPen> FOutlinePass;
    // The line pen's colour last selected, while nothing else changed the
    // device pen (clNone: unknown).
    TColor FLinePenColour = clNone;
    // Joined flat lines of one colour, drawn at once: the same pixels as
    // line by line, with the device's set-up paid once per run.
    std::vector<TPoint> FRun;
    TColor FRunColour = clNone;
};

// The gallery variants of a type: each a caption and the change it makes.
struct TGalleryVariant {
    TChartMessage Caption;
    void (*Apply)(TCustomSeries& series);
};

} // namespace sx
