#include "chartedit/dialogs/shadoweditor.h"

#include "chart/base/drawsettings.h"
#include "chart/base/plotutils.h"

namespace sx {

TPlotShadowEditor::TPlotShadowEditor(QWidget* parent) : QDialog(parent) {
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

void TPlotShadowEditor::RefreshShadow(TPlotShadow* shadow) {
    FShadow = shadow;
    if (!shadow) return;
    // Setting the boxes must not write the values back.
    const bool creating = FCreating;
    FCreating = true;
    SEHorizSize->setValue(shadow->HorizSize());
    SEVertSize->setValue(shadow->VertSize());
    SETransparency->setValue(shadow->Transparency());
    FCreating = creating;
    BColor->LinkProperty(shadow, "Color");
}

void TPlotShadowEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (FCreating && Tag && !FShadow) RefreshShadow(Tag);
    FCreating = false;
    ApplyControlHook(this);
}

} // namespace sx
