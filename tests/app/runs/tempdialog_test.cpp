// The filter parameter dialog: its form, the label greying, the output name
// and the coupling of diffusion direction and conduction function.
#include "formcheck.h"
#include "app/radiogroup.h"
#include "app/runs/diffusioninputs.h"
#include "app/runs/outputname.h"
#include "app/runs/tempdialog.h"
#include "platform/numtext.h"

#include <QImage>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace sx;
using namespace formcheck;

// The dialog is checked as the constructor leaves it: nothing is shown or entered until open()
// near the end, so every expectation before that is a default of the form.
TEST(FilterParameterDialog, Form) {
    TFTemp d;
    EXPECT_EQ(d.objectName(), "FTemp");
    EXPECT_EQ(d.windowTitle(), "Filter Parameters");
    ExpectWidgets(d, {{"Label1", "QLabel", "Beta:"},
                      {"EBeta1", "QLineEdit", "2"},
                      {"Label3", "QLabel", "Alpha:"},
                      {"EAlpha", "QLineEdit", "1"},
                      {"Label2", "QLabel", "Iterations:"},
                      {"SENPass", "QSpinBox", "1"},
                      {"Label5", "QLabel", "Mask Size:"},
                      {"SEMask_Size", "QSpinBox", "1"},
                      {"Label6", "QLabel", "Steps:"},
                      {"SESteps", "QSpinBox", "2"},
                      {"Label4", "QLabel", "Norm:"},
                      {"CB_Norm", "QComboBox", ""},
                      {"Label7", "QLabel", "Lambda:"},
                      {"ELambda", "QLineEdit", "1", "", false},
                      {"EBeta2", "QLineEdit", "1.1", "", false},
                      {"Label8", "QLabel", "kappa:"},
                      {"SEkappa", "QSpinBox", "3", "", false},
                      {"Label9", "QLabel", "d:"},
                      {"SEthr", "QSpinBox", "50", "", false},
                      {"AlphaModeRG", "sx::TRadioGroup", "Alpha mode:"},
                      {"CB_DiffCoef", "QComboBox", ""},
                      {"RGDiffDirection", "sx::TRadioGroup", "Diff. Direction"},
                      {"CBToFile1", "QCheckBox", "To File"},
                      {"FileNameBB", "QPushButton", "File", "", false},
                      {"CBTime", "QCheckBox", "Time"},
                      {"BitBtn1", "QPushButton", "OK"},
                      {"BitBtn2", "QPushButton", "Cancel"}});
    struct Spin {
        QSpinBox* box;
        int min, max;
    };
    // Only the first element names its type. The list's element type is deduced from it, and the
    // bare braces after it convert to Spin.
    for (Spin s : {Spin{d.SENPass, 1, 999999}, {d.SEMask_Size, 1, 5}, {d.SESteps, 1, 5}, {d.SEkappa, 0, 8},
                   {d.SEthr, 0, 768}}) {
        EXPECT_EQ(s.box->minimum(), s.min) << s.box->objectName().toStdString();
        EXPECT_EQ(s.box->maximum(), s.max) << s.box->objectName().toStdString();
    }
    EXPECT_EQ(d.CB_Norm->count(), 8);
    EXPECT_EQ(d.CB_Norm->itemText(0), "L1 (Manhatan distance)");
    // The preselected norm is not the first entry: item 0 is L1, but the box must start on L2.
    EXPECT_EQ(d.CB_Norm->currentText(), "L2 (Euclidean distance)");
    EXPECT_EQ(d.AlphaModeRG->Items(), (QStringList{"Multiplicative", "Additive"}));
    EXPECT_EQ(d.AlphaModeRG->ItemIndex(), 0);
    // Two columns: the items side by side.
    EXPECT_EQ(d.AlphaModeRG->Button(0)->y(), d.AlphaModeRG->Button(1)->y());
    EXPECT_EQ(d.RGDiffDirection->Items(), (QStringList{"Forward", "Backward", "F. and B."}));
    EXPECT_EQ(d.RGDiffDirection->ItemIndex(), 0);
    // Functions 0 to 3 are pictures only.
    ASSERT_EQ(d.CB_DiffCoef->count(), 6);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d.CB_DiffCoef->itemText(i), "");
        EXPECT_FALSE(d.CB_DiffCoef->itemIcon(i).isNull());
    }
    EXPECT_EQ(d.CB_DiffCoef->itemText(4), "Tukey's Biweight Function");
    EXPECT_EQ(d.CB_DiffCoef->itemText(5), "Huber's Min Max");
    EXPECT_EQ(d.CB_DiffCoef->currentIndex(), 0);
    EXPECT_EQ(d.CB_DiffCoef->iconSize(), QSize(202, 16));
    // Hidden until the diffusion run shows them; the direction lies beyond the right edge.
    EXPECT_TRUE(d.CB_DiffCoef->isHidden());
    // isHidden() is used because the dialog itself is not shown yet. isVisible() would be false
    // for every child here, while isHidden() is true only for those hidden explicitly.
    EXPECT_TRUE(d.EBeta2->isHidden());
    EXPECT_TRUE(d.RGDiffDirection->isHidden());
    EXPECT_GE(d.RGDiffDirection->x(), d.width());
    // Together with the check above, this places the whole group in a strip of 90 pixels past the
    // right edge, so widening the dialog by 90 is enough to uncover it.
    EXPECT_LE(d.RGDiffDirection->geometry().right(), d.width() + 90);
    // CB_DiffCoef lies exactly over CB_Norm, and EBeta2 over SESteps, so code that shows one of a
    // pair has to hide the other.
    EXPECT_EQ(d.CB_DiffCoef->geometry(), d.CB_Norm->geometry());
    EXPECT_EQ(d.EBeta2->geometry(), d.SESteps->geometry());
    EXPECT_FALSE(d.CBToFile1->isChecked());
    EXPECT_FALSE(d.CBTime->isChecked());
    EXPECT_TRUE(d.BitBtn1->isDefault());
    EXPECT_EQ(d.SaveDialog1.FileName, "Output.bmp");
    // open() returns at once, where exec() would block in its own event loop, so the test can
    // click the button itself and then read the result.
    d.open();
    d.BitBtn2->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    d.open();
    d.BitBtn1->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST(FilterParameterDialog, Beta2DefaultReadsUnderEitherSeparator) {
    for (char sep : {'.', ','}) {
        // The separator must be in force before the dialog is built, because the default text is
        // made during construction. StrToFloat then reads it under the same separator, so the two
        // have to agree.
        ScopedDecimalSeparator s(sep);
        TFTemp d;
        EXPECT_DOUBLE_EQ(StrToFloat(d.EBeta2->text().toStdString()), 1.1) << sep;
    }
}

