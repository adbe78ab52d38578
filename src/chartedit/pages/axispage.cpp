/*
 * Shows and edits the axes of a chart, one at a time. FAxis is the axis being edited; the list
 * picks it, and RefreshPage then links the pen buttons to it and fills the tab in front. Handlers
 * write to FAxis at once. Two flags keep filling apart from editing: FChangingPage covers a
 * refresh of the page, FScalesFilling the Scales tab, which its own handlers also refresh alone.
 * List rows 0 to 4 are the fixed axes and later rows the custom ones, an order that AxisListNames,
 * FillAxes and AxisChoice must share.
 */
#include "chartedit/pages/axispage.h"

#include "chart/axis/axis.h"
#include "chart/base/chartmessages.h"
#include "chart/base/plotutils.h"
#include "chart/control/chart.h"
#include "chartedit/dialogs/editorutils.h"
#include "chartedit/dialogs/fonteditor.h"
#include "chartedit/pages/axisdialogs.h"
#include "chartedit/pages/pagetext.h"
#include "platform/datetime.h"
#include "platform/exceptions.h"
#include "platform/formatfloat.h"
#include "platform/formatsettings.h"
#include "platform/messages.h"
#include "platform/numtext.h"

#include <cmath>
#include <numbers>

namespace sx {

namespace {

std::string DateTimeText(double v) { return FormatDateTime("", v); }

// Value formats are stored with "," and "." and shown with the local
// separators.
std::string SwapSeparators(const std::string& format, char fromThousand, char fromDecimal, char toThousand,
                           char toDecimal) {
    // Both characters are exchanged in one pass, so a swapped one is not swapped again. With "."
    // for thousands and "," for decimals, "#,##0.0" becomes "#.##0,0"; two replacements in a row
    // would end in "#,##0,0".
    std::string out = format;
    for (char& c : out) {
        if (c == fromThousand) c = toThousand;
        else if (c == fromDecimal) c = toDecimal;
    }
    return out;
}

// Falls back to a comma when the setting is empty, as there is no first character to take then.
char LocalThousand(const TFormatSettings& fs) { return fs.ThousandSeparator.empty() ? ',' : fs.ThousandSeparator[0]; }

} // namespace

// The position in the list matters to FillAxes and AxisChoice: left, right, top, bottom, depth,
// then the custom axes. With depth, custom axis k lands in row 5 + k; without it, in row 4 + k.
void AxisListNames(const TCustomAxisPanel& chart, std::vector<std::string>& names, bool withDepth) {
    names.clear();
    for (TChartMessage m : {msgLeftAxis, msgRightAxis, msgTopAxis, msgBottomAxis}) names.push_back(ChartMessages[m]);
    if (withDepth) names.push_back(ChartMessages[msgDepthAxis]);
    for (int k = 0; k < chart.CustomAxisCount(); ++k) names.push_back(ChartMessages[msgCustomPrefix] + IntToStr(k));
}

// For setters that may refuse a value: Qt does not support exceptions that leave a slot, so the
// refusal ends here in a message box.
template <class F> void TFormPlotAxis::Write(F&& f) {
    try {
        f();
    } catch (const Exception& e) {
        ShowError(e.what());
    }
}

// The axis must not be null, because its parent chart is read in the initializer list.
TFormPlotAxis::TFormPlotAxis(QWidget* owner, TChartAxis* axis)
    : QWidget(owner), FAxis(axis), FChart(dynamic_cast<TCustomChart*>(axis->ParentChart())) {
    setupUi(this);
    CBUnits->addItems({"Percent", "Pixels"});
    FTitleFont = CreateFontEditor(TabTitleFont);
    FLabelsFont = CreateFontEditor(TabLabelsFont);
    // The flag is up while FillAxes and DeleteAxis move the current row themselves; otherwise
    // their half-built list would choose an axis.
    connect(LBAxes, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!FChangingPage) AxisChoice(row);
    });
    connect(BAdd, &QPushButton::clicked, this, [this] { AddAxis(); });
    connect(BDelete, &QPushButton::clicked, this, [this] { DeleteAxis(); });
    connect(CBShow, &QCheckBox::clicked, this, [this](bool on) { Chart()->SetAxisVisible(on); });
    connect(CBBehind, &QCheckBox::clicked, this, [this](bool on) { Chart()->SetAxisBehind(on); });
    // RefreshPage fills just the tab in front, so a tab has to be filled when it is switched to.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] {
        FChangingPage = true;
        RefreshPage();
    });

    // Scales
    connect(CBAutomatic, &QCheckBox::clicked, this, [this](bool on) {
        if (FScalesFilling) return;
        FAxis->SetAutomatic(on);
        if (on) {
            FAxis->RecalcLimits();
        } else {
            // Turning automatic off releases both ends, so RefreshScales can enable both
            // "Change..." buttons.
            FAxis->SetAutomaticMaximum(false);
            FAxis->SetAutomaticMinimum(false);
        }
        RefreshScales();
    });
    connect(CBAutoMax, &QCheckBox::clicked, this, [this](bool on) {
        FAxis->SetAutomaticMaximum(on);
        FAxis->RecalcLimits();
        RefreshScales();
    });
    connect(CBAutoMin, &QCheckBox::clicked, this, [this](bool on) {
        FAxis->SetAutomaticMinimum(on);
        FAxis->RecalcLimits();
        RefreshScales();
    });
    // The result is not needed: RefreshScales reads the axis again, whether the dialog changed it
    // or not.
    connect(BChangeMax, &QPushButton::clicked, this, [this] {
        ChangeAxisLimit(this, *FAxis, true);
        RefreshScales();
    });
    connect(BChangeMin, &QPushButton::clicked, this, [this] {
        ChangeAxisLimit(this, *FAxis, false);
        RefreshScales();
    });
    connect(BChangeInc, &QPushButton::clicked, this, [this] {
        ChangeAxisIncrement(this, *FAxis);
        RefreshScales();
    });
    // Both flags are tested because RefreshScales also runs from the click handlers above, when
    // FChangingPage is down.
    connect(SEMaxOffset, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FChangingPage && !FScalesFilling) FAxis->SetMaximumOffset(v);
    });
    connect(SEMinOffset, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FChangingPage && !FScalesFilling) FAxis->SetMinimumOffset(v);
    });
    connect(CBLogarithmic, &QCheckBox::clicked, this, [this](bool on) { LogarithmicClick(on); });
    connect(ELogBase, &QLineEdit::textChanged, this, [this] {
        if (!FChangingPage) LogBaseChange();
    });
    connect(CBE, &QCheckBox::clicked, this, [this] {
        // Setting the text runs LogBaseChange through textChanged, and that sets this box as well,
        // so the box is settled after it. It ends checked and disabled: the user leaves base e by
        // typing another base, not by a second click.
        ELogBase->setText(Q(FloatToStr(std::numbers::e)));
        CBE->setChecked(true);
        CBE->setEnabled(false);
    });
    connect(CBInverted, &QCheckBox::clicked, this, [this](bool on) { FAxis->SetInverted(on); });
    connect(CBAxisVisible, &QCheckBox::clicked, this, [this](bool on) { FAxis->SetVisible(on); });

    // Title
    connect(ETitle, &QLineEdit::textEdited, this, [this](const QString& s) { FAxis->Title().SetCaption(s.toStdString()); });
    connect(SETitleAngle, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FChangingPage) FAxis->Title().SetAngle(v);
    });
    connect(SETitleSize, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FChangingPage) FAxis->SetTitleSize(v);
    });
    connect(CBTitleVisible, &QCheckBox::clicked, this, [this](bool on) { FAxis->Title().SetVisible(on); });

    // Labels
    connect(CBLabels, &QCheckBox::clicked, this, [this](bool on) { FAxis->SetLabels(on); });
    connect(CBOnAxis, &QCheckBox::clicked, this, [this](bool on) { FAxis->SetLabelsOnAxis(on); });
    connect(CBRoundFirst, &QCheckBox::clicked, this, [this](bool on) { FAxis->SetRoundFirstLabel(on); });
    connect(CBMultiline, &QCheckBox::clicked, this, [this](bool on) { FAxis->SetLabelsMultiLine(on); });
    connect(CBExponent, &QCheckBox::clicked, this, [this](bool on) { FAxis->SetLabelsExponent(on); });
    connect(CBDefAlign, &QCheckBox::clicked, this,
            [this](bool on) { FAxis->SetLabelsAlign(on ? alDefault : alOpposite); });
    // The index is cast to TAxisLabelStyle, so the buttons must stand in the order of that enum.
    // RefreshLabels indexes the same list by the axis' style.
    const QRadioButton* styles[] = {RBStyleAuto, RBStyleNone, RBStyleValue, RBStyleMark, RBStyleText};
    for (int i = 0; i < 5; ++i)
        connect(styles[i], &QRadioButton::clicked, this, [this, i] { FAxis->SetLabelStyle(TAxisLabelStyle(i)); });
    connect(SELabAngle, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FChangingPage) FAxis->SetLabelsAngle(v);
    });
    connect(SELabSep, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FChangingPage) Write([&] { FAxis->SetLabelsSeparation(v); });
    });
    connect(SELabSize, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FChangingPage) FAxis->SetLabelsSize(v);
    });
    // RefreshLabels clears and refills this box, which also reports text changes; without the flag
    // those passing texts would replace the axis' format. Date-time formats are stored as typed,
    // number formats with the separators turned back to "," and ".".
    connect(CBFormat, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (FChangingPage) return;
        if (FAxis->ShowsDateTime()) {
            FAxis->SetDateTimeFormat(text.toStdString());
        } else {
            const TFormatSettings fs = GetFormatSettings();
            FAxis->SetAxisValuesFormat(
                SwapSeparators(text.toStdString(), LocalThousand(fs), fs.DecimalSeparator, ',', '.'));
        }
    });

    // Ticks and minor ticks
    connect(SETickLength, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FChangingPage) FAxis->SetTickLength(v);
    });
    connect(SEInnerLength, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FChangingPage) FAxis->SetTickInnerLength(v);
    });
    connect(CBTickOnLabels, &QCheckBox::clicked, this, [this](bool on) { FAxis->SetTickOnLabelsOnly(on); });
    connect(CBGridCentered, &QCheckBox::clicked, this, [this](bool on) { FAxis->Grid().SetCentered(on); });
    connect(SEGridZ, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FChangingPage) FAxis->Grid().SetZPosition(v);
    });
    connect(SEMinorLength, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FChangingPage) FAxis->SetMinorTickLength(v);
    });
    connect(SEMinorCount, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FChangingPage) FAxis->SetMinorTickCount(v);
    });

    // Position
    connect(SEPosition, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FChangingPage) FAxis->SetPositionPercent(v);
    });
    connect(SEStart, &QSpinBox::valueChanged, this, [this](int v) {
        if (FChangingPage) return;
        // The start stays before the end: the box springs back.
        if (v < FAxis->EndPosition())
            FAxis->SetStartPosition(v);
        else
            SEStart->setValue(int(Round(FAxis->StartPosition())));
    });
    connect(SEEnd, &QSpinBox::valueChanged, this, [this](int v) {
        if (FChangingPage) return;
        // The same rule from the other side; equality is refused too, so the axis keeps some
        // length.
        if (v > FAxis->StartPosition())
            FAxis->SetEndPosition(v);
        else
            SEEnd->setValue(int(Round(FAxis->EndPosition())));
    });
    connect(SEZPosition, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FChangingPage) FAxis->SetZPosition(v);
    });
    connect(CBUnits, &QComboBox::currentIndexChanged, this, [this](int i) {
        // The index is cast to TPlotUnits, so the two items added in the constructor must follow
        // that enum's order.
        if (!FChangingPage && i >= 0) FAxis->SetPositionUnits(TPlotUnits(i));
    });
    connect(CBOtherSide, &QCheckBox::clicked, this, [this](bool on) { FAxis->SetOtherSide(on); });
    connect(CBHorizontal, &QCheckBox::clicked, this, [this](bool on) { FAxis->SetHorizontal(on); });
}

