/*
 * Draws a series' marks and keeps what they are made of: settings, per-point formats and
 * remembered positions. DrawAllMarks measures each mark text, places the box above its point and
 * passes it through DrawPointMark to DrawMark, which swaps in a stored custom position before
 * drawing callout, frame and text. The remembered positions then serve Clicked and AvoidOverlap.
 * Changes in the callout or in a per-point format go through the marks' own Changed, whose handler
 * repaints the series. The property tables at the top publish the settings together with their
 * defaults.
 */
#include "chart/series/marks.h"

#include "chart/base/prophelpers.h"
#include "chart/canvas/plotcanvas3d.h"
#include "chart/control/axispanel.h"
#include "chart/series/series.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sx {

namespace {
// The names stand in the order of TArrowHeadStyle; a value added there needs its name at the same
// place here.
constexpr const char* ArrowHeadNames[] = {"ahNone", "ahLine", "ahSolid"};
// Same order as TSeriesMarksStyle: smsLabel has the value 2 and its name is the third entry.
constexpr const char* MarksStyleNames[] = {
    "smsValue",        "smsPercent", "smsLabel",          "smsLabelPercent",      "smsLabelValue",
    "smsLegend",       "smsPercentTotal", "smsLabelPercentTotal", "smsXValue", "smsXY",
};
constexpr TStoredRule NeverStored = [](const TObject&) { return false; };

using MarksGradient = TCustomPlotGradient;
// The defaults repeat what the TSeriesMarksGradient constructor sets, so the two have to change
// together.
constexpr TPropInfo MarksGradientProps[] = {
    NamedProp<&MarksGradient::Direction, &MarksGradient::SetDirection>("Direction", TPropKind::Enumeration, GradientDirectionNames, gdRightLeft),
    Prop<&MarksGradient::EndColor, &MarksGradient::SetEndColor>("EndColor", TPropKind::Color, clWhite),
    Prop<&MarksGradient::StartColor, &MarksGradient::SetStartColor>("StartColor", TPropKind::Color, clSilver),
};

using Callout = TCallout;
// ArrowHeadSize 8, Distance 0 and ahNone repeat the member initialisers of TCallout, and Draw3D 0
// repeats its constructor.
constexpr TPropInfo CalloutProps[] = {
    ObjectProp<&Callout::Arrow, &Callout::SetArrow, &Callout::ArrowIfAny>("Arrow"),
    NamedProp<&Callout::ArrowHead, &Callout::SetArrowHead>("ArrowHead", TPropKind::Enumeration, ArrowHeadNames, ahNone),
    Prop<&Callout::ArrowHeadSize, &Callout::SetArrowHeadSize>("ArrowHeadSize", TPropKind::Integer, 8),
    Prop<&Callout::Distance, &Callout::SetDistance>("Distance", TPropKind::Integer, 0),
    Prop<&Callout::Draw3D, &Callout::SetDraw3D>("Draw3D", TPropKind::Boolean, 0),
    Prop<&Callout::Visible, &Callout::SetVisible>("Visible", TPropKind::Boolean, 1),
};
// Visible is listed again because a marks' callout starts hidden, while a plain TCallout has 1 as
// its default.
constexpr TPropInfo MarksCalloutProps[] = {
    Prop<&TMarksCallout::Length, &TMarksCallout::SetLength>("Length", TPropKind::Integer, 8),
    Prop<&Callout::Visible, &Callout::SetVisible>("Visible", TPropKind::Boolean, 0),
};

using MarksShape = TPlotCustomShape;
constexpr TPropInfo MarksItemProps[] = {
    NamedProp<&MarksShape::Bevel, &MarksShape::SetBevel>("Bevel", TPropKind::Enumeration, BevelCutNames, bvNone),
    RangeProp<&MarksShape::BevelWidth, &MarksShape::SetBevelWidth>("BevelWidth", 1, INT32_MAX, 2),
    Prop<&MarksShape::Color, &MarksShape::SetColor>("Color", TPropKind::Color, clInfoBk),
    ObjectProp<&MarksShape::Font, &MarksShape::SetFont, &MarksShape::FontIfAny>("Font"),
    ObjectProp<&MarksShape::Gradient, &MarksShape::SetGradient, &MarksShape::GradientIfAny>("Gradient"),
    ObjectProp<&MarksShape::Shadow, &MarksShape::SetShadow, &MarksShape::ShadowIfAny>("Shadow"),
    NamedProp<&MarksShape::ShapeStyle, &MarksShape::SetShapeStyle>("ShapeStyle", TPropKind::Enumeration, ShapeStyleNames, fosRectangle),
    RangeProp<&MarksShape::Transparency, &MarksShape::SetTransparency>("Transparency", 0, 100, 0),
    Prop<&MarksShape::Transparent, &MarksShape::SetTransparent>("Transparent", TPropKind::Boolean, 0),
};

using M = TSeriesMarks;
constexpr TPropInfo MarksProps[] = {
    Prop<&M::Visible, &M::SetVisible>("Visible", TPropKind::Boolean, 0),
    NamedProp<&M::Style, &M::SetStyle>("Style", TPropKind::Enumeration, MarksStyleNames, smsLabel),
    Prop<&M::DrawEvery, &M::SetDrawEvery>("DrawEvery", TPropKind::Integer, 1),
    Prop<&M::Angle, &M::SetAngle>("Angle", TPropKind::Integer, 0),
    Prop<&M::Clip, &M::SetClip>("Clip", TPropKind::Boolean, 0),
    Prop<&M::MultiLine, &M::SetMultiLine>("MultiLine", TPropKind::Boolean, 0),
    Prop<&M::Color, &M::SetColor>("Color", TPropKind::Color, clInfoBk),
    // The same colour under its other name, stored once.
    Prop<&M::BackColor, &M::SetBackColor>("BackColor", TPropKind::Color, clInfoBk, NeverStored),
    Prop<&M::Transparent, &M::SetTransparent>("Transparent", TPropKind::Boolean, 0),
    ObjectProp<&M::Shadow, &M::SetShadow, &M::ShadowIfAny>("Shadow"),
    ObjectProp<&M::Gradient, &M::SetGradient, &M::GradientIfAny>("Gradient"),
    ObjectProp<&M::Callout, &M::SetCallout, &M::CalloutIfAny>("Callout"),
    // The callout's own settings, under the marks' names; the callout
    // stores them.
    [] {
        // ObjectProp is called without a stored rule, so the rule is put into the finished entry;
        // a lambda allows that inside a constexpr table.
        TPropInfo p = ObjectProp<&M::Arrow, &M::SetArrow, &M::ArrowIfAny>("Arrow");
        p.Stored = NeverStored;
        return p;
    }(),
    Prop<&M::ArrowLength, &M::SetArrowLength>("ArrowLength", TPropKind::Integer, 8, NeverStored),
    NamedProp<&M::Bevel, &M::SetBevel>("Bevel", TPropKind::Enumeration, BevelCutNames, bvNone),
    RangeProp<&M::BevelWidth, &M::SetBevelWidth>("BevelWidth", 1, INT32_MAX, 2),
    ObjectProp<&M::Brush, &M::SetBrush, &M::BrushIfAny>("Brush"),
    ObjectProp<&M::Font, &M::SetFont, &M::FontIfAny>("Font"),
    ObjectProp<&M::Frame, &M::SetFrame, &M::FrameIfAny>("Frame"),
    NamedProp<&M::ShapeStyle, &M::SetShapeStyle>("ShapeStyle", TPropKind::Enumeration, ShapeStyleNames, fosRectangle),
    RangeProp<&M::Transparency, &M::SetTransparency>("Transparency", 0, 100, 0),
};
} // namespace

