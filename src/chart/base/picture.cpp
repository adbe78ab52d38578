#include "chart/base/picture.h"

namespace sx {

SX_DEFINE_CLASS(TPicture, TPersistent)

void TPicture::SetImage(const QImage& image) {
    if (image.isNull() && FImage.isNull()) return;
    if (image == FImage) return;
    FImage = image;
    // A new graphic comes opaque.
    FTransparent = false;
    Changed();
}

void TPicture::SetTransparent(bool v) {
    if (HasGraphic()) Store(FTransparent, v);
}

void TPicture::Assign(const TPersistent& source) {
    if (auto* p = dynamic_cast<const TPicture*>(&source)) {
        FImage = p->FImage;
        FTransparent = p->FTransparent;
        return;
    }
    TPersistent::Assign(source);
}

} // namespace sx
