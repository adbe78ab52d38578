#pragma once
// Framed shapes: the rectangle with pen, brush, fill colour, gradient, drop
// shadow, bevel, round corners, transparency and rotation that titles,
// legends, marks, labels, walls, pointers and callouts draw themselves on.
// The element places the rectangle (ShapeBounds) and draws its own text.
#include "chart/panel/plotpanel.h"

#include <memory>

namespace sx {

enum TChartObjectShapeStyle : uint8_t { fosRectangle, fosRoundRectangle };

// A colour identifier of the class library ("clRed", "clBtnFace"); false
// for any other text.
bool IdentToColor(std::string_view ident, TColor& colour);

class TPlotCustomShapeBrushPen : public TPersistent {
    SX_CLASS_INFO()
public:
    // The parent panel (not owned) is set before anything else.
    explicit TPlotCustomShapeBrushPen(TCustomPlotPanel* parent = nullptr);
    ~TPlotCustomShapeBrushPen() override;

    // Of the class NewBrush gives, made on first read.
    TChartBrush& Brush();
    const TChartBrush& Brush() const;
    void SetBrush(const TChartBrush& brush) { Brush().Assign(brush), Repaint(); }
    TChartPen& Pen() { return *FPen; }
    const TChartPen& Pen() const { return *FPen; }
    void SetPen(const TChartPen& pen) { FPen->Assign(pen), Repaint(); }
    bool Visible() const { return FVisible; }
    // Through the parent's field write (store when different, repaint);
    // without a parent only stored.
    void SetVisible(bool v);

    TCustomPlotPanel* ParentChart() const { return FParent; }
    virtual void SetParentChart(TCustomPlotPanel* parent) { FParent = parent; }

    // Brush, pen and visibility.
    void Assign(const TPersistent& source) override;

protected:
    // The brush class of the shape (a chart brush here).
    virtual std::unique_ptr<TChartBrush> NewBrush() const;
    // The change handler of brush and pen: the parent repaints.
    void Repaint() const;
    TNotifyEvent Repainter() const;

private:
    TCustomPlotPanel* FParent;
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
    void SetBevel(TBevelCut v);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int v);
    // The fill colour; through the parent's field write, else only stored.
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    TPlotFont& Font() { return *FFont; }
    const TPlotFont* FontIfAny() const { return FFont.get(); }
    // Copied into the shape's own font.
    void SetFont(const TPlotFont* font);
    // Of the class NewGradient gives, made on first read; writing nothing
    // frees it.
    TPlotGradient& Gradient();
    const TPlotGradient* GradientIfAny() const { return FGradient.get(); }
    void SetGradient(const TPlotGradient* gradient);
    // Black, size 3 (also its stored defaults).
    TPlotShadow& Shadow() { return *FShadow; }
    const TPlotShadow* ShadowIfAny() const { return FShadow.get(); }
    // Copied into the shape's own shadow.
    void SetShadow(const TPlotShadow* shadow);
    TChartObjectShapeStyle ShapeStyle() const { return FShapeStyle; }
    void SetShapeStyle(TChartObjectShapeStyle v);
    // Percent, 0..100.
    TPlotTransparency Transparency() const { return FTransparency; }
    void SetTransparency(TPlotTransparency v);
    // Paints nothing at all.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v);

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
    virtual std::unique_ptr<TPlotGradient> NewGradient() const;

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
