/*
 * Gives the axis panel its titles, feet, legend and four walls, and fills in the panel's drawing
 * hooks for them. Before the series are drawn, DrawTitlesAndLegend places the parts that take
 * room, CalcPlotRect leaves space for the 3D depth, and DrawWalls paints the walls behind the
 * series. A second DrawTitlesAndLegend pass adds custom-positioned parts and the side walls that
 * face the viewer. The passes share ChartRect, Width3D and the canvas projection, and NeedsWalls
 * and the two WallInFront tests decide which pass paints a wall, if either does. Assign and the
 * property table at the top let these parts be copied and stored.
 */
#include "chart/control/chart.h"

#include "chart/base/chartmessages.h"
#include "chart/canvas/blend.h"
#include "chart/canvas/gradient.h"

#include <algorithm>
#include <array>

namespace sx {

namespace {

// A wall's size as it is drawn: a stored size of any value stops at the
// device's edge, so sums of sizes and positions stay in range.
int WallPixels(const TChartWall& wall) { return ClampPixelInt(wall.Size()); }

constexpr const char* MouseButtonNames[] = {"mbLeft", "mbRight", "mbMiddle"};

using Chart = TCustomChart;
// Object entries name a getter, a setter and an IfAny accessor. Frame has no object of its own:
// SetFrame writes to the back wall's pen, so Frame and BackWall both reach that pen.
constexpr TPropInfo ChartProps[] = {
    ObjectProp<&Chart::BackWall, &Chart::SetBackWall, &Chart::BackWallIfAny>("BackWall"),
    ObjectProp<&Chart::BottomWall, &Chart::SetBottomWall, &Chart::BottomWallIfAny>("BottomWall"),
    ObjectProp<&Chart::Foot, &Chart::SetFoot, &Chart::FootIfAny>("Foot"),
    ObjectProp<&Chart::Frame, &Chart::SetFrame, &Chart::FrameIfAny>("Frame"),
    ObjectProp<&Chart::LeftWall, &Chart::SetLeftWall, &Chart::LeftWallIfAny>("LeftWall"),
    ObjectProp<&Chart::Legend, &Chart::SetLegend, &Chart::LegendIfAny>("Legend"),
    ObjectProp<&Chart::RightWall, &Chart::SetRightWall, &Chart::RightWallIfAny>("RightWall"),
    NamedProp<&Chart::ScrollMouseButton, &Chart::SetScrollMouseButton>("ScrollMouseButton", TPropKind::Enumeration,
                                                               MouseButtonNames, mbRight),
    ObjectProp<&Chart::SubFoot, &Chart::SetSubFoot, &Chart::SubFootIfAny>("SubFoot"),
    ObjectProp<&Chart::SubTitle, &Chart::SetSubTitle, &Chart::SubTitleIfAny>("SubTitle"),
    ObjectProp<&Chart::Title, &Chart::SetTitle, &Chart::TitleIfAny>("Title"),
};

} // namespace

// The property table is attached to TChart, not to TCustomChart, so a class derived straight from
// TCustomChart does not get these entries from here.
SX_DEFINE_CLASS(TCustomChart, TCustomAxisPanel)
SX_DEFINE_CLASS(TChart, TCustomChart, ChartProps)

TCustomChart::TCustomChart(TComponent* owner, QWidget* parent) : TCustomAxisPanel(owner, parent) {
    // The parts below receive this chart while later ones are still null, so repainting stays off
    // until the last part exists.
    RepaintEnabled = false;
    FTitle = std::make_unique<TChartTitle>(this);
    // While designing, a new chart shows its class name as its title; at run time the title starts
    // without this line.
    if (Designing()) FTitle->Text().Add(ClassName());
    FSubTitle = std::make_unique<TChartTitle>(this);
    FFoot = std::make_unique<TChartFootTitle>(this);
    FSubFoot = std::make_unique<TChartFootTitle>(this);
    FWalls = std::make_unique<TChartWalls>(this);
    FLegend = std::make_unique<TChartLegend>(this);
    RepaintEnabled = true;
}

// The parts are freed by hand while the chart's base classes are still whole, with repainting off
// so that a part going away cannot cause a drawing that needs one already gone.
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

// This setter and those below copy the contents into the existing part and keep no pointer to the
// argument. The comma puts both the copy and the repaint under the if, so null changes nothing and
// repaints nothing.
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

// Behind a transparent back wall the panel's own colour shows, so that one counts as the
// background.
TColor TCustomChart::BackgroundColor() const {
    const TChartBackWall& back = FWalls->Back();
    return back.Transparent() ? Color() : back.Color();
}

// Inactive series hold on to their colours as well, because Active is not tested here. With
// checkBackColours, the back wall's colour is refused even while that wall is transparent.
bool TCustomChart::IsFreeSeriesColor(TColor colour, bool checkBackColours) {
    for (TChartSeries* s : SeriesList())
        if (s->SeriesColor() == colour) return false;
    return !(checkBackColours && (colour == Color() || colour == FWalls->Back().Color()));
}

// Axes other than the standard left, bottom and right ones, custom axes included, get the back
// wall's thickness. A hidden wall gives 0, as does a flat chart, so callers can add the result
// without further tests. The const_cast is there because the axis accessors are not const.
int TCustomChart::GetAxisWallSize(const TChartAxis* axis) const {
    if (!View3D() || !View3DWalls()) return 0;
    auto* self = const_cast<TCustomChart*>(this);
    const TChartWall* wall = &FWalls->Back();
    if (axis == &self->LeftAxis()) wall = &FWalls->Left();
    else if (axis == &self->BottomAxis()) wall = &FWalls->Bottom();
    else if (axis == &self->RightAxis()) wall = &FWalls->Right();
    return wall->Visible() ? WallPixels(*wall) : 0;
}

void TCustomChart::CalcPlotRect() {
    TCustomAxisPanel::CalcPlotRect();
    if (!View3D() || !View3DOptions().Orthogonal()) return;
    // The depth goes up and to one side: the front face leaves it room.
    const int s = NeedsWalls() ? WallPixels(FWalls->Back()) : 0;
    // Widened before abs, so that even the lowest int has a valid absolute value.
    const int64_t depth = std::abs(int64_t(Width3D)) + s;
    if (View3DOptions().OrthoAngle() <= 90) {
        const TChartWall& right = FWalls->Right();
        // With Width3D 30, a back wall of 5 and a visible right wall of 4, the right edge moves in
        // by 30 + 5 + 4 + 1 = 40 pixels. A hidden right wall drops the last two terms and leaves
        // 35.
        ChartRect.Right = ClampPixel(double(ChartRect.Right - depth - (right.Visible() ? WallPixels(right) + 1 : 0)));
    } else {
        const TChartWall& left = FWalls->Left();
        ChartRect.Left = ClampPixel(double(ChartRect.Left + depth + (left.Visible() ? WallPixels(left) + 1 : 0)));
    }
    ChartRect.Top = ClampPixel(double(ChartRect.Top + s + std::abs(int64_t(Height3D))));
    NormalizePlotRect();
}

// Parts with a custom position are drawn in the later pass, on top of the series; the others are
// drawn first.
void TCustomChart::DrawTitlesAndLegend(bool beforeSeries) {
    TPlotCanvas3D& canvas = Canvas();
    // Titles and legend measure themselves against the chart's current
    // width and height.
    if (beforeSeries) NormalizePlotRect();
    // Titles and legend are laid out in flat pixels, so the 3D projection is off while they draw.
    // It must be resumed before the walls and axes below, which rely on it.
    canvas.SuspendProjection();
    TChartTitle* titles[] = {FTitle.get(), FSubTitle.get(), FFoot.get(), FSubFoot.get()};
    // A legend with check boxes stays visible when no series is active; one without them needs at
    // least one active series.
    const bool legendShown = FLegend->Visible() && (FLegend->ShowsCheckBoxes() || CountActiveSeries() > 0);
    if (!beforeSeries) {
        if (FLegend->CustomPosition() && legendShown) FLegend->DrawLegend();
        for (TChartTitle* t : titles)
            if (t->CustomPosition()) t->DrawTitle();
    } else {
        // A side legend spans the full height, a top or bottom one sits
        // inside the titles.
        const bool placed = legendShown && !FLegend->CustomPosition();
        if (placed && FLegend->IsVerticalLayout()) FLegend->DrawLegend();
        for (TChartTitle* t : titles)
            if (!t->CustomPosition()) t->DrawTitle();
        if (placed && !FLegend->IsVerticalLayout()) FLegend->DrawLegend();
    }
    canvas.ResumeProjection();
    if (beforeSeries || !View3D() || !View3DWalls() || !NeedsWalls()) return;
    // The side walls that face the viewer cover the series.
    if (RightWallInFront()) {
        // DrawWalls left this wall out because it faces the viewer. Its axis is drawn after it, or
        // the wall would cover the axis.
        if (FWalls->Right().Visible()) DrawRightWall();
        if (IsAxisVisible(&RightAxis())) RightAxis().Draw(true);
    }
    if (LeftWallInFront()) {
        if (FWalls->Left().Visible()) DrawLeftWall();
        if (IsAxisVisible(&LeftAxis())) LeftAxis().Draw(true);
    }
}

// A series with its own legend uses that legend's text style, otherwise the chart's legend
// decides. Line separators become spaces so that an item stays on one line. No series, or index
// -1, gives an empty text.
std::string TCustomChart::GetLegendItemText(TChartSeries* series, int valueIndex) const {
    if (!series || valueIndex == -1) return {};
    const TCustomChartLegend* legend = series->OwnLegend();
    if (!legend) legend = FLegend.get();
    std::string text = series->LegendText(valueIndex, legend->TextStyle());
    std::replace(text.begin(), text.end(), TextLineSeparator, ' ');
    return text;
}

// Series on this chart that belong to another owner than root are passed over.
void TCustomChart::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
    for (TChartSeries* s : SeriesList())
        if (s->Owner() == root) proc(s);
    // Then the tools, of which no kind exists.
}

