/*
 * Edits a framed shape live: each control writes its value to EditedShape as soon as it changes.
 * RefreshControls is the way in for a new shape; it fills the controls with Filling set, then
 * hands the shape's gradient, font, shadow and pen to the embedded editors and buttons. Showing
 * the dialog does this for Tag.
 */
#include "chartedit/dialogs/shapeeditor.h"

#include "chart/base/plotutils.h"
#include "chart/panel/plotshape.h"
#include "chartedit/dialogs/editorutils.h"
#include "chartedit/dialogs/fonteditor.h"
#include "chartedit/dialogs/gradienteditor.h"
#include "chartedit/dialogs/shadoweditor.h"

namespace sx {

TFormPlotShape::TFormPlotShape(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    GradientEditor = new TPlotGradientEditor(TabGradient, nullptr);
    EmbedEditorForm(GradientEditor, TabGradient, nullptr);
    FontEditor = CreateFontEditor(TabText);
    ShadowEditor = CreateShadowEditor(TabShadow);

    connect(CBRound, &QCheckBox::toggled, this, [this](bool on) {
        // Clearing the box sets a plain rectangle.
        if (!Filling && EditedShape) EditedShape->SetShapeStyle(on ? fosRoundRectangle : fosRectangle);
    });
    connect(CBTransparent, &QCheckBox::toggled, this, [this](bool on) {
        if (!Filling && EditedShape) EditedShape->SetTransparent(on);
    });
    connect(CBBevel, &QComboBox::activated, this, [this](int i) {
        if (Filling || !EditedShape) return;
        // The combo's index is cast straight to the enum, so its entries must stand in the order
        // of TBevelCut.
        EditedShape->SetBevel(TBevelCut(i));
        EnableBevel();
    });
    connect(SEBevelSize, &QSpinBox::valueChanged, this, [this](int v) {
        if (!Filling && EditedShape) EditedShape->SetBevelWidth(v);
    });
    connect(SETransparency, &QSpinBox::valueChanged, this, [this](int v) {
        if (!Filling && EditedShape) EditedShape->SetTransparency(v);
    });
    connect(BPattern, &QPushButton::clicked, this, [this] {
        if (EditedShape) ShowBrushEditor(this, EditedShape->Brush());
    });
    // Filling starts out true, so signals sent while the controls are being built write nothing.
    Filling = false;
}

void TFormPlotShape::EnableBevel() {
    const bool on = EditedShape && EditedShape->Bevel() != bvNone;
    LBevelSize->setEnabled(on);
    SEBevelSize->setEnabled(on);
}

void TFormPlotShape::RefreshControls(TPlotCustomShape* shape) {
    EditedShape = shape;
    // With no shape the controls keep their old values, but the handlers test EditedShape and
    // write nothing.
    if (!shape) return;
    Filling = true;
    CBRound->setChecked(shape->ShapeStyle() == fosRoundRectangle);
    CBTransparent->setChecked(shape->Transparent());
    CBBevel->setCurrentIndex(shape->Bevel());
    SEBevelSize->setValue(shape->BevelWidth());
    SETransparency->setValue(shape->Transparency());
    GradientEditor->RefreshGradient(&shape->Gradient());
    FontEditor->RefreshControls(&shape->Font());
    ShadowEditor->RefreshShadow(&shape->Shadow());
    BFrame->LinkPen(&shape->Pen());
    BColor->LinkProperty(shape, "Color");
    EnableBevel();
    Filling = false;
}

void TFormPlotShape::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each show with a Tag reloads the controls and returns to the format tab; without one, the
    // tab and shape stay as they were.
    if (Tag) {
        PageControl1->setCurrentWidget(TabFormat);
        RefreshControls(Tag);
    }
    ApplyControlHook(this);
}

} // namespace sx
