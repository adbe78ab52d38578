#pragma once
// The window a component belongs to, for parenting the dialogs it opens.
class QObject;
class QWidget;

namespace sx {

// The window of the nearest widget among the component and its parents;
// nullptr when there is none.
QWidget* OwnerWindowHandle(QObject* component);

} // namespace sx
