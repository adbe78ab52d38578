#include "qtglue/canvas.h"

#include <QFontMetrics>

namespace sx {

TCanvas::TCanvas(QPaintDevice* device) : painter_(device), pen_(Qt::black), brush_(Qt::white) {
    painter_.setPen(pen_);
    painter_.setBrush(brush_);
}

TCanvas::~TCanvas() = default;

void TCanvas::SetPenColor(QColor c) { pen_.setColor(c); painter_.setPen(pen_); }
void TCanvas::SetPenWidth(int w) { pen_.setWidth(w); painter_.setPen(pen_); }
void TCanvas::SetBrushColor(QColor c) { brush_ = QBrush(c); painter_.setBrush(brush_); }
void TCanvas::SetBrushClear() { brush_ = QBrush(Qt::NoBrush); painter_.setBrush(brush_); }

void TCanvas::LineTo(int x, int y) {
    painter_.drawLine(pos_, QPoint(x, y));
    pos_ = QPoint(x, y);
}

void TCanvas::FillRect(int l, int t, int r, int b) {
    if (r > l && b > t) painter_.fillRect(QRect(l, t, r - l, b - t), brush_);
}

void TCanvas::Rectangle(int l, int t, int r, int b) {
    if (r > l && b > t) painter_.drawRect(QRect(l, t, r - l - 1, b - t - 1));
}

void TCanvas::Ellipse(int l, int t, int r, int b) {
    if (r > l && b > t) painter_.drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    QFontMetrics fm(painter_.font());
    painter_.drawText(QPoint(x, y + fm.ascent()), QString::fromStdString(text));
}

int TCanvas::TextWidth(const std::string& text) const {
    return QFontMetrics(painter_.font()).horizontalAdvance(QString::fromStdString(text));
}

int TCanvas::TextHeight(const std::string&) const { return QFontMetrics(painter_.font()).height(); }

void TCanvas::SetPixel(int x, int y, QColor c) {
    QPen old = painter_.pen();
    painter_.setPen(c);
    painter_.drawPoint(x, y);
    painter_.setPen(old);
}

} // namespace sx
