/*
 * Edits pie series and, in a separate form, the circle settings that circled series share. Both
 * forms take their series from the tag when shown, fill their controls in Load and send control
 * changes through a Write method that hands the edit to a common guard. FFilling marks the time of
 * a fill, because most handlers listen to signals that programmatic changes raise too. The pie
 * form also adds the circle form as a second tab of the surrounding series page.
 */
#include "chartedit/pages/pieeditor.h"

#include "chart/control/legend.h"
#include "chart/types/pie.h"
#include "chartedit/dialogs/editorutils.h"
#include "chartedit/pages/legendpage.h"
#include "chartedit/pages/seriespage.h"
#include "chartedit/pages/typeformtag.h"
#include "platform/formatfloat.h"
#include "platform/messages.h"
#include "platform/numtext.h"
#include "qtglue/dialoghooks.h"

#include <QDialog>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace sx {

SX_DEFINE_CLASS(TCircledSeriesEditor, TObject)
SX_DEFINE_CLASS(TPieSeriesEditor, TObject)

TCircledSeriesEditor::TCircledSeriesEditor(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    // The page around it grows to the form rather than cutting it.
    setMinimumSize(size());
    // The circle has no gradient of its own to edit.
    BCircleGradient->hide();
    connect(CBCircled, &QCheckBox::toggled, this,
            [this](bool on) { Write([on](TCircledSeries& s) { s.SetCircled(on); }); });
    // The 3D view belongs to the chart, not the series: the switch affects the whole chart, and
    // does nothing for a series without one.
    connect(CB3D, &QCheckBox::toggled, this, [this](bool on) {
        Write([on](TCircledSeries& s) {
            if (s.ParentChart()) s.ParentChart()->SetView3D(on);
        });
    });
    connect(SERotation, &QSpinBox::valueChanged, this,
            [this](int v) { Write([v](TCircledSeries& s) { s.SetRotationAngle(v); }); });
    // Ties a radius box to its "Auto" box, with 0 standing for automatic. Entering 40 writes 40
    // and unticks "Auto"; ticking "Auto" sets the box to 0, and that change writes the 0 to the
    // series. Unticking "Auto" by hand writes nothing.
    const auto radius = [this](QSpinBox* box, QCheckBox* automatic, void (TCircledSeries::*set)(int)) {
        connect(box, &QSpinBox::valueChanged, this, [this, automatic, set](int v) {
            Write([v, set](TCircledSeries& s) { (s.*set)(v); });
            // "Auto" says whether the radius is left to the chart.
            if (!FFilling) automatic->setChecked(v == 0);
        });
        connect(automatic, &QCheckBox::toggled, this, [this, box](bool on) {
            if (!FFilling && on) box->setValue(0);
        });
    };
    radius(SEXRadius, CBAutoXRadius, &TCircledSeries::SetCustomXRadius);
    radius(SEYRadius, CBAutoYRadius, &TCircledSeries::SetCustomYRadius);
    // Ticking writes clPlotColor as the circle colour and then disables the box. The way back is
    // to pick a colour with the button below, not to untick the box.
    connect(CBTransparent, &QCheckBox::toggled, this, [this](bool on) {
        if (FFilling || !FCircled) return;
        if (on) Write([](TCircledSeries& s) { s.SetCircleBackColor(clPlotColor); });
        TransparentRule(on);
    });
    // The box is unticked with FFilling set, so its toggled handler returns early; the rule
    // therefore has to be applied by hand. The old flag is restored rather than cleared, in case a
    // fill is under way.
    BCircleColor->OnClick = [this] {
        const bool was = FFilling;
        FFilling = true;
        CBTransparent->setChecked(false);
        FFilling = was;
        TransparentRule(false);
    };
}

// Handlers pass their change as a function instead of touching the series, so the fill flag, the
// possibly null series and the reload through Load are dealt with in one place.
void TCircledSeriesEditor::Write(const std::function<void(TCircledSeries&)>& write) {
    typeform::GuardedWrite(FFilling, FCircled, write, [this] { Load(); });
}

void TCircledSeriesEditor::TransparentRule(bool transparent) { CBTransparent->setEnabled(!transparent); }

void TCircledSeriesEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Looked up at each show, so the form follows a changed tag; null if the tag is not a circled
    // series, and Load then leaves the controls alone.
    FCircled = dynamic_cast<TCircledSeries*>(typeform::TagOf(this));
    Load();
}

void TCircledSeriesEditor::Load() {
    if (!FCircled) return;
    FFilling = true;
    TCircledSeries& s = *FCircled;
    CBCircled->setChecked(s.Circled());
    CB3D->setChecked(s.ParentChart() && s.ParentChart()->View3D());
    SERotation->setValue(s.RotationAngle());
    SEXRadius->setValue(s.CustomXRadius());
    SEYRadius->setValue(s.CustomYRadius());
    // Set explicitly because the link between radius and "Auto" is off while FFilling is true.
    CBAutoXRadius->setChecked(s.CustomXRadius() == 0);
    CBAutoYRadius->setChecked(s.CustomYRadius() == 0);
    // Transparent means that the series has no circle colour of its own.
    CBTransparent->setChecked(!s.HasCircleBackColor());
    TransparentRule(!s.HasCircleBackColor());
    BCircleColor->LinkProperty(&s, "CircleBackColor");
    FFilling = false;
}

