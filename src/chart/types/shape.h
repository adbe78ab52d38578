#pragma once
// The shape series: one geometric shape (rectangle, ellipse, lines,
// triangles, diamond, cube, crosses, star, pyramids) between the two
// corners held by its points 0 and 1, with lines of text inside. The
// corners are axis values, pixels, or an axis position and a size in
// pixels.
#include "chart/base/gradientsettings.h"
#include "chart/control/wallstitles.h"
#include "chart/series/series.h"

#include <memory>
#include <string>
#include <vector>

namespace sx {

enum TChartShapeStyle : uint8_t {
    chasRectangle, chasCircle, chasVertLine, chasHorizLine, chasTriangle, chasInvertTriangle, chasLine,
    chasDiamond, chasCube, chasCross, chasDiagCross, chasStar, chasPyramid, chasInvertPyramid,
};
enum TChartShapeXYStyle : uint8_t { xysPixels, xysAxis, xysAxisOrigin };
enum TPlotVertAlign : uint8_t { vaTop, vaCenter, vaBottom };

class TChartShape : public TChartSeries {
    SX_CLASS_INFO()
public:
    explicit TChartShape(TComponent* owner = nullptr);
    ~TChartShape() override;

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v) { UpdateField(FAlignment, v); }
    TPlotFont& Font() { return *FFont; }
    const TPlotFont* FontIfAny() const { return FFont.get(); }
    void SetFont(const TPlotFont* font);
    TPlotGradient& Gradient() { return *FGradient; }
    const TPlotGradient* GradientIfAny() const { return FGradient.get(); }
    void SetGradient(const TPlotGradient* gradient);
    bool RoundRectangle() const { return FRoundRectangle; }
    void SetRoundRectangle(bool v) { UpdateField(FRoundRectangle, v); }
    TChartShapeStyle Style() const { return FStyle; }
    void SetStyle(TChartShapeStyle v) { UpdateField(FStyle, v); }
    const std::vector<std::string>& Text() const { return FText->Lines(); }
    // A change repaints.
    void SetText(const std::vector<std::string>& lines) { FText->SetLines(lines); }
    // The lines as the published "Text".
    TStrings& TextStrings() { return *FText; }
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v) { UpdateField(FTransparent, v); }
    TPlotVertAlign VertAlign() const { return FVertAlign; }
    void SetVertAlign(TPlotVertAlign v) { UpdateField(FVertAlign, v); }
    TChartShapeXYStyle XYStyle() const { return FXYStyle; }
    void SetXYStyle(TChartShapeXYStyle v) { UpdateField(FXYStyle, v); }
    // The corners: points 0 and 1 (0 while a point is missing).
    double X0() const { return Corner(XValues(), 0); }
    double Y0() const { return Corner(YValues(), 0); }
    double X1() const { return Corner(XValues(), 1); }
    double Y1() const { return Corner(YValues(), 1); }
    void SetX0(double v) { SetCorner(XValues(), 0, v); }
    void SetY0(double v) { SetCorner(YValues(), 0, v); }
    void SetX1(double v) { SetCorner(XValues(), 1, v); }
    void SetY1(double v) { SetCorner(YValues(), 1, v); }

    // The shape's rectangle in pixels as given, corner 0 then corner 1.
    TRect ShapeBounds() const;

    void Assign(const TPersistent& source) override;
    std::string EditorClassName() const override { return "TChartShapeEditor"; }
    void CalcZOrder() override;
    void FillSubGallery(const std::function<void(const std::string&)>& add) const override;
    void ApplySubGalleryVariant(int variant) override;
    void DrawPoint(int index) override;
    bool SharesDepthWithOthers() const override { return false; }
    // The brush follows the series colour.
    void SetSeriesColor(TColor v) override;
    int PointAtPixel(int x, int y) const override;
    bool UsesAxes() const override { return FXYStyle != xysPixels; }
    int AddRandomValues(int n) override;
    void PrepareForGallery(bool colours) override;
    bool DiffersFrom(const TChartSeries& source) const override;

private:
    static double Corner(const TChartValueList& list, int i) { return i < list.Count() ? list.Value(i) : 0; }
    void SetCorner(TChartValueList& list, int i, double v);
    void AddDefaultCorners();
    void DrawShape(const TRect& r, const TRect& bounds, bool is3D);
    void DrawText(const TRect& r, bool atDepth);

    TAlignment FAlignment = taCenter;
    std::unique_ptr<TPlotFont> FFont;
    // The font the text is drawn with (its colour may differ).
    std::unique_ptr<TPlotFont> FTextFont;
    std::unique_ptr<TPlotGradient> FGradient;
    bool FRoundRectangle = false;
    TChartShapeStyle FStyle = chasCircle;
    std::unique_ptr<TStrings> FText;
    bool FTransparent = false;
    TPlotVertAlign FVertAlign = vaCenter;
    TChartShapeXYStyle FXYStyle = xysAxis;
};

} // namespace sx
