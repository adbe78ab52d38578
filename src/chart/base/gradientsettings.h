#pragma once
// The settings of a colour gradient: colours, direction, balance, radial
// centre and visibility. Owners paint the gradient only while it is visible.
#include "chart/base/chartmath.h"
#include "chart/base/component.h"
#include "core/pxtypes.h"

namespace sx {

class TPlotCanvas3D;

enum TGradientDirection : uint8_t {
    gdTopBottom, gdBottomTop, gdLeftRight, gdRightLeft, gdFromCenter, gdFromTopLeft, gdFromBottomLeft, gdRadial,
};

class TCustomPlotGradient : public TPersistent {
    SX_CLASS_INFO()
public:
    explicit TCustomPlotGradient(TNotifyEvent onChange = {}) : TPersistent(std::move(onChange)) {}

    // Percent; 50 gives a linear ramp.
    int Balance() const { return FBalance; }
    void SetBalance(int v) { Store(FBalance, v); }
    TGradientDirection Direction() const { return FDirection; }
    void SetDirection(TGradientDirection v) { Store(FDirection, v); }
    TColor EndColor() const { return FEndColor; }
    void SetEndColor(TColor v) { Store(FEndColor, v); }
    // clNone while no middle colour is used. Writing clNone turns the middle
    // colour off (the colour is kept); another colour turns it on.
    TColor MidColor() const { return FUseMiddle ? FMidColor : clNone; }
    void SetMidColor(TColor v);
    // Turns the middle colour on again with the colour it had.
    void EnableMiddleColor();
    int RadialX() const { return FRadialX; }
    void SetRadialX(int v) { Store(FRadialX, v); }
    int RadialY() const { return FRadialY; }
    void SetRadialY(int v) { Store(FRadialY, v); }
    TColor StartColor() const { return FStartColor; }
    void SetStartColor(TColor v) { Store(FStartColor, v); }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { Store(FVisible, v); }

    void Assign(const TPersistent& source) override;

    // Paints the settings into r (visible or not; owners check Visible).
    // A corner size above 0 clips to a round rectangle with those corners.
    // The drawing is the canvas's (chart/canvas/gradient.cpp).
    void Draw(TPlotCanvas3D& canvas, const TRect& r, int roundCornerSize = 0) const;

private:
    int FBalance = 50;
    TGradientDirection FDirection = gdTopBottom;
    TColor FEndColor = clYellow;
    // The colour the middle takes when it is turned on without one.
    TColor FMidColor = clGray;
    bool FUseMiddle = false;
    int FRadialX = 0;
    int FRadialY = 0;
    TColor FStartColor = clWhite;
    bool FVisible = false;
};

class TPlotGradient : public TCustomPlotGradient {
    SX_CLASS_INFO()
public:
    explicit TPlotGradient(TNotifyEvent onChange = {}) : TCustomPlotGradient(std::move(onChange)) {}
};

// The gradient of text glyphs.
class TPlotFontGradient : public TPlotGradient {
    SX_CLASS_INFO()
public:
    explicit TPlotFontGradient(TNotifyEvent onChange = {}) : TPlotGradient(std::move(onChange)) {}

    // Fills the widened outline of the glyphs instead of the glyphs.
    bool Outline() const { return FOutline; }
    void SetOutline(bool v) { Store(FOutline, v); }

    void Assign(const TPersistent& source) override;

private:
    bool FOutline = false;
};

} // namespace sx
