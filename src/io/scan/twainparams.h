#pragma once
// TPxTWainParams: the scanner settings of an I/O component and the capability
// lists read from the selected source. Sources are SANE devices and the
// capabilities map onto their options (io/scan/sane.h): resolution, mode
// (pixel types 0, 1, 2 = lineart, gray, colour), depth, the scan area,
// brightness, contrast, threshold and the document source.
//
// Capability getters read the source on first use and again after
// SetSelectedSource and UpdateSource; setters only mark what changed, and
// every acquisition writes the changed settings to the freshly opened device.
// Without SANE or a device every operation returns false and shows nothing.
#include "core/pxlists.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace sx {

class TPxBitmap;

// Lines first..end - 1 of a page have arrived (see OnLinesArrived).
using TPxScanLinesEvent = std::function<void(const TPxBitmap& page, int first, int end)>;

// A scanner as SANE lists it; `name` opens it ("test:0").
struct TPxScanSource {
    std::string name, vendor, model, type;
};

// The source chooser behind SelectAcquireSource: the names to offer and the
// current index; returns the chosen index, -1 when the user cancels. Empty
// until the application installs its list dialog.
using TPxScanSourceChooser = std::function<int(const std::vector<std::string>& names, int current)>;
extern TPxScanSourceChooser ScanSourceChooser;

class TPxTWainParams {
public:
    // multiImage: the owner hands over every page of the feeder (multi-image
    // component), which enables the feeder by default.
    explicit TPxTWainParams(void* owner = nullptr, bool multiImage = false);
    ~TPxTWainParams();
    TPxTWainParams(const TPxTWainParams&) = delete;
    TPxTWainParams& operator=(const TPxTWainParams&) = delete;

    // Defaults, empty lists and texts (the source list stays).
    void Reset();

    // ---- Sources
    int GetSourceCount();
    // The SANE device name; empty out of range.
    std::string GetSourceName(int index);
    const TPxScanSource* GetSource(int index);
    // The first source whose device name or model begins with `name`, in any
    // case, becomes the selection.
    bool SelectSourceByName(const std::string& name);
    int GetSelectedSource() const { return FSelectedSource; }
    // A different index selects that source and reads its capabilities at once.
    void SetSelectedSource(int index);
    // Opens this device name whether or not SANE lists it (a network device
    // the list left out); empty goes back to the listed selection.
    void SetSourceDevice(const std::string& deviceName) {
        FSourceDevice = deviceName;
        FCapabilitiesRead = false;
    }
    // The device an operation opens: the SetSourceDevice name, else the
    // selected source, else the first one listed; empty when there is none.
    std::string DeviceToOpen();

    // ---- Capabilities (read on first use)
    TPxDoubleList& GetXResolution() { return ReadOnce(FXResolution); }
    TPxDoubleList& GetYResolution() { return ReadOnce(FYResolution); }
    TPxDoubleList& GetXScaling() { return ReadOnce(FXScaling); }
    TPxDoubleList& GetYScaling() { return ReadOnce(FYScaling); }
    TPxIntegerList& GetPixelType() { return ReadOnce(FPixelType); }
    // Bits per sample the device offers for gray and colour.
    TPxIntegerList& GetBitDepth() { return ReadOnce(FBitDepth); }
    TPxIntegerList& GetOrientation() { return ReadOnce(FOrientation); }
    TPxIntegerList& GetStandardSize() { return ReadOnce(FStandardSize); }
    TPxDoubleList& GetContrast() { return ReadOnce(FContrast); }
    TPxDoubleList& GetBrightness() { return ReadOnce(FBrightness); }
    double GetGamma() { return ReadOnce(FGamma); }
    double GetPhysicalHeight() { return ReadOnce(FPhysicalHeight); }
    double GetPhysicalWidth() { return ReadOnce(FPhysicalWidth); }
    int GetThreshold() { return ReadOnce(FThreshold); }
    void SetThreshold(int v) { FThreshold = v; }
    bool GetFeederEnabled() { return ReadOnce(FFeederEnabled); }
    void SetFeederEnabled(bool v) { FFeederEnabled = v; }
    bool GetAutoFeed() { return ReadOnce(FAutoFeed); }
    void SetAutoFeed(bool v) { FAutoFeed = v; }
    bool GetFeederLoaded() { return ReadOnce(FFeederLoaded); }
    bool GetDuplexEnabled() { return ReadOnce(FDuplexEnabled); }
    void SetDuplexEnabled(bool v) { FDuplexEnabled = v; }
    bool GetDuplexSupported() { return ReadOnce(FDuplexSupported); }
    bool GetPaperDetectable() { return ReadOnce(FPaperDetectable); }
    bool GetProgressIndicators() { return ReadOnce(FProgressIndicators); }
    void SetProgressIndicators(bool v) { FProgressIndicators = v; }
    bool GetAcquireFrameEnabled() { return ReadOnce(FAcquireFrameEnabled); }
    void SetAcquireFrameEnabled(bool v) { FAcquireFrameEnabled = v; }
    // Side 0 left, 1 top, 2 right, 3 bottom, in inches; other sides read 0
    // and are ignored.
    double GetAcquireFrame(int side);
    void SetAcquireFrame(int side, double inches);
    // Not read from the device.
    bool GetUndefinedImageSize() const { return FUndefinedImageSize; }
    void SetUndefinedImageSize(bool v) { FUndefinedImageSize = v; }
    bool GetBufferedTransfer() const { return FBufferedTransfer; }
    void SetBufferedTransfer(bool v) { FBufferedTransfer = v; }