TEST(FilterParameterDialog, LabelsFollowTheirInputs) {
    TFTemp d;
    for (auto [input, label] : {std::pair<QWidget*, QWidget*>{d.EBeta1, d.Label1}, {d.SENPass, d.Label2},
                                {d.EAlpha, d.Label3}, {d.CB_Norm, d.Label4}, {d.SEMask_Size, d.Label5},
                                {d.SESteps, d.Label6}}) {
        // No events are processed between the change and the check, so the label has to follow
        // within setEnabled() itself, both when greyed and when enabled again.
        input->setEnabled(false);
        EXPECT_FALSE(label->isEnabled()) << label->objectName().toStdString();
        input->setEnabled(true);
        EXPECT_TRUE(label->isEnabled()) << label->objectName().toStdString();
    }
    // "Lambda:", "kappa:" and "d:" keep their own state.
    for (auto [input, label] : {std::pair<QWidget*, QWidget*>{d.ELambda, d.Label7}, {d.SEkappa, d.Label8},
                                {d.SEthr, d.Label9}}) {
        input->setEnabled(false);
        EXPECT_TRUE(label->isEnabled()) << label->objectName().toStdString();
    }
}

TEST(FilterParameterDialog, FileButtonAndOutputName) {
    TFTemp d;
    // setChecked() emits toggled but not clicked, so the file button has to follow the box's state
    // and not just a user's click.
    d.CBToFile1->setChecked(true);
    EXPECT_TRUE(d.FileNameBB->isEnabled());
    // The chosen type's extension goes to a name without one; a cancelled
    // chooser keeps the name.
    struct Pick {
        // What the chooser returns; an empty name stands for a cancelled chooser.
        QString name;
        // Zero-based index of the chosen file type: 1 gives ".png" and 4, the last of the five
        // filters, gives ".tga".
        int filter;
        QString kept;
    };
    // The picks run in order on one dialog, so each starts from the name the previous one left.
    // "/tmp/run.tif" keeps its own extension although filter 0 is chosen, and the cancelled last
    // pick still finds "/tmp/other.tga".
    for (const Pick& p : {Pick{"/tmp/run", 1, "/tmp/run.png"}, Pick{"/tmp/run.tif", 0, "/tmp/run.tif"},
                          Pick{"/tmp/other", 4, "/tmp/other.tga"}, Pick{"", 0, "/tmp/other.tga"}}) {
        QString offered;
        // Replaces the file chooser with a function that records the name it is offered. It
        // captures locals of this loop pass by reference, so it must be set anew before any click
        // in a later pass.
        d.SaveDialog1.Chooser = [&](const QString& current, int& filter) {
            offered = current;
            filter = p.filter;
            return p.name;
        };
        // Read before the click, since the click may replace FileName.
        const QString before = d.SaveDialog1.FileName;
        d.FileNameBB->click();
        EXPECT_EQ(offered, before);
        EXPECT_EQ(d.SaveDialog1.FileName, p.kept);
    }
    d.CBToFile1->setChecked(false);
    EXPECT_FALSE(d.FileNameBB->isEnabled());
    EXPECT_EQ(d.SaveDialog1.FileName, "/tmp/other.tga");
    EXPECT_EQ(TOutputName::Filters().size(), 5);
}

