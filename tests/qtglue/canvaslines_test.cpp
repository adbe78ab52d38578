// One-pixel polylines: the pixels stored straight into 32-bit images are
// the pixels the painter draws, with and without clips.
#include "qtglue/canvas.h"
#include "qtapp.h"

#include <QImage>
#include <gtest/gtest.h>

#include <climits>

namespace sx::canvaslines_test {
namespace {

// A zigzag that also leaves the image, as chart lines near an edge do.
QPolygon Zigzag() {
    QPolygon p;
    for (int i = 0; i < 40; ++i) p << QPoint(i * 3 - 10, (i % 2 ? 5 : 60) + i);
    p << QPoint(200, 30) << QPoint(20, 31);
    return p;
}

// The polyline on a white image of the format, as 32-bit pixels. The
// canvas stores 32-bit pixels itself and leaves 24-bit ones to the painter.
QImage Drawn(QImage::Format format, const std::optional<QRegion>& clip) {
    QImage image(100, 80, format);
    image.fill(Qt::white);
    {
        TCanvas canvas(&image);
        canvas.SetPen({QColor(200, 30, 10)});
        canvas.SetClip(clip);
        canvas.Polyline(Zigzag());
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

TEST(CanvasLines, StoredPixelsEqualThePaintersPixels) {
    EnsureQApplication();
    const std::optional<QRegion> clips[] = {
        std::nullopt,
        QRegion(10, 10, 50, 40),
        QRegion(10, 10, 20, 20) + QRegion(50, 40, 30, 30),
        QRegion(5, 5, 20, 60) + QRegion(40, 10, 15, 50) + QRegion(70, 0, 20, 80),
        QRegion(QPolygon({QPoint(5, 70), QPoint(20, 5), QPoint(90, 10), QPoint(80, 75)})),
    };
    for (const auto& clip : clips) {
        const QImage painted = Drawn(QImage::Format_RGB888, clip);
        int lit = 0;
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x) lit += painted.pixel(x, y) != qRgb(255, 255, 255);
        EXPECT_GT(lit, 100);
        for (QImage::Format format :
             {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied})
            EXPECT_EQ(Drawn(format, clip), painted) << int(format) << " clip " << (clip ? clip->rectCount() : 0);
    }
}

// Qt takes pen widths below 2^15 only and draws a wider one a pixel wide:
// a pen of any width covers what a pen of 32767 covers.
TEST(CanvasLines, APenWiderThanQtTakesStillDrawsWide) {
    EnsureQApplication();
    for (const int width : {40, 32767, 1 << 20, INT_MAX}) {
        QImage image(100, 80, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            TCanvas canvas(&image);
            TCanvasPen pen{QColor(200, 30, 10)};
            pen.Width = width;
            pen.Geometric = true;
            canvas.SetPen(pen);
            canvas.Polyline(QPolygon({QPoint(0, 40), QPoint(100, 40)}));
        }
        EXPECT_EQ(image.pixel(50, 40 - 15), qRgb(200, 30, 10)) << width;
        EXPECT_EQ(image.pixel(50, 40 + 15), qRgb(200, 30, 10)) << width;
    }
}

} // namespace
} // namespace sx::canvaslines_test