SX_DEFINE_CLASS(TSeriesMarksGradient, TPlotGradient, MarksGradientProps)
SX_DEFINE_CLASS(TCallout, TSeriesPointer, CalloutProps)
SX_DEFINE_CLASS(TMarksCallout, TCallout, MarksCalloutProps)
SX_DEFINE_CLASS(TMarksItem, TPlotCustomShape, MarksItemProps)
SX_DEFINE_CLASS(TSeriesMarks, TPlotCustomShape, MarksProps)

// ---- Gradient

TSeriesMarksGradient::TSeriesMarksGradient(TNotifyEvent onChange) {
    // The handler is set last, so these three defaults do not notify the owner.
    SetDirection(gdRightLeft);
    SetStartColor(clSilver);
    SetEndColor(clWhite);
    SetOnChange(std::move(onChange));
}

// ---- Callouts

TCallout::TCallout(TChartSeries* series) : TSeriesPointer(series) {
    // The defaults are set before anyone listens.
    const TNotifyEvent handler = OnChange();
    SetOnChange({});
    FArrow = std::make_unique<TWhitePen>(Repainter());
    SetDraw3D(false);
    Brush().SetColor(clBlack);
    SetFullGradient(true);
    SetOnChange(handler);
}

TCallout::~TCallout() = default;