void TCustomChart::FillValueSourceItems(TChartValueList*, const std::function<void(const std::string&)>&) {
    // Series take no other series as their source yet, so no source lists
    // are offered.
}

// True as soon as one active series uses axes, and also when no series is active, so an empty
// chart still shows its walls. False when there are active series but none of them uses axes.
bool TCustomChart::NeedsWalls() const {
    bool anyActive = false;
    for (TChartSeries* s : SeriesList()) {
        if (!s->Active()) continue;
        if (s->UsesAxes()) return true;
        anyActive = true;
    }
    return !anyActive;
}

// The axis title's caption wins. Without one the name comes from the axis's direction and side, so
// an untitled custom axis gets the same name as the standard axis on its side.
void TCustomChart::GetAxisDisplayName(const TChartAxis* axis, std::string& text) {
    const TChartAxisTitle* title = axis->TitleIfAny();
    text = title ? title->Caption() : std::string();
    if (!text.empty()) return;
    if (axis == &DepthAxis()) text = ChartMessages[msgDepthAxis];
    else if (axis->Horizontal()) text = ChartMessages[axis->OtherSide() ? msgTopAxis : msgBottomAxis];
    else text = ChartMessages[axis->OtherSide() ? msgRightAxis : msgLeftAxis];
}

TChartSeries* TCustomChart::FirstActiveSeries() const {
    for (TChartSeries* s : SeriesList())
        if (s->Active()) return s;
    return nullptr;
}

