#include "chart/base/gradientsettings.h"

namespace sx {

namespace {
constexpr const char* DirectionNames[] = {"gdTopBottom",  "gdBottomTop",   "gdLeftRight",      "gdRightLeft",
                                      "gdFromCenter", "gdFromTopLeft", "gdFromBottomLeft", "gdRadial"};

using G = TCustomPlotGradient;
constexpr TPropInfo GradientProps[] = {
    Prop<&G::Balance, &G::SetBalance>("Balance", TPropKind::Integer, 50),
    NamedProp<&G::Direction, &G::SetDirection>("Direction", TPropKind::Enumeration, DirectionNames, gdTopBottom),
    Prop<&G::EndColor, &G::SetEndColor>("EndColor", TPropKind::Color, clYellow),
    Prop<&G::MidColor, &G::SetMidColor>("MidColor", TPropKind::Color, clNone),
    Prop<&G::RadialX, &G::SetRadialX>("RadialX", TPropKind::Integer, 0),
    Prop<&G::RadialY, &G::SetRadialY>("RadialY", TPropKind::Integer, 0),
    Prop<&G::StartColor, &G::SetStartColor>("StartColor", TPropKind::Color, clWhite),
    Prop<&G::Visible, &G::SetVisible>("Visible", TPropKind::Boolean, 0),
};
constexpr TPropInfo FontGradientProps[] = {
    Prop<&TPlotFontGradient::Outline, &TPlotFontGradient::SetOutline>("Outline", TPropKind::Boolean, 0),
};
} // namespace

SX_DEFINE_CLASS(TCustomPlotGradient, TPersistent)
SX_DEFINE_CLASS(TPlotGradient, TCustomPlotGradient, GradientProps)
SX_DEFINE_CLASS(TPlotFontGradient, TPlotGradient, FontGradientProps)

void TCustomPlotGradient::SetMidColor(TColor v) {
    if (v == clNone) {
        if (!FUseMiddle) return;
        FUseMiddle = false;
    } else {
        if (FUseMiddle && v == FMidColor) return;
        FUseMiddle = true;
        FMidColor = v;
    }
    Changed();
}

void TCustomPlotGradient::EnableMiddleColor() {
    if (FUseMiddle) return;
    FUseMiddle = true;
    Changed();
}

void TCustomPlotGradient::Assign(const TPersistent& source) {
    if (auto* g = dynamic_cast<const TCustomPlotGradient*>(&source)) {
        FBalance = g->FBalance;
        FDirection = g->FDirection;
        FEndColor = g->FEndColor;
        FMidColor = g->FMidColor;
        FUseMiddle = g->FUseMiddle;
        FRadialX = g->FRadialX;
        FRadialY = g->FRadialY;
        FStartColor = g->FStartColor;
        FVisible = g->FVisible;
        return;
    }
    TPersistent::Assign(source);
}

void TPlotFontGradient::Assign(const TPersistent& source) {
    if (auto* g = dynamic_cast<const TPlotFontGradient*>(&source)) FOutline = g->FOutline;
    TPlotGradient::Assign(source);
}

} // namespace sx
