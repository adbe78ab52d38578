/*
 * A modal colour picker that keeps its own copy of the palette and one selected index. Mouse moves
 * and releases pass through the same hit test, which inverts the grid the paint code draws, so
 * both must use the same cell size, column count and one-pixel offset. A left release stores the
 * colour and accepts the dialog, which is what makes the modal call return true.
 */
#include "qtglue/palettedialog.h"

#include "core/pxhelpers.h"
#include "qtglue/canvas.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

namespace sx {

namespace {
constexpr int kCell = 16;
constexpr int kColumns = 32;
} // namespace

TImagingPaletteDialog::TImagingPaletteDialog(QWidget* owner) : QDialog(owner) {
    setupUi(this);
    // A dialog border with the system menu only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(539, 199);
    // Without tracking Qt sends moves only while a button is held, and the selection would not
    // follow the mouse.
    setMouseTracking(true);
}

void TImagingPaletteDialog::SetPalette(const TRGBTriple* colours, int count) {
    // A null pointer or a count of zero or less gives an empty palette.
    FColors.assign(colours, colours + (colours && count > 0 ? count : 0));
    // The selection is an index: it survives a new palette that still has that cell, else paint
    // and release would read past the end.
    if (FSelected >= static_cast<int>(FColors.size())) FSelected = -1;
    update();
}

bool TImagingPaletteDialog::Execute() { return exec() == QDialog::Accepted; }

int TImagingPaletteDialog::CellAt(int x, int y) const {
    // Inverse of the painting offsets: the point (40, 20) gives 39 / 16 = 2 and 19 / 16 = 1, so
    // cell 2 + 32 = 34.
    const int cell = (x - 1) / kCell + (y - 1) / kCell * kColumns;
    return cell >= 0 && cell < static_cast<int>(FColors.size()) ? cell : -1;
}

void TImagingPaletteDialog::Select(int x, int y) {
    const int cell = CellAt(x, y);
    // Off the palette the last selection stays; the same cell again costs no repaint.
    if (cell < 0 || cell == FSelected) return;
    FSelected = cell;
    update();
}

void TImagingPaletteDialog::paintEvent(QPaintEvent*) {
    TCanvas canvas(this);
    for (int i = 0; i < static_cast<int>(FColors.size()); ++i) {
        const int c = i % kColumns, r = i / kColumns;
        const TRGBTriple& t = FColors[static_cast<size_t>(i)];
        canvas.SetPenColor(i == FSelected ? Qt::black : Qt::white);
        canvas.SetBrushColor(QColor(t.rgbtRed, t.rgbtGreen, t.rgbtBlue));
        canvas.Rectangle(kCell * c + 1, kCell * r + 1, kCell * c + kCell, kCell * r + kCell);
    }
}

void TImagingPaletteDialog::mouseMoveEvent(QMouseEvent* event) {
    Select(event->position().toPoint().x(), event->position().toPoint().y());
}

void TImagingPaletteDialog::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // A click where no move came first (a touch, a test) picks the cell under it.
    Select(event->position().toPoint().x(), event->position().toPoint().y());
    // Nothing was ever selected: the dialog stays open.
    if (FSelected < 0) return;
    FChosen = TripleToColor(FColors[static_cast<size_t>(FSelected)]);
    accept();
}

void TImagingPaletteDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

} // namespace sx
