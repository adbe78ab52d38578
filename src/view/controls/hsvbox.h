#pragma once
// A colour picker: a square of saturation (rightwards) and value (upwards)
// for the current hue, a gap, and a hue bar at the right. The user drags in
// the square or on the bar; programs set the colour by HSV, RGB or TColor.
#include "core/pxtypes.h"
#include "view/pxview.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <cstdint>

namespace sx {

// Saturation (by column) or value (by row from the bottom) of the square;
// the factor 100 / size is single precision.
int HSVSquareLevel(int index, int size);
// Hue of a bar row counted from the bottom, the factor 360 / height single precision.
int HSVBarHue(int row, int height);
// The markers as rectangles with exclusive right and bottom edges.
QRect HueMarkerRect(int hue, int squareWidth, int barsDistance, int width, int height);
QRect SVMarkerRect(int sat, int val, int squareWidth, int height);

class THSVBox : public QWidget {
public:
    explicit THSVBox(QWidget* parent = nullptr);

    int Hue() const { return FHue; }
    int Sat() const { return FSat; }
    int Val() const { return FVal; }
    uint8_t Red() const { return FRed; }
    uint8_t Green() const { return FGreen; }
    uint8_t Blue() const { return FBlue; }
    TColor Color() const { return FColor; }
    void SetHue(int v);
    void SetSat(int v);
    void SetVal(int v);
    void SetRGB(uint8_t red, uint8_t green, uint8_t blue);
    void SetColor(TColor color);

    TColor Background() const { return FBackground; }
    void SetBackground(TColor c);
    int HueBarWidth() const { return FHueBarWidth; }
    void SetHueBarWidth(int v);
    int BarsDistance() const { return FBarsDistance; }
    void SetBarsDistance(int v);

    // Width of the saturation and value square.
    int SquareWidth() const;
    const QImage& Bitmap() const { return FBitmap; }
    // Draws the markers with the inverting pen; a second call erases them.
    void DrawMarkers();

    TNotifyEvent OnChange;  // the user picked a colour with the mouse

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void PickAt(int x, int y);
    void DrawSVSquare();
    void DrawHueBar();
    void Redraw();
    void TakeHSV();  // Color, Red, Green and Blue from Hue, Sat and Val
    void EnsureBitmap();

    int FHue = 0, FSat = 0, FVal = 0;
    uint8_t FRed = 0, FGreen = 0, FBlue = 0;
    TColor FColor = 0;
    TColor FBackground = clBtnFace;
    int FHueBarWidth = 20;
    int FBarsDistance = 5;
    QImage FBitmap;
    int FDragMode = 0;  // 0 none, 1 square, 2 hue bar
};

} // namespace sx
