#pragma once
// The 24-bit off-screen images the small controls draw into and paint 1:1.
#include "core/pxtypes.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>

namespace sx {

// A black 24-bit image of that size.
QImage NewOffscreen(QSize size);

inline void SetOffscreenPixel(uint8_t* row, int x, const TRGBTriple& c) {
    row[3 * x] = c.rgbtRed;
    row[3 * x + 1] = c.rgbtGreen;
    row[3 * x + 2] = c.rgbtBlue;
}

// The rectangle from (left, top) to (right, bottom), both exclusive.
inline QRect ExclusiveRect(int left, int top, int right, int bottom) {
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// Inverts every pixel of the rectangle's outline once, as a pen that draws
// the inverse of what is under it; drawn twice the outline is gone.
void InvertOutline(QImage& image, const QRect& r);

} // namespace sx
