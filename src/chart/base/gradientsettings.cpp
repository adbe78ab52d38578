/*
 * Publishes the gradient settings as properties and implements the middle colour and copying. The
 * middle colour is a colour plus a flag, shown outside as one property in which clNone means off,
 * so switching it off does not lose the colour.
 */
#include "chart/base/gradientsettings.h"

#include "chart/base/prophelpers.h"

namespace sx {

namespace {

using CustomGradient = TCustomPlotGradient;
// MidColor defaults to clNone although its field starts as clGray, because the getter returns
// clNone while the flag is off.
constexpr TPropInfo GradientProps[] = {
    Prop<&CustomGradient::Balance, &CustomGradient::SetBalance>("Balance", TPropKind::Integer, 50),
    NamedProp<&CustomGradient::Direction, &CustomGradient::SetDirection>("Direction", TPropKind::Enumeration, GradientDirectionNames, gdTopBottom),
    Prop<&CustomGradient::EndColor, &CustomGradient::SetEndColor>("EndColor", TPropKind::Color, clYellow),
    Prop<&CustomGradient::MidColor, &CustomGradient::SetMidColor>("MidColor", TPropKind::Color, clNone),
    Prop<&CustomGradient::RadialX, &CustomGradient::SetRadialX>("RadialX", TPropKind::Integer, 0),
    Prop<&CustomGradient::RadialY, &CustomGradient::SetRadialY>("RadialY", TPropKind::Integer, 0),
    Prop<&CustomGradient::StartColor, &CustomGradient::SetStartColor>("StartColor", TPropKind::Color, clWhite),
    Prop<&CustomGradient::Visible, &CustomGradient::SetVisible>("Visible", TPropKind::Boolean, 0),
};
constexpr TPropInfo FontGradientProps[] = {
    Prop<&TPlotFontGradient::Outline, &TPlotFontGradient::SetOutline>("Outline", TPropKind::Boolean, 0),
};
} // namespace

// The custom class has no table; its settings become properties at TPlotGradient.
SX_DEFINE_CLASS(TCustomPlotGradient, TPersistent)
SX_DEFINE_CLASS(TPlotGradient, TCustomPlotGradient, GradientProps)
SX_DEFINE_CLASS(TPlotFontGradient, TPlotGradient, FontGradientProps)

void TCustomPlotGradient::SetMidColor(TColor v) {
    if (v == clNone) {
        // Already off, so no notice.
        if (!FUseMiddle) return;
        FUseMiddle = false;
    } else {
        // The same colour still counts as a change while the middle is off, because writing it
        // turns the middle on.
        if (FUseMiddle && v == FMidColor) return;
        FUseMiddle = true;
        FMidColor = v;
    }
    Changed();
}

void TCustomPlotGradient::EnableMiddleColor() {
    if (FUseMiddle) return;
    // With no colour ever set, this shows the initial clGray.
    FUseMiddle = true;
    Changed();
}

void TCustomPlotGradient::Assign(const TPersistent& source) {
    if (auto* g = dynamic_cast<const TCustomPlotGradient*>(&source)) {
        FBalance = g->FBalance;
        FDirection = g->FDirection;
        FEndColor = g->FEndColor;
        // Copied as fields, since MidColor() would hide a colour kept while off.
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
    // A source without an outline setting leaves this one unchanged; the base still copies the
    // rest.
    if (auto* g = dynamic_cast<const TPlotFontGradient*>(&source)) FOutline = g->FOutline;
    TPlotGradient::Assign(source);
}

} // namespace sx
