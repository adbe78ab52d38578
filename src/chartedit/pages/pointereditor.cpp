/*
 * Edits one series pointer in place, as a tab or in a modal dialog. Each show reads the tag, finds
 * the pointer directly or through its series, and copies its properties to the controls; user
 * changes then go straight to the pointer, and the bubble page adds its own value on top of that
 * load. FFilling is raised while controls are filled, so that their change signals are not taken
 * for edits. The tag must therefore be set before the widget is shown.
 */
#include "chartedit/pages/pointereditor.h"
#include "chartedit/pages/typeformtag.h"

#include "chart/base/drawsettings.h"
#include "chart/control/axispanel.h"
#include "chart/canvas/plotcanvas3d.h"
#include "chart/canvas/qpdevice.h"
#include "chart/series/pointer.h"
#include "chart/series/series.h"
#include "chart/types/bubble.h"
#include "chartedit/dialogs/editordialog.h"
#include "chartedit/dialogs/editorutils.h"
#include "chartedit/pages/areaeditor.h"
#include "chartedit/pages/arroweditor.h"
#include "chartedit/pages/fastlineeditor.h"
#include "chartedit/pages/gantteditor.h"
#include "chartedit/pages/lineeditor.h"
#include "chartedit/pages/pageeditors.h"
#include "chartedit/pages/seriespage.h"
#include "platform/messages.h"
#include "qtglue/canvas.h"
#include "qtglue/dialoghooks.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace sx {

// Catches what derives from std::exception; anything else passes through. A false result means the
// control may no longer match the property, so the caller has to reload it.
bool WriteOrTell(const std::function<void()>& write) {
    try {
        write();
        return true;
    } catch (const std::exception& e) {
        ShowError(e.what());
        return false;
    }
}

// FPointer is the address of the editor's EditedPointer field, so the samples follow a change of
// tag without a new delegate. While that field is null the row gets just its background and text.
void TPointerStyleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const QColor back = selected ? option.palette.highlight().color() : option.palette.base().color();
    painter->fillRect(option.rect, back);
    if (TSeriesPointer* pointer = *FPointer) {
        TColor colour = pointer->GetColor();
        // clPlotColor stands for a colour taken from elsewhere: the series' colour is tried first,
        // and black is used if that is clPlotColor too or there is no series.
        if (colour == clPlotColor && pointer->Series()) colour = pointer->Series()->SeriesColor();
        if (colour == clPlotColor) colour = clBlack;
        // The list's painter is busy: the shape goes through an image of its own.
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(back);
        {
            // The block ends the canvas, device and plot before the image is drawn into the list;
            // the plot, declared last, goes first, while its device still exists.
            TCanvas canvas(&image);
            TQtDevice device(canvas);
            TPlotCanvas3D plot;
            plot.AttachDevice(&device);
            pointer->PrepareCanvas(plot, colour);
            // The row number is cast to the style, so the combo's entries must stand in the order
            // of TSeriesPointerStyle. The activated handler and LoadFromTag rely on the same
            // order.
            const auto style = TSeriesPointerStyle(index.row());
            const bool lines = style == psCross || style == psDiagCross || style == psStar || style == psSmallDot;
            if (lines && pointer->PenIfAny() && !pointer->PenIfAny()->Visible()) {
                TChartPen pen;
                pen.SetColor(colour);
                pen.SetWidth(1);
                plot.SelectPen(pen);
            }
            pointer->DrawShape(plot, false, 6, 8, 4, 4, colour, style);
        }
        painter->drawImage(option.rect.topLeft(), image);
    }
    painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
    painter->drawText(option.rect.adjusted(14, 2, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, index.data().toString());
}

SX_DEFINE_CLASS(TSeriesPointerEditor, TObject)

TSeriesPointerEditor::TSeriesPointerEditor(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    LTransparency->hide();
    SETransparency->hide();
    CBStyle->setItemDelegate(new TPointerStyleDelegate(this, &EditedPointer));
    // clicked is not emitted by setChecked, whereas valueChanged also fires on setValue; that is
    // why the spin box handlers below test FFilling.
    connect(CBDrawPoint, &QCheckBox::clicked, this, [this](bool on) { VisibilityRule(on); });
    connect(CB3DPoint, &QCheckBox::clicked, this, [this](bool on) {
        Write([&] { EditedPointer->SetDraw3D(on); });
        CBDark3D->setEnabled(on);
    });
    connect(CBInflate, &QCheckBox::clicked, this, [this](bool on) {
        Write([&] { EditedPointer->SetInflateMargins(on); });
    });
    connect(CBDark3D, &QCheckBox::clicked, this, [this](bool on) { Write([&] { EditedPointer->SetDark3D(on); }); });
    connect(SEPointHorizSize, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FFilling) Write([&] { EditedPointer->SetHorizSize(v); });
    });
    connect(SEPointVertSize, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FFilling) Write([&] { EditedPointer->SetVertSize(v); });
    });
    connect(CBStyle, &QComboBox::activated, this, [this](int i) {
        Write([&] { EditedPointer->SetStyle(TSeriesPointerStyle(i)); });
        Rule3D();
    });
    connect(CBDefBrushColor, &QCheckBox::clicked, this, [this](bool on) { DefaultClicked(on); });
    connect(BPattern, &QPushButton::clicked, this, [this] {
        if (!EditedPointer) return;
        EditPageBrush(this, EditedPointer->Brush());
        CheckDefault();
        RepaintSamples();
    });
    BPointerPen->OnClick = [this] {
        CheckDefault();
        RepaintSamples();
    };
    connect(CBColorEach, &QCheckBox::clicked, this, [this](bool on) {
        if (FSeries) Write([&] { FSeries->SetColorEachPoint(on); });
    });
    connect(BGradient, &QPushButton::clicked, this, [this] { GradientClicked(); });
}