void TFormPlotAxis::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    FChangingPage = true;
    // Comes before RefreshPage, which reads the selected row to decide whether the axis can be
    // deleted.
    FillAxes();
    CBShow->setChecked(Chart()->AxisVisible());
    CBBehind->setChecked(Chart()->AxisBehind());
    PageControl->setCurrentWidget(TabScales);
    // Called outright because setCurrentWidget reports no change when the Scales tab is already in
    // front.
    RefreshPage();
}

void TFormPlotAxis::FillAxes() {
    // The old flag is put back at the end, so a caller that is still filling the page stays
    // protected.
    const bool changing = FChangingPage;
    FChangingPage = true;
    TCustomChart* c = Chart();
    std::vector<std::string> names;
    AxisListNames(*c, names, true);
    LBAxes->clear();
    for (const std::string& n : names) LBAxes->addItem(Q(n));
    int row = -1;
    if (FAxis == &c->LeftAxis()) row = 0;
    else if (FAxis == &c->RightAxis()) row = 1;
    else if (FAxis == &c->TopAxis()) row = 2;
    else if (FAxis == &c->BottomAxis()) row = 3;
    else if (FAxis == &c->DepthAxis()) row = 4;
    else {
        const auto& axes = c->Axes();
        // Axes() holds the five fixed axes first, so the search starts at 5 and the index found is
        // the list row as well. An axis that is not found leaves row at -1, no selection.
        for (size_t i = 5; i < axes.size(); ++i)
            if (axes[i] == FAxis) row = int(i);
    }
    LBAxes->setCurrentRow(row);
    FChangingPage = changing;
}

