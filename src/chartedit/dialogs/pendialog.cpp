/*
 * Edits a pen live, either a plain TPen or a TChartPen, which adds visibility, an end style and
 * small dots. Showing the dialog saves a copy of the pen and fills the controls with the handlers
 * muted; after that each handler writes to the pen and sets PenChanged. RestoreCopy uses the copy
 * to undo those edits, and hiding the dialog frees it. The style list draws its own rows, each
 * with a sample line in the pen's colour.
 */
#include "chartedit/dialogs/pendialog.h"

#include "chart/base/chartmessages.h"
#include "chart/base/plotutils.h"
#include "core/pxhelpers.h"
#include "qtglue/canvas.h"

#include <QPainter>

namespace sx {

namespace {

// Takes a plain int so that a list row can be passed directly; any value without a case draws
// solid.
Qt::PenStyle QtStyleOf(int style) {
    switch (style) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

} // namespace

void TPenStyleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const QColor back = selected ? option.palette.highlight().color() : option.palette.base().color();
    painter->fillRect(option.rect, back);
    QColor ink = Qt::black;
    // FPen points to the dialog's pen pointer, not to a pen, so the pointer is read at each paint
    // and may be null, which leaves black ink.
    if (*FPen) ink = QColorOf(ColorToRGB((*FPen)->Color()));
    // A line in the background's own colour would not show.
    if (ink.rgb() == back.rgb()) ink = back.lightness() > 127 ? Qt::black : Qt::white;
    // With the row's left edge at 0 the sample runs from x 2 to 30 and the text starts at 34,
    // leaving a small gap.
    const int x0 = option.rect.left() + 2, x1 = option.rect.left() + 30, y = option.rect.top() + 8;
    if (index.row() == psClear) {
        // "Small Dots": every other pixel.
        painter->setPen(ink);
        for (int x = x0; x <= x1; x += 2) painter->drawPoint(x, y);
    } else {
        // The row number serves as the pen style, so the list items must keep the enum's order.
        painter->setPen(QPen(ink, 1, QtStyleOf(index.row())));
        painter->drawLine(x0, y, x1, y);
    }
    painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
    const QRect text = option.rect.adjusted(34, 0, 0, 0);
    painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, index.data().toString());
}

TPenDialog::TPenDialog(QWidget* parent, TPen* pen) : TEditorDialog(parent), EditedPen(pen) {
    setupUi(this);
    FDrawnPen = pen;
    auto* delegate = new TPenStyleDelegate(this, &FDrawnPen);
    CBStyle->setItemDelegate(delegate);
    connect(CBVisible, &QCheckBox::toggled, this, [this](bool on) {
        if (FFilling || !ChartPen()) return;
        ChartPen()->SetVisible(on);
        PenChanged = true;
    });
    connect(CBStyle, &QComboBox::activated, this, [this](int i) { StyleChosen(i); });
    connect(SEWidth, &QSpinBox::valueChanged, this, [this](int w) { WidthChanged(w); });
    connect(CBEndStyle, &QComboBox::activated, this, [this](int i) {
        if (FFilling || !ChartPen()) return;
        ChartPen()->SetEndStyle(TPenEndStyle(i));
        PenChanged = true;
    });
    BColor->OnClick = [this] {
        PenChanged = true;
        // The style samples are drawn in the pen's colour, so the list repaints after a new one is
        // picked.
        CBStyle->update();
    };
    connect(BOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TPenDialog::~TPenDialog() = default;

// Checks the class at run time and gives null for a plain pen; callers use that to leave out
// whatever only a chart pen has.
TChartPen* TPenDialog::ChartPen() const {
    return EditedPen && EditedPen->InheritsFrom(TChartPen::StaticClass()) ? static_cast<TChartPen*>(EditedPen)
                                                                          : nullptr;
}

void TPenDialog::showEvent(QShowEvent* event) {
    TEditorDialog::showEvent(event);
    if (!EditedPen) return;
    FFilling = true;
    // The copy is a TChartPen even for a plain pen, so one type serves both kinds.
    SavedPen = std::make_unique<TChartPen>();
    SavedPen->Assign(*EditedPen);
    TChartPen* chartPen = ChartPen();
    while (CBStyle->count() > 5) CBStyle->removeItem(CBStyle->count() - 1);
    if (chartPen) {
        CBVisible->setChecked(chartPen->Visible());
        // The list was just cut back to five items, so this one lands at index 5, the number
        // StyleChosen tests for. Without the cut, a second showing would add it again at index 6.
        CBStyle->addItem(QString::fromStdString(ChartMessages[msgSmallDots]));
        if (chartPen->SmallDots()) {
            CBStyle->setCurrentIndex(CBStyle->count() - 1);
            EnableWidth(false);
        } else {
            // Only styles 0 to 4 have a row of their own; a higher one selects nothing (-1)
            // instead of landing on the small dots row.
            CBStyle->setCurrentIndex(EditedPen->Style() < 5 ? EditedPen->Style() : -1);
            EnableWidth(true);
        }
        CBEndStyle->setCurrentIndex(chartPen->EndStyle());
    } else {
        // A plain pen has neither property, so both controls go, and its list keeps just the five
        // basic styles.
        CBVisible->hide();
        CBEndStyle->hide();
        CBStyle->setCurrentIndex(EditedPen->Style() < 5 ? EditedPen->Style() : -1);
    }
    SEWidth->setValue(EditedPen->Width());
    BColor->LinkProperty(EditedPen, "Color");
    PenChanged = false;
    FFilling = false;
    ApplyControlHook(this);
}

void TPenDialog::hideEvent(QHideEvent* event) {
    TEditorDialog::hideEvent(event);
    // Once the copy is gone RestoreCopy does nothing, so any undo has to happen before this point.
    SavedPen.reset();
}

void TPenDialog::EnableWidth(bool on) {
    LWidth->setEnabled(on);
    SEWidth->setEnabled(on);
}

void TPenDialog::StyleChosen(int index) {
    if (FFilling || !EditedPen) return;
    TChartPen* chartPen = ChartPen();
    // Small dots is a separate flag, not a style, and choosing it does not call SetStyle. Picking
    // row 1 afterwards sets style 1, clears the flag and enables the width again, which is
    // disabled while small dots are on.
    if (chartPen && index == 5) {
        chartPen->SetSmallDots(true);
        EnableWidth(false);
    } else {
        EditedPen->SetStyle(TPenStyle(index));
        if (chartPen) chartPen->SetSmallDots(false);
        EnableWidth(true);
    }
    PenChanged = true;
}

void TPenDialog::WidthChanged(int width) {
    if (FFilling || !EditedPen) return;
    EditedPen->SetWidth(width);
    PenChanged = true;
}

void TPenDialog::RestoreCopy() {
    if (!PenChanged || !SavedPen || !EditedPen) return;
    // Assign copies silently; the owner repaints through the handler.
    EditedPen->Assign(*SavedPen);
    // Visibility exists only on a chart pen, so it is given back separately, and before Changed so
    // that the repaint already sees it.
    if (TChartPen* chartPen = ChartPen()) chartPen->SetVisible(SavedPen->Visible());
    EditedPen->Changed();
}

} // namespace sx
