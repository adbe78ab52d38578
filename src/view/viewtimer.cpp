/*
 * Implements the view timer on a QTimer, whose timeout calls whatever OnTimer holds at that tick.
 */
#include "view/viewtimer.h"

#include <QTimer>

namespace sx {
namespace {

class TQtViewTimer : public TViewTimer {
public:
    explicit TQtViewTimer(int intervalMs) {
        FTimer.setInterval(intervalMs);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            if (OnTimer) OnTimer();
        });
    }
    void SetEnabled(bool enabled) override {
        // Starting an active QTimer would begin its interval anew, so a repeated enable leaves the
        // pending tick alone.
        if (enabled && !FTimer.isActive()) FTimer.start();
        else if (!enabled) FTimer.stop();
    }
    bool Enabled() const override { return FTimer.isActive(); }

private:
    QTimer FTimer;
};

} // namespace

std::unique_ptr<TViewTimer> NewViewTimer(int intervalMs) { return std::make_unique<TQtViewTimer>(intervalMs); }

} // namespace sx
