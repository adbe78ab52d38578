#pragma once
// A picture that holds nothing or an image: brush patterns, back images.
#include "chart/base/component.h"

#include <QImage>

namespace sx {

class TPicture : public TPersistent {
    SX_CLASS_INFO()
public:
    explicit TPicture(TNotifyEvent onChange = {}) : TPersistent(std::move(onChange)) {}

    // True while the picture holds a graphic.
    bool HasGraphic() const { return !FImage.isNull(); }
    const QImage& Image() const { return FImage; }
    int Width() const { return FImage.width(); }
    int Height() const { return FImage.height(); }

    // A different image (a null one empties the picture) is stored and
    // notifies.
    void SetImage(const QImage& image);
    void Clear() { SetImage(QImage()); }

    // Drawn without the pixels of its bottom-left pixel's colour. Only a
    // picture with a graphic has the setting: without one it reads false
    // and a write does nothing.
    bool Transparent() const { return HasGraphic() && FTransparent; }
    void SetTransparent(bool v);

    void Assign(const TPersistent& source) override;

private:
    QImage FImage;
    bool FTransparent = false;
};

} // namespace sx
