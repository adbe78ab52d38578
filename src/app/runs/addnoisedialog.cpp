/*
 * Keeps the inputs of the add-noise dialog in step with the noise model and with each other.
 * Picking a model relabels, shows and enables inputs; moving a slider updates its number box, then
 * moves its neighbours or is cut back, so that the move leaves linked ratios with a sum of at most
 * 100. Sliders emit valueChanged synchronously, so these handlers re-enter one another; the chain
 * ends because setting an unchanged value emits nothing.
 */
#include "app/runs/addnoisedialog.h"

#include "noise/noisemodels.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "platform/numtext.h"

#include <cmath>

namespace sx {

TFAddNoiseDLG::TFAddNoiseDLG(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // Start: "Uniforn", "Achromatic Noise", filled before the rules are
    // connected, so that the sixth channel item waits until the user picks
    // "Uniforn".
    for (const char* n : NoiseModelNames) CBNoiseType->addItem(n);
    for (int i = 0; i < 5; ++i) CBNoiseChannel->addItem(NoiseChannelNames[i]);

    connect(CBNoiseType, &QComboBox::currentIndexChanged, this, [this] { CBNoiseTypeChange(); });
    connect(CBlock, &QCheckBox::toggled, this, [this] { CBlockClick(); });
    connect(TBP, &QSlider::valueChanged, this, [this](int v) { TBPChange(v); });
    connect(TBP1, &QSlider::valueChanged, this, [this](int v) { TBP1Change(v); });
    connect(TBP2, &QSlider::valueChanged, this, [this](int v) { TBP2Change(v); });
    connect(TBP3, &QSlider::valueChanged, this, [this](int v) { TBP3Change(v); });
    // A number box moves its slider.
    connect(EIP, &TEditInt::valueChanged, TBP, &QSlider::setValue);
    connect(EIP1, &TEditInt::valueChanged, TBP1, &QSlider::setValue);
    connect(EIP2, &TEditInt::valueChanged, TBP2, &QSlider::setValue);
    connect(EIP3, &TEditInt::valueChanged, TBP3, &QSlider::setValue);
    // textEdited reports typing only, so the setText in TBPChange does not start ESigmaChange.
    connect(ESigma, &QLineEdit::textEdited, this, [this] { ESigmaChange(); });
}

int TFAddNoiseDLG::Model() const { return CBNoiseType->currentIndex(); }

int TFAddNoiseDLG::Channel() const { return CBNoiseChannel->currentIndex() < 0 ? 0 : CBNoiseChannel->currentIndex(); }

double TFAddNoiseDLG::Sigma() const { return StrToFloat(ESigma->text().toStdString()); }

// The sigma text is checked for the Gaussian model only, so text left in the box does not block OK
// for the others.
void TFAddNoiseDLG::accept() {
    // Values are checked before the dialog closes, so that a bad sigma is
    // reported while it can still be corrected.
    if (Model() == nmGaussian) {
        double s = 0;
        if (!TryStrToFloat(ESigma->text().toStdString(), s)) {
            std::string msg = "'";
            msg += ESigma->text().toStdString();
            msg += "' is not a valid floating point value";
            ShowError(msg);
            return;
        }
    }
    QDialog::accept();
}

// Models can be picked in any order, so each case sets the lock and ratio inputs whatever the case
// before it left.
void TFAddNoiseDLG::CBNoiseTypeChange() {
    int m = Model();
    auto setBoxes = [](std::initializer_list<QWidget*> ws, bool on) {
        for (QWidget* w : ws) w->setEnabled(on);
    };
    // The sixth item, at index 5, goes with the uniform model alone: that case adds it if absent,
    // the others remove it if present.
    bool sixth = CBNoiseChannel->count() >= 6;
    EIP->setVisible(m != nmGaussian);
    ESigma->setVisible(m == nmGaussian);
    CBNoiseChannel->setEnabled(m != nmImpulsive2);
    switch (m) {
    case nmUniform:
        TBP->setToolTip("Noise Ratio");
        if (!sixth) CBNoiseChannel->addItem(NoiseChannelNames[ncColor2]);
        setBoxes({TBP1, EIP1, TBP2, EIP2, TBP3, EIP3, CBlock}, false);
        break;
    case nmGaussian:
        TBP->setToolTip("Sigma");
        if (sixth) CBNoiseChannel->removeItem(5);
        setBoxes({TBP1, EIP1, TBP2, EIP2, TBP3, EIP3, CBlock}, false);
        break;
    case nmImpulsive:
        TBP->setToolTip("White Noise Ratio");
        TBP1->setToolTip("Black Noise Ratio");
        if (sixth) CBNoiseChannel->removeItem(5);
        CBlock->setEnabled(true);
        setBoxes({TBP1, EIP1}, !CBlock->isChecked());
        setBoxes({TBP2, EIP2, TBP3, EIP3}, false);
        break;
    case nmImpulsive2:
        TBP->setToolTip("Noise Ratio - p");
        TBP1->setToolTip("p1 - red");
        TBP2->setToolTip("p2 - green");
        TBP3->setToolTip("p3 - blue");
        if (sixth) CBNoiseChannel->removeItem(5);
        CBNoiseChannel->setCurrentIndex(ncColor);
        CBlock->setEnabled(true);
        setBoxes({TBP1, EIP1}, true);
        setBoxes({TBP2, EIP2, TBP3, EIP3}, !CBlock->isChecked());
        break;
    default: break;
    }
    // Removing the chosen sixth item leaves no choice: fall back to the first.
    if (CBNoiseChannel->currentIndex() < 0) CBNoiseChannel->setCurrentIndex(0);
}

// Ticking the lock changes only which inputs are enabled; the values come together at the next
// move of the leading slider.
void TFAddNoiseDLG::CBlockClick() {
    bool free = !CBlock->isChecked();
    if (Model() == nmImpulsive) {
        TBP1->setEnabled(free);
        EIP1->setEnabled(free);
    } else if (Model() == nmImpulsive2) {
        TBP1->setEnabled(true);
        EIP1->setEnabled(true);
        for (QWidget* w : std::initializer_list<QWidget*>{TBP2, EIP2, TBP3, EIP3}) w->setEnabled(free);
    }
}

void TFAddNoiseDLG::TBPChange(int v) {
    if (EIP->Value() != v) EIP->SetValue(v);
    // The sigma box is the authority while the user types in it.
    if (!FSigmaTyping) ESigma->setText(QString::number(v));
    if (Model() == nmImpulsive) {
        if (CBlock->isChecked()) TBP1->setValue(v);
        // The slider just moved wins and the other gives way: with TBP1 at 30, moving TBP to 80
        // makes 110, so TBP1 drops to 20.
        if (TBP->value() + TBP1->value() > 100) {
            TBP1->setValue(100 - TBP->value());
            EIP1->SetValue(TBP1->value());
        }
    }
}

// With two ratios TBP gives way here. With three and the lock ticked, this slider hands its value
// to the other two, whose own handlers may cut it back to fit.
void TFAddNoiseDLG::TBP1Change(int v) {
    if (EIP1->Value() != v) EIP1->SetValue(v);
    if (Model() == nmImpulsive) {
        if (TBP->value() + TBP1->value() > 100) {
            TBP->setValue(100 - TBP1->value());
            EIP->SetValue(TBP->value());
        }
    } else if (Model() == nmImpulsive2) {
        if (CBlock->isChecked()) {
            TBP2->setValue(v);
            TBP3->setValue(v);
        }
        // Here the moved slider itself is cut back: with the others at 30 and 40, moving it to 50
        // makes 120, so it returns to 30.
        if (TBP1->value() + TBP2->value() + TBP3->value() > 100) {
            TBP1->setValue(100 - TBP2->value() - TBP3->value());
            EIP1->SetValue(TBP1->value());
        }
    }
}

// Takes at most what the other two ratios leave. The inner setValue runs this handler again, which
// brings the box to the reduced value.
void TFAddNoiseDLG::TBP2Change(int v) {
    if (EIP2->Value() != v) EIP2->SetValue(v);
    if (Model() == nmImpulsive2 && TBP1->value() + TBP2->value() + TBP3->value() > 100)
        TBP2->setValue(100 - TBP1->value() - TBP3->value());
}

void TFAddNoiseDLG::TBP3Change(int v) {
    if (EIP3->Value() != v) EIP3->SetValue(v);
    if (Model() == nmImpulsive2 && TBP1->value() + TBP2->value() + TBP3->value() > 100)
        TBP3->setValue(100 - TBP1->value() - TBP2->value());
}

void TFAddNoiseDLG::ESigmaChange() {
    // The slider follows the typed sigma (nearest integer, halves to even)
    // without writing back into the box; a bad text waits for OK.
    double s = 0;
    if (!TryStrToFloat(ESigma->text().toStdString(), s)) return;
    FSigmaTyping = true;
    // setValue runs TBPChange before it returns, so the flag covers that call. Typing 2.5 moves
    // the slider to 2 and leaves the box at 2.5; typing 250 asks for 100.
    TBP->setValue(static_cast<int>(std::nearbyint(std::min(std::max(s, 0.0), 100.0))));
    FSigmaTyping = false;
}

} // namespace sx