void TFormPlotAxis::AxisChoice(int row) {
    TCustomChart* c = Chart();
    // A list without a selection reports -1; the axis edited so far is kept.
    if (row < 0) return;
    switch (row) {
    case 0: FAxis = &c->LeftAxis(); break;
    case 1: FAxis = &c->RightAxis(); break;
    case 2: FAxis = &c->TopAxis(); break;
    case 3: FAxis = &c->BottomAxis(); break;
    case 4: FAxis = &c->DepthAxis(); break;
    default:
        if (size_t(row) < c->Axes().size()) FAxis = c->Axes()[size_t(row)];
        break;
    }
    FChangingPage = true;
    RefreshPage();
}

void TFormPlotAxis::AddAxis() {
    // The new axis becomes the current one first, since FillAxes selects the row by looking for
    // FAxis.
    FAxis = Chart()->AddCustomAxis();
    FChangingPage = true;
    FillAxes();
    RefreshPage();
}

// Rows 0 to 4 are fixed axes and can't be deleted. After FreeCustomAxis, FAxis still points at the
// removed axis until AxisChoice sets it to the row above, so nothing in between may use it; that
// is why the list's signals are muted while its row is taken out. Deleting row 5 moves on to row
// 4, the depth axis.
void TFormPlotAxis::DeleteAxis() {
    const int row = LBAxes->currentRow();
    if (row <= 4) return;
    Chart()->FreeCustomAxis(FAxis);
    FChangingPage = true;
    // takeItem hands the item over to the caller, who has to delete it.
    delete LBAxes->takeItem(row);
    LBAxes->setCurrentRow(row - 1);
    FChangingPage = false;
    AxisChoice(row - 1);
}

