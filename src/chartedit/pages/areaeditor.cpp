/*
 * Edits an area series through the controls of a form page. Each time the page is shown, showEvent
 * takes the series from the page's tag, Load copies the series' values into the controls, and from
 * then on the handlers wired in the constructor write user changes straight back. FFilling is
 * raised while Load runs, so that filling a control is not taken for a user's edit. Rules greys
 * out the controls that other boxes make meaningless.
 */
#include "chartedit/pages/areaeditor.h"

#include "chart/types/area.h"
#include "chartedit/dialogs/gradienteditor.h"
#include "chartedit/pages/pageeditors.h"
#include "chartedit/pages/pointereditor.h"
#include "chartedit/pages/typeformtag.h"
#include "chartedit/pages/seriespage.h"
#include "core/pxhelpers.h"

namespace sx {

SX_DEFINE_CLASS(TAreaSeriesEditor, TObject)

TAreaSeriesEditor::TAreaSeriesEditor(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    // Wires one check box to one setter; the setter is a plain function pointer, so the lambdas
    // passed below must not capture anything. Rules runs after the write in any case, since the
    // click has already changed the box.
    const auto box = [this](QCheckBox* b, void (*write)(TAreaSeries&, bool)) {
        connect(b, &QCheckBox::clicked, this, [this, write](bool on) {
            if (!FFilling && FSeries) WriteOrTell([&] { write(*FSeries, on); });
            Rules();
        });
    };
    box(CBColorEach, [](TAreaSeries& s, bool on) { s.SetColorEachPoint(on); });
    box(CBStairs, [](TAreaSeries& s, bool on) { s.SetStairs(on); });
    box(CBInvStairs, [](TAreaSeries& s, bool on) { s.SetInvertedStairs(on); });
    box(CBUseOrigin, [](TAreaSeries& s, bool on) { s.SetUseYOrigin(on); });
    connect(CBMultiArea, &QComboBox::activated, this, [this](int i) {
        // When WriteOrTell returns false, Load puts the series' own stacking back in the box,
        // which already shows the new choice.
        if (FSeries && !WriteOrTell([&] { FSeries->SetMultiArea(TMultiArea(i)); })) Load();
    });
    // A spin box also reports values set by code, hence the FFilling test. Without it an origin of
    // 2.7, which Load shows as 2, would be written back as 2 just by opening the page.
    connect(SEOrigin, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FFilling && FSeries) FSeries->SetYOrigin(v);
    });
    connect(SETransparency, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FFilling && FSeries) FSeries->SetTransparency(v);
    });
    connect(BPattern, &QPushButton::clicked, this, [this] {
        if (FSeries) EditPageBrush(this, FSeries->AreaChartBrush());
    });
    connect(BTop, &QPushButton::clicked, this, [this] {
        if (FSeries) EditPageBrush(this, FSeries->Brush());
    });
    // The button shows the area's own colour while it has one.
    BColor->OnGetColor = [this] {
        if (!FSeries) return clNone;
        return ColorToRGB(FSeries->AreaColor() == clPlotColor ? FSeries->SeriesColor() : FSeries->AreaColor());
    };
}

void TAreaSeriesEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The cast gives null when the tag is not an area series; the page then stays unfilled and the
    // handlers write nothing.
    FSeries = dynamic_cast<TAreaSeries*>(typeform::TagOf(this));
    if (!FSeries) return;
    Load();
    if (!parentWidget()) return;
    // The two tabs are added once and kept for later shows. The QPointers turn null if a tab is
    // destroyed, so the next show would add it again.
    if (!FPointerPage) FPointerPage = AddPointerPage(this, &FSeries->Pointer(), "Point");
    if (TFormPlotSeries* page = typeform::SeriesPageOf(this); page && !FGradientPage) {
        auto* gradient = new TPlotGradientEditor(nullptr, &FSeries->Gradient());
        page->AddEditorPage(gradient, 2, "Gradient", &FSeries->Gradient());
        FGradientPage = gradient;
    }
}

// Needs FSeries to be set. Rules comes last because it reads the check boxes filled here, not the
// series.
void TAreaSeriesEditor::Load() {
    FFilling = true;
    TAreaSeries& s = *FSeries;
    CBMultiArea->setCurrentIndex(int(s.MultiArea()));
    CBColorEach->setChecked(s.ColorEachPoint());
    CBStairs->setChecked(s.Stairs());
    CBInvStairs->setChecked(s.InvertedStairs());
    CBUseOrigin->setChecked(s.UseYOrigin());
    SEOrigin->setValue(int(s.YOrigin()));
    BAreaLinesPen->LinkPen(&s.AreaLinesPen());
    BAreaLinePen->LinkPen(&s.LinePen());
    SETransparency->setValue(s.Transparency());
    BColor->LinkProperty(&s, "SeriesColor");
    Rules();
    FFilling = false;
}

void TAreaSeriesEditor::Rules() {
    BColor->setEnabled(!CBColorEach->isChecked());
    CBInvStairs->setEnabled(CBStairs->isChecked());
    LOrigin->setEnabled(CBUseOrigin->isChecked());
    SEOrigin->setEnabled(CBUseOrigin->isChecked());
}

} // namespace sx
