#pragma once
// What the series' sample values draw from: the shared
// random generator and today's date.
#include "platform/datetime.h"
#include "platform/random.h"

#include <algorithm>
#include <cstdint>
#include <ctime>

namespace sx::samples {

// A random integer below k; a k below 1 draws 0 and still advances the
// generator, as every draw does.
inline int Below(int64_t k) { return RandomInt(static_cast<int32_t>(std::clamp<int64_t>(k, 0, INT32_MAX))); }

// The local date of today, without its time.
inline double Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    double today = 0;
    TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, today);
    return today;
}

} // namespace sx::samples
