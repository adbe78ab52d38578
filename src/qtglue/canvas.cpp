#include "qtglue/canvas.h"

#include "core/pxhelpers.h"

#include <QFontMetrics>
#include <QPolygon>

#include <cstdlib>

namespace sx {

QColor QColorOf(TColor colour) {
    const TColor rgb = ColorToRGB(colour);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

TCanvas::TCanvas(QPaintDevice* device) : FPainter(device), FPen(Qt::black), FBrush(Qt::white) {
    FPainter.setPen(FPen);
    FPainter.setBrush(FBrush);
}

TCanvas::~TCanvas() = default;

void TCanvas::SetPenColor(QColor c) { FPen.setColor(c); FPainter.setPen(FPen); }
void TCanvas::SetPenWidth(int w) { FPen.setWidth(w); FPainter.setPen(FPen); }
void TCanvas::SetBrushColor(QColor c) { FBrush = QBrush(c); FPainter.setBrush(FBrush); }
void TCanvas::SetBrushClear() { FBrush = QBrush(Qt::NoBrush); FPainter.setBrush(FBrush); }

void TCanvas::LineTo(int x, int y) {
    const QPoint end(x, y);
    if (FPen.width() > 1) {
        FPainter.drawLine(FPos, end);
    } else {
        // Bresenham's steps from the current position, the end point left out.
        QPolygon points;
        const int dx = std::abs(x - FPos.x()), dy = -std::abs(y - FPos.y());
        const int sx = FPos.x() < x ? 1 : -1, sy = FPos.y() < y ? 1 : -1;
        int err = dx + dy;
        for (QPoint p = FPos; p != end;) {
            points << p;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                p.rx() += sx;
            }
            if (e2 <= dx) {
                err += dx;
                p.ry() += sy;
            }
        }
        if (!points.isEmpty()) FPainter.drawPoints(points);
    }
    FPos = end;
}

void TCanvas::FillRect(int l, int t, int r, int b) {
    if (r > l && b > t) FPainter.fillRect(QRect(l, t, r - l, b - t), FBrush);
}

void TCanvas::Rectangle(int l, int t, int r, int b) {
    if (r > l && b > t) FPainter.drawRect(QRect(l, t, r - l - 1, b - t - 1));
}

void TCanvas::Ellipse(int l, int t, int r, int b) {
    if (r > l && b > t) FPainter.drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    QFontMetrics fm(FPainter.font());
    FPainter.drawText(QPoint(x, y + fm.ascent()), QString::fromStdString(text));
}

int TCanvas::TextWidth(const std::string& text) const {
    return QFontMetrics(FPainter.font()).horizontalAdvance(QString::fromStdString(text));
}

int TCanvas::TextHeight(const std::string&) const { return QFontMetrics(FPainter.font()).height(); }

void TCanvas::SetPixel(int x, int y, QColor c) {
    QPen old = FPainter.pen();
    FPainter.setPen(c);
    FPainter.drawPoint(x, y);
    FPainter.setPen(old);
}

} // namespace sx
