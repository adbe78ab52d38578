#pragma once
// The application object of the workbench.
#include <QApplication>

namespace sx {

// An exception that escapes an event handler (a paint, a wheel turn, a timer)
// does not end the program: it is shown in a box once the handler has
// returned, EAbort silently, and the event loop goes on.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace sx
