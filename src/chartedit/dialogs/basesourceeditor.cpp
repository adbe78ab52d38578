/*
 * Uses the enabled state of BApply as the record of unapplied changes: a new source enables it,
 * and CanClose asks its question only while it is enabled. A derived editor supplies ApplyChanges.
 */
#include "chartedit/dialogs/basesourceeditor.h"

#include "chart/base/chartmessages.h"
#include "chart/base/plotutils.h"
#include "platform/messages.h"

#include <QCloseEvent>

namespace sx {

TBaseSourceEditor::TBaseSourceEditor(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    if (parent) setGeometry(parent->rect());
    connect(CBSources, &QComboBox::currentIndexChanged, this, [this] { BApply->setEnabled(true); });
    connect(BApply, &QPushButton::clicked, this, [this] { ApplyChanges(); });
}

void TBaseSourceEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    TheSeries = Tag;
    // Filling the source list may have enabled the button through currentIndexChanged; the form
    // opens with nothing to apply.
    BApply->setEnabled(false);
    ApplyControlHook(this);
}

bool TBaseSourceEditor::CanClose() {
    if (!BApply->isEnabled()) return true;
    switch (MessageDlg(ChartMessages[msgApplyChanges], TMsgDlgType::Confirmation, mbYesNoCancel)) {
    case mrYes:
        BApply->click();
        // click() has run ApplyChanges by the time it returns, so the button's state tells whether
        // the changes were taken.
        return !BApply->isEnabled();
    case mrNo:
        BApply->setEnabled(false);
        return true;
    default:
        return false;
    }
}

void TBaseSourceEditor::closeEvent(QCloseEvent* event) {
    if (CanClose()) event->accept();
    else event->ignore();
}

} // namespace sx