// ---------------------------------------------------------------- walls

void TCustomChart::PrepareWallCanvas(TChartWall& wall) {
    TPlotCanvas3D& canvas = Canvas();
    canvas.SelectPen(wall.Pen());
    // A transparent wall keeps its outline but gets no fill. Each wall calls this first, since the
    // shapes drawn afterwards use the pen and brush selected here.
    if (wall.Transparent()) canvas.ClearBrush();
    else canvas.AssignBrush(wall.Brush(), wall.Color());
}

// Darker sides are used just for a plain filled wall: a transparent wall, a clear brush or a brush
// with an image turns them off.
bool TCustomChart::WallDarkSides(const TChartWall& wall) {
    const TChartBrush& brush = const_cast<TChartWall&>(wall).Brush();
    const bool image = brush.ImageIfAny() && brush.ImageIfAny()->HasGraphic();
    return wall.Dark3D() && !wall.Transparent() && brush.Style() != bsClear && !image;
}

// Call this after PrepareWallCanvas and before drawing the wall's shape. It returns the blend that
// the caller must end after drawing, or null for a transparent wall or a transparency of 0. A
// visible gradient is painted here.
std::unique_ptr<TPlotBlend> TCustomChart::BeginWallPlane(TChartWall& wall, std::span<const TPoint3D> corners) {
    TPlotCanvas3D& canvas = Canvas();
    std::unique_ptr<TPlotBlend> blend;
    if (wall.Transparent()) return blend;
    std::array<TPoint, 4> projected{};
    // Starts inside out, so the first projected corner sets all four sides.
    TRect bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (size_t i = 0; i < projected.size() && i < corners.size(); ++i) {
        const TPoint q = canvas.ProjectPoint(corners[i].X, corners[i].Y, corners[i].Z);
        projected[i] = q;
        bounds = {std::min(bounds.Left, q.X), std::min(bounds.Top, q.Y), std::max(bounds.Right, q.X),
                  std::max(bounds.Bottom, q.Y)};
    }
    if (wall.Transparency() > 0) blend = canvas.BeginBlending(bounds, wall.Transparency());
    if (const TPlotGradient* g = wall.GradientIfAny(); g && g->Visible()) {
        GradientFillPolygon(*g, canvas, projected);
        // The gradient is the fill now; a brush left selected would paint over it when the wall's
        // shape follows.
        canvas.ClearBrush();
    }
    return blend;
}

