/*
 * Fills the filter parameter dialog with its lists and defaults and keeps labels in step with
 * their inputs. The constructor pairs inputs with labels in FLabelled and watches each input;
 * eventFilter then follows every later change, such as those of a run's set-up. setupUi comes
 * first because it creates the widgets the rest uses.
 */
#include "app/runs/tempdialog.h"

#include "app/normnames.h"
#include "app/runs/diffusioninputs.h"
#include "platform/numtext.h"

#include <QEvent>

namespace sx {

TFTemp::TFTemp(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(size());

    CB_Norm->addItems(DistanceNormTexts());
    CB_Norm->setCurrentIndex(1);
    // Functions 0 to 3 are shown by their formulas only.
    CB_DiffCoef->setIconSize(QSize(202, 16));
    // The item's index is the function number the run reads, so the two named functions below
    // become 4 and 5.
    for (int f = 0; f < 4; ++f) CB_DiffCoef->addItem(QIcon(DiffFunctionPicture(f)), QString());
    CB_DiffCoef->addItem("Tukey's Biweight Function");
    CB_DiffCoef->addItem("Huber's Min Max");
    CB_DiffCoef->setCurrentIndex(0);
    // 1.1 written with the separator the conversion expects.
    EBeta2->setText(QString("1") + QChar(DecimalSeparator()) + "1");
    CoupleDiffusionInputs(CB_DiffCoef, RGDiffDirection, EBeta2);

    connect(CBToFile1, &QCheckBox::toggled, FileNameBB, &QPushButton::setEnabled);
    connect(FileNameBB, &QPushButton::clicked, this, [this] { SaveDialog1.Choose(this); });

    FLabelled = {{EBeta1, Label1}, {SENPass, Label2}, {EAlpha, Label3},
                 {CB_Norm, Label4}, {SEMask_Size, Label5}, {SESteps, Label6}};
    for (auto [input, label] : FLabelled) {
        // Asked relative to the dialog, so disabling the dialog as a whole does not count as
        // disabling the input.
        label->setEnabled(input->isEnabledTo(this));
        input->installEventFilter(this);
    }
}

bool TFTemp::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::EnabledChange)
        for (auto [input, label] : FLabelled)
            if (input == watched) label->setEnabled(input->isEnabledTo(this));
    // The change is only observed; the event still goes on to the input.
    return QDialog::eventFilter(watched, e);
}

} // namespace sx
