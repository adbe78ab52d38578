#pragma once
// Framed shapes: the rectangle with pen, brush, fill colour, gradient, drop
// shadow, bevel, round corners, transparency and rotation that titles,
// legends, marks, labels, walls, pointers and callouts draw themselves on.
// The element places the rectangle (ShapeBounds) and draws its own text.
//
// A shape tells of its changes through its change handler. Until its owner
// sets one (as a rule to its own repaint) the handler repaints the parent
// panel, and nothing without a parent. Changes of the brush, pen, font,
// shadow and gradient come through the same handler. Color, Transparent and
// Visible notify only with a parent chart: without one they just store.
// Sub-objects that always exist have one getter (the property tables take
// it); const readers use the ...IfAny peek.
#include "chart/panel/plotpanel.h"

#include <memory>

namespace sx {

enum TChartObjectShapeStyle : uint8_t { fosRectangle, fosRoundRectangle };
// Its identifiers, for the property tables of shapes.
inline constexpr const char* ShapeStyleNames[] = {"fosRectangle", "fosRoundRectangle"};

// A colour identifier of the class library ("clRed", "clBtnFace"); false
// for any other text.
bool IdentToColor(std::string_view ident, TColor& colour);

class TPlotCustomShapeBrushPen : public TPersistent {
    SX_CLASS_INFO()
public:
    // The parent panel (not owned) is set before anything else.
    explicit TPlotCustomShapeBrushPen(TCustomPlotPanel* parent = nullptr);
    ~TPlotCustomShapeBrushPen() override;

    // Of the class NewBrush gives, made on first read (the peek too, so it
    // never gives nothing).
    TChartBrush& Brush() { return const_cast<TChartBrush&>(*BrushIfAny()); }
    const TChartBrush* BrushIfAny() const;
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
    // The brush class of the shape (a chart brush here).
    virtual std::unique_ptr<TChartBrush> NewBrush() const;
    // Calls the change handler.
    void Repaint() const { Changed(); }
    // The handler of the owned settings objects: they report as this shape,
    // through its handler as it is at the time.
    TNotifyEvent Repainter() const;
    // With a parent chart the write stores and notifies when the value
    // differs; without one it only stores.
    template <class T> void StoreThroughParent(T& field, const T& value) {
        if (FParentChart) Store(field, value);
        else field = value;
    }

private:
    TCustomPlotPanel* FParentChart;
    mutable std::unique_ptr<TChartBrush> FBrush;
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
    // The fill colour.
    TColor Color() const { return FColor; }
    void SetColor(TColor v) { StoreThroughParent(FColor, v); }
    TPlotFont& Font() { return *FFont; }
    const TPlotFont* FontIfAny() const { return FFont.get(); }
    // Copied into the shape's own font.
    void SetFont(const TPlotFont* font);
    // Of the class NewGradient gives, made on first read; writing nothing
    // frees it, a gradient is copied into the own one.
    TPlotGradient& Gradient();
    const TPlotGradient* GradientIfAny() const { return FGradient.get(); }
    void SetGradient(const TPlotGradient* gradient);
    // Black, size 3 (also its stored defaults).
    TPlotShadow& Shadow() { return *FShadow; }
    const TPlotShadow* ShadowIfAny() const { return FShadow.get(); }
    // Copied into the shape's own shadow.
    void SetShadow(const TPlotShadow* shadow);
    TChartObjectShapeStyle ShapeStyle() const { return FShapeStyle; }
    void SetShapeStyle(TChartObjectShapeStyle v) { Store(FShapeStyle, v); }
    // Percent: outside 0..100 raises ERangeError and keeps the value.
    TPlotTransparency Transparency() const { return FTransparency; }
    void SetTransparency(TPlotTransparency v);
    // Paints nothing at all.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v) { StoreThroughParent(FTransparent, v); }

    // Where the element last placed the shape.
    TRect ShapeBounds;

    // The frame of ShapeBounds, flat and upright.
    void Draw() { DrawRectRotated(ShapeBounds, 0, 0); }
    // The frame of r turned by angle degrees about its centre, at depth z
    // (which counts only on canvases that draw solids), on the parent's
    // canvas. A turned frame has no bevel.
    void DrawRectRotated(const TRect& r, int angle = 0, int z = 0);

    // Bevel, bevel width, colour, font, gradient, shape style, shadow and
    // Transparent (not Transparency), then brush, pen and visibility.
    void Assign(const TPersistent& source) override;
    // "ShadowColor" (a colour identifier or number) and "ShadowSize", read
    // only.
    void DefineProperties(std::vector<TDefinedProperty>& properties) override;

protected:
    // The gradient class of the shape.
    virtual std::unique_ptr<TPlotGradient> NewGradient() const;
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

// The framed shape with its settings published.
class TPlotShape : public TPlotCustomShape {
    SX_CLASS_INFO()
public:
    explicit TPlotShape(TCustomPlotPanel* parent = nullptr) : TPlotCustomShape(parent) {}
};

} // namespace sx
