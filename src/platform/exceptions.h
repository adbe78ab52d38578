#pragma once
// Exceptions carrying a message text. An exception that reaches the message
// loop is shown in a box; EAbort ends the current operation silently.
#include <cmath>
#include <stdexcept>
#include <string>

namespace sx {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// Silent abort: ends the current operation without a message box.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
    explicit EAbort(const std::string& m) : Exception(m) {}
};

class EConvertError : public Exception { using Exception::Exception; };
class EIntOverflow : public Exception {
public:
    EIntOverflow() : Exception("Integer overflow") {}
    explicit EIntOverflow(const std::string& m) : Exception(m) {}
};
class EOutOfMemory : public Exception {
public:
    EOutOfMemory() : Exception("Out of memory") {}
    explicit EOutOfMemory(const std::string& m) : Exception(m) {}
};
class EOutOfResources : public Exception {
public:
    EOutOfResources() : Exception("Out of system resources") {}
    explicit EOutOfResources(const std::string& m) : Exception(m) {}
};
class EInOutError : public Exception { using Exception::Exception; };
class EStreamError : public Exception { using Exception::Exception; };
class EReadError : public EStreamError { using EStreamError::EStreamError; };
class EWriteError : public EStreamError { using EStreamError::EStreamError; };
class EListError : public Exception { using Exception::Exception; };
class EInvalidOperation : public Exception { using Exception::Exception; };

// A floating-point failure (division by zero, root or logarithm of a negative
// number, overflow): raised instead of letting a NaN or infinity reach a byte.
class EFloatError : public Exception { using Exception::Exception; };

// X when it is finite, else EFloatError naming the quantity.
inline double CheckFinite(double x, const char* what) {
    if (!std::isfinite(x)) throw EFloatError(std::string("Invalid floating point result: ") + what);
    return x;
}

// Checked integer arithmetic: overflow raises EIntOverflow instead of wrapping.
template <typename T> T CheckedAdd(T a, T b) {
    T r;
    if (__builtin_add_overflow(a, b, &r)) throw EIntOverflow();
    return r;
}
template <typename T> T CheckedSub(T a, T b) {
    T r;
    if (__builtin_sub_overflow(a, b, &r)) throw EIntOverflow();
    return r;
}
template <typename T> T CheckedMul(T a, T b) {
    T r;
    if (__builtin_mul_overflow(a, b, &r)) throw EIntOverflow();
    return r;
}

} // namespace sx
