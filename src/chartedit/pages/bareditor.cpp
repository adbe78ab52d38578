/*
 * Two forms edit one bar series in place: the format form, and a stacking form that the first adds
 * to the surrounding series page. When shown, each form casts its tag to a bar series and Load
 * copies the properties into the controls with FFilling set. After that a control's signal goes
 * through Write, which passes the flag, the series and a reload callback to a shared helper.
 * StyleRule and StackGroupRule then enable only the controls that suit the current choice. Both
 * forms hold a plain pointer to the series and do not own it.
 */
#include "chartedit/pages/bareditor.h"

#include "chart/types/bar.h"
#include "chartedit/dialogs/editorutils.h"
#include "chartedit/pages/pageeditors.h"
#include "chartedit/pages/seriespage.h"
#include "chartedit/pages/typeformtag.h"
#include "platform/messages.h"
#include "platform/numtext.h"
#include "platform/formatfloat.h"

#include <exception>

namespace sx {

// The class information defined here gives both forms run-time class data beside Qt's own.
SX_DEFINE_CLASS(TBarSeriesEditor, TObject)
SX_DEFINE_CLASS(TStackBarSeriesEditor, TObject)

TBarSeriesEditor::TBarSeriesEditor(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    // The page around it grows to the form rather than cutting it.
    setMinimumSize(size());
    // The row number is cast straight to TBarStyle and back, so the texts must stay in the order
    // of that enumeration. They are added before the connection below, so the combo's automatic
    // selection of its first row reaches no handler.
    CBBarStyle->addItems({"Rectangle", "Pyramid", "Invert. Pyramid", "Cylinder", "Ellipse", "Arrow", "Rect. Gradient",
                          "Cone", "Bevel"});
    connect(CBBarStyle, &QComboBox::currentIndexChanged, this, [this](int i) {
        // A combo without a selection reports -1, which is no style.
        if (i < 0) return;
        Write([i](TCustomBarSeries& s) { s.SetBarStyle(TBarStyle(i)); });
        StyleRule();
    });
    connect(SEBarWidth, &QSpinBox::valueChanged, this,
            [this](int v) { Write([v](TCustomBarSeries& s) { s.SetBarWidthPercent(v); }); });
    connect(SEBarOffset, &QSpinBox::valueChanged, this,
            [this](int v) { Write([v](TCustomBarSeries& s) { s.SetOffsetPercent(v); }); });
    connect(SEBevel, &QSpinBox::valueChanged, this,
            [this](int v) { Write([v](TCustomBarSeries& s) { s.SetBevelSize(v); }); });
    connect(CBColorEach, &QCheckBox::toggled, this, [this](bool on) {
        Write([on](TCustomBarSeries& s) { s.SetColorEachPoint(on); });
        // While Load fills the form it sets the colour button itself. After a user's click the
        // button follows the value read back from the series, and a single colour can be picked
        // only while the points are not coloured one by one.
        if (FFilling || !FBar) return;
        BBarColor->setEnabled(!FBar->ColorEachPoint());
        BBarColor->update();
    });
    connect(CBMarksAutoPosition, &QCheckBox::toggled, this,
            [this](bool on) { Write([on](TCustomBarSeries& s) { s.SetAutoMarkPosition(on); }); });
    connect(CBDarkBar, &QCheckBox::toggled, this,
            [this](bool on) { Write([on](TCustomBarSeries& s) { s.SetDark3D(on); }); });
    connect(CBBarSideMargins, &QCheckBox::toggled, this,
            [this](bool on) { Write([on](TCustomBarSeries& s) { s.SetSideMargins(on); }); });
    connect(BBarBrush, &QPushButton::clicked, this, [this] {
        if (!FBar) return;
        EditPageBrush(this, FBar->BarBrush());
        // The brush dialog works on the series' brush directly, so the colour button has to be
        // told to repaint.
        BBarColor->update();
    });
    connect(BGradient, &QPushButton::clicked, this, [this] {
        if (FBar) ShowGradientEditor(this, FBar->Gradient(), true, true);
    });
    StyleRule();
}

// Load goes along as the callback, so the helper can bring the controls back to what the series
// really holds.
void TBarSeriesEditor::Write(const std::function<void(TCustomBarSeries&)>& write) {
    typeform::GuardedWrite(FFilling, FBar, write, [this] { Load(); });
}

void TBarSeriesEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The cast gives null for a missing tag or another kind of series; Load then leaves the
    // controls alone and no stack tab is added.
    FBar = dynamic_cast<TCustomBarSeries*>(typeform::TagOf(this));
    Load();
    // The stacking settings get a tab of their own, once.
    if (FBar && !FStackAdded)
        if (TFormPlotSeries* page = typeform::SeriesPageOf(this)) {
            // The flag is set only once a series page is found, so a form shown outside one tries
            // again at its next show. Setting it before the call keeps a nested show from adding a
            // second tab.
            FStackAdded = true;
            page->AddEditorPage(new TStackBarSeriesEditor, 1, "Stack", FBar);
        }
}

