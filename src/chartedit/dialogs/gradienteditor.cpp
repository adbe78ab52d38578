/*
 * Edits a gradient live: each control writes to it at once and records that something changed.
 * RefreshGradient binds the gradient, copies it as a backup and fills the controls with the
 * handlers muted. RestoreCopy puts that backup back, but only after a recorded change. Showing the
 * dialog with a Tag set starts a new round, with a fresh backup and the change mark cleared.
 */
#include "chartedit/dialogs/gradienteditor.h"

#include "chart/base/chartmessages.h"
#include "chart/base/plotutils.h"
#include "platform/formatfloat.h"

namespace sx {

TPlotGradientEditor::TPlotGradientEditor(QWidget* parent) : TEditorDialog(parent) { Setup(); }

TPlotGradientEditor::TPlotGradientEditor(QWidget* parent, TCustomPlotGradient* gradient)
    : TEditorDialog(parent), Tag(gradient) {
    Setup();
    // The form gives up the height of the hidden button row, so a 300 pixel form with a 25 pixel
    // hint becomes 275 high.
    const int shorter = BOK->sizeHint().height();
    BOK->hide();
    BCancel->hide();
    resize(width(), height() - shorter);
    // NoEndColor still has its default here; a value set later takes effect at the next
    // EnableControls, which showing the form with Tag set brings about.
    RefreshGradient(gradient);
}

TPlotGradientEditor::~TPlotGradientEditor() = default;

void TPlotGradientEditor::Setup() {
    setupUi(this);
    connect(CBVisible, &QCheckBox::toggled, this, [this](bool on) {
        if (FRefreshing || !FGradient) return;
        FGradient->SetVisible(on);
        EnableControls();
        Change();
    });
    connect(CBDirection, &QComboBox::activated, this, [this](int i) {
        if (FRefreshing || !FGradient) return;
        // The list index is cast straight to the direction, so the items must stand in the order
        // of TGradientDirection.
        FGradient->SetDirection(TGradientDirection(i));
        EnableControls();
        Change();
    });
    connect(BSwap, &QPushButton::clicked, this, [this] {
        if (!FGradient) return;
        // The start colour is held first because the next line overwrites it: red to blue becomes
        // blue to red.
        const TColor start = FGradient->StartColor();
        FGradient->SetStartColor(FGradient->EndColor());
        FGradient->SetEndColor(start);
        BStart->update();
        BEnd->update();
        Change();
    });
    connect(CBNoMid, &QCheckBox::toggled, this, [this](bool on) {
        if (FRefreshing || !FGradient) return;
        // clNone as the middle colour means there is none; RefreshGradient reads the box back by
        // the same rule.
        if (on) FGradient->SetMidColor(clNone);
        else FGradient->EnableMiddleColor();
        BMid->update();
        Change();
    });
    BStart->OnClick = [this] { Change(); };
    BEnd->OnClick = [this] { Change(); };
    BMid->OnClick = [this] {
        // The box follows the colour just picked. Unmuted, unticking it would run the toggled
        // handler and call EnableMiddleColor on top of the pick. The old flag value is put back
        // rather than false, so an outer refresh stays muted.
        const bool refreshing = FRefreshing;
        FRefreshing = true;
        CBNoMid->setChecked(FGradient && FGradient->MidColor() == clNone);
        FRefreshing = refreshing;
        Change();
    };
    connect(TBRadialX, &QSlider::valueChanged, this, [this](int v) {
        // The label is set ahead of the guard, so it follows the slider during a refresh too.
        LRadialX->setText(QString::number(v));
        if (FRefreshing || !FGradient) return;
        FGradient->SetRadialX(v);
        Change();
    });
    connect(TBRadialY, &QSlider::valueChanged, this, [this](int v) {
        LRadialY->setText(QString::number(v));
        if (FRefreshing || !FGradient) return;
        FGradient->SetRadialY(v);
        Change();
    });
    connect(SBBalance, &QScrollBar::valueChanged, this, [this](int v) {
        if (FRefreshing || !FGradient) return;
        FGradient->SetBalance(v);
        ShowBalance();
        Change();
    });
    connect(BOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The text comes from the gradient rather than the scroll bar, so it shows the balance the
// gradient really holds.
void TPlotGradientEditor::ShowBalance() {
    if (FGradient)
        LBalance->setText(QString::fromStdString(FormatFloat(ChartMessages[msgPercentFormat], FGradient->Balance())));
}

void TPlotGradientEditor::RefreshGradient(TCustomPlotGradient* gradient) {
    FGradient = gradient;
    FBackup.reset();
    if (!gradient) return;
    // The backup is taken before any control is touched, and it replaces the one from an earlier
    // gradient.
    FBackup = std::make_unique<TCustomPlotGradient>();
    FBackup->Assign(*gradient);
    FRefreshing = true;
    SBBalance->setValue(gradient->Balance());
    // The scroll bar's handler returns early while refreshing, so the balance text has to be
    // written here.
    ShowBalance();
    CBVisible->setChecked(gradient->Visible());
    CBDirection->setCurrentIndex(gradient->Direction());
    CBNoMid->setChecked(gradient->MidColor() == clNone);
    TBRadialX->setValue(gradient->RadialX());
    TBRadialY->setValue(gradient->RadialY());
    // A slider already at the value sends no valueChanged, for instance 0 on a slider at 0, so the
    // labels are also set directly.
    LRadialX->setText(QString::number(gradient->RadialX()));
    LRadialY->setText(QString::number(gradient->RadialY()));
    BStart->LinkProperty(gradient, "StartColor");
    BMid->LinkProperty(gradient, "MidColor");
    BEnd->LinkProperty(gradient, "EndColor");
    EnableControls();
    FRefreshing = false;
}

void TPlotGradientEditor::EnableControls() {
    if (!FGradient) return;
    const bool on = FGradient->Visible() || NoEndColor;
    for (QWidget* w : {static_cast<QWidget*>(CBDirection), static_cast<QWidget*>(BStart),
                       static_cast<QWidget*>(BMid), static_cast<QWidget*>(BEnd), static_cast<QWidget*>(CBNoMid),
                       static_cast<QWidget*>(BSwap)})
        w->setEnabled(on);
    // This must follow the loop, which enables both middle controls along with the rest. A visible
    // gradient keeps them only for directions up to gdRightLeft in the enum's order; NoEndColor
    // keeps them for every direction, even when the gradient is hidden.
    const bool middle = NoEndColor || (FGradient->Visible() && FGradient->Direction() <= gdRightLeft);
    CBNoMid->setEnabled(on && middle);
    BMid->setEnabled(on && middle);
    // The radial controls depend on the direction alone, not on visibility.
    const bool radial = FGradient->Direction() == gdRadial;
    for (QWidget* w : {static_cast<QWidget*>(LHoriz), static_cast<QWidget*>(LVert),
                       static_cast<QWidget*>(TBRadialX), static_cast<QWidget*>(TBRadialY),
                       static_cast<QWidget*>(LRadialX), static_cast<QWidget*>(LRadialY)})
        w->setEnabled(radial);
}

void TPlotGradientEditor::showEvent(QShowEvent* event) {
    TEditorDialog::showEvent(event);
    if (Tag) RefreshGradient(Tag);
    // Cleared after the refresh, so that only edits made from now on count for RestoreCopy.
    FChanged = false;
    ApplyControlHook(this);
}

void TPlotGradientEditor::RestoreCopy() {
    if (!FChanged || !FGradient || !FBackup) return;
    FGradient->Assign(*FBackup);
    // Called once the old values are back, so whatever it notifies sees the restored gradient.
    FGradient->Changed();
}

} // namespace sx
