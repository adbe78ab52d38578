#pragma once
// The grid pen of an axis: dotted gray, with lines between the ticks instead
// of at them (Centered) and the depth, in percent, where its 3D lines start.
#include "chart/base/drawsettings.h"

namespace sx {

class TAxisGridPen : public TDottedGrayPen {
    SX_CLASS_INFO()
public:
    explicit TAxisGridPen(TNotifyEvent onChange = {}) : TDottedGrayPen(std::move(onChange)) {}

    bool Centered() const { return FCentered; }
    void SetCentered(bool v) { Store(FCentered, v); }
    double ZPosition() const { return FZPosition; }
    void SetZPosition(double v) { Store(FZPosition, v); }
    // The axis' own default (100 for the top and right axes): ZPosition is
    // stored only when it differs.
    double DefaultZPosition() const { return FDefaultZPosition; }
    void SetDefaultZPosition(double v) { FDefaultZPosition = v; }

    void Assign(const TPersistent& source) override;

private:
    bool FCentered = false;
    double FZPosition = 0;
    double FDefaultZPosition = 0;
};

} // namespace sx
