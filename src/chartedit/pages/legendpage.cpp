/*
 * Edits a chart legend and its symbols in place, with the shape editor's tabs beside the page's
 * own. The constructor wires the check boxes, spin boxes and combos through three helpers, and
 * Load, run on each show, brings the legend's state back into them. FFilling is true during a
 * load, because setting these controls from code emits the very signals the helpers listen to. As
 * the handlers are muted then, Load itself sets the enabled states they otherwise keep up, partly
 * through CheckSquared and CheckCustom.
 */
#include "chartedit/pages/legendpage.h"

#include "chart/control/legend.h"
#include "chartedit/dialogs/editorutils.h"
#include "chartedit/dialogs/shapeeditor.h"
#include "chartedit/pages/pageeditors.h"

namespace sx {

// Makes a page with no legend: no shape tabs are added, Load returns at once and the handlers
// write nothing.
TFormPlotLegend::TFormPlotLegend(QWidget* owner) : TFormPlotLegend(owner, nullptr) {}

TFormPlotLegend::TFormPlotLegend(QWidget* owner, TChartLegend* legend) : QWidget(owner), FLegend(legend) {
    setupUi(this);
    CBLegStyle->addItems({"Automatic", "Series Names", "Series Values", "Last Values"});
    CBLegendStyle->addItems({"Plain", "Left Value", "Right Value", "Left Percent", "Right Percent", "X Value", "Value",
                             "Percent", "X and Value", "X and Percent"});
    CBWidthUnits->addItems({"Percent", "Pixels"});
    CBSymPos->addItems({"Left", "Right"});
    // The frame, text, gradient and shadow tabs follow the page's own.
    if (FLegend) FShapeEditor = EmbedShapeEditor(PageControl1, FLegend);
    PageControl1->setCurrentWidget(TabStyle);

    // Each control writes at once, unless the page is loading it.
    auto check = [this](QCheckBox* box, auto write) {
        // The write function is captured by value, since the connection outlives the constructor's
        // local helpers.
        connect(box, &QCheckBox::toggled, this, [this, write](bool on) {
            if (!FFilling && FLegend) write(*FLegend, on);
        });
    };
    auto spin = [this](QSpinBox* box, auto write) {
        connect(box, &QSpinBox::valueChanged, this, [this, write](int v) {
            if (!FFilling && FLegend) write(*FLegend, v);
        });
    };
    auto combo = [this](QComboBox* box, auto write) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, write](int i) {
            if (!FFilling && FLegend && i >= 0) write(*FLegend, i);
        });
    };
    check(CBVisible, [](TChartLegend& l, bool on) { l.SetVisible(on); });
    check(CBInverted, [](TChartLegend& l, bool on) { l.SetInverted(on); });
    check(CBBoxes, [](TChartLegend& l, bool on) { l.SetCheckBoxes(on); });
    check(CBFontColor, [](TChartLegend& l, bool on) { l.SetFontSeriesColor(on); });
    check(CBResize, [](TChartLegend& l, bool on) { l.SetResizeChart(on); });
    check(CBContinuous, [](TChartLegend& l, bool on) { l.Symbol().SetContinuous(on); });
    check(CBSymVisible, [](TChartLegend& l, bool on) { l.Symbol().SetVisible(on); });
    // The symbol is changed first, as CheckSquared reads the legend and not the box.
    check(CBSquared, [this](TChartLegend& l, bool on) {
        l.Symbol().SetSquared(on);
        CheckSquared();
    });
    check(CBDefBorder, [this](TChartLegend& l, bool on) {
        l.Symbol().SetDefaultPen(on);
        BSymBorder->setEnabled(!on);
    });
    check(CBCustPos, [this](TChartLegend& l, bool on) {
        l.SetCustomPosition(on);
        CheckCustom();
    });
    combo(CBLegStyle, [](TChartLegend& l, int i) { l.SetLegendStyle(TLegendStyle(i)); });
    combo(CBLegendStyle, [](TChartLegend& l, int i) { l.SetTextStyle(TLegendTextStyle(i)); });
    combo(CBWidthUnits, [](TChartLegend& l, int i) { l.Symbol().SetWidthUnits(TLegendSymbolSize(i)); });
    combo(CBSymPos, [](TChartLegend& l, int i) { l.Symbol().SetPosition(TLegendSymbolPosition(i)); });
    spin(SESpacing, [](TChartLegend& l, int v) { l.SetVertSpacing(v); });
    spin(SETopPos, [](TChartLegend& l, int v) { l.SetTopPos(v); });
    spin(SESymWidth, [](TChartLegend& l, int v) { l.Symbol().SetWidth(v); });
    spin(SEMargin, [this](TChartLegend&, int v) { MarginChange(v); });
    // Left and top reach the legend only in custom position, the same condition under which
    // CheckCustom enables their boxes.
    spin(SELeft, [](TChartLegend& l, int v) {
        if (l.CustomPosition()) l.SetLeft(v);
    });
    spin(SETop, [](TChartLegend& l, int v) {
        if (l.CustomPosition()) l.SetTop(v);
    });
    // These buttons use clicked, which setChecked in Load does not emit, so FFilling is not
    // tested.
    const std::pair<QRadioButton*, TLegendAlignment> aligns[] = {
        {RBLeft, laLeft}, {RBRight, laRight}, {RBTop, laTop}, {RBBottom, laBottom}};
    // Init-captures: clang 14 (the fuzz build) cannot capture a structured binding.
    for (auto [button, align] : aligns)
        connect(button, &QRadioButton::clicked, this, [this, align = align] {
            if (FLegend) FLegend->SetAlignment(align);
        });
}

