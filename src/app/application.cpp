#include "app/application.h"

#include "platform/exceptions.h"
#include "platform/messages.h"

#include <string>

namespace sx {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    std::string message;
    try {
        return QApplication::notify(receiver, event);
    } catch (const EAbort&) {
        return false;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "Unknown error";
    }
    // Shown from the event loop, not from inside whatever sent the event.
    QMetaObject::invokeMethod(this, [message] { ShowError(message); }, Qt::QueuedConnection);
    return false;
}

} // namespace sx
