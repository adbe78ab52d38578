#include "chart/base/plotutils.h"

#include <QString>

namespace sx {

bool LoadResourceBitmap(QImage& bitmap, const std::string& name, const std::string& alternative) {
    for (const std::string* n : {&name, &alternative}) {
        if (n->empty()) continue;
        QImage image(QStringLiteral(":/chart/") + QString::fromStdString(*n));
        if (image.isNull()) continue;
        bitmap = std::move(image);
        return true;
    }
    return false;
}

} // namespace sx