// Copies the pen's settings into the callout's own pen, which stays the same object; null leaves
// the arrow as it is.
void TCallout::SetArrow(const TChartPen* pen) {
    if (!pen) return;
    FArrow->Assign(*pen);
    Changed();
}

// A source that is not a TCallout skips the callout's fields and goes straight to the pointer's
// Assign. The fields are written directly, without Store, so they do not notify one by one.
void TCallout::Assign(const TPersistent& source) {
    if (auto* c = dynamic_cast<const TCallout*>(&source)) {
        FDistance = c->FDistance;
        FArrow->Assign(*c->FArrow);
        FArrowHead = c->FArrowHead;
        FArrowHeadSize = c->FArrowHeadSize;
    }
    TSeriesPointer::Assign(source);
}

TMarksCallout::TMarksCallout(TChartSeries* series) : TCallout(series) {
    // The TCallout constructor has already put the handler back, so it is taken off once more
    // while the default visibility changes.
    const TNotifyEvent handler = OnChange();
    SetOnChange({});
    SetVisible(false);
    SetOnChange(handler);
}

void TMarksCallout::Assign(const TPersistent& source) {
    // A plain TCallout as source leaves Length unchanged and still passes on everything
    // TCallout::Assign copies.
    if (auto* c = dynamic_cast<const TMarksCallout*>(&source)) FLength = c->FLength;
    TCallout::Assign(source);
}

// ---- Per-point formats

TMarksItem::TMarksItem(TCustomPlotPanel* parent) : TPlotCustomShape(parent) {
    SetColor(clInfoBk);
    SetShadowDefaults(clGray, 1);
}

TMarksItem& TMarksItems::Item(int index) {
    if (index < 0) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    // Growing the vector moves only the pointers, so references to formats handed out earlier stay
    // valid.
    if (index >= Count()) FItems.resize(static_cast<size_t>(index) + 1);
    auto& slot = FItems[static_cast<size_t>(index)];
    if (!slot) {
        slot = std::make_unique<TMarksItem>(FMarks.ParentChart());
        // Attached after the constructor has set its defaults, so making a format does not
        // repaint. The handler holds this list's address, which therefore must not change while
        // formats exist.
        slot->SetOnChange([this](void*) { FMarks.Changed(); });
    }
    return *slot;
}

// The lookup for reading: unlike Item it makes nothing, so asking for a point's format does not
// turn it into one with its own format.
TMarksItem* TMarksItems::ItemIfAny(int index) const {
    return index >= 0 && index < Count() ? FItems[static_cast<size_t>(index)].get() : nullptr;
}

// Count() alone does not tell, since Item(5) on an empty list leaves five null entries before the
// one it makes.
bool TMarksItems::Any() const {
    return std::any_of(FItems.begin(), FItems.end(), [](const auto& i) { return i != nullptr; });
}

// An index out of range is ignored, and unlike Clear this does not call Changed.
void TMarksItems::Delete(int index) {
    if (index >= 0 && index < Count()) FItems.erase(FItems.begin() + index);
}

void TMarksItems::Clear() {
    FItems.clear();
    FMarks.Changed();
}

void TMarksItems::Assign(const TMarksItems& source) {
    FItems.clear();
    // Item makes the entries here with handlers bound to these marks, not to the source's. Null
    // entries are skipped, so the points keep their indexes; nulls after the last format are not
    // carried over.
    for (int i = 0; i < source.Count(); ++i)
        if (const TMarksItem* item = source.ItemIfAny(i)) Item(i).Assign(*item);
}

// ---- Positions

TSeriesMarkPosition* TSeriesMarksPositions::Position(int index) const {
    return index >= 0 && index < Count() ? FItems[static_cast<size_t>(index)].get() : nullptr;
}

