#pragma once
// A floating-point failure inside a filter (division by zero, root of a
// negative number, overflow): raised instead of letting a NaN reach a byte.
#include "platform/exceptions.h"

#include <cmath>
#include <string>

namespace sx {

class EFloatError : public Exception {
public:
    using Exception::Exception;
};

// X when it is finite, else EFloatError naming the quantity.
inline double CheckFinite(double x, const char* what) {
    if (!std::isfinite(x)) throw EFloatError(std::string("Invalid floating point result: ") + what);
    return x;
}

} // namespace sx