// The setters below emit the same signals as a user's edit, so FFilling must be true from the
// first to the last of them. The flag also starts true, which covers the time before the first
// load.
void TBarSeriesEditor::Load() {
    if (!FBar) return;
    FFilling = true;
    TCustomBarSeries& s = *FBar;
    CBBarStyle->setCurrentIndex(int(s.BarStyle()));
    SEBarWidth->setValue(s.BarWidthPercent());
    SEBarOffset->setValue(s.OffsetPercent());
    SEBevel->setValue(s.BevelSize());
    CBColorEach->setChecked(s.ColorEachPoint());
    CBMarksAutoPosition->setChecked(s.AutoMarkPosition());
    CBDarkBar->setChecked(s.Dark3D());
    CBBarSideMargins->setChecked(s.SideMargins());
    BBarPen->LinkPen(&s.BarPen());
    BBarColor->LinkProperty(&s, "SeriesColor");
    BBarColor->setEnabled(!s.ColorEachPoint());
    // Needed although the combo's handler calls it too: setting the index it already has emits no
    // signal.
    StyleRule();
    FFilling = false;
}

// The rule looks at the combo, not at the series, so it also works in the constructor, before
// there is a series.
void TBarSeriesEditor::StyleRule() {
    const int style = CBBarStyle->currentIndex();
    for (QWidget* w : {static_cast<QWidget*>(LBevel), static_cast<QWidget*>(SEBevel)})
        w->setEnabled(style == bsBevel);
    BGradient->setEnabled(style == bsRectGradient);
}

TStackBarSeriesEditor::TStackBarSeriesEditor(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    // The page around it grows to the form rather than cutting it.
    setMinimumSize(size());
    // As with the bar styles, the row is cast to TMultiBar, so the order of the texts is part of
    // the code.
    CBMultiBar->addItems({"None", "Side", "Stacked", "Stacked 100%", "Side All", "Self Stack"});
    connect(CBMultiBar, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i < 0) return;
        Write([i](TCustomBarSeries& s) { s.SetMultiBar(TMultiBar(i)); });
        StackGroupRule();
    });
    connect(SEStackGroup, &QSpinBox::valueChanged, this,
            [this](int v) { Write([v](TCustomBarSeries& s) { s.SetStackGroup(v); }); });
    connect(CBYOrigin, &QCheckBox::toggled, this, [this](bool on) {
        Write([on](TCustomBarSeries& s) { s.SetUseYOrigin(on); });
        // The focus moves to the origin box only after a user's click, not when Load ticks the
        // box.
        if (FFilling) return;
        EYOrigin->setEnabled(on);
        if (on) EYOrigin->setFocus();
    });
    connect(EYOrigin, &QLineEdit::textEdited, this, [this](const QString& text) {
        Write([&text](TCustomBarSeries& s) {
            double v = 0;
            // Text that is no number, such as a lone "-" on the way to "-5", writes the present
            // origin back and so changes nothing.
            s.SetYOrigin(TryStrToFloat(text.toStdString(), v) ? v : s.YOrigin());
        });
    });
    StackGroupRule();
}

void TStackBarSeriesEditor::Write(const std::function<void(TCustomBarSeries&)>& write) {
    typeform::GuardedWrite(FFilling, FBar, write, [this] { Load(); });
}

void TStackBarSeriesEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FBar = dynamic_cast<TCustomBarSeries*>(typeform::TagOf(this));
    Load();
}

// The origin box needs no help from FFilling, as textEdited is not emitted for setText.
void TStackBarSeriesEditor::Load() {
    if (!FBar) return;
    FFilling = true;
    CBMultiBar->setCurrentIndex(int(FBar->MultiBar()));
    SEStackGroup->setValue(FBar->StackGroup());
    CBYOrigin->setChecked(FBar->UseYOrigin());
    EYOrigin->setText(QString::fromStdString(FloatToStr(FBar->YOrigin())));
    EYOrigin->setEnabled(FBar->UseYOrigin());
    StackGroupRule();
    FFilling = false;
}

// Rows "Stacked" and "Stacked 100%" enable the group; "Side", "Side All" and "Self Stack" leave it
// disabled.
void TStackBarSeriesEditor::StackGroupRule() {
    const int multi = CBMultiBar->currentIndex();
    const bool stacked = multi == mbStacked || multi == mbStacked100;
    LStackGroup->setEnabled(stacked);
    SEStackGroup->setEnabled(stacked);
}

} // namespace sx