// The entries are held by pointer, so a reference returned here survives later growth of the list
// and ends with Delete or Clear.
TSeriesMarkPosition& TSeriesMarksPositions::Make(int index) {
    if (index < 0) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    if (index >= Count()) FItems.resize(static_cast<size_t>(index) + 1);
    auto& slot = FItems[static_cast<size_t>(index)];
    if (!slot) slot = std::make_unique<TSeriesMarkPosition>();
    return *slot;
}

// Takes the next free index, Count() before the call, so a run appended to an empty list gets the
// indexes 0, 1, 2 and so on.
void TSeriesMarksPositions::Append(const TSeriesMarkPosition& position) {
    FItems.push_back(std::make_unique<TSeriesMarkPosition>(position));
}

// Cuts the run down to the entries that exist: index -2 with count 5 removes entries 0 to 2. The
// sum is taken in 64 bits so that a huge count cannot overflow, and a count of zero or less
// removes nothing.
void TSeriesMarksPositions::DeleteRange(int index, int count) {
    const int first = std::max(index, 0);
    const int last = static_cast<int>(std::min<int64_t>(int64_t(index) + count, Count()));
    if (first < last) FItems.erase(FItems.begin() + first, FItems.begin() + last);
}

bool TSeriesMarksPositions::ExistCustom() const {
    return std::any_of(FItems.begin(), FItems.end(), [](const auto& p) { return p && p->Custom; });
}

// ---- Marks

TSeriesMarks::TSeriesMarks(TChartSeries* series) : FSeries(series) {
    FCallout = std::make_unique<TMarksCallout>(series);
    // The callout repaints through its marks.
    FCallout->SetOnChange([this](void*) { Changed(); });
    // Set before the repaint handler is attached, so building the marks does not repaint the
    // series. Without a series no handler is attached here.
    SetVisible(false);
    SetColor(clInfoBk);
    SetShadowDefaults(clGray, 1);
    if (series) SetOnChange([series](void*) { series->Repaint(); });
}

TSeriesMarks::~TSeriesMarks() = default;

// TSeriesMarks::Gradient casts the base's gradient to TSeriesMarksGradient without a check, so
// this has to return that type or one derived from it.
std::unique_ptr<TPlotGradient> TSeriesMarks::NewGradient() const { return std::make_unique<TSeriesMarksGradient>(); }

void TSeriesMarks::SetDrawEvery(int v) { Store(FDrawEvery, v); }

void TSeriesMarks::SetCallout(const TMarksCallout* callout) {
    if (!callout) return;
    // Copies the settings into the marks' own callout, which keeps its handler and stays the same
    // object; null changes nothing.
    FCallout->Assign(*callout);
    Changed();
}

// Without an own format the result is the marks object itself, so a change made through it applies
// to all points that share it. Use Item to change a single point.
TPlotCustomShape& TSeriesMarks::FormatOf(int index) {
    if (TMarksItem* item = FItems.ItemIfAny(index)) return *item;
    return *this;
}

int TSeriesMarks::TextWidthOf(TPlotCanvas3D& canvas, int index) {
    // The font is selected before measuring, since TextWidth measures in the canvas's current
    // font. It stays selected afterwards.
    canvas.AssignFont(FormatOf(index).Font());
    const std::string text = FSeries ? FSeries->MarkText(index) : std::string();
    int widest = 0;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\r', start);
        // On the last line end is npos; end - start is then still larger than what remains, and
        // substr stops at the end of the text.
        widest = std::max(widest, canvas.TextWidth(text.substr(start, end - start)));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return widest;
}

void TSeriesMarks::ClearPositions() {
    FPositions.Clear();
    ResetOverlapIndex();
    // While a stored form is read, the formats may already be there when the points are cleared,
    // so they have to survive.
    if (!FItems.Loading) FItems.Clear();
}

void TSeriesMarks::SetParentChart(TCustomPlotPanel* parent) {
    TPlotCustomShape::SetParentChart(parent);
    FCallout->SetParentChart(parent);
    // Item gives a new format the chart the marks have at that moment, so formats that already
    // exist must be told of a change here.
    for (int i = 0; i < FItems.Count(); ++i)
        if (TMarksItem* item = FItems.ItemIfAny(i)) item->SetParentChart(parent);
}

