#include "chart/canvas/device.h"

namespace sx {

TPoint TPlotDevice::LogicalToDevice(TPoint p) const {
    if (FMapMode == gdi::MM_TEXT) return p;
    auto axis = [](int v, int winOrg, int winExt, int vpOrg, int vpExt) {
        if (winExt == 0) return vpOrg;
        return ClampPixel((double(v) - winOrg) * vpExt / winExt + vpOrg);
    };
    return {axis(p.X, FWinOrg.X, FWinExt.X, FVpOrg.X, FVpExt.X), axis(p.Y, FWinOrg.Y, FWinExt.Y, FVpOrg.Y, FVpExt.Y)};
}

} // namespace sx