TPieSeriesEditor::TPieSeriesEditor(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    // The page around it grows to the form rather than cutting it.
    setMinimumSize(size());
    // The order must match TPieOtherStyle, as the index is cast to it. The items are added before
    // the handler is connected, so the first selection does not reach it.
    CBOther->addItems({"None", "Below %", "Below Value"});
    connect(SEExplode, &QSpinBox::valueChanged, this,
            [this](int v) { Write([v](TPieSeries& s) { s.SetExplodeBiggest(v); }); });
    connect(SEAngleSize, &QSpinBox::valueChanged, this,
            [this](int v) { Write([v](TPieSeries& s) { s.SetAngleSize(v); }); });
    connect(CBDark3D, &QCheckBox::toggled, this, [this](bool on) { Write([on](TPieSeries& s) { s.SetDark3D(on); }); });
    connect(CBPatterns, &QCheckBox::toggled, this,
            [this](bool on) { Write([on](TPieSeries& s) { s.SetUsePatterns(on); }); });
    connect(CBAutoMarkPosition, &QCheckBox::toggled, this,
            [this](bool on) { Write([on](TPieSeries& s) { s.SetAutoMarkPosition(on); }); });
    connect(CBDarkPen, &QCheckBox::toggled, this, [this](bool on) { Write([on](TPieSeries& s) { s.SetDarkPen(on); }); });
    connect(BShadow, &QPushButton::clicked, this, [this] {
        if (FPie) ShowShadowEditor(this, FPie->Shadow());
    });
    // OtherRule stands outside the write, so the fields below are enabled or disabled during a
    // fill as well.
    connect(CBOther, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i < 0) return;
        Write([i](TPieSeries& s) { s.OtherSlice().SetStyle(TPieOtherStyle(i)); });
        OtherRule();
    });
    // Only typing raises textEdited, so the setText in Load does not come back here. An emptied
    // box is skipped, which lets the user clear it and type a new number; the old value stays
    // until then. The conversion runs inside the write, under the same guard as the setter.
    connect(EOtherValue, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.isEmpty()) return;
        Write([&text](TPieSeries& s) { s.OtherSlice().SetValue(StrToFloat(text.toStdString())); });
    });
    connect(EOtherLabel, &QLineEdit::textEdited, this,
            [this](const QString& text) { Write([&text](TPieSeries& s) { s.OtherSlice().SetText(text.toStdString()); }); });
    connect(BOtherLegend, &QPushButton::clicked, this, [this] { ShowOtherLegend(); });
}

void TPieSeriesEditor::Write(const std::function<void(TPieSeries&)>& write) {
    typeform::GuardedWrite(FFilling, FPie, write, [this] { Load(); });
}

void TPieSeriesEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FPie = dynamic_cast<TPieSeries*>(typeform::TagOf(this));
    Load();
    // The flag keeps repeated shows from adding the tab again. It is set only once a series page
    // is found, so a form shown outside one tries again at its next show.
    if (FPie && !FCircledAdded)
        if (TFormPlotSeries* page = typeform::SeriesPageOf(this)) {
            FCircledAdded = true;
            auto* circled = new TCircledSeriesEditor;
            // A pie's circle is its own background: no colour of its own.
            SetControlsVisible(false, {circled->BCircleColor, circled->CBTransparent, circled->BCircleGradient});
            page->AddEditorPage(circled, 1, "Circled", FPie);
        }
}

void TPieSeriesEditor::Load() {
    if (!FPie) return;
    FFilling = true;
    TPieSeries& s = *FPie;
    SEExplode->setValue(s.ExplodeBiggest());
    SEAngleSize->setValue(s.AngleSize());
    CBDark3D->setChecked(s.Dark3D());
    // Follows the chart's 3D view as it is at the time of the fill; a pie without a chart gets the
    // box disabled.
    CBDark3D->setEnabled(s.ParentChart() && s.ParentChart()->View3D());
    CBPatterns->setChecked(s.UsePatterns());
    CBAutoMarkPosition->setChecked(s.AutoMarkPosition());
    CBDarkPen->setChecked(s.DarkPen());
    BPiePen->LinkPen(&s.PiePen());
    TPieOtherSlice& other = s.OtherSlice();
    CBOther->setCurrentIndex(int(other.Style()));
    EOtherValue->setText(QString::fromStdString(FloatToStr(other.Value())));
    EOtherLabel->setText(QString::fromStdString(other.Text()));
    OtherRule();
    FFilling = false;
}

// Index 0 is "None" and -1 is no selection; in both cases there is no grouped slice whose limit
// and label could be edited.
void TPieSeriesEditor::OtherRule() {
    const bool grouped = CBOther->currentIndex() > 0;
    for (QWidget* w : std::initializer_list<QWidget*>{LOtherValue, EOtherValue, LOtherLabel, EOtherLabel})
        w->setEnabled(grouped);
}

// The page edits the slice's own legend directly, so changes remain however the dialog is closed.
// The page is a child of the dialog and is deleted with it when the function ends, also if running
// the dialog throws.
void TPieSeriesEditor::ShowOtherLegend() {
    if (!FPie) return;
    auto dialog = std::make_unique<QDialog>();
    dialog->setWindowTitle("Legend");
    auto* page = new TFormPlotLegend(dialog.get(), &FPie->OtherSlice().Legend());
    // The page's form has no layout to ask: the dialog takes its size.
    page->setMinimumSize(page->size());
    auto* column = new QVBoxLayout(dialog.get());
    column->addWidget(page);
    // Must follow addWidget, as the size is computed from the layout and the page's minimum size.
    dialog->adjustSize();
    PrepareEditorDialog(dialog.get(), this);
    RunModalDialog(dialog.get());
}

} // namespace sx