// A setter that refuses a value says why; the control goes back to the
// property's value.
template <class F> void TSeriesPointerEditor::Write(F write) {
    // The reload goes through the virtual LoadFromTag, so on a bubble page the transparency is
    // read back as well.
    if (FFilling || !EditedPointer) return;
    if (!WriteOrTell(write)) LoadFromTag();
}

TCustomPlotPanel* TSeriesPointerEditor::Chart() const {
    if (!EditedPointer) return nullptr;
    if (EditedPointer->ParentChart()) return EditedPointer->ParentChart();
    return EditedPointer->Series() ? EditedPointer->Series()->ParentChart() : nullptr;
}

void TSeriesPointerEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    LoadFromTag();
}

void TSeriesPointerEditor::LoadFromTag() {
    TObject* tag = typeform::TagOf(this);
    // Without a tag FFilling keeps its value, which is true from construction until the first
    // load, so Write stays mute.
    if (!tag) return;
    FFilling = true;
    if (auto* pointer = dynamic_cast<TSeriesPointer*>(tag)) {
        EditedPointer = pointer;
        FSeries = nullptr;
        CBColorEach->hide();
    } else if (auto* series = dynamic_cast<TCustomSeries*>(tag)) {
        EditedPointer = &series->Pointer();
        FSeries = series;
        CBColorEach->show();
        CBColorEach->setChecked(series->ColorEachPoint());
    } else {
        // Nothing with a pointer: nothing to edit.
        setEnabled(false);
        FFilling = false;
        return;
    }
    TSeriesPointer& p = *EditedPointer;
    CBDrawPoint->setChecked(p.Visible());
    CB3DPoint->setChecked(p.Draw3D());
    SEPointHorizSize->setValue(p.HorizSize());
    SEPointVertSize->setValue(p.VertSize());
    CBStyle->setCurrentIndex(int(p.Style()));
    CBInflate->setChecked(p.InflateMargins());
    CBDark3D->setChecked(p.Dark3D());
    CheckDefault();
    BPointerPen->LinkPen(&p.Pen());
    if (!p.AllowSizeChange()) HideSizeControls();
    // Called while FFilling is still true, so it sets the enabled states without writing the
    // visibility back to the pointer.
    VisibilityRule(p.Visible());
    FFilling = false;
}

void TSeriesPointerEditor::HideSizeControls() {
    for (QWidget* w : std::initializer_list<QWidget*>{LHorizSize, SEPointHorizSize, LVertSize, SEPointVertSize})
        w->hide();
}

// Serves both the click on CBDrawPoint and the load; the click also writes the property.
// CBDrawPoint is left out of the list below, so a hidden pointer can be made visible again.
void TSeriesPointerEditor::VisibilityRule(bool visible) {
    if (!EditedPointer) return;
    if (!FFilling) EditedPointer->SetVisible(visible);
    if (visible) Rule3D();
    else {
        CB3DPoint->setEnabled(false);
        CBDark3D->setEnabled(false);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{CBInflate, LHorizSize, SEPointHorizSize, LVertSize,
                                                      SEPointVertSize, BPattern, LStyle, CBStyle, BPointerPen,
                                                      CBDefBrushColor})
        w->setEnabled(visible);
}

// Offers 3D where the chart is in 3D view and the style is solid; a circle counts as solid only if
// the chart's canvas supports it. For example, psStar, or psCircle on a canvas without solid 3D,
// disables both boxes.
void TSeriesPointerEditor::Rule3D() {
    if (!EditedPointer) return;
    TCustomPlotPanel* chart = Chart();
    const TSeriesPointerStyle style = EditedPointer->Style();
    const bool solid = style == psRectangle || style == psTriangle || style == psDownTriangle ||
                       (style == psCircle && chart && chart->Canvas().SupportsSolid3D());
    CB3DPoint->setEnabled(chart && chart->View3D() && solid);
    CBDark3D->setEnabled(CB3DPoint->isEnabled() && CB3DPoint->isChecked());
}

