/*
 * Applies one command's changes to a shared dialog and undoes them on destruction. Each undoable
 * change first stores a closure holding the old state, and the destructor runs these closures.
 * They hold plain pointers, so the dialog and its widgets must outlive the setup object.
 */
#include "app/runs/dialogsetup.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>

namespace sx {

// Undoing in reverse lets the oldest state win: a text changed from A to B to C goes back to B,
// then A. The FAfter states come last so that no restore can override them.
TDialogSetup::~TDialogSetup() {
    for (auto it = FRestore.rbegin(); it != FRestore.rend(); ++it) (*it)();
    for (auto [w, on] : FAfter) w->setEnabled(on);
}

void TDialogSetup::Caption(std::string_view caption, bool back) {
    if (back) Remember([&d = FDialog, t = FDialog.windowTitle()] { d.setWindowTitle(t); });
    FDialog.setWindowTitle(Text(caption));
}

void TDialogSetup::Enable(std::string_view name, bool on) { Child<QWidget>(name)->setEnabled(on); }

void TDialogSetup::SetText(const TRunText& t) {
    auto* w = Child<QWidget>(t.Widget);
    if (auto* group = qobject_cast<QGroupBox*>(w)) {
        Remember([group, old = group->title()] { group->setTitle(old); });
        group->setTitle(Text(t.Text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        Remember([button, old = button->text()] { button->setText(old); });
        button->setText(Text(t.Text));
    } else {
        // Whatever is neither group nor button must be a label; another widget type makes Child
        // throw before anything is changed.
        auto* label = Child<QLabel>(t.Widget);
        Remember([label, old = label->text()] { label->setText(old); });
        label->setText(Text(t.Text));
    }
}

void TDialogSetup::SetHint(const TRunText& t) {
    auto* w = Child<QWidget>(t.Widget);
    Remember([w, old = w->toolTip()] { w->setToolTip(old); });
    w->setToolTip(Text(t.Text));
}

void TDialogSetup::Limits(const TRunLimits& l) {
    auto* spin = Child<QSpinBox>(l.Spin);
    // The value comes back only where the command forces one; a value that
    // new limits moved stays moved.
    Remember([spin, min = spin->minimum(), max = spin->maximum(), value = spin->value(), back = l.Value.has_value()] {
        // The range goes first, because setValue clamps: a 7 put back while the limits are still
        // 2..2 would become 2.
        spin->setRange(min, max);
        if (back) spin->setValue(value);
    });
    if (l.Min) spin->setMinimum(*l.Min);
    if (l.Max) spin->setMaximum(*l.Max);
    if (l.Value) spin->setValue(*l.Value);
}

void TDialogSetup::Visible(std::string_view name, bool show) {
    auto* w = Child<QWidget>(name);
    // isHidden reads the widget's own flag; isVisible would also be false whenever the dialog
    // itself is not shown.
    Remember([w, hidden = w->isHidden()] { w->setHidden(hidden); });
    w->setVisible(show);
}

void TDialogSetup::Widen(int pixels) {
    Remember([&d = FDialog, w = FDialog.width()] { d.setFixedWidth(w); });
    FDialog.setFixedWidth(FDialog.width() + pixels);
}

void TDialogSetup::Items(QComboBox* list, const std::vector<std::string_view>& items) {
    QStringList old;
    for (int i = 0; i < list->count(); ++i) old << list->itemText(i);
    Remember([list, old, index = list->currentIndex()] {
        list->clear();
        list->addItems(old);
        list->setCurrentIndex(index);
    });
    list->clear();
    for (std::string_view s : items) list->addItem(Text(s));
}

// The name is looked up now, so a wrong one throws during setup and not in the destructor.
void TDialogSetup::EnableAfter(std::string_view name, bool on) { FAfter.push_back({Child<QWidget>(name), on}); }

} // namespace sx
