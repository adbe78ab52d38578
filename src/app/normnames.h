#pragma once
// Item texts of the norm lists, from the distance names of the noise library.
#include "noise/distances.h"

#include <QStringList>

namespace sx {
inline QStringList DistanceNormTexts() {
    QStringList l;
    for (const char* n : DistanceNormNames) l << QString::fromUtf8(n);
    return l;
}
} // namespace sx
