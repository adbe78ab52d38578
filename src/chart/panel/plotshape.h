#pragma once
// The settings of the chart's framed shapes (titles, legends, marks,
// pointers, callouts): a brush, a pen and visibility, then fill colour,
// font, gradient, drop shadow, bevel, corner style and transparency. The
// element that owns a shape decides where it lies and what text it holds.
//
// A shape tells of its changes through its change handler, which its owner
// sets (as a rule to its own repaint); changes of the brush, pen, font,
// shadow and gradient come through the same handler. Color, Transparent and
// Visible repaint only through a parent chart: without one they just store.
// Sub-objects that always exist have one getter (the property tables take
// it); const readers use the ...IfAny peek.
#include "chart/base/chartmath.h"
#include "chart/base/drawsettings.h"
#include "chart/base/gradientsettings.h"

#include <memory>

namespace sx {

class TCustomPlotPanel;

enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
enum TChartObjectShapeStyle : uint8_t { fosRectangle, fosRoundRectangle };
// Their identifiers, for the property tables of shapes.
inline constexpr const char* BevelCutNames[] = {"bvNone", "bvLowered", "bvRaised", "bvSpace"};
inline constexpr const char* ShapeStyleNames[] = {"fosRectangle", "fosRoundRectangle"};

class TPlotCustomShapeBrushPen : public TPersistent {
    SX_CLASS_INFO()
public:
    explicit TPlotCustomShapeBrushPen(TCustomPlotPanel* parent = nullptr);
    ~TPlotCustomShapeBrushPen() override;

    TChartBrush& Brush() { return *FBrush; }
    const TChartBrush* BrushIfAny() const { return FBrush.get(); }
    // Copies the brush into the own one; nothing is ignored.
    void SetBrush(const TChartBrush* brush);
    TChartPen& Pen() { return *FPen; }
    const TChartPen* PenIfAny() const { return FPen.get(); }
    void SetPen(const TChartPen* pen);
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { StoreThroughParent(FVisible, v); }

    TCustomPlotPanel* ParentChart() const { return FParentChart; }
    virtual void SetParentChart(TCustomPlotPanel* parent) { FParentChart = parent; }

    // Brush, pen and visibility.
    void Assign(const TPersistent& source) override;

protected:
    // Handlers for the owned settings objects: they report as this shape.
    TNotifyEvent SubObjectHandler();
    // With a parent chart the write stores and repaints; without one it
    // only stores.
    template <class T> void StoreThroughParent(T& field, const T& value) {
        if (FParentChart) Store(field, value);
        else field = value;
    }

private:
    TCustomPlotPanel* FParentChart = nullptr;
    std::unique_ptr<TChartBrush> FBrush;
    std::unique_ptr<TChartPen> FPen;
    bool FVisible = true;
};

class TPlotCustomShape : public TPlotCustomShapeBrushPen {
    SX_CLASS_INFO()
public:
    explicit TPlotCustomShape(TCustomPlotPanel* parent = nullptr);
    ~TPlotCustomShape() override;

    TBevelCut Bevel() const { return FBevel; }
    void SetBevel(TBevelCut v) { Store(FBevel, v); }
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int v) { Store(FBevelWidth, v); }
    TColor Color() const { return FColor; }
    void SetColor(TColor v) { StoreThroughParent(FColor, v); }
    TPlotFont& Font() { return *FFont; }
    const TPlotFont* FontIfAny() const { return FFont.get(); }
    void SetFont(const TPlotFont* font);
    // Made on first read, of the shape's gradient class.
    TPlotGradient& Gradient();
    const TPlotGradient* GradientIfAny() const { return FGradient.get(); }
    // Nothing frees the gradient; a gradient is copied into the own one.
    void SetGradient(const TPlotGradient* gradient);
    TPlotShadow& Shadow() { return *FShadow; }
    const TPlotShadow* ShadowIfAny() const { return FShadow.get(); }
    void SetShadow(const TPlotShadow* shadow);
    TChartObjectShapeStyle ShapeStyle() const { return FShapeStyle; }
    void SetShapeStyle(TChartObjectShapeStyle v) { Store(FShapeStyle, v); }
    TPlotTransparency Transparency() const { return FTransparency; }
    // Outside 0..100 raises ERangeError and keeps the value.
    void SetTransparency(TPlotTransparency v);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v) { StoreThroughParent(FTransparent, v); }

    // Where the element last placed the shape.
    TRect ShapeBounds;

    // Bevel, BevelWidth, Color, Font, Gradient, ShapeStyle, Shadow and
    // Transparent (not Transparency), then brush, pen and visibility.
    void Assign(const TPersistent& source) override;

protected:
    // The gradient class of the shape.
    virtual std::unique_ptr<TPlotGradient> MakeGradient() const;
    // Gives the shadow new values that are also its stored defaults (an
    // element whose shadow differs from black, 3 pixels), silently.
    void SetShadowDefaults(TColor colour, int size);

private:
    TBevelCut FBevel = bvNone;
    int FBevelWidth = 2;
    TColor FColor = clWhite;
    std::unique_ptr<TPlotFont> FFont;
    std::unique_ptr<TPlotGradient> FGradient;
    std::unique_ptr<TPlotShadow> FShadow;
    TChartObjectShapeStyle FShapeStyle = fosRectangle;
    TPlotTransparency FTransparency = 0;
    bool FTransparent = false;
};

// A shape that publishes its frame settings.
class TPlotShape : public TPlotCustomShape {
    SX_CLASS_INFO()
public:
    explicit TPlotShape(TCustomPlotPanel* parent = nullptr) : TPlotCustomShape(parent) {}
};

} // namespace sx
