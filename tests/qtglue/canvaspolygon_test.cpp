// One-pixel polygon outlines: drawn all at once they are the pixels of the
// filled polygon with its edges drawn one by one, as lines, with and without
// clips and off the image.
#include "qtglue/canvas.h"
#include "qtapp.h"

#include <QImage>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace canvaspolygon_test {

using sx::TCanvas;
using sx::TCanvasPen;
using sx::TCanvasPenStyle;

struct TCase {
    const char* Name;
    QPolygon Points;
};

std::vector<TCase> Cases() {
    return {
        {"box", QPolygon({QPoint(10, 10), QPoint(60, 10), QPoint(60, 50), QPoint(10, 50)})},
        {"box turned back", QPolygon({QPoint(60, 50), QPoint(60, 10), QPoint(10, 10), QPoint(10, 50)})},
        {"slanted face", QPolygon({QPoint(20, 60), QPoint(35, 45), QPoint(85, 45), QPoint(70, 60)})},
        {"triangle", QPolygon({QPoint(5, 70), QPoint(50, 3), QPoint(95, 77)})},
        {"crossing", QPolygon({QPoint(10, 10), QPoint(90, 70), QPoint(90, 10), QPoint(10, 70)})},
        {"partly off", QPolygon({QPoint(-40, -20), QPoint(70, 30), QPoint(130, 100), QPoint(-5, 60)})},
        {"far off", QPolygon({QPoint(-100000, 40), QPoint(100000, 41), QPoint(50, 200000)})},
        {"wholly off", QPolygon({QPoint(200, 10), QPoint(260, 10), QPoint(230, 70)})},
        {"flat", QPolygon({QPoint(10, 30), QPoint(80, 30), QPoint(40, 30)})},
        {"two points", QPolygon({QPoint(12, 12), QPoint(70, 40)})},
    };
}

struct TLook {
    const char* Name;
    TCanvasPen Pen;
    bool Opaque;
};

// The polygon as the canvas draws it, or (reference) its fill with a clear
// pen and then its edges: a solid pen's edge by edge as LineTo draws them, a
// styled pen's as one closed polyline, whose pattern runs on round the
// corners as the outline's does.
QImage Drawn(QImage::Format format, const QPolygon& points, const TLook& look, const std::optional<QRegion>& clip,
             bool reference) {
    QImage image(100, 80, format);
    image.fill(QColor(240, 250, 230));
    {
        TCanvas canvas(&image);
        canvas.SetClip(clip);
        canvas.SetBrushColor(QColor(30, 90, 200));
        canvas.SetBkColor(QColor(250, 200, 0));
        canvas.SetBkOpaque(look.Opaque);
        if (!reference) {
            canvas.SetPen(look.Pen);
            canvas.Polygon(points);
        } else {
            canvas.SetPen({Qt::black, 1, TCanvasPenStyle::Clear});
            canvas.Polygon(points);
            canvas.SetPen(look.Pen);
            if (look.Pen.Style == TCanvasPenStyle::Solid) {
                for (qsizetype i = 0; i < points.size(); ++i) {
                    canvas.MoveTo(points[i].x(), points[i].y());
                    const QPoint& to = points[(i + 1) % points.size()];
                    canvas.LineTo(to.x(), to.y());
                }
            } else {
                canvas.Polyline(QPolygon(points) << points[0]);
            }
        }
    }
    return image;
}

TEST(CanvasPolygon, OutlineAtOnceEqualsEdgeByEdge) {
    sx::EnsureQApplication();
    const TLook looks[] = {
        {"solid", {QColor(200, 30, 10)}, false},
        {"half transparent", {QColor(200, 30, 10, 128)}, false},
        {"dotted", {QColor(200, 30, 10), 1, TCanvasPenStyle::Dot}, false},
    };
    const std::optional<QRegion> clips[] = {
        std::nullopt,
        QRegion(15, 12, 50, 40),
        QRegion(QPolygon({QPoint(5, 70), QPoint(20, 5), QPoint(90, 10), QPoint(80, 75)})),
    };
    for (const TCase& c : Cases())
        for (const TLook& look : looks)
            for (const auto& clip : clips)
                for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied})
                    EXPECT_EQ(Drawn(format, c.Points, look, clip, false), Drawn(format, c.Points, look, clip, true))
                        << c.Name << ", " << look.Name << ", clip of " << (clip ? clip->rectCount() : 0)
                        << " rects, format " << int(format);
}

} // namespace canvaspolygon_test
