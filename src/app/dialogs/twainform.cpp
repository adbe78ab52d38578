#include "app/dialogs/twainform.h"

#include "app/longio.h"
#include "io/imagingio.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "platform/numtext.h"

#include <QShowEvent>

namespace sx {

namespace {
const char* const PixelTypeNames[3] = {"Black&White", "GrayScale", "RGB"};

QString General(double v) { return QString::fromStdString(FormatGeneral(v, -4)); }

// A number shown from its start: setText leaves the cursor, and with it the
// part of a long text in view, at the end.
void ShowNumber(QLineEdit* box, double v) {
    box->setText(General(v));
    box->setCursorPosition(0);
}
} // namespace

QString TTWAIN_Form::PixelTypeName(int type) {
    return type >= 0 && type < 3 ? QString(PixelTypeNames[type]) : QString::number(type);
}

TTWAIN_Form::TTWAIN_Form(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    // The frame's edges in inches run to 15 digits (297 mm is 11.6929133858268):
    // the boxes hold that many, a sign and a point.
    const int digits = Edit3->fontMetrics().horizontalAdvance(QString(17, u'0'));
    for (QLineEdit* e : {Edit3, Edit4, Edit5, Edit6}) e->setMinimumWidth(digits + 12);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] {
        if (!FFilling) Guarded(&TTWAIN_Form::ComboBox1Change);
    });
    connect(Button2, &QPushButton::clicked, this, [this] { Guarded(&TTWAIN_Form::Button2Click); });
    connect(Button1, &QPushButton::clicked, this, [this] { Guarded(&TTWAIN_Form::Button1Click); });
    connect(CheckBox5, &QCheckBox::toggled, this, [this] { Guarded(&TTWAIN_Form::CheckBox5Click); });
}

void TTWAIN_Form::Guarded(void (TTWAIN_Form::*handler)()) {
    // Events run during a scan: nothing may reach the source meanwhile.
    if (FAcquiring || !SourceIO) return;
    try {
        (this->*handler)();
    } catch (const EAbort&) {
        // a scan stopped with Esc: nothing to tell
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

void TTWAIN_Form::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous()) Guarded(&TTWAIN_Form::FormActivate);
}

void TTWAIN_Form::reject() {
    if (!FAcquiring) return QDialog::reject();
    // Closing during a scan stops it as Esc does, quietly.
    if (!StopLongIO() && SourceIO) SourceIO->Aborting = true;
}

void TTWAIN_Form::FormActivate() {
    TPxTWainParams& p = SourceIO->FTWainParams;
    FFilling = true;
    ComboBox1->clear();
    for (int i = 0; i < p.GetSourceCount(); ++i) ComboBox1->addItem(QString::fromStdString(p.GetSourceName(i)));
    FFilling = false;
    // Without sources nothing is selected, and no index -1 is passed on.
    if (ComboBox1->count() > 0) {
        ComboBox1->setCurrentIndex(0);
        p.SetSelectedSource(0);
    }
    p.SetAppVersionInfo("1.0");
    p.SetAppManufacturer("Brevan Software");
    p.SetAppProductFamily("Image processing");
    p.SetAppProductName("Seltrix 4");
    ShowTwainParams();
}

void TTWAIN_Form::ComboBox1Change() {
    if (ComboBox1->currentIndex() < 0) return;
    SourceIO->FTWainParams.SetSelectedSource(ComboBox1->currentIndex());
    ShowTwainParams();
}

void TTWAIN_Form::Button2Click() {
    ApplyTwainParams();
    UpdateSource();
    ShowTwainParams();
}

void TTWAIN_Form::Button1Click() {
    ApplyTwainParams();
    if (!OnAcquire) return;
    SetAcquiring(true);
    try {
        OnAcquire();
    } catch (...) {
        // The finish notice of a scan that failed moved the bar to its end.
        ProgressBar1->setValue(0);
        SetAcquiring(false);
        throw;
    }
    SetAcquiring(false);
}

void TTWAIN_Form::SetAcquiring(bool on) {
    FAcquiring = on;
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBox1, CheckBox5, Button1, Button2}) w->setEnabled(!on);
}

void TTWAIN_Form::CheckBox5Click() {
    const bool on = CheckBox5->isChecked();
    for (QLineEdit* e : {Edit3, Edit4, Edit5, Edit6}) e->setEnabled(on);
    SourceIO->FTWainParams.SetAcquireFrameEnabled(on);
    UpdateSource();
    ShowTwainParams();
}

void TTWAIN_Form::UpdateSource() {
    TPxTWainParams& p = SourceIO->FTWainParams;
    if (!p.UpdateSource()) throw EInOutError(p.FLastMessage.empty() ? "The scanner refused the settings" : p.FLastMessage);
}

void TTWAIN_Form::ShowTwainParams() {
    TPxTWainParams& p = SourceIO->FTWainParams;
    ShowNumber(Edit1, p.GetYResolution().Current());
    ShowNumber(Edit2, p.GetXResolution().Current());
    TPxIntegerList& types = p.GetPixelType();
    ComboBox2->clear();
    for (int i = 0; i < types.Count(); ++i) ComboBox2->addItem(PixelTypeName(types.GetItem(i)));
    ComboBox2->setCurrentIndex(types.IndexOf(types.Current()));
    QLineEdit* const frame[4] = {Edit3, Edit4, Edit5, Edit6};
    for (int side = 0; side < 4; ++side) ShowNumber(frame[side], p.GetAcquireFrame(side));
}

void TTWAIN_Form::ApplyTwainParams() {
    TPxTWainParams& p = SourceIO->FTWainParams;
    p.VisibleDialog = CheckBox1->isChecked();
    p.SetProgressIndicators(CheckBox2->isChecked());
    // One at a time: a value that is no number stops here with the earlier ones applied.
    QLineEdit* const frame[4] = {Edit3, Edit4, Edit5, Edit6};
    for (int side = 0; side < 4; ++side) p.SetAcquireFrame(side, StrToFloat(frame[side]->text().toStdString()));
    TPxIntegerList& types = p.GetPixelType();
    if (ComboBox2->currentIndex() >= 0 && ComboBox2->currentIndex() < types.Count())
        types.SetCurrent(types.GetItem(ComboBox2->currentIndex()));
    p.GetYResolution().SetCurrent(StrToInt(Edit1->text().toStdString()));
    p.GetXResolution().SetCurrent(StrToInt(Edit2->text().toStdString()));
    p.SetBufferedTransfer(CheckBox4->isChecked());
}

} // namespace sx
