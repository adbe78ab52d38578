#pragma once
// A GDI-style canvas over QPainter: pen, brush and font state, a current
// position for MoveTo/LineTo, and the usual shape and text calls.
#include "core/pxtypes.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <string>

namespace sx {

// A platform colour as a QColor, system colours resolved.
QColor QColorOf(TColor colour);

class TCanvas {
public:
    explicit TCanvas(QPaintDevice* device);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    QPainter& Painter() { return FPainter; }

    void SetPenColor(QColor c);
    void SetPenWidth(int w);
    void SetBrushColor(QColor c);
    void SetBrushClear();
    void SetFont(const QFont& f) { FPainter.setFont(f); }

    void MoveTo(int x, int y) { FPos = QPoint(x, y); }
    // A line from the current position; as GDI draws it, a one-pixel pen
    // leaves out the end point, which becomes the current position.
    void LineTo(int x, int y);
    // Rectangles are given as left, top, right, bottom with right/bottom exclusive.
    void FillRect(int l, int t, int r, int b);
    void Rectangle(int l, int t, int r, int b);
    void Ellipse(int l, int t, int r, int b);
    void TextOut(int x, int y, const std::string& text);
    int TextWidth(const std::string& text) const;
    int TextHeight(const std::string& text) const;
    void SetPixel(int x, int y, QColor c);

private:
    QPainter FPainter;
    QPen FPen;
    QBrush FBrush;
    QPoint FPos;
};

} // namespace sx
