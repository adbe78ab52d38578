/*
 * Edits a shadow's offsets, transparency and colour live, with each spin box writing straight into
 * the bound shadow. RefreshShadow binds a shadow and fills the controls, either when an owner
 * calls it or from Tag at the first show. Shown as a window, the editor also copies the shadow,
 * and RestoreCopy puts that copy back.
 */
#include "chartedit/dialogs/shadoweditor.h"

#include "chart/base/drawsettings.h"
#include "chart/base/plotutils.h"

namespace sx {

TPlotShadowEditor::TPlotShadowEditor(QWidget* parent) : TEditorDialog(parent) {
    setupUi(this);
    connect(SEHorizSize, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FCreating && FShadow) FShadow->SetHorizSize(v);
    });
    connect(SEVertSize, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FCreating && FShadow) FShadow->SetVertSize(v);
    });
    connect(SETransparency, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FCreating && FShadow) FShadow->SetTransparency(v);
    });
    connect(BOK, &QPushButton::clicked, this, &QDialog::accept);
}

TPlotShadowEditor::~TPlotShadowEditor() = default;

void TPlotShadowEditor::RefreshShadow(TPlotShadow* shadow) {
    FShadow = shadow;
    if (!shadow) return;
    // Setting the boxes must not write the values back.
    const bool creating = FCreating;
    FCreating = true;
    SEHorizSize->setValue(shadow->HorizSize());
    SEVertSize->setValue(shadow->VertSize());
    SETransparency->setValue(shadow->Transparency());
    // Goes back to the former value, not to false, so a fill before the first show leaves the
    // handlers muted.
    FCreating = creating;
    BColor->LinkProperty(shadow, "Color");
}

void TPlotShadowEditor::showEvent(QShowEvent* event) {
    TEditorDialog::showEvent(event);
    if (FCreating && Tag && !FShadow) RefreshShadow(Tag);
    // An embedded editor is no window, so it takes no copy and RestoreCopy leaves its shadow
    // alone.
    if (isWindow() && FShadow) {
        FBackup = std::make_unique<TPlotShadow>();
        FBackup->Assign(*FShadow);
    }
    FCreating = false;
    ApplyControlHook(this);
}

void TPlotShadowEditor::RestoreCopy() {
    if (!FBackup || !FShadow) return;
    FShadow->Assign(*FBackup);
    FShadow->Changed();
    // With the copy gone, a second call does nothing.
    FBackup.reset();
}

} // namespace sx
