#include "app/dialogs/convbw.h"

namespace sx {

TfConvBW::TfConvBW(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    // The form sets the items after the chosen one.
    RadioGroup1->SetItemIndex(0);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The threshold group only matters for "Threshold", the typed value only while "Auto" is up.
    connect(RadioGroup1, &TRadioGroup::Click, this, [this] { GroupBox1->setEnabled(RadioGroup1->ItemIndex() == 0); });
    connect(SpeedButton1, &QToolButton::toggled, this, [this](bool down) {
        Edit1->setEnabled(!down);
        Label1->setEnabled(!down);
    });
}

} // namespace sx