// The remembered positions are not copied: they belong to the points of this series. A source that
// is only a TPlotCustomShape hands over just the frame settings.
void TSeriesMarks::Assign(const TPersistent& source) {
    if (auto* m = dynamic_cast<const TSeriesMarks*>(&source)) {
        FAngle = m->FAngle;
        FCallout->Assign(*m->FCallout);
        FClip = m->FClip;
        FDrawEvery = m->FDrawEvery;
        FStyle = m->FStyle;
        FMultiLine = m->FMultiLine;
        FItems.Assign(m->FItems);
    }
    TPlotCustomShape::Assign(source);
}

namespace {

// The lines of a mark text (split at character 13).
std::vector<std::string> MarkLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\r', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// The sums are 64-bit and clamped afterwards, so a large offset ends at the pixel limit instead of
// wrapping round.
TPoint Moved(TPoint p, int64_t dx, int64_t dy) { return {ClampPixel(double(p.X + dx)), ClampPixel(double(p.Y + dy))}; }

// Boxes that merely touch do not intersect. AvoidOverlap relies on it: a mark moved by exactly the
// overlap is clear of the box.
bool Intersect(const TRect& a, const TRect& b) {
    return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) &&
           std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
}

} // namespace

// Draws the arrow first and the pointer over its point end. With a head the arrow takes the
// pointer's place, so the pointer is left out even when Visible() is true. Arrow and pointer are
// switched separately: the pen's visibility decides the first, the callout's the second.
void TCallout::DrawCallout(TColor colour, TPoint from, TPoint to, int z) {
    if (!ParentChart()) return;
    TPlotCanvas3D& c = ParentChart()->Canvas();
    const bool in3D = ParentChart()->View3D();
    if (FArrow->Visible()) {
        c.ClearBrush();
        PrepareCanvas(c, colour);
        // Selected after PrepareCanvas, so the line uses the arrow's pen whatever that call
        // selected.
        c.SelectPen(*FArrow);
        if (FArrowHead == ahNone) {
            if (in3D) c.LineAtDepth(from.X, from.Y, to.X, to.Y, z);
            else c.DrawLine(from, to);
        } else {
            c.Arrow(FArrowHead == ahSolid, to, from, FArrowHeadSize, FArrowHeadSize, z);
        }
    }
    if (FArrowHead == ahNone && Visible()) {
        PrepareCanvas(c, colour);
        int x = from.X, y = from.Y;
        // DrawShape gets plain x and y without a depth, so the point is projected to the screen
        // beforehand. ProjectXYZ changes x and y in place.
        if (in3D) c.ProjectXYZ(x, y, z);
        DrawShape(c, false, x, y, HorizSize(), VertSize(), colour, Style());
    }
}

// ---- Drawing marks

TPlotCanvas3D* TSeriesMarks::Canvas() const {
    return FSeries && FSeries->ParentChart() ? &FSeries->ParentChart()->Canvas() : nullptr;
}

bool TSeriesMarks::FlatIn3D() const {
    TPlotCanvas3D* c = Canvas();
    return c && FSeries->ParentChart()->View3D() && !c->SupportsSolid3D();
}

// The remembered entry is overwritten at every drawing until it is marked Custom; from then on it
// wins and the computed position is dropped.
void TSeriesMarks::ApplyStoredPosition(int index, TSeriesMarkPosition& position) {
    TSeriesMarkPosition& stored = FPositions.Make(index);
    if (!stored.Custom) {
        stored = position;
        stored.Custom = false;
        return;
    }
    // Both values are read before the assignment below replaces the whole position.
    const TPoint computedFrom = position.ArrowFrom;
    const bool fix = position.ArrowFix;
    position = stored;
    if (fix) position.ArrowFrom = computedFrom;
}

// With Length 8 and Distance 3 the box and ArrowTo go up by 11 and ArrowFrom by 3. If both arrow
// ends began at the point, this leaves an arrow 8 pixels long that starts 3 above it.
void TSeriesMarks::RaiseByCallout(TSeriesMarkPosition& p) const {
    const int64_t up = int64_t(FCallout->Length()) + FCallout->Distance();
    p.LeftTop = Moved(p.LeftTop, 0, -up);
    p.ArrowTo = Moved(p.ArrowTo, 0, -up);
    p.ArrowFrom = Moved(p.ArrowFrom, 0, -int64_t(FCallout->Distance()));
}

