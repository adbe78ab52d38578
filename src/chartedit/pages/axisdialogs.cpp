/*
 * Lets the user change an axis increment or limit in a modal dialog. ChangeAxisIncrement and
 * ChangeAxisLimit copy the axis' values into the dialog's public fields, run it, and write the
 * fields back to the axis only after OK. In the dialogs showEvent turns the fields into text and
 * OkClick turns the text back, so the fields must be set before the dialog is run. Text that can't
 * be converted leaves the field as it was and the dialog open.
 */
#include "chartedit/pages/axisdialogs.h"

#include "chart/axis/axis.h"
#include "chart/base/chartmessages.h"
#include "chart/base/plotutils.h"
#include "chart/control/chart.h"
#include "chartedit/pages/pagetext.h"
#include "platform/datetime.h"
#include "platform/exceptions.h"
#include "platform/formatfloat.h"
#include "platform/messages.h"
#include "platform/numtext.h"
#include "qtglue/dialoghooks.h"

#include <cmath>

namespace sx {

namespace {

// The order is that of the date-time steps, shifted by one: entry 0 belongs to step 1. The
// increment dialog's list is filled from this table too, so a list index is also a step less one.
const char* const kStepCaptions[kIncrementCaptionCount] = {
    "One Millisecond", "One Second",   "Five Seconds", "Ten Seconds",    "Fifteen Seconds", "Thirty Seconds",
    "One Minute",      "Five Minutes", "Ten Minutes",  "Fifteen Minutes", "Thirty Minutes", "One Hour",
    "Two Hours",       "Six Hours",    "Twelve Hours", "One Day",        "Two Days",        "Three Days",
    "One Week",        "Half Month",   "One Month",    "Two Months",     "Three Months",    "Four Months",
    "Six Months",      "One Year",
};

std::string DateText(double value) { return FormatDateTime("ddddd", value); }

// Puts the converter's own message inside the chart's "incorrect value" text.
void ShowReason(const std::exception& e) { ShowError(ChartMessage(msgIncorrectValue, {e.what()})); }

} // namespace

// Steps 1 to 26 have a caption: step 2 reads entry 1, "One Second". Step 0 and step 27 give null,
// which callers use as the test for a step that can be offered by name.
const char* IncrementStepCaption(int step) {
    return step >= 1 && step <= kIncrementCaptionCount ? kStepCaptions[step - 1] : nullptr;
}

std::string IncrementText(bool isDateTime, bool exact, const std::string& valuesFormat, double value) {
    if (!isDateTime) return FormatFloat(valuesFormat, value);
    if (exact) {
        if (const char* caption = IncrementStepCaption(FindDateTimeStep(value))) return caption;
    }
    if (value <= 0) return TimeText(DateTimeStep[dtOneSecond]);
    // From one day on, the whole days and the time are written apart: 2.25 becomes "2", a blank
    // and the time of 0.25, six hours. A value of exactly 3 gives just "3". ReadCustom splits at
    // the same blank.
    if (value >= 1) {
        const double days = std::trunc(value);
        std::string s = IntToStr(static_cast<int64_t>(days));
        const double fraction = value - days;
        if (fraction != 0) {
            s += ' ';
            s += TimeText(fraction);
        }
        return s;
    }
    return TimeText(value);
}

// ---------------------------------------------------------------- increment

TAxisIncrement::TAxisIncrement(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    setFixedSize(size());
    for (const char* caption : kStepCaptions) CBSteps->addItem(caption);
    // Adding the first item to an empty combo box selects it. The selection is cleared before the
    // handler below is connected, so Step keeps its value.
    CBSteps->setCurrentIndex(-1);
    connect(RBStandard, &QRadioButton::clicked, this, [this] { StandardClick(); });
    connect(RBCustom, &QRadioButton::clicked, this, [this] { CustomClick(); });
    connect(CBExact, &QCheckBox::clicked, this, [this] { ExactClick(); });
    connect(CBSteps, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Index -1 means that nothing is selected; it is skipped so that clearing the list does
        // not overwrite Step.
        if (i >= 0) Step = static_cast<uint8_t>(i + 1);
    });
    connect(BOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TAxisIncrement::ShowIncrementText() {
    // Passes false for exact, so the edit gets days and time, which ReadCustom can parse, and not
    // a caption such as "One Hour".
    ECustom->setText(Q(IncrementText(true, false, "", StepValue)));
}

void TAxisIncrement::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    CBExact->setVisible(DateTimeMode);
    CBExact->setChecked(ExactMode);
    if (DateTimeMode) {
        LIncrement->hide();
        ECustom->setToolTip(Q(ChartMessages[msgEnterDateTime]));
        ShowIncrementText();
        // The named steps are used only when the value is exact and its step has a caption;
        // otherwise the dialog opens on the custom edit. Setting the radio buttons here does not
        // emit clicked, so StandardClick and CustomClick don't run.
        if (ExactMode && IncrementStepCaption(Step)) {
            RBStandard->setChecked(true);
            CBSteps->setEnabled(true);
            CBSteps->setCurrentIndex(Step - 1);
            ECustom->clear();
            ECustom->setEnabled(false);
            CBExact->setEnabled(true);
            CBSteps->setFocus();
        } else {
            RBCustom->setChecked(true);
            CBSteps->setCurrentIndex(-1);
            CBSteps->setEnabled(false);
            ECustom->setEnabled(true);
            CBExact->setEnabled(false);
            ECustom->setFocus();
        }
    } else {
        RGIncrement->hide();
        CBExact->setEnabled(false);
        ECustom->setToolTip(QString());
        ECustom->setEnabled(true);
        ECustom->setText(Q(FloatToStr(StepValue)));
        // The edit and its label take the place of the hidden steps.
        ECustom->move(ECustom->x(), BOk->y());
        LIncrement->move(LIncrement->x(), BOk->y());
        LIncrement->show();
        ECustom->setFocus();
    }
}

void TAxisIncrement::StandardClick() {
    RBStandard->setChecked(true);
    ECustom->setEnabled(false);
    CBExact->setChecked(true);
    CBExact->setEnabled(true);
    ExactMode = true;
    CBSteps->setEnabled(true);
    // A step without a caption falls back to the first entry. With Step at 27 the list goes from
    // -1 to 0, and its handler then sets Step to 1.
    CBSteps->setCurrentIndex(IncrementStepCaption(Step) ? Step - 1 : 0);
    CBSteps->setFocus();
}

// The edit is filled from StepValue, which changes only in OkClick, so a step picked in the list
// meanwhile does not show here.
void TAxisIncrement::CustomClick() {
    RBCustom->setChecked(true);
    ECustom->setEnabled(true);
    CBExact->setChecked(false);
    CBExact->setEnabled(false);
    ExactMode = false;
    CBSteps->setEnabled(false);
    ShowIncrementText();
    ECustom->setFocus();
}

// Clearing the exact box means leaving the named steps, so it acts like a click on the custom
// button.
void TAxisIncrement::ExactClick() {
    if (CBExact->isChecked())
        ExactMode = true;
    else
        CustomClick();
}

// Reads "2 06:00" as 2 days plus a quarter, 2.25. Without a blank, a plain number is tried before
// a time, so "3" means three days and not three o'clock, which matches what IncrementText writes
// for whole days.
double TAxisIncrement::ReadCustom() const {
    const std::string text = ECustom->text().toStdString();
    const size_t blank = text.find(' ');
    if (blank != std::string::npos) {
        const double days = StrToFloat(text.substr(0, blank));
        return days + StrToTime(text.substr(blank + 1, 255));
    }
    double value = 0;
    if (TryStrToFloat(text, value)) return value;
    try {
        return StrToTime(text);
    } catch (const EConvertError&) {
        return StrToFloat(text); // raises with the number's reason
    }
}

// The test against dtNone keeps "no step" from being used as an index into DateTimeStep. A failed
// conversion throws before the assignment, so StepValue survives and the user can correct the
// text.
void TAxisIncrement::OkClick() {
    try {
        if (!DateTimeMode)
            StepValue = StrToFloat(ECustom->text().toStdString());
        else if (RBStandard->isChecked() && Step < dtNone)
            StepValue = DateTimeStep[Step];
        else
            StepValue = ReadCustom();
    } catch (const Exception& e) {
        ShowReason(e);
        return;
    }
    accept();
}

// ---------------------------------------------------------------- limits

TAxisMaxMin::TAxisMaxMin(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    setFixedSize(size());
    connect(BOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TAxisMaxMin::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (IsDateTime) {
        // The whole part of a date-time is the day and the fraction is the time. A limit of 0.75
        // has no day, so only the time, 18:00, is offered.
        const bool withDate = MaxMin >= 1;
        Label1->setVisible(withDate);
        EDate->setVisible(withDate);
        if (withDate) EDate->setText(Q(DateText(MaxMin)));
        ETime->setText(Q(TimeText(MaxMin)));
        (withDate ? EDate : ETime)->setFocus();
    } else {
        EDate->setToolTip(QString());
        ETime->setToolTip(QString());
        Label1->setText("Value:");
        // On a plain number axis the date edit serves as the value edit, and OkClick reads it from
        // there.
        EDate->setText(Q(FloatToStr(MaxMin)));
        Label2->hide();
        ETime->hide();
        EDate->setFocus();
    }
}

// MaxMin still holds the opening value here, so the choice between date with time and time alone
// is the one showEvent made. isHidden tells whether the edit itself was hidden, whatever the state
// of the dialog around it.
void TAxisMaxMin::OkClick() {
    try {
        if (!IsDateTime)
            MaxMin = StrToFloat(EDate->text().toStdString());
        else if (MaxMin >= 1 && !EDate->isHidden())
            MaxMin = StrToDateTime(EDate->text().toStdString() + " " + ETime->text().toStdString());
        else
            MaxMin = StrToTime(ETime->text().toStdString());
    } catch (const Exception& e) {
        ShowReason(e);
        return;
    }
    accept();
}

// ---------------------------------------------------------------- page use

std::string AxisDisplayName(const TChartAxis& axis) {
    // Stays empty when the axis has no parent chart or the parent is not a TCustomChart.
    std::string name;
    if (auto* chart = dynamic_cast<TCustomChart*>(axis.ParentChart())) chart->GetAxisDisplayName(&axis, name);
    return name;
}

bool ChangeAxisIncrement(QWidget* parent, TChartAxis& axis) {
    TAxisIncrement d(parent);
    d.setWindowTitle(Q(ChartMessage(msgDesiredIncrement, {AxisDisplayName(axis)})));
    d.DateTimeMode = axis.ShowsDateTime();
    d.ExactMode = axis.ExactDateTime();
    d.StepValue = axis.Increment();
    // Step is derived from the increment, so that the dialog can open on the matching named step.
    d.Step = static_cast<uint8_t>(FindDateTimeStep(d.StepValue));
    if (RunModalDialog(&d) != QDialog::Accepted) return false;
    try {
        axis.SetIncrement(d.StepValue);
        axis.SetExactDateTime(d.ExactMode);
    } catch (const Exception& e) {
        ShowError(e.what());
        return false;
    }
    return true;
}

bool ChangeAxisLimit(QWidget* parent, TChartAxis& axis, bool maximum) {
    TAxisMaxMin d(parent);
    d.setWindowTitle(Q(ChartMessage(maximum ? msgMaximum : msgMinimum) + " " + AxisDisplayName(axis)));
    d.IsDateTime = axis.ShowsDateTime();
    d.MaxMin = maximum ? axis.Maximum() : axis.Minimum();
    if (RunModalDialog(&d) != QDialog::Accepted) return false;
    try {
        // The limit is set before its automatic flag is cleared: if the axis refuses the value
        // with an exception, the flag stays as it was.
        if (maximum) {
            axis.SetMaximum(d.MaxMin);
            axis.SetAutomaticMaximum(false);
        } else {
            axis.SetMinimum(d.MaxMin);
            axis.SetAutomaticMinimum(false);
        }
    } catch (const Exception& e) {
        ShowError(e.what());
        return false;
    }
    return true;
}

} // namespace sx
