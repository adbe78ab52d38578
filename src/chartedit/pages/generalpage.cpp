/*
 * Edits a chart's margins, zoom and panning in place. Load copies the chart's state into the
 * controls, first from the constructor and then on every show, and the handlers carry changes the
 * other way. Spin boxes and combos also signal when set from code, so their handlers write only
 * while FShowing is true. Check boxes and radio buttons are wired to clicked, which setChecked
 * does not emit, and need no such test. Combo rows are cast straight to the chart's enums, so
 * their order matters.
 */
#include "chartedit/pages/generalpage.h"

#include "chart/control/chart.h"
#include "chartedit/pages/pageeditors.h"
#include "chartedit/pages/pagingpage.h"

namespace sx {

namespace {

// The margins by index: 0 left, 1 top, 2 right, 3 bottom.
int Margin(const TCustomChart& c, int index) {
    switch (index) {
    case 0: return c.MarginLeft();
    case 1: return c.MarginTop();
    case 2: return c.MarginRight();
    default: return c.MarginBottom();
    }
}

void SetMargin(TCustomChart& c, int index, int v) {
    switch (index) {
    case 0: c.SetMarginLeft(v); break;
    case 1: c.SetMarginTop(v); break;
    case 2: c.SetMarginRight(v); break;
    default: c.SetMarginBottom(v); break;
    }
}

} // namespace

TFormPlotGeneral::TFormPlotGeneral(QWidget* owner, TCustomChart* chart) : QWidget(owner), FChart(chart) {
    setupUi(this);
    CBUnits->addItems({"Percent", "Pixels"});
    CBDir->addItems({"Horizontal", "Vertical", "Both"});
    for (QComboBox* c : {CBZoomMouse, CBScrollMouse}) c->addItems({"Left", "Right", "Middle"});
    PageControl1->setCurrentWidget(TabZoom);

    connect(BPrint, &QPushButton::clicked, this, [this] { ShowChartPreview(nullptr, FChart); });
    const std::pair<QSpinBox*, int> margins[] = {{SELeftMa, 0}, {SETopMa, 1}, {SERightMa, 2}, {SEBotMa, 3}};
    // Init-captures: clang 14 (the fuzz build) cannot capture a structured binding.
    for (auto [edit, index] : margins)
        connect(edit, &QSpinBox::valueChanged, this, [this, edit = edit, index = index] { MarginChanged(edit, index); });
    // An index of -1 means that no row is selected, and it must not reach the cast.
    connect(CBUnits, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (FShowing && i >= 0) FChart->SetMarginUnits(TPlotUnits(i));
    });

    // The chart is written first because EnableZoom reads the switch back from it, not from the
    // check box.
    connect(CBAllowZoom, &QCheckBox::clicked, this, [this](bool on) {
        FChart->Zoom().SetAllow(on);
        EnableZoom();
    });
    connect(CBAnimatedZoom, &QCheckBox::clicked, this, [this](bool on) { FChart->Zoom().SetAnimated(on); });
    connect(SEAniZoomSteps, &QSpinBox::valueChanged, this, [this](int v) {
        if (FShowing) FChart->Zoom().SetAnimatedSteps(v);
    });
    connect(SEMinPix, &QSpinBox::valueChanged, this, [this](int v) {
        if (FShowing) FChart->Zoom().SetMinimumPixels(v);
    });
    connect(CBDir, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (FShowing && i >= 0) FChart->Zoom().SetDirection(TPlotZoomDirection(i));
    });
    connect(CBZoomMouse, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (FShowing && i >= 0) FChart->Zoom().SetMouseButton(TMouseButton(i));
    });
    connect(BZoomPen, &QPushButton::clicked, this, [this] { EditPagePen(this, FChart->Zoom().Pen()); });
    connect(BZoomPattern, &QPushButton::clicked, this, [this] { EditPageBrush(this, FChart->Zoom().Brush()); });

    const std::pair<QRadioButton*, TPanningMode> panning[] = {
        {RBPanNone, pmNone}, {RBPanHoriz, pmHorizontal}, {RBPanVert, pmVertical}, {RBPanBoth, pmBoth}};
    for (auto [button, mode] : panning)
        connect(button, &QRadioButton::clicked, this, [this, mode = mode] {
            FChart->SetAllowPanning(mode);
            CBScrollMouse->setEnabled(mode != pmNone);
            LScrollMouse->setEnabled(mode != pmNone);
        });
    connect(CBScrollMouse, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (FShowing && i >= 0) FChart->SetScrollMouseButton(TMouseButton(i));
    });
    // The page is not visible yet, so this fills the controls but leaves FShowing false until the
    // first show.
    Load();
}

void TFormPlotGeneral::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    Load();
}

void TFormPlotGeneral::Load() {
    FShowing = false;
    // Indexed by the panning mode's numeric value, so the buttons must stay in the enum's order.
    QRadioButton* const panning[] = {RBPanNone, RBPanHoriz, RBPanVert, RBPanBoth};
    panning[FChart->AllowPanning()]->setChecked(true);
    SELeftMa->setValue(FChart->MarginLeft());
    SETopMa->setValue(FChart->MarginTop());
    SERightMa->setValue(FChart->MarginRight());
    SEBotMa->setValue(FChart->MarginBottom());
    CBUnits->setCurrentIndex(FChart->MarginUnits());
    TPlotZoom& zoom = FChart->Zoom();
    CBAllowZoom->setChecked(zoom.Allow());
    CBAnimatedZoom->setChecked(zoom.Animated());
    SEAniZoomSteps->setValue(zoom.AnimatedSteps());
    SEMinPix->setValue(zoom.MinimumPixels());
    CBDir->setCurrentIndex(zoom.Direction());
    CBZoomMouse->setCurrentIndex(zoom.MouseButton());
    CBScrollMouse->setCurrentIndex(FChart->ScrollMouseButton());
    CBScrollMouse->setEnabled(FChart->AllowPanning() != pmNone);
    LScrollMouse->setEnabled(FChart->AllowPanning() != pmNone);
    EnableZoom();
    // Qt marks a widget visible before sending its show event, so a load from showEvent ends with
    // writing on, while loading a hidden page leaves it off.
    FShowing = isVisible();
}

void TFormPlotGeneral::EnableZoom() {
    const bool on = FChart->Zoom().Allow();
    // The list type is spelled out because the controls have different classes, from which a
    // braced list deduces no common type.
    for (QWidget* w : std::initializer_list<QWidget*>{CBAnimatedZoom, LSteps, SEAniZoomSteps, LMinPix, SEMinPix,
                                                      BZoomPen, BZoomPattern, LDir, CBDir, LZoomMouse, CBZoomMouse})
        w->setEnabled(on);
}

// The index plus 2, modulo 4, gives the opposite side: 0 pairs with 2 and 1 with 3. With a right
// margin of 40, a left value of 59 is stored, as 99 is below 100, while 60 is refused and the box
// goes back to the chart's left margin.
void TFormPlotGeneral::MarginChanged(QSpinBox* edit, int index) {
    if (!FShowing) return;
    // A margin and its opposite one leave something of the chart.
    if (edit->value() + Margin(*FChart, (index + 2) % 4) >= 100) {
        // Unblocked, putting the old value back would signal valueChanged and enter this method
        // again.
        const QSignalBlocker quiet(edit);
        edit->setValue(Margin(*FChart, index));
        return;
    }
    SetMargin(*FChart, index, edit->value());
}

} // namespace sx