// Raises the flag itself and leaves it down, whatever it was before, so code that goes on filling
// controls after this call must raise it again. The pen buttons are linked anew each time because
// FAxis may have changed.
void TFormPlotAxis::RefreshPage() {
    FChangingPage = true;
    BAxisPen->LinkPen(&FAxis->Axis());
    BTicksPen->LinkPen(&FAxis->Ticks());
    BInnerPen->LinkPen(&FAxis->TicksInner());
    BGridPen->LinkPen(&FAxis->Grid());
    BMinorTicksPen->LinkPen(&FAxis->MinorTicks());
    BMinorGridPen->LinkPen(&FAxis->MinorGrid());
    RefreshTab();
    BDelete->setEnabled(LBAxes->currentRow() > 4);
    CBAxisVisible->setChecked(FAxis->Visible());
    CBDefAlign->setChecked(FAxis->LabelsAlign() == alDefault);
    // The default or opposite choice is offered for vertical axes only, and not for the depth
    // axis.
    CBDefAlign->setEnabled(!FAxis->Horizontal() && !FAxis->IsDepthAxis());
    FChangingPage = false;
}

// Apart from RefreshScales, which mutes its own spin boxes, the functions called here rely on the
// caller having raised FChangingPage.
void TFormPlotAxis::RefreshTab() {
    QWidget* tab = PageControl->currentWidget();
    if (tab == TabScales) RefreshScales();
    else if (tab == TabTitle) RefreshTitle();
    else if (tab == TabLabels) RefreshLabels();
    else if (tab == TabTicks || tab == TabMinor) RefreshTicks();
    else if (tab == TabPosition) RefreshPosition();
}