TEST(FilterParameterDialog, DirectionAndFunctionGoTogether) {
    TFTemp d;
    // setCurrentIndex() does not emit activated, which Qt sends only for a user's choice. The
    // helper emits it by hand, after the index is set, so a handler sees the new function either
    // way.
    auto pick = [&](int f) {
        d.CB_DiffCoef->setCurrentIndex(f);
        emit d.CB_DiffCoef->activated(f);
    };
    struct Case {
        const char* what;
        int function, direction; // before
        int pickFunction, pickDirection; // -1: not picked
        int function2, direction2; // after
        bool beta2;
    };
    // The side picked last wins and the other gives way. Picking function 3 under Backward moves
    // the direction to F. and B., while picking Backward under function 3 moves the function to 1.
    // Huber (5) stays with Backward but turns into function 2 with F. and B. In these cases Beta2
    // ends up enabled exactly when the direction is F. and B.
    for (Case k : {
             Case{"Tukey with F. and B.", 2, ddForwardAndBackward, 4, -1, 4, ddForward, false},
             Case{"function 3 with Backward", 1, ddBackward, 3, -1, 3, ddForwardAndBackward, true},
             Case{"Backward with function 3", 3, ddForwardAndBackward, -1, ddBackward, 1, ddBackward, false},
             Case{"Backward with Huber", 5, ddForward, -1, ddBackward, 5, ddBackward, false},
             Case{"F. and B. with Huber", 5, ddForward, -1, ddForwardAndBackward, 2, ddForwardAndBackward, true},
             Case{"function 0 with Forward", 1, ddForward, 0, -1, 0, ddForward, false},
         }) {
        // One dialog serves all cases, so both sides are set afresh to keep a case from depending
        // on the one before.
        d.RGDiffDirection->SetItemIndex(k.direction);
        d.CB_DiffCoef->setCurrentIndex(k.function);
        if (k.pickFunction >= 0) pick(k.pickFunction);
        // The direction constants double as button indexes, and click() acts as a user's choice
        // would.
        if (k.pickDirection >= 0) d.RGDiffDirection->Button(k.pickDirection)->click();
        EXPECT_EQ(d.CB_DiffCoef->currentIndex(), k.function2) << k.what;
        EXPECT_EQ(d.RGDiffDirection->ItemIndex(), k.direction2) << k.what;
        EXPECT_EQ(d.EBeta2->isEnabled(), k.beta2) << k.what;
    }
}

TEST(FilterParameterDialog, FormulaPictures) {
    for (int f = 0; f < 4; ++f) {
        QImage img = DiffFunctionPicture(f).toImage().convertToFormat(QImage::Format_ARGB32);
        // Fatal on a mismatch, because the loops below read pixels by these fixed bounds.
        ASSERT_EQ(img.size(), QSize(202, 16));
        int ink = 0, clear = 0, other = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 202; ++x) {
                QRgb p = img.pixel(x, y);
                // Alpha is tested first, so a fully transparent pixel is clear whatever its
                // colour. Partly transparent black still counts as ink, and any other visible
                // colour lands in "other", which must stay 0.
                if (qAlpha(p) == 0) ++clear;
                else if (qRed(p) == 0 && qGreen(p) == 0 && qBlue(p) == 0) ++ink;
                else ++other;
            }
        EXPECT_GT(ink, 50) << f;
        EXPECT_EQ(other, 0) << f;
        // More than half must be transparent, that is over 1616 of the 3232 pixels, so a picture
        // with a filled background fails.
        EXPECT_GT(clear, 202 * 16 / 2) << f;
    }
}
