#pragma once
// One QApplication for the test program (widgets need it, not only a
// QGuiApplication), made by the first test that asks for it. It is never
// destroyed: the toolkit's own statics must outlive it.
#include <QApplication>

namespace sx {

inline void EnsureQApplication() {
    if (QApplication::instance()) return;
    static int argc = 1;
    static char name[] = "test_qtglue";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

} // namespace sx
