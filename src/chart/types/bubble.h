#pragma once
// The bubble series: one pointer shape per point (a circle unless chosen
// otherwise) whose half size is the point's radius in axis units.
#include "chart/canvas/device.h"
#include "chart/types/point.h"

namespace sx {

class TBubbleSeries : public TPointSeries {
    SX_CLASS_INFO()
public:
    explicit TBubbleSeries(TComponent* owner = nullptr);

    TChartValueList& RadiusValues() { return *FRadius; }
    const TChartValueList& RadiusValues() const { return *FRadius; }
    // On: the horizontal size follows the vertical one, so circles stay
    // round whatever the scales.
    bool Squared() const { return FSquared; }
    void SetSquared(bool v) { UpdateField(FSquared, v); }

    int AddBubblePoint(double x, double y, double radius, const std::string& label = {},
                       TColor colour = clPlotColor);

    void Assign(const TPersistent& source) override;
    std::string EditorClassName() const override { return "TBubbleSeriesEditor"; }
    void DrawPointRect(int legendIndex, const TRect& r, const TLegendSymbolLook& look) override;
    void DrawPoint(int index) override;
    double HighestY() const override;
    double LowestY() const override;
    double HighestZ() const override;
    double LowestZ() const override;
    int AddRandomValues(int n) override;
    int DefaultSampleCount() const override { return 8; }
    bool DiffersFrom(const TChartSeries& source) const override;

    // The half sizes of point i in pixels (horizontal, vertical).
    TSize BubbleSize(int index) const;

private:
    TChartValueList* FRadius;
    bool FSquared = true;
};

} // namespace sx
