#pragma once
// Text conversions shared by the editor pages.
#include "platform/datetime.h"

#include <QString>

#include <string>

namespace sx {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

inline std::string TimeText(double value) { return FormatDateTime("tt", value); }

} // namespace sx
