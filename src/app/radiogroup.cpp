/*
 * Gives each button its item index as id, so the button group itself holds the choice. New items
 * or columns rebuild all buttons, after which the old index is checked again if it still exists.
 */
#include "app/radiogroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>
#include <algorithm>

namespace sx {

TRadioGroup::TRadioGroup(QWidget* parent)
    : QGroupBox(parent), FButtons(new QButtonGroup(this)), FGrid(new QGridLayout(this)) {
    FGrid->setContentsMargins(2, 2, 0, 2);
    FGrid->setVerticalSpacing(0);
    // Moving the choice toggles two buttons, one off and one on; answering only the checked one
    // gives a single Click.
    connect(FButtons, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked) emit Click();
    });
}

void TRadioGroup::SetItems(const QStringList& items) {
    FItems = items;
    Rebuild();
}

void TRadioGroup::SetColumns(int columns) {
    FColumns = std::max(1, columns);
    Rebuild();
}

int TRadioGroup::ItemIndex() const { return FButtons->checkedId(); }

void TRadioGroup::SetItemIndex(int index) {
    if (QAbstractButton* b = FButtons->button(index)) {
        b->setChecked(true);
    } else if (QAbstractButton* on = FButtons->checkedButton()) {
        // No item: the exclusive group would keep the last one checked.
        FButtons->setExclusive(false);
        on->setChecked(false);
        FButtons->setExclusive(true);
        // The toggle handler ignores unchecking, so the signal is sent here.
        emit Click();
    }
}

QRadioButton* TRadioGroup::Button(int index) const { return qobject_cast<QRadioButton*>(FButtons->button(index)); }

void TRadioGroup::Rebuild() {
    int chosen = ItemIndex();
    for (QAbstractButton* b : FButtons->buttons()) {
        FButtons->removeButton(b);
        delete b;
    }
    const int n = static_cast<int>(FItems.size());
    // Rounded up: 7 items in 3 columns give 3 rows, and item 4 lands in row 1, column 1.
    const int rows = (n + FColumns - 1) / FColumns;
    for (int i = 0; i < n; ++i) {
        auto* b = new QRadioButton(FItems[i], this);
        FButtons->addButton(b, i);
        FGrid->addWidget(b, i % std::max(rows, 1), i / std::max(rows, 1));
    }
    if (chosen >= 0 && chosen < n) FButtons->button(chosen)->setChecked(true);
}

} // namespace sx
