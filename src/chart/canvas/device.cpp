#include "chart/canvas/device.h"

namespace sx {

TPoint TPlotDevice::LogicalToDevice(TPoint p) const {
    const bool scaled = FMapMode == gdi::MM_ANISOTROPIC;
    auto axis = [scaled](int v, int winOrg, int winExt, int vpOrg, int vpExt) {
        if (!scaled) return ClampPixel(double(v) - winOrg + vpOrg);
        if (winExt == 0) return vpOrg;
        return ClampPixel((double(v) - winOrg) * vpExt / winExt + vpOrg);
    };
    return {axis(p.X, FWinOrg.X, FWinExt.X, FVpOrg.X, FVpExt.X), axis(p.Y, FWinOrg.Y, FWinExt.Y, FVpOrg.Y, FVpExt.Y)};
}

void TPlotDevice::SetMapping(int mode, TPoint winOrg, TPoint winExt, TPoint vpOrg, TPoint vpExt) {
    if (mode != FMapMode) SetMapMode(mode);
    if (!(winOrg == FWinOrg)) SetWindowOrg(winOrg.X, winOrg.Y);
    if (!(vpOrg == FVpOrg)) SetViewportOrg(vpOrg.X, vpOrg.Y);
    if (mode != gdi::MM_ANISOTROPIC) return;
    if (!(winExt == FWinExt)) SetWindowExt(winExt.X, winExt.Y);
    if (!(vpExt == FVpExt)) SetViewportExt(vpExt.X, vpExt.Y);
}

TDeviceState TPlotDevice::SaveState() const {
    return {FPen,     FBrush,  FFont,   FTextColor, FTextAlign, FCharExtra, FBkMode, FBkColor,
            FRop2,    FMapMode, FWinOrg, FWinExt,    FVpOrg,     FVpExt,     FClip,   FPos};
}

void TPlotDevice::RestoreState(const TDeviceState& s) {
    if (!(s.Pen == FPen)) SelectPen(s.Pen);
    if (!(s.Brush == FBrush)) SelectBrush(s.Brush);
    if (!(s.Font == FFont)) SelectFont(s.Font);
    if (s.TextColor != FTextColor) SetTextColor(s.TextColor);
    if (s.TextAlign != FTextAlign) SetTextAlign(s.TextAlign);
    if (s.CharExtra != FCharExtra) SetTextCharExtra(s.CharExtra);
    if (s.BkMode != FBkMode) SetBkMode(s.BkMode);
    if (s.BkColor != FBkColor) SetBkColor(s.BkColor);
    if (s.Rop2 != FRop2) SetROP2(s.Rop2);
    SetMapping(s.MapMode, s.WinOrg, s.WinExt, s.VpOrg, s.VpExt);
    if (!(s.Clip == FClip)) SelectClipRegion(s.Clip);
    if (!(s.Pos == FPos)) MoveTo(s.Pos.X, s.Pos.Y);
}

} // namespace sx