TRect TSeriesMarks::OverlapBox(int index, const TSeriesMarkPosition& p) {
    TPlotCustomShape& format = FormatOf(index);
    TRect r = p.Bounds();
    if (FlatIn3D()) {
        // Only ArrowTo is projected. The box keeps its pixel offset from it and its size, the same
        // way DrawMark places it, so the test compares what is seen on the screen.
        const TPoint anchor = Canvas()->ProjectPoint(p.ArrowTo.X, p.ArrowTo.Y, FZPosition);
        const TPoint lt = Moved(anchor, int64_t(p.LeftTop.X) - p.ArrowTo.X, int64_t(p.LeftTop.Y) - p.ArrowTo.Y);
        r = {lt.X, lt.Y, ClampPixel(double(int64_t(lt.X) + p.Width)), ClampPixel(double(int64_t(lt.Y) + p.Height))};
    }
    auto grow = [](int& edge, int64_t by) { edge = ClampPixel(double(edge + by)); };
    if (format.Pen().Visible()) {
        grow(r.Right, format.Pen().Width());
        grow(r.Bottom, format.Pen().Width());
    }
    // A positive shadow size widens the box to the right or bottom, a negative one to the left or
    // top; zero leaves the edges alone.
    const TPlotShadow& shadow = format.Shadow();
    if (shadow.HorizSize() > 0) grow(r.Right, shadow.HorizSize());
    else grow(r.Left, shadow.HorizSize());
    if (shadow.VertSize() > 0) grow(r.Bottom, shadow.VertSize());
    else grow(r.Top, shadow.VertSize());
    return r;
}

void TSeriesMarks::ResetOverlapIndex() { FOverlap = {}; }

// Needs the marks before index to be in FPositions already. The index is extended step by step
// from Next, so each earlier mark is boxed once per drawing. Only the position passed in changes;
// it is not stored here.
void TSeriesMarks::AvoidOverlap(int first, int index, TSeriesMarkPosition& position) {
    const TRect r = OverlapBox(index, position);
    // The earlier marks are final while one drawing goes up the indexes;
    // another start (or going back) rebuilds.
    if (FOverlap.First != first || index < FOverlap.Next) {
        FOverlap = {};
        FOverlap.First = FOverlap.Next = std::max(first, 0);
    }
    for (; FOverlap.Next < index; ++FOverlap.Next)
        if (const TSeriesMarkPosition* p = FPositions.Position(FOverlap.Next)) {
            const TRect b = OverlapBox(FOverlap.Next, *p);
            FOverlap.MaxWidth = std::max(FOverlap.MaxWidth, b.Right - b.Left);
            FOverlap.ByLeft.emplace(b.Left, b);
        }
    // r stays as it was: each box it meets moves the mark by its own overlap.
    int64_t dy = 0;
    // A box further left than the widest one cannot reach r. With r.Left 100 and MaxWidth 30 the
    // search starts at 70, as a box starting at 69 ends at 99 at the latest. It stops at the first
    // box starting at or beyond r.Right.
    const int64_t from = int64_t(r.Left) - FOverlap.MaxWidth;
    for (auto it = FOverlap.ByLeft.lower_bound(int(std::max<int64_t>(from, INT32_MIN)));
         it != FOverlap.ByLeft.end() && it->first < r.Right; ++it) {
        const TRect& b = it->second;
        if (!Intersect(r, b)) continue;
        // A mark that starts above the box goes up, otherwise down. With r from 50 to 70, a box
        // from 60 to 80 gives -10 and one from 40 to 60 gives +10. Shifts from several boxes add
        // up and may cancel out.
        if (r.Top < b.Top) dy -= int64_t(r.Bottom) - b.Top;
        else dy += int64_t(b.Bottom) - r.Top;
    }
    if (dy == 0) return;
    // ArrowTo moves with the box, since OverlapBox and DrawMark place the box relative to it.
    // ArrowFrom stays at the point, so only the arrow's length changes.
    position.LeftTop = Moved(position.LeftTop, 0, dy);
    position.ArrowTo = Moved(position.ArrowTo, 0, dy);
}