void TFormPlotAxis::RefreshScales() {
    const bool dateTime = FAxis->ShowsDateTime();
    LIncrement->setText(Q(IncrementText(dateTime, FAxis->ExactDateTime(), FAxis->AxisValuesFormat(),
                                        FAxis->Increment())));
    auto limitText = [&](double v) {
        // A date-time limit below 1 has no day part, so 0.5 is shown as a time, noon, while larger
        // values get the full date and time.
        if (dateTime) return v >= 1 ? DateTimeText(v) : TimeText(v);
        return FormatFloat(FAxis->AxisValuesFormat(), v);
    };
    LMaximum->setText(Q(limitText(FAxis->Maximum())));
    LMinimum->setText(Q(limitText(FAxis->Minimum())));
    // The flag is needed for the two offset boxes, which report values set by code. The check
    // boxes after it are wired to clicked, which setChecked does not emit.
    FScalesFilling = true;
    CBAutomatic->setChecked(FAxis->Automatic());
    CBAutoMax->setChecked(FAxis->AutomaticMaximum());
    CBAutoMin->setChecked(FAxis->AutomaticMinimum());
    SEMaxOffset->setValue(FAxis->MaximumOffset());
    SEMinOffset->setValue(FAxis->MinimumOffset());
    FScalesFilling = false;
    CBLogarithmic->setChecked(FAxis->Logarithmic());
    CBLogarithmic->setEnabled(!FAxis->IsDepthAxis());
    CBE->setChecked(FAxis->LogarithmicBase() == std::numbers::e);
    CBInverted->setChecked(FAxis->Inverted());
    CBAxisVisible->setChecked(FAxis->Visible());
    // A limit can be changed by hand only when neither the whole axis nor that end is automatic.
    BChangeMax->setEnabled(!FAxis->Automatic() && !FAxis->AutomaticMaximum());
    BChangeMin->setEnabled(!FAxis->Automatic() && !FAxis->AutomaticMinimum());
    CBAutoMax->setEnabled(!FAxis->Automatic());
    CBAutoMin->setEnabled(!FAxis->Automatic());
    // Comes last, as it reads the logarithmic box and the e box set above.
    CheckLogBase();
}

// The base can be edited only while the axis is logarithmic and allowed to be so. The e box is
// enabled only when unchecked, so a click can turn it on but not off.
void TFormPlotAxis::CheckLogBase() {
    ELogBase->setEnabled(CBLogarithmic->isChecked() && CBLogarithmic->isEnabled());
    CBE->setEnabled(ELogBase->isEnabled() && !CBE->isChecked());
}

// The click has already checked the box, so a refusal must clear it by hand. The controls are put
// right before the message appears, and an error while setting the axis back to linear is
// swallowed so that the first reason is the one shown.
void TFormPlotAxis::LogarithmicClick(bool on) {
    try {
        FAxis->SetLogarithmic(on);
    } catch (const Exception& e) {
        // A date-time axis, or limits below zero: the axis stays linear.
        try {
            FAxis->SetLogarithmic(false);
        } catch (const Exception&) {
        }
        CBLogarithmic->setChecked(false);
        CheckLogBase();
        ShowError(e.what());
        return;
    }
    CheckLogBase();
}

void TFormPlotAxis::LogBaseChange() {
    double base = 0;
    // Runs at every keystroke, so text that is no number yet, or a base that is still too small,
    // passes without a message. Typing "10" first tries 1, which is refused, and then 10.
    if (TryStrToFloat(ELogBase->text().toStdString(), base)) {
        try {
            FAxis->SetLogarithmicBase(base);
        } catch (const Exception&) {
            // Bases below 2 are refused; the old one stays.
        }
    }
    // Asks the axis and not the text, so after a refused base the e box still tells the base in
    // use.
    const bool isE = FAxis->LogarithmicBase() == std::numbers::e;
    CBE->setChecked(isE);
    CBE->setEnabled(ELogBase->isEnabled() && !isE);
}

void TFormPlotAxis::RefreshTitle() {
    ETitle->setText(Q(FAxis->Title().Caption()));
    SETitleAngle->setValue(FAxis->Title().Angle());
    SETitleSize->setValue(FAxis->TitleSize());
    CBTitleVisible->setChecked(FAxis->Title().Visible());
    // Points the shared font editor at the title font of the axis now being edited.
    FTitleFont->RefreshControls(&FAxis->Title().Font());
}

