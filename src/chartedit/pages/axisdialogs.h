#pragma once
// The axis page's two modal dialogs: the increment dialog, which offers the
// named date-time steps, and the limit dialog, which reads a number or a
// date and time. The page opens them through the dialog hooks' runner
// (qtglue/dialoghooks.h). Layouts: axisincrement.ui, axismaxmin.ui.
#include "ui_axisincrement.h"
#include "ui_axismaxmin.h"

#include <QDialog>

#include <cstdint>
#include <string>

namespace sx {

class TChartAxis;

// The captions of the date-time steps from one millisecond to one year;
// caption k names step k + 1 (one microsecond has none).
constexpr int kIncrementCaptionCount = 26;
const char* IncrementStepCaption(int step); // nullptr for a step without a caption

// The text shown for an increment. Date-time: the step's caption when exact
// and the value is a captioned step; one second's time for a value not above
// 0; whole days and the time of the fraction (when not 0) from one day on;
// else the time. Other axes: the value written with valuesFormat.
std::string IncrementText(bool isDateTime, bool exact, const std::string& valuesFormat, double value);

class TAxisIncrement : public QDialog, public Ui::AxisIncrement {
    Q_OBJECT
public:
    explicit TAxisIncrement(QWidget* parent = nullptr);

    double StepValue = 0;       // in days on date-time axes
    bool DateTimeMode = false;
    bool ExactMode = false;
    uint8_t Step = 27;          // the chosen step; 27 for none

    // OK: reads the increment; a conversion error shows its reason and
    // keeps the dialog open.
    void OkClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void StandardClick();
    void CustomClick();
    void ExactClick();
    void ShowIncrementText();
    double ReadCustom() const;
};

class TAxisMaxMin : public QDialog, public Ui::AxisMaxMin {
    Q_OBJECT
public:
    explicit TAxisMaxMin(QWidget* parent = nullptr);

    double MaxMin = 0;
    bool IsDateTime = false;

    void OkClick();

protected:
    void showEvent(QShowEvent* e) override;
};

// The Scales tab's "Change..." buttons: run the dialog on the axis and, on
// OK, write the result. A refused limit reaches the message box. True when
// the axis changed.
bool ChangeAxisIncrement(QWidget* parent, TChartAxis& axis);
bool ChangeAxisLimit(QWidget* parent, TChartAxis& axis, bool maximum);

// The axis' name as the chart shows it in the editor ("Left Axis", ...).
std::string AxisDisplayName(const TChartAxis& axis);

} // namespace sx