// The caller's position is updated too when a custom one is stored. Drawing goes from back to
// front: callout, frame, then text.
void TSeriesMarks::DrawMark(int index, TColor colour, const std::string& text, TSeriesMarkPosition& position) {
    // Comes before the canvas check, so the position is remembered even when nothing can be drawn.
    ApplyStoredPosition(index, position);
    TPlotCanvas3D* canvas = Canvas();
    if (!canvas) return;
    TPlotCanvas3D& c = *canvas;
    TPlotCustomShape& format = FormatOf(index);
    // Drawn first, so a filled frame covers the arrow's end where the two meet.
    if (FCallout->Visible() || FCallout->Arrow().Visible())
        FCallout->DrawCallout(colour, position.ArrowFrom, position.ArrowTo, FZPosition);

    if (format.Transparent()) {
        c.ClearBrush();
        c.SetBkMode(gdi::TRANSPARENT);
    } else {
        c.AssignBrush(format.Brush(), format.Color());
    }
    c.SelectPen(format.Pen());

    TRect bounds = position.Bounds();
    // The same re-anchoring as in OverlapBox; the two must stay alike, or marks would be moved
    // apart by boxes other than those drawn.
    if (FlatIn3D()) {
        const TPoint anchor = c.ProjectPoint(position.ArrowTo.X, position.ArrowTo.Y, FZPosition);
        const TPoint lt = Moved(anchor, int64_t(position.LeftTop.X) - position.ArrowTo.X,
                                int64_t(position.LeftTop.Y) - position.ArrowTo.Y);
        bounds = {lt.X, lt.Y, ClampPixel(double(int64_t(lt.X) + position.Width)),
                  ClampPixel(double(int64_t(lt.Y) + position.Height))};
    }
    // Reduces full turns, 370 to 10, and keeps the sign, so -90 stays -90.
    const int angle = FAngle % 360;
    if (!format.Transparent()) {
        // One unit of depth away from the text, which is drawn at FZPosition itself.
        format.DrawRectRotated(bounds, angle, FZPosition + 1);
    } else if (format.Pen().Visible()) {
        // A transparent mark keeps its frame, with nothing inside.
        c.ClearBrush();
        c.SelectPen(format.Pen());
        if (angle == 0) {
            c.Rectangle(bounds);
        } else {
            const double a = angle * std::numbers::pi / 180, cs = std::cos(a), sn = std::sin(a);
            const int cx = int((int64_t(bounds.Left) + bounds.Right) / 2);
            const int cy = int((int64_t(bounds.Top) + bounds.Bottom) / 2);
            TPoint corners[] = {{bounds.Left, bounds.Top}, {bounds.Right, bounds.Top},
                                {bounds.Right, bounds.Bottom}, {bounds.Left, bounds.Bottom}};
            for (TPoint& q : corners) {
                const double dx = double(q.X) - cx, dy = double(q.Y) - cy;
                // Turns each corner about the centre, counter-clockwise for a positive angle as y
                // grows downwards: at 90 degrees the offset (10, 0) becomes (0, -10).
                q = {ClampPixel(double(Round(dx * cs + dy * sn)) + cx), ClampPixel(double(Round(-dx * sn + dy * cs)) + cy)};
            }
            c.Polygon(corners);
        }
    }

    c.ClearBrush();
    c.SetBkMode(gdi::TRANSPARENT);
    c.SetTextAlign(gdi::TA_CENTER);
    // Has to come before FontHeight below, which gives the line spacing in the selected font.
    c.AssignFont(format.Font());
    TRect tr = bounds;
    tr.Left += 2;
    const int fontHeight = c.FontHeight();
    const int64_t penWidth = format.Pen().Visible() ? format.Pen().Width() : 0;
    const int cx = int((int64_t(tr.Left) + tr.Right) / 2), cy = int((int64_t(tr.Top) + tr.Bottom) / 2);
    const bool atDepth = c.SupportsSolid3D();
    const std::vector<std::string> lines = MarkLines(text);
    for (size_t k = 0; k < lines.size(); ++k) {
        const int64_t along = int64_t(k) * fontHeight;
        if (angle == 0) {
            // With the top at 100, a visible pen of width 1 and a font height of 14, the first
            // line starts at 101 and the second at 115.
            const int y = ClampPixel(double(tr.Top + along + penWidth));
            if (atDepth) c.TextOutAtDepth(cx, y, FZPosition, lines[k]);
            else c.TextOut(cx, y, lines[k]);
        } else {
            const double a = angle * std::numbers::pi / 180;
            // The line's offset from the box centre, turned by the angle below. For a box 20 high
            // and a font height of 14, the first two lines get -10 and 4. At 90 degrees this
            // places them at cx - 8 and cx + 6, so the lines follow each other to the right.
            const double b = double(along + cy - tr.Bottom);
            const int x = ClampPixel(double(Round(std::sin(a) * b)) + cx + (angle == 90 ? 2 : 0));
            const int y = ClampPixel(double(cy + Round(std::cos(a) * b)));
            if (atDepth) c.RotatedTextAtDepth(x, y, FZPosition, lines[k], angle);
            else c.RotatedTextOut(x, y, lines[k], angle);
        }
    }
    // Centred alignment would otherwise stay on the canvas and shift text drawn after the marks.
    c.SetTextAlign(gdi::TA_LEFT);
}