void TFormPlotAxis::RefreshLabels() {
    CBLabels->setChecked(FAxis->Labels());
    QRadioButton* const styles[] = {RBStyleAuto, RBStyleNone, RBStyleValue, RBStyleMark, RBStyleText};
    styles[FAxis->LabelStyle()]->setChecked(true);
    CBOnAxis->setChecked(FAxis->LabelsOnAxis());
    CBRoundFirst->setChecked(FAxis->RoundFirstLabel());
    SELabAngle->setValue(FAxis->LabelsAngle());
    SELabSep->setValue(FAxis->LabelsSeparation());
    SELabSize->setValue(FAxis->LabelsSize());
    CBMultiline->setChecked(FAxis->LabelsMultiLine());
    CBExponent->setChecked(FAxis->LabelsExponent());
    FLabelsFont->RefreshControls(&FAxis->LabelsFont());

    CBFormat->clear();
    std::string current;
    const TFormatSettings fs = GetFormatSettings();
    if (FAxis->ShowsDateTime()) {
        // The range is in days: above 1 the list offers date formats, up to and including 1 time
        // formats. An axis from 0 to 30 gets dates, one that spans six hours (0.25) gets times.
        const double range = FAxis->Maximum() - FAxis->Minimum();
        const std::vector<std::string> formats =
            range > 1 ? std::vector<std::string>{fs.ShortDateFormat, fs.LongDateFormat, "yyyy-mm-dd", "mm-dd-yyyy",
                                                 "dd-mm-yyyy", "ddd", "dddd", "mmm", "mmmm"}
                      : std::vector<std::string>{fs.ShortTimeFormat, fs.LongTimeFormat, "hh:mm", "hh:mm:ss",
                                                 "hh:mm:ss.zzz"};
        for (const std::string& f : formats) CBFormat->addItem(Q(f));
        LFormat->setText(Q(ChartMessages[msgDateTimeFormatLabel]));
        // An axis without a format of its own shows the one PickDateTimeFormat chooses for this
        // range.
        current = FAxis->DateTimeFormat().empty() ? PickDateTimeFormat(range) : FAxis->DateTimeFormat();
    } else {
        AddValueFormats(CBFormat);
        LFormat->setText(Q(ChartMessages[msgValuesFormatLabel]));
        const std::string stored = FAxis->AxisValuesFormat().empty() ? "#,##0.###" : FAxis->AxisValuesFormat();
        // The reverse of the swap in the constructor's handler, from the stored separators to the
        // local ones.
        current = SwapSeparators(stored, ',', '.', LocalThousand(fs), fs.DecimalSeparator);
    }
    // A format that is not among the standard ones is added, so that it can be selected like the
    // others.
    if (CBFormat->findText(Q(current)) < 0) CBFormat->addItem(Q(current));
    CBFormat->setCurrentText(Q(current));
}

// Serves both the ticks and the minor ticks tab, so either one fills the controls of both.
void TFormPlotAxis::RefreshTicks() {
    SETickLength->setValue(FAxis->TickLength());
    SEInnerLength->setValue(FAxis->TickInnerLength());
    CBTickOnLabels->setChecked(FAxis->TickOnLabelsOnly());
    CBGridCentered->setChecked(FAxis->Grid().Centered());
    SEGridZ->setValue(int(Round(FAxis->Grid().ZPosition())));
    SEMinorLength->setValue(FAxis->MinorTickLength());
    SEMinorCount->setValue(FAxis->MinorTickCount());
}

// The boxes hold whole numbers, so a start of 33.3 is shown as 33. As FChangingPage is up during
// the fill, the axis keeps its 33.3 until the user changes the box.
void TFormPlotAxis::RefreshPosition() {
    SEPosition->setValue(int(Round(FAxis->PositionPercent())));
    SEStart->setValue(int(Round(FAxis->StartPosition())));
    SEEnd->setValue(int(Round(FAxis->EndPosition())));
    SEZPosition->setValue(int(Round(FAxis->ZPosition())));
    CBUnits->setCurrentIndex(int(FAxis->PositionUnits()));
    CBOtherSide->setChecked(FAxis->OtherSide());
    CBHorizontal->setChecked(FAxis->Horizontal());
    // Side and direction can be changed for custom axes only, the rows after the five fixed ones.
    const bool custom = LBAxes->currentRow() > 4;
    CBOtherSide->setEnabled(custom);
    CBHorizontal->setEnabled(custom);
}

} // namespace sx
