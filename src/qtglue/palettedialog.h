#pragma once
// The palette picker: the colours in cells of 16 x 16 pixels, 32 a row; the
// cell under the mouse is selected (black border) and a click chooses it.
// The layout is the form palettedialog.ui (its CancelButton's caption may be
// set by the caller); this class paints the cells and follows the mouse.
#include "core/pxtypes.h"
#include "ui_palettedialog.h"

#include <QDialog>

#include <vector>

namespace sx {

class TImagingPaletteDialog : public QDialog, public Ui::ImagingPaletteDialog {
    Q_OBJECT
public:
    explicit TImagingPaletteDialog(QWidget* owner = nullptr);

    // The colours to show (copied).
    void SetPalette(const TRGBTriple* colours, int count);
    // Shows the dialog modally; true when a colour was clicked.
    bool Execute();

    // The cell under the mouse, -1 before the mouse met one.
    int SelectedIndex() const { return FSelected; }
    // The clicked colour.
    TColor ChosenColor() const { return FChosen; }

    // The cell at a point of the form (cells wrap past the 32nd column, as
    // the index is column + 32 x row); -1 for none of the palette.
    int CellAt(int x, int y) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Select(int x, int y);

    std::vector<TRGBTriple> FColors;
    int FSelected = -1;
    TColor FChosen = clBlack;
};

} // namespace sx
