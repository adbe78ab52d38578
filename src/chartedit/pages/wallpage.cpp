/*
 * Edits one wall of a chart at a time. The tab decides which wall FWall points to, LoadWall copies
 * that wall into the controls, and the controls write straight back to FWall. FFilling is set
 * during a load because spin boxes signal programmatic changes too, and these must not be written
 * back.
 */
#include "chartedit/pages/wallpage.h"

#include "chart/control/chart.h"
#include "chart/control/wallstitles.h"
#include "chartedit/pages/pageeditors.h"

namespace sx {

TFormPlotWall::TFormPlotWall(QWidget* owner, TChartWall* wall) : QWidget(owner), FWall(wall) {
    setupUi(this);
    // The tabs are added before currentChanged is connected: the first one added becomes current
    // and signals it, which would switch the given wall to the left one.
    for (const char* tab : {"Left", "Right", "Bottom", "Back"}) TabWalls->addTab(tab);
    connect(TabWalls, &QTabBar::currentChanged, this, [this](int i) { TabChange(i); });
    // The clicked signal comes from the user only, not from setChecked, so the check boxes need no
    // FFilling test.
    connect(CBView3DWalls, &QCheckBox::clicked, this, [this](bool on) {
        if (TCustomChart* c = Chart()) c->SetView3DWalls(on);
    });
    connect(SESize, &QSpinBox::valueChanged, this, [this](int v) { SizeChange(v); });
    connect(SETransparency, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FFilling) FWall->SetTransparency(v);
    });
    connect(CBTransparent, &QCheckBox::clicked, this, [this](bool on) { FWall->SetTransparent(on); });
    connect(CBDark3D, &QCheckBox::clicked, this, [this](bool on) { FWall->SetDark3D(on); });
    connect(CBVisible, &QCheckBox::clicked, this, [this](bool on) { FWall->SetVisible(on); });
    connect(BPattern, &QPushButton::clicked, this, [this] { EditPageBrush(this, FWall->Brush()); });
    connect(BGradient, &QPushButton::clicked, this, [this] { GradientClick(); });
}

TCustomChart* TFormPlotWall::Chart() const { return dynamic_cast<TCustomChart*>(FWall->ParentChart()); }

void TFormPlotWall::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    int tab = 3;
    if (TCustomChart* c = Chart()) {
        if (FWall == &c->LeftWall()) tab = 0;
        else if (FWall == &c->RightWall()) tab = 1;
        else if (FWall == &c->BottomWall()) tab = 2;
    }
    FFilling = true;
    TabWalls->setCurrentIndex(tab);
    // If the tab really changed, TabChange has already loaded the wall; if it was current before,
    // no signal came and this call fills the controls.
    LoadWall();
}

void TFormPlotWall::TabChange(int index) {
    TCustomChart* c = Chart();
    if (!c || index < 0) return;
    switch (index) {
    case 0: FWall = &c->LeftWall(); break;
    case 1: FWall = &c->RightWall(); break;
    case 2: FWall = &c->BottomWall(); break;
    default: FWall = &c->BackWall(); break;
    }
    LoadWall();
}

void TFormPlotWall::LoadWall() {
    FFilling = true;
    if (TCustomChart* c = Chart()) CBView3DWalls->setChecked(c->View3DWalls());
    SESize->setValue(FWall->Size());
    CBTransparent->setChecked(FWall->Transparent());
    CBDark3D->setChecked(FWall->Dark3D());
    CheckDark3D();
    CBVisible->setChecked(FWall->Visible());
    SETransparency->setValue(FWall->Transparency());
    BColor->LinkProperty(FWall, "Color");
    BBorder->LinkPen(&FWall->Pen());
    BColor->update();
    BGradient->show();
    FFilling = false;
}

// Dark3D is offered only for a wall with thickness: size 0 disables the box, size 1 enables it.
void TFormPlotWall::CheckDark3D() { CBDark3D->setEnabled(FWall->Size() > 0); }

void TFormPlotWall::SizeChange(int value) {
    if (FFilling) return;
    FWall->SetSize(value);
    CheckDark3D();
}

void TFormPlotWall::GradientClick() {
    EditPageGradient(this, FWall->Gradient());
    // A gradient covers the wall, so it cannot stay see-through.
    if (FWall->Gradient().Visible()) {
        // setChecked does not fire clicked, so the wall needs its own call.
        FWall->SetTransparent(false);
        CBTransparent->setChecked(false);
    }
}

} // namespace sx
