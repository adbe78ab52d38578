/*
 * Holds two process-wide factory slots, one for the image file component and one for the previews
 * dialog, and builds instances from them on request. Installing a factory replaces the one before
 * it and affects only later requests.
 */
#include "core/imagingintf.h"

#include "platform/exceptions.h"
#include "platform/forksafe.h"

namespace sx {

namespace {

// Stands in until the application installs the real file component.
class TNoImageIO final : public IPxImageIO {
public:
    void SetAttachedImaging(IPxView*) override {}
    void AttachPxBitmap(TPxBitmap*) override {}
    void LoadFromFile(const std::string& fileName) override {
        throw EInOutError("No image file support installed; cannot load " + fileName);
    }
    void SaveToFile(const std::string& fileName) override {
        throw EInOutError("No image file support installed; cannot save " + fileName);
    }
};

TPxImageIOFactory& Factory() {
    constinit static TMadeOnce<TPxImageIOFactory> factory;
    return factory.Get();
}

TPxPreviewsDialogFactory& PreviewsFactory() {
    constinit static TMadeOnce<TPxPreviewsDialogFactory> factory;
    return factory.Get();
}

} // namespace

void SetPreviewsDialogFactory(TPxPreviewsDialogFactory factory) { PreviewsFactory() = std::move(factory); }

// An empty std::function tests false, so without an installed factory the caller gets nullptr and
// must check for it.
std::unique_ptr<IPxPreviewsDialog> NewPreviewsDialog(TImagingProc& owner) {
    return PreviewsFactory() ? PreviewsFactory()(owner) : nullptr;
}

void SetImageIOFactory(TPxImageIOFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<IPxImageIO> NewImageIO() {
    if (Factory()) {
        if (auto io = Factory()()) return io;
    }
    return std::make_unique<TNoImageIO>();
}

} // namespace sx