void TCustomChart::DrawBackWall() {
    TChartBackWall& wall = FWalls->Back();
    TPlotCanvas3D& canvas = Canvas();
    PrepareWallCanvas(wall);
    const TRect& r = ChartRect;
    std::unique_ptr<TPlotBlend> blend;
    if (!View3D()) {
        // Blend, gradient and rectangle share this one box, so they cover the same pixels.
        const TRect box{r.Left, r.Top, r.Right + 1, r.Bottom + 1};
        if (wall.Transparency() > 0) blend = canvas.BeginBlending(box, wall.Transparency());
        if (const TPlotGradient* g = wall.GradientIfAny(); g && g->Visible() && !wall.Transparent()) {
            g->Draw(canvas, box);
            canvas.ClearBrush();
        }
        canvas.Rectangle(box);
    } else if (View3DWalls()) {
        // The thickness grows away from the plot whichever way the depth runs: with size 5, a
        // Width3D of 40 gives a box from 40 to 45, and -40 gives one from -40 to -45.
        const int size = WallPixels(wall), s = Width3D < 0 ? -size : size;
        // A thick wall also covers the left and bottom walls' edges.
        const TRect box = size < 1 ? r
                                   : TRect{r.Left - GetAxisWallSize(&LeftAxis()), r.Top, r.Right,
                                           r.Bottom + GetAxisWallSize(&BottomAxis())};
        const TPoint a = canvas.ProjectPoint(box.Left, box.Top, Width3D);
        const TPoint b = canvas.ProjectPoint(box.Right, box.Bottom, Width3D);
        // Projection may swap left with right or top with bottom, so the blend area is put in
        // order with min and max.
        if (wall.Transparency() > 0)
            blend = canvas.BeginBlending({std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)},
                                         wall.Transparency());
        if (const TPlotGradient* g = wall.GradientIfAny(); g && g->Visible() && !wall.Transparent()) {
            // In an orthogonal view the wall's face stays an upright rectangle, and two opposite
            // corners describe it. In other views it can become any four-sided shape, so all four
            // corners are projected and filled as a polygon.
            if (View3DOptions().Orthogonal()) {
                g->Draw(canvas, {a.X, a.Y, b.X, b.Y});
            } else {
                const std::array<TPoint, 4> corners = {
                    canvas.ProjectPoint(box.Left, box.Top, Width3D), canvas.ProjectPoint(box.Right, box.Top, Width3D),
                    canvas.ProjectPoint(box.Right, box.Bottom, Width3D), canvas.ProjectPoint(box.Left, box.Bottom, Width3D)};
                GradientFillPolygon(*g, canvas, corners);
            }
            canvas.ClearBrush();
        }
        if (size < 1) canvas.RectangleAtDepth(box, Width3D);
        else canvas.BoxAtDepth(box.Left, box.Right, box.Top, box.Bottom, Width3D, Width3D + s, WallDarkSides(wall));
    }
    // The image does not depend on the wall branches above, and it is drawn before the blend ends,
    // so it takes on the wall's transparency.
    if (BackImageInside() && BackImageIfAny() && BackImageIfAny()->HasGraphic()) {
        TRect inside = r;
        // Leaves the left and top lines of the wall's frame uncovered.
        if (wall.Pen().Visible()) ++inside.Left, ++inside.Top;
        DrawBackImage(inside, Width3D);
    }
    if (blend) canvas.EndBlending(std::move(blend));
}