void TFormPlotLegend::MarginChange(int value) {
    // Side legends keep their margin across, the others down.
    if (FLegend->IsVerticalLayout())
        FLegend->SetHorizMargin(value);
    else
        FLegend->SetVertMargin(value);
}

void TFormPlotLegend::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    Load();
}

void TFormPlotLegend::Load() {
    if (!FLegend) return;
    FFilling = true;
    TChartLegend& l = *FLegend;
    CBVisible->setChecked(l.Visible());
    CBInverted->setChecked(l.Inverted());
    CBLegStyle->setCurrentIndex(l.LegendStyle());
    CBLegendStyle->setCurrentIndex(l.TextStyle());
    CBBoxes->setChecked(l.CheckBoxes());
    SESpacing->setValue(l.VertSpacing());
    CBFontColor->setChecked(l.FontSeriesColor());
    CBResize->setChecked(l.ResizeChart());
    SETopPos->setValue(l.TopPos());
    // Picked by the same test as in MarginChange; were the two to differ, an edit would start from
    // one margin and be stored in the other.
    SEMargin->setValue(l.IsVerticalLayout() ? l.HorizMargin() : l.VertMargin());
    // Indexed by the alignment's numeric value, so the order must follow TLegendAlignment.
    QRadioButton* const aligns[] = {RBLeft, RBRight, RBTop, RBBottom};
    aligns[l.Alignment()]->setChecked(true);
    CBCustPos->setChecked(l.CustomPosition());
    SESymWidth->setValue(l.Symbol().Width());
    CBWidthUnits->setCurrentIndex(l.Symbol().WidthUnits());
    CBSymPos->setCurrentIndex(l.Symbol().Position());
    CBContinuous->setChecked(l.Symbol().Continuous());
    CBSymVisible->setChecked(l.Symbol().Visible());
    CBSquared->setChecked(l.Symbol().Squared());
    CBDefBorder->setChecked(l.Symbol().DefaultPen());
    BSymBorder->setEnabled(!l.Symbol().DefaultPen());
    BDivLines->LinkPen(&l.DividingLines());
    BSymBorder->LinkPen(&l.Symbol().Pen());
    CheckSquared();
    CheckCustom();
    if (FShapeEditor) FShapeEditor->RefreshControls(FLegend);
    FFilling = false;
}

// Width and units can be edited only while the symbol is not squared. FLegend must be set here;
// both callers have checked it.
void TFormPlotLegend::CheckSquared() {
    const bool free = !FLegend->Symbol().Squared();
    for (QWidget* w : {static_cast<QWidget*>(SESymWidth), static_cast<QWidget*>(LSymWidth),
                       static_cast<QWidget*>(CBWidthUnits), static_cast<QWidget*>(LWidthUnits)})
        w->setEnabled(free);
}

void TFormPlotLegend::CheckCustom() {
    const bool custom = FLegend->CustomPosition();
    for (QWidget* w : {static_cast<QWidget*>(SELeft), static_cast<QWidget*>(SETop), static_cast<QWidget*>(LLeft),
                       static_cast<QWidget*>(LTop)})
        w->setEnabled(custom);
    if (custom) {
        // The old flag is put back instead of plain false: called from Load it is true and must
        // stay so until the loading ends, while called from the check box it is false and later
        // edits must be written again.
        const bool filling = FFilling;
        FFilling = true;
        // Qt clips a value to the spin box's range, so without the flag merely showing the
        // position could move the legend: if the box ended at 500, a left of 620 would be written
        // back as 500.
        SELeft->setValue(FLegend->Left());
        SETop->setValue(FLegend->Top());
        FFilling = filling;
    }
    // These are the reverse of left and top: enabled only while the legend is not in custom
    // position.
    for (QWidget* w : {static_cast<QWidget*>(CBResize), static_cast<QWidget*>(SEMargin),
                       static_cast<QWidget*>(LMargin), static_cast<QWidget*>(SETopPos),
                       static_cast<QWidget*>(LTopPos)})
        w->setEnabled(!custom);
}

} // namespace sx
