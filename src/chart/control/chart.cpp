#include "chart/control/chart.h"

#include "chart/base/chartmessages.h"

namespace sx {

namespace {

constexpr const char* MouseButtonNames[] = {"mbLeft", "mbRight", "mbMiddle"};

using C = TCustomChart;
constexpr TPropInfo ChartProps[] = {
    ObjectProp<&C::BackWall, &C::SetBackWall, &C::BackWallIfAny>("BackWall"),
    ObjectProp<&C::BottomWall, &C::SetBottomWall, &C::BottomWallIfAny>("BottomWall"),
    ObjectProp<&C::Foot, &C::SetFoot, &C::FootIfAny>("Foot"),
    ObjectProp<&C::Frame, &C::SetFrame, &C::FrameIfAny>("Frame"),
    ObjectProp<&C::LeftWall, &C::SetLeftWall, &C::LeftWallIfAny>("LeftWall"),
    ObjectProp<&C::Legend, &C::SetLegend, &C::LegendIfAny>("Legend"),
    ObjectProp<&C::RightWall, &C::SetRightWall, &C::RightWallIfAny>("RightWall"),
    NamedProp<&C::ScrollMouseButton, &C::SetScrollMouseButton>("ScrollMouseButton", TPropKind::Enumeration,
                                                               MouseButtonNames, mbRight),
    ObjectProp<&C::SubFoot, &C::SetSubFoot, &C::SubFootIfAny>("SubFoot"),
    ObjectProp<&C::SubTitle, &C::SetSubTitle, &C::SubTitleIfAny>("SubTitle"),
    ObjectProp<&C::Title, &C::SetTitle, &C::TitleIfAny>("Title"),
};

} // namespace

SX_DEFINE_CLASS(TCustomChart, TCustomAxisPanel)
SX_DEFINE_CLASS(TChart, TCustomChart, ChartProps)

TCustomChart::TCustomChart(TComponent* owner, QWidget* parent) : TCustomAxisPanel(owner, parent) {
    RepaintEnabled = false;
    FTitle = std::make_unique<TChartTitle>(this);
    if (Designing()) FTitle->Text().Add(ClassName());
    FSubTitle = std::make_unique<TChartTitle>(this);
    FFoot = std::make_unique<TChartFootTitle>(this);
    FSubFoot = std::make_unique<TChartFootTitle>(this);
    FWalls = std::make_unique<TChartWalls>(this);
    FLegend = std::make_unique<TChartLegend>(this);
    RepaintEnabled = true;
}

TCustomChart::~TCustomChart() {
    FSavedScales.clear();
    RepaintEnabled = false;
    FSubTitle.reset();
    FTitle.reset();
    FSubFoot.reset();
    FFoot.reset();
    FWalls.reset();
    FLegend.reset();
}

void TCustomChart::SetTitle(const TChartTitle* v) {
    if (v) FTitle->Assign(*v), Invalidate();
}
void TCustomChart::SetSubTitle(const TChartTitle* v) {
    if (v) FSubTitle->Assign(*v), Invalidate();
}
void TCustomChart::SetFoot(const TChartFootTitle* v) {
    if (v) FFoot->Assign(*v), Invalidate();
}
void TCustomChart::SetSubFoot(const TChartFootTitle* v) {
    if (v) FSubFoot->Assign(*v), Invalidate();
}
void TCustomChart::SetBackWall(const TChartBackWall* v) {
    if (v) FWalls->Back().Assign(*v), Invalidate();
}
void TCustomChart::SetLeftWall(const TChartWall* v) {
    if (v) FWalls->Left().Assign(*v), Invalidate();
}
void TCustomChart::SetBottomWall(const TChartWall* v) {
    if (v) FWalls->Bottom().Assign(*v), Invalidate();
}
void TCustomChart::SetRightWall(const TChartRightWall* v) {
    if (v) FWalls->Right().Assign(*v), Invalidate();
}
void TCustomChart::SetFrame(const TChartPen* v) {
    if (v) FWalls->Back().Pen().Assign(*v), Invalidate();
}
void TCustomChart::SetLegend(const TChartLegend* v) {
    if (v) FLegend->Assign(*v), Invalidate();
}

TColor TCustomChart::BackgroundColor() const {
    const TChartBackWall& back = FWalls->Back();
    return back.Transparent() ? Color() : back.Color();
}

bool TCustomChart::IsFreeSeriesColor(TColor colour, bool checkBackColours) {
    for (TChartSeries* s : SeriesList())
        if (s->SeriesColor() == colour) return false;
    return !(checkBackColours && (colour == Color() || colour == FWalls->Back().Color()));
}

int TCustomChart::GetAxisWallSize(const TChartAxis*) const { return 0; }
void TCustomChart::CalcPlotRect() { TCustomAxisPanel::CalcPlotRect(); }
void TCustomChart::DrawTitlesAndLegend(bool) {}
void TCustomChart::DrawWalls() {}
std::string TCustomChart::GetLegendItemText(TChartSeries*, int) const { return {}; }

void TCustomChart::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
    for (TChartSeries* s : SeriesList())
        if (s->Owner() == root) proc(s);
}

void TCustomChart::FillValueSourceItems(TChartValueList*, const std::function<void(const std::string&)>&) {}

bool TCustomChart::NeedsWalls() const {
    bool anyActive = false;
    for (TChartSeries* s : SeriesList()) {
        if (!s->Active()) continue;
        if (s->UsesAxes()) return true;
        anyActive = true;
    }
    return !anyActive;
}

void TCustomChart::GetAxisDisplayName(const TChartAxis*, std::string& text) { text.clear(); }

TChartSeries* TCustomChart::FirstActiveSeries() const {
    for (TChartSeries* s : SeriesList())
        if (s->Active()) return s;
    return nullptr;
}

void TCustomChart::PrepareWallCanvas(TChartWall&) {}
void TCustomChart::DrawBackWall() {}
void TCustomChart::DrawLeftWall() {}
void TCustomChart::DrawRightWall() {}
void TCustomChart::DrawBottomWall() {}
bool TCustomChart::RightWallInFront() { return false; }
bool TCustomChart::LeftWallInFront() { return false; }

void TCustomChart::Assign(const TPersistent& source) {
    if (const auto* c = dynamic_cast<const TCustomChart*>(&source)) {
        FFoot->Assign(*c->FFoot);
        FLegend->Assign(*c->FLegend);
        FScrollMouseButton = c->FScrollMouseButton;
        FSubFoot->Assign(*c->FSubFoot);
        FSubTitle->Assign(*c->FSubTitle);
        FTitle->Assign(*c->FTitle);
        FWalls->Assign(*c->FWalls);
    }
    TCustomAxisPanel::Assign(source);
}

void TCustomChart::DefineProperties(std::vector<TDefinedProperty>& properties) {
    TCustomAxisPanel::DefineProperties(properties);
}

} // namespace sx