// Checks its own conditions, so a call for a flat chart does nothing. DrawWalls relies on this, as
// it calls here before its own 3D test.
void TCustomChart::DrawRightWall() {
    TChartRightWall& wall = FWalls->Right();
    if (!wall.Visible() || !NeedsWalls() || !View3D() || !View3DWalls()) return;
    PrepareWallCanvas(wall);
    const TRect& r = ChartRect;
    // Reaches down past the plot by the bottom wall's thickness, which closes the corner between
    // the two walls.
    const int b = r.Bottom + GetAxisWallSize(&BottomAxis());
    const TPoint3D corners[] = {{r.Right, r.Top, 0}, {r.Right, r.Top, Width3D}, {r.Right, b, Width3D}, {r.Right, b, 0}};
    std::unique_ptr<TPlotBlend> blend = BeginWallPlane(wall, corners);
    // Without thickness the wall is a plane at the plot's right edge. With it, the box grows
    // outward and runs deeper by the back wall's size, covering that wall's edge: Width3D 40 and a
    // back wall of 5 give a depth from 0 to 45.
    if (WallPixels(wall) <= 0) Canvas().RectangleYZ(r.Right, r.Top, b, 0, Width3D + 1);
    else
        Canvas().BoxAtDepth(r.Right, r.Right + WallPixels(wall), r.Top, b, 0, WallPixels(FWalls->Back()) + Width3D,
                            WallDarkSides(wall));
    if (blend) Canvas().EndBlending(std::move(blend));
}

// Visible and NeedsWalls are left to the callers; both test them first.
void TCustomChart::DrawLeftWall() {
    TChartWall& wall = FWalls->Left();
    if (!View3D() || !View3DWalls()) return;
    PrepareWallCanvas(wall);
    const TRect& r = ChartRect;
    const int b = r.Bottom + GetAxisWallSize(&BottomAxis());
    const TPoint3D corners[] = {{r.Left, r.Top, 0}, {r.Left, r.Top, Width3D}, {r.Left, b, Width3D}, {r.Left, b, 0}};
    std::unique_ptr<TPlotBlend> blend = BeginWallPlane(wall, corners);
    // The box grows outward to the left and stops at Width3D, unlike the right wall's, because a
    // thick back wall is itself widened to cover this wall's edge.
    if (WallPixels(wall) <= 0) Canvas().RectangleYZ(r.Left, r.Top, b, 0, Width3D);
    else Canvas().BoxAtDepth(r.Left - WallPixels(wall), r.Left, r.Top, b, 0, Width3D, WallDarkSides(wall));
    if (blend) Canvas().EndBlending(std::move(blend));
}

