#pragma once
// Qt's event handlers must not throw: a failure ends the event with a word
// on the debugger output.
#include <QtGlobal>

#include <exception>

namespace sx {

template <class F> void Guarded(const char* where, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        qWarning("[%s] %s", where, e.what());
    }
}

} // namespace sx