    // Opens the source, writes every changed setting and reads back what
    // the device kept.
    bool UpdateSource();

    // ---- Identity texts of the application (kept, unused by SANE)
    void SetAppVersionInfo(const std::string& s) { FAppVersionInfo = s.substr(0, 32); }
    void SetAppManufacturer(const std::string& s) { FAppManufacturer = s.substr(0, 32); }
    void SetAppProductFamily(const std::string& s) { FAppProductFamily = s.substr(0, 32); }
    void SetAppProductName(const std::string& s) { FAppProductName = s.substr(0, 32); }
    const std::string& GetAppVersionInfo() const { return FAppVersionInfo; }
    const std::string& GetAppManufacturer() const { return FAppManufacturer; }
    const std::string& GetAppProductFamily() const { return FAppProductFamily; }
    const std::string& GetAppProductName() const { return FAppProductName; }

    // Options set by their SANE names after the capabilities (the developer
    // tool passes the user's NAME=VALUE arguments through).
    std::vector<std::pair<std::string, std::string>> FOptionTexts;
    // Why the last operation failed, or what went short: the SANE status text.
    std::string FLastMessage;

    // Told on the scanning thread as a page's lines arrive, with each
    // progress step and at the end of each frame: the page (white where no
    // line came yet) may be read during the call. A three-pass scanner tells
    // each of its colour frames from the first line again; one that does not
    // know its page's length tells nothing.
    TPxScanLinesEvent OnLinesArrived;

    // Shown by the source itself during a scan; SANE devices have no dialog
    // of their own (the workbench's scanner dialog sets the options).
    bool VisibleDialog = true;

    void* GetOwner() const { return FOwner; }
    bool IsMultiImage() const { return FMultiImage; }

    // ---- State the SANE layer reads and writes (io/scan/sane.cpp).
    std::vector<TPxScanSource> FSources;
    bool FSourcesFilled = false;
    bool FCapabilitiesRead = false;
    int FSelectedSource = 0;
    std::string FSourceDevice;
    TPxDoubleList FXResolution, FYResolution, FXScaling, FYScaling, FContrast, FBrightness;
    TPxIntegerList FPixelType, FBitDepth, FOrientation, FStandardSize;
    double FGamma = 2.2, FPhysicalHeight = 0, FPhysicalWidth = 0;
    bool FFeederEnabled = false, FAutoFeed = false, FProgressIndicators = true;
    double FFrame[4] = {0, 0, 0, 0};
    bool FBufferedTransfer = true, FDuplexEnabled = false, FAcquireFrameEnabled = false, FFeederLoaded = false,
         FDuplexSupported = false, FPaperDetectable = false;
    int FThreshold = 128;
    bool FUndefinedImageSize = false;
    // How long the scanner may stay silent while it owes an answer or the
    // rest of a page (a lamp warming up included) before it counts as
    // stopped responding.
    int FResponseTimeoutMs = 60000;

private:
    template <typename T> T& ReadOnce(T& field) {
        ReadCapabilitiesOnce();
        return field;
    }
    void ReadCapabilitiesOnce();
    void FillSources();

    void* FOwner = nullptr;
    bool FMultiImage = false;
    std::string FAppVersionInfo, FAppManufacturer, FAppProductFamily, FAppProductName;
};

} // namespace sx
