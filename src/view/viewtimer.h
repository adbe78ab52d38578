#pragma once
// The views' timers: a repeating tick that tests replace with a fake and fire
// by hand.
#include <functional>
#include <memory>

namespace sx {

class TViewTimer {
public:
    virtual ~TViewTimer() = default;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool Enabled() const = 0;
    std::function<void()> OnTimer;
};

// A toolkit timer ticking every intervalMs while enabled.
std::unique_ptr<TViewTimer> NewViewTimer(int intervalMs);

} // namespace sx
