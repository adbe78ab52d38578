#pragma once
// What the series-type forms of the series page share: the object the page
// tagged a form with, and the page a form sits in (to add its own tabs).
#include <QWidget>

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

} // namespace typeform
} // namespace sx
