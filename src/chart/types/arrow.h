#pragma once
// The arrow series: one arrow per point, from its start (X, Y) to its end
// (EndX, EndY), its head sized by the pointer.
#include "chart/types/point.h"

namespace sx {

class TArrowSeries : public TPointSeries {
    SX_CLASS_INFO()
public:
    explicit TArrowSeries(TComponent* owner = nullptr);

    TChartValueList& StartXValues() { return XValues(); }
    TChartValueList& StartYValues() { return YValues(); }
    TChartValueList& EndXValues() { return *FEndX; }
    const TChartValueList& EndXValues() const { return *FEndX; }
    TChartValueList& EndYValues() { return *FEndY; }
    const TChartValueList& EndYValues() const { return *FEndY; }
    // The head's width and height: the pointer's sizes.
    int ArrowWidth() const { return Pointer().HorizSize(); }
    void SetArrowWidth(int v) { Pointer().SetHorizSize(v); }
    int ArrowHeight() const { return Pointer().VertSize(); }
    void SetArrowHeight(int v) { Pointer().SetVertSize(v); }

    int AddArrowPoint(double x0, double y0, double x1, double y1, const std::string& label = {},
                      TColor colour = clPlotColor);

    std::string EditorClassName() const override { return "TArrowSeriesEditor"; }
    // The point series' variants without its pointer styles.
    void FillSubGallery(const std::function<void(const std::string&)>& add) const override;
    void ApplySubGalleryVariant(int variant) override;
    void DrawPoint(int index) override;
    double HighestX() const override;
    double HighestY() const override;
    double LowestX() const override;
    double LowestY() const override;
    int AddRandomValues(int n) override;
    void PrepareForGallery(bool colours) override;
    bool DiffersFrom(const TChartSeries& source) const override;

private:
    TChartValueList* FEndX;
    TChartValueList* FEndY;
};

} // namespace sx
