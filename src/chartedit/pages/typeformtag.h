#pragma once
// What the series-type forms of the series page share: the object the page
// tagged a form with, and the page a form sits in (to add its own tabs).
#include "platform/messages.h"

#include <QWidget>

#include <exception>

namespace sx {

class TObject;
class TFormPlotSeries;

namespace typeform {

inline TObject* TagOf(const QWidget* form) {
    return static_cast<TObject*>(form->property("tagObject").value<void*>());
}

// Tags a form the way the series page does (for forms made elsewhere).
inline void SetTag(QWidget* form, TObject* tag) {
    form->setProperty("tagObject", QVariant::fromValue(static_cast<void*>(tag)));
}

TFormPlotSeries* SeriesPageOf(QWidget* form);

// A control's write to the form's object; none while the form fills its
// controls or has no object. A refused write shows its message and reloads
// the controls, so they show the object's real values again.
template <class T, class Write, class Reload>
void GuardedWrite(bool filling, T* object, const Write& write, const Reload& reload) {
    if (filling || !object) return;
    try {
        write(*object);
    } catch (const std::exception& e) {
        ShowError(e.what());
        reload();
    }
}

} // namespace typeform
} // namespace sx
