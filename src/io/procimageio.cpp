/*
 * Wraps a TImagingIO for the processors and sets up the global hooks that reading and writing
 * files rely on. Calls pass straight to the wrapped component; after a load or save its Aborting
 * flag is turned into an exception, so callers have one way to learn of a failure. The install
 * functions only set global state.
 */
#include "io/procimageio.h"

#include "io/codecs/gif/giflzw.h"
#include "io/codecs/tiff/tifflzw.h"
#include "io/formats.h"
#include "io/imagingio.h"
#include "io/quant/quantizer.h"
#include "platform/exceptions.h"

namespace sx {

namespace {

class TProcessorImageIO final : public IPxImageIO {
public:
    void SetAttachedImaging(IPxView* view) override {
        if (!view) {
            FIO.SetAttachedImaging(nullptr);
            FView = false;
            return;
        }
        FView = true;
        FIO.SetAttachedImaging(view);
    }
    void AttachPxBitmap(TPxBitmap* bitmap) override {
        // While a view is attached, a null bitmap is ignored, so clearing the bitmap does not
        // detach the view.
        if (!bitmap && FView) return;
        FView = false;
        FIO.AttachPxBitmap(bitmap);
    }
    void LoadFromFile(const std::string& fileName) override {
        FIO.LoadFromFile(fileName);
        Check("Cannot load \"" + fileName + "\"");
    }
    void SaveToFile(const std::string& fileName) override {
        FIO.SaveToFile(fileName);
        Check("Cannot save \"" + fileName + "\"");
    }

private:
    // The component reports some failures through Aborting only.
    void Check(const std::string& fallback) {
        if (!FIO.Aborting) return;
        // The component's own message is preferred; the fallback at least names the file.
        throw EInOutError(FIO.LastError().empty() ? fallback : FIO.LastError());
    }

    TImagingIO FIO;
    bool FView = false;
};

} // namespace

std::unique_ptr<IPxImageIO> NewProcessorImageIO() { return std::make_unique<TProcessorImageIO>(); }

void InstallProcessorImageIO() { SetImageIOFactory(NewProcessorImageIO); }

void InstallHeadlessImageIO() {
    InstallProcessorImageIO();
    GIFLZWDecodeHook = GIFLZWDecode;
    GIFLZWEncodeHook = GIFLZWEncode;
    // Comes after both GIF hooks are assigned.
    UpdateGIFFormatHooks();
    InstallPxQuantizer();
    TIFFLZWDecodeHook = TIFFLZWDecode;
    TIFFLZWEncodeHook = TIFFLZWEncode;
}

} // namespace sx
