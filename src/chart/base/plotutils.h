#pragma once
// Small services shared by the chart units.
#include <QImage>

#include <string>

namespace sx {

// Loads the Qt resource ":/chart/<name>", else ":/chart/<alternative>", into
// bitmap; false (bitmap untouched) when neither is a readable picture.
bool LoadResourceBitmap(QImage& bitmap, const std::string& name, const std::string& alternative);

} // namespace sx