// Has no checks of its own: DrawWalls has already ruled out flat charts, hidden walls and charts
// that need none.
void TCustomChart::DrawBottomWall() {
    TChartWall& wall = FWalls->Bottom();
    PrepareWallCanvas(wall);
    const TRect& r = ChartRect;
    // On a canvas with solid 3D the floor lies one pixel below the plot's bottom edge, so it does
    // not share a plane with what is drawn at that edge.
    const int b0 = r.Bottom + (Canvas().SupportsSolid3D() ? 1 : 0);
    const TPoint3D corners[] = {{r.Left, b0, 0}, {r.Left, b0, Width3D}, {r.Right, b0, Width3D}, {r.Right, b0, 0}};
    std::unique_ptr<TPlotBlend> blend = BeginWallPlane(wall, corners);
    if (WallPixels(wall) < 1) Canvas().RectangleXZ(r.Left, b0, r.Right, 0, Width3D);
    else Canvas().BoxAtDepth(r.Left, r.Right, b0, b0 + WallPixels(wall), 0, Width3D, WallDarkSides(wall));
    if (blend) Canvas().EndBlending(std::move(blend));
}

// The wall's side triangle at x, seen from the front or culled.
bool TCustomChart::WallSideCulled(int x) {
    const TRect& r = ChartRect;
    const int b = r.Bottom + GetAxisWallSize(&BottomAxis());
    const TPoint p0 = Canvas().ProjectPoint(x, r.Top, 0);
    const TPoint p1 = Canvas().ProjectPoint(x, b, 0);
    const TPoint p2 = Canvas().ProjectPoint(x, b, WallPixels(FWalls->Back()) + Width3D);
    // The sign tells which way the depth leans on screen. With the top at (200,0), the bottom at
    // (200,100) and the deep corner at (230,80), cross is 0 * -20 - 30 * -100 = 3000, so not
    // culled; a deep corner at (170,80) gives -3000, culled. The products are widened to 64 bits
    // so that large coordinates cannot overflow them.
    const int64_t cross = int64_t(p0.X - p1.X) * (p2.Y - p1.Y) - int64_t(p2.X - p1.X) * (p0.Y - p1.Y);
    return cross < 0;
}

// The two sides read the same test in opposite ways: depth leaning right puts the right wall in
// front, depth leaning left the left wall. When the depth has no sideways lean, cross is 0 and the
// right wall counts as in front, the left one not.
bool TCustomChart::RightWallInFront() { return !WallSideCulled(ChartRect.Right); }
bool TCustomChart::LeftWallInFront() { return WallSideCulled(ChartRect.Left); }

// Walls in front are skipped here and painted after the series by DrawTitlesAndLegend. A flat
// chart gets at most its back wall.
void TCustomChart::DrawWalls() {
    if (!NeedsWalls()) return;
    if (FWalls->Right().Visible() && !RightWallInFront()) DrawRightWall();
    if (FWalls->Back().Visible()) DrawBackWall();
    if (!View3D() || !View3DWalls()) return;
    if (FWalls->Left().Visible() && !LeftWallInFront()) DrawLeftWall();
    if (FWalls->Bottom().Visible()) DrawBottomWall();
}

// The chart's own parts are copied when the source is a chart; any source then goes on to the base
// class, which handles the axes and panel settings.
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

// Adds BackColor as a stored property that has a reader but is given no writer here; its value
// goes to the back wall's colour. The reader captures this chart, so the list must not be used
// after the chart is gone.
void TCustomChart::DefineProperties(std::vector<TDefinedProperty>& properties) {
    TCustomAxisPanel::DefineProperties(properties);
    TDefinedProperty back;
    back.Name = "BackColor";
    back.Read = [this](const TDefinedValue& value) {
        TColor colour = 0;
        if (const auto* ident = std::get_if<std::string>(&value)) {
            // A colour may arrive as a name or as a number. An unknown name, or a value of another
            // kind, leaves the wall as it was.
            if (!IdentToColor(*ident, colour)) return;
        } else if (const auto* number = std::get_if<int64_t>(&value)) {
            colour = TColor(*number);
        } else {
            return;
        }
        FWalls->Back().SetColor(colour);
        // A colour needs a solid brush to show fully, but during loading the style is left alone
        // so that a stored brush style is not overwritten.
        if (parentWidget() && !Loading()) FWalls->Back().Brush().SetStyle(bsSolid);
    };
    properties.push_back(std::move(back));
}

} // namespace sx
