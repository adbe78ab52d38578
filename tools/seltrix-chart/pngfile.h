#pragma once
// A picture saved as a PNG file as every save of the program writes: made
// whole in memory, then put in the old file's place.
#include "platform/atomicfile.h"
#include "platform/exceptions.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <string>

namespace sxtool {

inline void WritePng(const QImage& image, const std::string& fileName) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) throw sx::EInOutError("cannot encode " + fileName + " as PNG");
    sx::WriteFileReplacing(fileName, [&](sx::TStream& file) { file.WriteBuffer(bytes.constData(), bytes.size()); });
}

} // namespace sxtool
