#include "platform/formatsettings.h"

#include "platform/forksafe.h"
#include "platform/numtext.h"

#include <mutex>

namespace sx {

namespace {
struct TStored {
    TStored() { HoldAcrossFork(Mutex); }
    std::mutex Mutex;
    TFormatSettings Settings;
};
TStored& Stored() {
    constinit static TMadeOnce<TStored> stored;
    return stored.Get();
}
} // namespace

TFormatSettings GetFormatSettings() {
    TStored& stored = Stored();
    std::lock_guard lock(stored.Mutex);
    TFormatSettings s = stored.Settings;
    s.DecimalSeparator = DecimalSeparator();
    return s;
}

void SetFormatSettings(const TFormatSettings& settings) {
    TStored& stored = Stored();
    std::lock_guard lock(stored.Mutex);
    stored.Settings = settings;
    SetDecimalSeparator(settings.DecimalSeparator);
}

} // namespace sx
