/*
 * Passes items between FromList and ToList on button clicks or double clicks, and shifts ToList's
 * current item up or down by one row. Both kinds of change end in Moved(), which brings the
 * buttons up to date before it calls OnChange. The button states depend only on the item counts
 * and on ToList's current row, so EnableButtons() can be called again at any time.
 */
#include "chartedit/gallery/selectlistform.h"

#include "chartedit/dialogs/editorutils.h"

#include <QImage>
#include <QPixmap>

namespace sx {

TSelectListForm::TSelectListForm(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    if (parent) {
        // Qt::Widget takes away the window type a dialog normally has, so the form is embedded in
        // its parent. The parent's rectangle is read once, here.
        setWindowFlags(Qt::Widget);
        setGeometry(parent->rect());
    }
    QImage up, down;
    if (LoadArrowBitmaps(up, down)) {
        BMoveUP->setIcon(QPixmap::fromImage(up));
        BMoveDown->setIcon(QPixmap::fromImage(down));
    }
    connect(BRightOne, &QPushButton::clicked, this, [this] { MoveRightOne(); });
    connect(BRightAll, &QPushButton::clicked, this, [this] { MoveRightAll(); });
    connect(BLeftOne, &QPushButton::clicked, this, [this] { MoveLeftOne(); });
    connect(BLeftAll, &QPushButton::clicked, this, [this] { MoveLeftAll(); });
    connect(BMoveUP, &QToolButton::clicked, this, [this] { MoveUp(); });
    connect(BMoveDown, &QToolButton::clicked, this, [this] { MoveDown(); });
    connect(FromList, &QListWidget::itemDoubleClicked, this, [this] {
        MoveRightOne();
        // Makes the last chosen item current, which gives the up and down buttons a row to work
        // on.
        if (ToList->count() > 0) ToList->setCurrentRow(ToList->count() - 1);
        EnableButtons();
    });
    connect(ToList, &QListWidget::itemDoubleClicked, this, [this] { MoveLeftOne(); });
    connect(FromList, &QListWidget::itemSelectionChanged, this, [this] { EnableButtons(); });
    connect(ToList, &QListWidget::itemSelectionChanged, this, [this] { EnableButtons(); });
    connect(ToList, &QListWidget::currentRowChanged, this, [this] { EnableButtons(); });
    EnableButtons();
}

void TSelectListForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    EnableButtons();
    if (FromList->count() > 0) FromList->setFocus();
    else ToList->setFocus();
}

void TSelectListForm::EnableButtons() {
    BRightOne->setEnabled(FromList->count() > 0);
    BRightAll->setEnabled(FromList->count() > 0);
    BLeftOne->setEnabled(ToList->count() > 0);
    BLeftAll->setEnabled(ToList->count() > 0);
    // With three items, row 0 allows only down, row 2 only up, and row 1 both. No current row (-1)
    // disables both.
    const int at = ToList->currentRow();
    BMoveUP->setEnabled(at > 0);
    BMoveDown->setEnabled(at >= 0 && at < ToList->count() - 1);
}

void TSelectListForm::Moved() {
    EnableButtons();
    if (OnChange) OnChange();
}

void TSelectListForm::MoveRightOne() {
    MoveSelectedItems(FromList, ToList);
    if (FromList->count() == 0) ToList->setFocus();
    Moved();
}

void TSelectListForm::MoveRightAll() {
    MoveAllItems(FromList, ToList);
    Moved();
}

void TSelectListForm::MoveLeftOne() {
    MoveSelectedItems(ToList, FromList);
    Moved();
}

void TSelectListForm::MoveLeftAll() {
    MoveAllItems(ToList, FromList);
    Moved();
}

// Moves the current item by delta rows. At row 0 a delta of -1 gives -1 and returns without firing
// OnChange, as does having no current row. takeItem() hands the item over to this method and
// insertItem() gives it back to the list. Taking it out disturbs the selection, so that is cleared
// and set again on the moved item.
void TSelectListForm::Exchange(int delta) {
    const int at = ToList->currentRow(), to = at + delta;
    if (at < 0 || to < 0 || to >= ToList->count()) return;
    QListWidgetItem* item = ToList->takeItem(at);
    ToList->insertItem(to, item);
    ToList->clearSelection();
    ToList->setCurrentRow(to);
    item->setSelected(true);
    ToList->setFocus();
    Moved();
}

void TSelectListForm::MoveUp() { Exchange(-1); }
void TSelectListForm::MoveDown() { Exchange(+1); }

} // namespace sx
