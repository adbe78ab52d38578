#pragma once
// The area series: the region between the line and an origin filled;
// THorizAreaSeries fills towards the left axis.
#include "chart/types/customseries.h"

#include <span>

namespace sx {

enum TMultiArea : uint8_t { maNone, maStacked, maStacked100 };

class TAreaSeries : public TCustomSeries {
    SX_CLASS_INFO()
public:
    explicit TAreaSeries(TComponent* owner = nullptr);

    // Another name for Stacked.
    TMultiArea MultiArea() const;
    void SetMultiArea(TMultiArea v);
    bool UseYOrigin() const { return FUseYOrigin; }
    void SetUseYOrigin(bool v) { UpdateField(FUseYOrigin, v); }
    double YOrigin() const { return FYOrigin; }
    void SetYOrigin(double v) { UpdateField(FYOrigin, v); }

    void Assign(const TPersistent& source) override;
    std::string EditorClassName() const override { return "TAreaSeriesEditor"; }
    // With UseYOrigin: the pixel of YOrigin.
    int GetOriginPos(int index) const override;
    // With UseYOrigin the value range takes in YOrigin.
    double HighestX() const override;
    double LowestX() const override;
    double HighestY() const override;
    double LowestY() const override;
    bool DrawSeriesForward(int index) const override;
    void DrawPointRect(int legendIndex, const TRect& r, const TLegendSymbolLook& look) override;
    void PrepareLegendSymbol(int legendIndex, TColor& back, TBrushStyle& style) override;
    void FillSubGallery(const std::function<void(const std::string&)>& add) const override;
    void ApplySubGalleryVariant(int variant) override;
    static std::span<const TGalleryVariant> GalleryVariants();

private:
    bool FUseYOrigin = false;
    double FYOrigin = 0;
};

class THorizAreaSeries : public TAreaSeries {
    SX_CLASS_INFO()
public:
    explicit THorizAreaSeries(TComponent* owner = nullptr);
    int DefaultSampleCount() const override { return 10; }
    // The mark to the right of the point, its arrow pointing left.
    void DrawPointMark(int index, const std::string& text, TSeriesMarkPosition& position) override;
};

} // namespace sx
