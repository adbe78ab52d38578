#include "core/imagingintf.h"

#include "platform/exceptions.h"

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
    static TPxImageIOFactory factory;
    return factory;
}

} // namespace

void SetImageIOFactory(TPxImageIOFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<IPxImageIO> NewImageIO() {
    if (Factory()) {
        if (auto io = Factory()()) return io;
    }
    return std::make_unique<TNoImageIO>();
}

} // namespace sx
