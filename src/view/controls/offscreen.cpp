/*
 * Makes black 24-bit images and inverts a rectangle's one-pixel outline in them, three bytes per
 * pixel, leaving out whatever lies beyond the image.
 */
#include "view/controls/offscreen.h"

namespace sx {

QImage NewOffscreen(QSize size) {
    QImage image(size, QImage::Format_RGB888);
    image.fill(Qt::black);
    return image;
}

void InvertOutline(QImage& image, const QRect& r) {
    if (r.isEmpty()) return;
    auto invert = [&image](int x, int y) {
        if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return;
        uint8_t* p = image.scanLine(y) + 3 * x;
        for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(~p[i]);
    };
    for (int x = r.left(); x <= r.right(); ++x) {
        invert(x, r.top());
        if (r.bottom() != r.top()) invert(x, r.bottom());
    }
    // The corners were done with the rows above; inverting them again here would restore them.
    for (int y = r.top() + 1; y < r.bottom(); ++y) {
        invert(r.left(), y);
        if (r.right() != r.left()) invert(r.right(), y);
    }
}

} // namespace sx