int TSeriesMarks::Clicked(int x, int y) const {
    // Into the marks' depth plane (flat charts: the screen's).
    if (TPlotCanvas3D* c = Canvas(); c && FSeries->ParentChart()->View3D()) c->ScreenTo3D(x, y, FZPosition);
    const int every = EveryNth();
    // Starts at 0 and steps like the test i % every in DrawAllMarks, so entries left from a
    // smaller DrawEvery are passed over.
    for (int i = 0; i < FPositions.Count(); i += every) {
        const TSeriesMarkPosition* p = FPositions.Position(i);
        if (!p) continue;
        const TRect r = p->Bounds();
        // The right and bottom edges do not belong to the box. Where boxes overlap, the lowest
        // index wins.
        if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return i;
    }
    return -1;
}

// ---- The series' side

void TChartSeries::DrawAllMarks() {
    if (!ParentChart()) return;
    TCustomAxisPanel& chart = *ParentChart();
    TPlotCanvas3D& c = chart.Canvas();
    TSeriesMarks& marks = Marks();
    marks.SetZPosition(MiddleZ);
    // The boxes come from positions that this drawing is about to replace.
    marks.ResetOverlapIndex();
    const int every = marks.EveryNth();
    // Fonts zoom with the 3D view on a canvas that draws text flat.
    const double savedZoom = c.FontZoom;
    const TView3DOptions& view = chart.View3DOptions();
    // Set before the loop, because the widths and heights measured there must include the zoom the
    // text is drawn with.
    if (chart.View3D() && !c.SupportsSolid3D() && view.ZoomText() && view.Zoom() != 100) c.FontZoom = view.Zoom();
    TSeriesMarkPosition position;
    for (int i = std::max(FirstVisibleIndex(), 0); i <= LastVisibleIndex(); ++i) {
        if (i % every != 0 || IsNullPoint(i)) continue;
        const std::string text = MarkText(i);
        if (text.empty()) continue;
        TPlotCustomShape& format = marks.FormatOf(i);
        if (!format.Visible()) continue;
        c.AssignFont(format.Font());
        const TChartPen& pen = format.Pen();
        const int w = pen.Visible() ? ClampPixelInt(2 * int64_t(pen.Width())) : 1;
        const std::vector<std::string> lines = MarkLines(text);
        int widest = 0;
        for (const std::string& line : lines) widest = std::max(widest, c.TextWidth(line));
        position = {};
        // Room for the widest line, one W as side margin and the pen on both sides. With widest
        // 40, W 10, pen width 1, font height 14 and two lines, w is 2, the width 52 and the height
        // 30.
        position.Width = ClampPixelInt(int64_t(widest) + c.TextWidth("W") + (pen.Visible() ? w : 0));
        position.Height = ClampPixelInt(int64_t(lines.size()) * c.FontHeight() + w);
        position.ArrowTo = {XScreenPos(i), YScreenPos(i)};
        position.ArrowFrom = position.ArrowTo;
        // Centred over the point, with the box's last pixel row on it. For the point (200, 150)
        // and a box of 52 by 30 the corner is (174, 121), so the exclusive bottom edge is 151.
        position.LeftTop = Moved(position.ArrowTo, -(position.Width / 2), -int64_t(position.Height) + 1);
        DrawPointMark(i, text, position);
    }
    c.FontZoom = savedZoom;
}

// Passes the position on as computed: neither RaiseByCallout nor AvoidOverlap is applied here, so
// the box sits directly on its point unless a custom position is stored.
void TChartSeries::DrawPointMark(int index, const std::string& text, TSeriesMarkPosition& position) {
    Marks().DrawMark(index, PointColor(index), text, position);
}

} // namespace sx
