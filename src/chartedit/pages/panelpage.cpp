/*
 * Edits a panel's background, bevels, borders, gradient and shadow directly on the panel, with no
 * copy to apply or cancel. Load fills the controls whenever the page is shown, with FShowing false
 * so that the combo and spin box handlers stay quiet. CheckBackImage and CheckDefaultColor bring
 * dependent controls into line after a fill and after each change of image or colour. The gradient
 * and shadow tabs hold embedded editors bound to the panel's own objects.
 */
#include "chartedit/pages/panelpage.h"

#include "chart/base/chartmessages.h"
#include "chart/base/picture.h"
#include "chart/panel/extendedpanel.h"
#include "chart/widgets/plotbutton.h"
#include "chartedit/dialogs/editorutils.h"
#include "chartedit/dialogs/gradienteditor.h"
#include "chartedit/dialogs/shadoweditor.h"
#include "chartedit/pages/pageeditors.h"

namespace sx {

TFormPlotPanel::TFormPlotPanel(QWidget* owner, TCustomPlotPanelExtended* chart) : QWidget(owner), FChart(chart) {
    setupUi(this);
    // The order matters: the handlers cast the index straight to TBevelCut, so entry 1, "Lowered",
    // is written as the bevel with value 1.
    for (QComboBox* c : {CBInner, CBOuter}) c->addItems({"None", "Lowered", "Raised"});
    EmbedEditorForm(new TPlotGradientEditor(TabGradient, &FChart->Gradient()), TabGradient, nullptr);
    CreateShadowEditor(TabShadow)->RefreshShadow(&FChart->Shadow());
    PageControl1->setCurrentWidget(TabBackground);

    // Only a tick by the user acts here. FSettingDefault filters out the ticks that
    // CheckDefaultColor sets itself, and unticking has no colour to go back to.
    connect(CBDefault, &QCheckBox::toggled, this, [this](bool on) {
        if (FSettingDefault || !on) return;
        FChart->SetColor(TColor(kPanelDefaultColor));
        BColor->update();
        CheckDefaultColor();
    });
    // The panel publishes no colour property: the button asks and writes it.
    BColor->OnGetColor = [this] { return FChart->Color(); };
    BColor->OnClick = [this] {
        // The dialog works on a copy, so the panel keeps its colour unless the dialog returns
        // true.
        TColor colour = FChart->Color();
        if (EditColorDialog(this, colour)) FChart->SetColor(colour);
        FChart->Invalidate();
        BColor->update();
        CheckDefaultColor();
    };
    connect(BBrowse, &QPushButton::clicked, this, [this] {
        // The toggle may have loaded or cleared the image, or done neither, so the state is read
        // again rather than assumed.
        TogglePagePicture(this, FChart->BackImage());
        CheckBackImage();
    });
    const std::pair<QRadioButton*, TPlotBackImageMode> modes[] = {
        {RBStretch, pbmStretch}, {RBTile, pbmTile}, {RBCenter, pbmCenter}};
    // Init-captures: clang 14 (the fuzz build) cannot capture a structured binding.
    for (auto [button, mode] : modes)
        connect(button, &QRadioButton::clicked, this, [this, mode = mode] { FChart->SetBackImageMode(mode); });
    connect(CBInside, &QCheckBox::clicked, this, [this](bool on) { FChart->SetBackImageInside(on); });
    connect(CBTransp, &QCheckBox::clicked, this, [this](bool on) {
        if (CBTransp->isEnabled()) FChart->SetBackImageTransp(on);
    });
    // An index of -1 means no entry is selected and must not be cast to a bevel.
    connect(CBInner, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (FShowing && i >= 0 && TBevelCut(i) != FChart->BevelInner()) FChart->SetBevelInner(TBevelCut(i));
    });
    connect(CBOuter, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (FShowing && i >= 0 && TBevelCut(i) != FChart->BevelOuter()) FChart->SetBevelOuter(TBevelCut(i));
    });
    connect(SEWidth, &QSpinBox::valueChanged, this, [this](int v) {
        if (FShowing && v != FChart->BevelWidth()) FChart->SetBevelWidth(v);
    });
    connect(SESeparation, &QSpinBox::valueChanged, this, [this](int v) {
        if (FShowing && v != FChart->BorderWidth()) FChart->SetBorderWidth(v);
    });
    connect(SERound, &QSpinBox::valueChanged, this, [this](int v) {
        if (FShowing) FChart->SetBorderRound(v);
    });
}

void TFormPlotPanel::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    Load();
}

void TFormPlotPanel::Load() {
    FShowing = false;
    // The list has three entries, so a bevel value above 2 is shown as the last one. FShowing is
    // false here, so showing it does not change the panel's value.
    CBInner->setCurrentIndex(std::min<int>(FChart->BevelInner(), 2));
    CBOuter->setCurrentIndex(std::min<int>(FChart->BevelOuter(), 2));
    SERound->setValue(FChart->BorderRound());
    SEWidth->setValue(FChart->BevelWidth());
    SESeparation->setValue(FChart->BorderWidth());
    QRadioButton* const modes[] = {RBStretch, RBTile, RBCenter};
    // The mode is used as an index, so the buttons above must stand in the order of the
    // TPlotBackImageMode values.
    modes[FChart->BackImageMode()]->setChecked(true);
    CBInside->setChecked(FChart->BackImageInside());
    BBorder->LinkPen(&FChart->Border());
    BColor->update();
    CheckBackImage();
    CheckDefaultColor();
    PageControl1->setCurrentWidget(TabBackground);
    FShowing = true;
}

void TFormPlotPanel::CheckBackImage() {
    const TPicture* image = FChart->BackImageIfAny();
    const bool has = image && image->HasGraphic();
    for (QWidget* w : {static_cast<QWidget*>(RGImageStyle), static_cast<QWidget*>(CBInside),
                       static_cast<QWidget*>(CBTransp)})
        w->setEnabled(has);
    // Without an image the box shows unticked whatever the panel holds. The setting itself
    // survives, because the handler listens to clicked, which setChecked does not raise.
    CBTransp->setChecked(has && FChart->BackImageTransp());
    BBrowse->setText(QString::fromStdString(ChartMessages[has ? msgClearButton : msgBrowseButton]));
}

// When the colour is 0xFF00000F the box is ticked and disabled, so it cannot be unticked by hand;
// picking another colour enables it again.
void TFormPlotPanel::CheckDefaultColor() {
    FSettingDefault = true;
    const bool isDefault = FChart->Color() == TColor(kPanelDefaultColor);
    CBDefault->setChecked(isDefault);
    CBDefault->setEnabled(!isDefault);
    FSettingDefault = false;
}

} // namespace sx
