/*
 * Holds the settings of a scanner and two things fetched on demand: the source list, guarded by
 * FSourcesFilled, and the capability values, guarded by FCapabilitiesRead. Getters go through
 * ReadCapabilitiesOnce or FillSources, which call the SANE layer with this object so that it can
 * fill the fields. Choosing another device clears the capability flag or reads at once, while the
 * source list is kept.
 */
#include "io/scan/twainparams.h"

#include "io/scan/sane.h"

#include <strings.h>

namespace sx {

TPxScanSourceChooser ScanSourceChooser;

TPxTWainParams::TPxTWainParams(void* owner, bool multiImage) : FOwner(owner), FMultiImage(multiImage) { Reset(); }

TPxTWainParams::~TPxTWainParams() = default;

// Runs from the constructor too, so feeder, duplex and auto-feed start out equal to FMultiImage. A
// name in FSourceDevice survives.
void TPxTWainParams::Reset() {
    VisibleDialog = true;
    FSelectedSource = 0;
    FCapabilitiesRead = false;
    for (TPxDoubleList* l : {&FXResolution, &FYResolution, &FXScaling, &FYScaling, &FContrast, &FBrightness}) {
        l->Clear();
        l->SetChanged(0);
    }
    for (TPxIntegerList* l : {&FPixelType, &FBitDepth, &FOrientation, &FStandardSize}) {
        l->Clear();
        l->SetChanged(0);
    }
    FGamma = 2.2;
    FPhysicalHeight = FPhysicalWidth = 0;
    FFeederEnabled = FDuplexEnabled = FAutoFeed = FMultiImage;
    FProgressIndicators = true;
    for (double& side : FFrame) side = 0;
    FBufferedTransfer = true;
    FAcquireFrameEnabled = FFeederLoaded = FDuplexSupported = FPaperDetectable = false;
    FThreshold = 128;
    FUndefinedImageSize = false;
    FAppVersionInfo.clear();
    FAppManufacturer.clear();
    FAppProductFamily.clear();
    FAppProductName.clear();
    FOptionTexts.clear();
}

void TPxTWainParams::FillSources() {
    if (FSourcesFilled) return;
    // Set before the call, so a listing that finds nothing is not repeated by each later getter.
    FSourcesFilled = true;
    TWainEnumSources(FSources, *this);
}

int TPxTWainParams::GetSourceCount() {
    FillSources();
    return static_cast<int>(FSources.size());
}

const TPxScanSource* TPxTWainParams::GetSource(int index) {
    FillSources();
    return index >= 0 && index < static_cast<int>(FSources.size()) ? &FSources[static_cast<size_t>(index)] : nullptr;
}

std::string TPxTWainParams::GetSourceName(int index) {
    const TPxScanSource* s = GetSource(index);
    return s ? s->name : std::string();
}

bool TPxTWainParams::SelectSourceByName(const std::string& name) {
    FillSources();
    // An empty name matches every entry, so the first source is taken.
    auto begins = [&](const std::string& s) { return s.size() >= name.size() && strncasecmp(s.c_str(), name.c_str(), name.size()) == 0; };
    for (size_t i = 0; i < FSources.size(); ++i) {
        if (!begins(FSources[i].name) && !begins(FSources[i].model)) continue;
        // DeviceToOpen prefers FSourceDevice, so it must go for the selection to count. The flag
        // is cleared here because SetSelectedSource returns early when the index is unchanged.
        if (!FSourceDevice.empty()) {
            FSourceDevice.clear();
            FCapabilitiesRead = false;
        }
        SetSelectedSource(static_cast<int>(i));
        return true;
    }
    return false;
}

void TPxTWainParams::SetSelectedSource(int index) {
    if (index == FSelectedSource) return;
    // Stored unchecked: with three sources, index 5 makes DeviceToOpen fall back to the first.
    FSelectedSource = index;
    TWainReadCapabilities(*this, false);
    FCapabilitiesRead = true;
}

std::string TPxTWainParams::DeviceToOpen() {
    if (!FSourceDevice.empty()) return FSourceDevice;
    FillSources();
    if (FSources.empty()) return {};
    const TPxScanSource* s = GetSource(FSelectedSource);
    return s ? s->name : FSources.front().name;
}

void TPxTWainParams::ReadCapabilitiesOnce() {
    if (FCapabilitiesRead) return;
    // Set first, so a getter used during the read returns its field instead of starting another
    // read.
    FCapabilitiesRead = true;
    TWainReadCapabilities(*this, false);
}

double TPxTWainParams::GetAcquireFrame(int side) {
    ReadCapabilitiesOnce();
    return side >= 0 && side < 4 ? FFrame[side] : 0;
}

void TPxTWainParams::SetAcquireFrame(int side, double inches) {
    if (side >= 0 && side < 4) FFrame[side] = inches;
}

bool TPxTWainParams::UpdateSource() {
    const bool ok = TWainReadCapabilities(*this, true);
    // Set even after a failure, so the next getter does not read again.
    FCapabilitiesRead = true;
    return ok;
}

} // namespace sx
