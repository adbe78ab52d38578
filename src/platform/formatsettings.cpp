#include "platform/formatsettings.h"

#include "platform/numtext.h"

#include <mutex>

namespace sx {

namespace {
std::mutex gMutex;
TFormatSettings& Stored() {
    static TFormatSettings settings;
    return settings;
}
} // namespace

TFormatSettings GetFormatSettings() {
    std::lock_guard lock(gMutex);
    TFormatSettings s = Stored();
    s.DecimalSeparator = DecimalSeparator();
    return s;
}

void SetFormatSettings(const TFormatSettings& settings) {
    std::lock_guard lock(gMutex);
    Stored() = settings;
    SetDecimalSeparator(settings.DecimalSeparator);
}

} // namespace sx
