#pragma once
// The line series: points joined by straight lines or stairs, without
// pointers unless asked; THorizLineSeries runs along the vertical axis.
#include "chart/types/customseries.h"

#include <span>

namespace sx {

class TLineSeries : public TCustomSeries {
    SX_CLASS_INFO()
public:
    explicit TLineSeries(TComponent* owner = nullptr);

    // The engine's settings; a source of another class leaves the pointer
    // hidden. Always a line, never an area.
    void Assign(const TPersistent& source) override;
    void PrepareLegendSymbol(int legendIndex, TColor& back, TBrushStyle& style) override;
    void FillSubGallery(const std::function<void(const std::string&)>& add) const override;
    void ApplySubGalleryVariant(int variant) override;
    static std::span<const TGalleryVariant> GalleryVariants();
};

class THorizLineSeries : public TLineSeries {
    SX_CLASS_INFO()
public:
    // Horizontal: every point is drawn, positions ascending down Y.
    explicit THorizLineSeries(TComponent* owner = nullptr);
};

} // namespace sx
