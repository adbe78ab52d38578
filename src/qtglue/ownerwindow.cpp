/*
 * Climbs the QObject parent chain, component included, to the first widget and its window.
 */
#include "qtglue/ownerwindow.h"

#include <QWidget>

namespace sx {

QWidget* OwnerWindowHandle(QObject* component) {
    for (QObject* o = component; o; o = o->parent())
        if (auto* widget = qobject_cast<QWidget*>(o)) return widget->window();
    return nullptr;
}

} // namespace sx
