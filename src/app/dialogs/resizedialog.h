#pragma once
// The size dialog of Canvas size and Resize: width and height, optionally
// coupled by the image's aspect ratio, and the resampling filter. The layout
// is resizedialog.ui.
#include "ui_resizedialog.h"

#include <QDialog>

namespace sx {

class TfResize : public QDialog, public Ui::fResize {
    Q_OBJECT
public:
    explicit TfResize(QWidget* parent = nullptr);

    // The size of the image the dialog is shown for; the command sets it.
    int OrigWidth = 0;
    int OrigHeight = 0;
    // Guards the two edits against updating each other in a loop.
    bool Updating = false;

    // Each showing: the edits from the original size, filter "None".
    void FormActivate();

protected:
    void showEvent(QShowEvent* e) override;

private:
    // The other side from one side's text, when the aspect ratio is ticked.
    void Couple(QLineEdit* from, QLineEdit* to, int toSide, int fromSide);
};

// side x num / den to the nearest integer, halves to the even neighbour.
int ScaledSide(int side, int num, int den);

} // namespace sx
