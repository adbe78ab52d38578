#pragma once
// The point series: a pointer at each point and no line.
#include "chart/types/customseries.h"

#include <span>

namespace sx {

class TPointSeries : public TCustomSeries {
    SX_CLASS_INFO()
public:
    explicit TPointSeries(TComponent* owner = nullptr);

    // The engine's settings, then this type's own look again.
    void Assign(const TPersistent& source) override;
    std::string EditorClassName() const override { return "TSeriesPointerEditor"; }
    // On: the pointer takes each point's colour.
    void SetColorEachPoint(bool v) override;
    bool OffersPointerStyles() const { return true; }
    void FillSubGallery(const std::function<void(const std::string&)>& add) const override;
    void ApplySubGalleryVariant(int variant) override;
    // Pointers of 6 (4 on a preview narrower than 50 px); a second series
    // shows triangles.
    void PrepareForGallery(bool colours) override;
    static std::span<const TGalleryVariant> GalleryVariants();

private:
    void ApplyOwnLook();
};

} // namespace sx
