/*
 * Paints a series' legend symbol on a button-coloured box through an off-screen device, and lets a
 * click change the series' colour; without a series it paints just the background and ignores
 * clicks.
 */
#include "chartedit/pages/seriescolorbox.h"

#include "chart/canvas/plotcanvas3d.h"
#include "chart/canvas/qpdevice.h"
#include "chart/series/registry.h"
#include "chart/series/series.h"
#include "chart/widgets/plotbutton.h"

#include <QPainter>

namespace sx {

void TSeriesColorBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    if (!Series) return;
    const QRect box = rect().adjusted(4, 4, -4, -4);
    // A widget of 8 pixels or less either way leaves no room inside the 4-pixel margins: 8 - 8 =
    // 0.
    if (box.width() <= 0 || box.height() <= 0) return;
    TQtDevice device(box.width(), box.height());
    TPlotCanvas3D canvas;
    canvas.AttachDevice(&device);
    PaintSeriesSymbol(*Series, canvas, TRect{0, 0, box.width(), box.height()});
    canvas.AttachDevice(nullptr);
    if (device.Image()) p.drawImage(box.topLeft(), *device.Image());
}

void TSeriesColorBox::mousePressEvent(QMouseEvent*) {
    if (!Series) return;
    TColor colour = Series->SeriesColor();
    if (EditColorDialog(this, colour)) Series->SetSeriesColor(colour);
    update();
}

} // namespace sx
