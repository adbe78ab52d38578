#pragma once
// The library's cursor table on the toolkit: numbers 1778 to 1795 (the
// magnifiers and crosses drawn here, the others the toolkit's shapes), the
// hourglass (-11), and toolkit shapes for any other number.
#include <QCursor>

namespace sx {

QCursor LibraryCursor(int number);

} // namespace sx