void TSeriesPointerEditor::CheckDefault() {
    if (!EditedPointer) return;
    // Restored rather than cleared, because LoadFromTag calls this in the middle of its own
    // filling.
    const bool was = FFilling;
    FFilling = true;
    CBDefBrushColor->setChecked(EditedPointer->GetColor() == clPlotColor && EditedPointer->Pen().Color() == clPlotColor);
    FFilling = was;
}

// The box stands for two colours, the pointer's and its pen's, both clPlotColor. Unticking changes
// the pen alone: with both at clPlotColor the pen turns black, and that is enough for CheckDefault
// to find the box unticked.
void TSeriesPointerEditor::DefaultClicked(bool on) {
    if (FFilling || !EditedPointer) return;
    TSeriesPointer& p = *EditedPointer;
    if (on) {
        p.SetColor(clPlotColor);
        p.Pen().SetColor(clPlotColor);
    } else if (p.Pen().Color() == clPlotColor) {
        p.Pen().SetColor(clBlack);
    }
    RepaintSamples();
}

void TSeriesPointerEditor::RepaintSamples() {
    BPointerPen->update();
    CBStyle->update();
    CBStyle->view()->viewport()->update();
}

void TSeriesPointerEditor::GradientClicked() {
    if (!EditedPointer) return;
    ShowGradientEditor(this, EditedPointer->Gradient(), !EditedPointer->FullGradient());
}

// ---- Bubbles

SX_DEFINE_CLASS(TBubbleSeriesEditor, TSeriesPointerEditor)

TBubbleSeriesEditor::TBubbleSeriesEditor(QWidget* parent) : TSeriesPointerEditor(parent) {
    connect(SETransparency, &QSpinBox::valueChanged, this, [this](int v) {
        if (auto* bubble = dynamic_cast<TBubbleSeries*>(Series()); bubble && !FFilling) bubble->SetTransparency(v);
    });
}

void TBubbleSeriesEditor::LoadFromTag() {
    // The base goes first because it sets the series that Series() returns. It also leaves
    // FFilling false, so the flag is raised again below; otherwise setValue would write the value
    // back to the bubble.
    TSeriesPointerEditor::LoadFromTag();
    auto* bubble = dynamic_cast<TBubbleSeries*>(Series());
    if (!bubble) return;
    FFilling = true;
    LTransparency->show();
    SETransparency->show();
    SETransparency->setValue(bubble->Transparency());
    CBDrawPoint->hide();
    FFilling = false;
}

// ---- Pages and the dialog

TSeriesPointerEditor* AddPointerPage(QWidget* form, TSeriesPointer* pointer, const QString& caption) {
    TFormPlotSeries* page = typeform::SeriesPageOf(form);
    if (!page) return nullptr;
    // Made without a parent: AddEditorPage puts it in the page's list of forms, and it is deleted
    // with them when another series is chosen. The returned pointer is good until then.
    auto* editor = new TSeriesPointerEditor;
    page->AddEditorPage(editor, 1, caption, pointer);
    return editor;
}

void ShowPointerDialog(QWidget* owner, TSeriesPointer& pointer) {
    auto dialog = std::make_unique<TEditorDialog>();
    // Any way out but OK gives the pointer back as it was.
    auto saved = std::make_shared<TSeriesPointer>();
    saved->Assign(pointer);
    // The editor writes to the live pointer, so cancelling means copying the saved values back.
    // The reference is held no longer than the dialog, which ends with this function.
    dialog->OnRestore = [&pointer, saved] {
        pointer.Assign(*saved);
        pointer.Changed();
    };
    dialog->setObjectName("PointerDialog");
    dialog->setWindowTitle("Pointer");
    auto* column = new QVBoxLayout(dialog.get());
    auto* editor = new TSeriesPointerEditor(dialog.get());
    typeform::SetTag(editor, &pointer);
    editor->CBInflate->hide();
    editor->CBColorEach->hide();
    column->addWidget(editor);
    auto* ok = new QPushButton("OK", dialog.get());
    ok->setObjectName("BOK");
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog.get(), &QDialog::accept);
    column->addWidget(ok, 0, Qt::AlignRight);
    // Sized first, so that it is centred on its owner as a whole.
    dialog->adjustSize();
    PrepareEditorDialog(dialog.get(), owner);
    RunModalDialog(dialog.get());
}

} // namespace sx

namespace sx {

// Has to run before a series page looks up an editor: SeriesChosen finds the type's editor by its
// class name through GetClass, and FillMarks enables its pointer button only if
// TSeriesPointerEditor is registered.
void RegisterPointerAndLinePages() {
    for (const TClassInfo* c : {&TSeriesPointerEditor::StaticClass(), &TBubbleSeriesEditor::StaticClass(),
                                &TCustomSeriesEditor::StaticClass(), &TAreaSeriesEditor::StaticClass(),
                                &TFastLineSeriesEditor::StaticClass(), &TGanttSeriesEditor::StaticClass(),
                                &TArrowSeriesEditor::StaticClass()})
        RegisterClass(*c);
}

} // namespace sx
