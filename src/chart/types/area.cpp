/*
 * Draws area series, vertical and horizontal, on top of the general line series: the constructor
 * switches on the filled region and the line, and the base class does the drawing. MultiArea has
 * no storage of its own and only translates the base's stack mode. An optional origin feeds both
 * the pixel where the fill starts and the series' value range, so the axis has room for it. The
 * horizontal variant exchanges the roles of X and Y and moves its marks to the right. The gallery
 * table supplies both the captions and the actions of the sub-variants.
 */
#include "chart/types/area.h"

#include "chart/base/chartmessages.h"
#include "chart/canvas/plotcanvas3d.h"
#include "chart/control/axispanel.h"
#include "chart/types/seriesprops.h"

#include <algorithm>

namespace sx {

namespace {
namespace p = seriesprops;
// Listed in the order of TMultiArea, so maNone is 0, maStacked 1 and maStacked100 2; a value added
// to the enumeration needs its name at the same place.
constexpr const char* MultiAreaNames[] = {"maNone", "maStacked", "maStacked100"};
using AreaSeries = TAreaSeries;
// YOrigin has no fixed default in its entry but a test that holds when it differs from 0.
// MultiArea writes through SetMultiArea and so changes the stack mode of the base.
constexpr TPropInfo AreaProps[] = {
    p::AreaBrush,
    p::AreaChartBrush,
    p::AreaColor,
    p::AreaLinesPen,
    p::ClickableLine,
    p::ColorEachLine,
    p::Dark3D,
    p::DrawArea,
    p::Gradient,
    p::InvertedStairs,
    NamedProp<&AreaSeries::MultiArea, &AreaSeries::SetMultiArea>("MultiArea", TPropKind::Enumeration, MultiAreaNames, maNone),
    p::Pointer,
    p::Stairs,
    p::Transparency,
    Prop<&AreaSeries::UseYOrigin, &AreaSeries::SetUseYOrigin>("UseYOrigin", TPropKind::Boolean, 0),
    Prop<&AreaSeries::YOrigin, &AreaSeries::SetYOrigin>("YOrigin", TPropKind::Float, {},
                                      [](const TObject& o) { return static_cast<const AreaSeries&>(o).YOrigin() != 0; }),
};

// An unchecked cast: variants that use it may be applied only to an area series, as
// ApplySubGalleryVariant does by passing itself.
TAreaSeries& Area(TCustomSeries& s) { return static_cast<TAreaSeries&>(s); }

// The position in this table plus one is the variant number, so inserting a row renumbers all that
// follow. FillSubGallery lists the captions in the same order.
constexpr TGalleryVariant AreaVariants[] = {
    {msgSubStairs, [](TCustomSeries& s) { s.SetStairs(true); }},
    {msgSubMarks, [](TCustomSeries& s) { s.Marks().SetVisible(true); }},
    {msgSubColors, [](TCustomSeries& s) { s.SetColorEachPoint(true); }},
    {msgSubHollow, [](TCustomSeries& s) { s.SetAreaBrush(bsClear); }},
    {msgSubNoLines, [](TCustomSeries& s) { s.AreaLinesPen().SetVisible(false); }},
    {msgGalleryStack, [](TCustomSeries& s) { Area(s).SetMultiArea(maStacked); }},
    {msgSubStack100, [](TCustomSeries& s) { Area(s).SetMultiArea(maStacked100); }},
    {msgSubPoints, [](TCustomSeries& s) { s.Pointer().SetVisible(true); }},
    {msgSubGradient, [](TCustomSeries& s) { s.Gradient().SetVisible(true); }},
};
} // namespace

SX_DEFINE_CLASS(TAreaSeries, TCustomSeries, AreaProps)
SX_DEFINE_CLASS(THorizAreaSeries, TAreaSeries)

TAreaSeries::TAreaSeries(TComponent* owner) : TCustomSeries(owner) {
    // The base can draw a plain line; these two settings make it an area, and Assign repeats them
    // for the same reason.
    SetDrawArea(true);
    SetLinePresent(true);
    Pointer().SetVisible(false);
    SinglePointFunctionResult = false;
}

TMultiArea TAreaSeries::MultiArea() const {
    // Derived from the base's stack mode on every call, so the two can't disagree. A stack mode
    // with no area counterpart reads as maNone.
    switch (Stacked()) {
    case cssStack: return maStacked;
    case cssStack100: return maStacked100;
    default: return maNone;
    }
}

void TAreaSeries::SetMultiArea(TMultiArea v) {
    // Indexed by the value of TMultiArea, so it must keep that enumeration's order.
    static constexpr TCustomSeriesStack stacks[] = {cssNone, cssStack, cssStack100};
    // A number beyond maStacked100, such as 3 cast to the type, would read past the table; it is
    // ignored and the mode stays as it was.
    if (v <= maStacked100) SetStacked(stacks[v]);
}

void TAreaSeries::Assign(const TPersistent& source) {
    TCustomSeries::Assign(source);
    // Set after the base copy, so that the series stays a filled area whatever kind of series it
    // was copied from.
    SetDrawArea(true);
    SetLinePresent(true);
    const auto* s = dynamic_cast<const TAreaSeries*>(&source);
    // The origin exists only in another area series. From any other source the present origin is
    // kept and the pointers are hidden, as in a new area.
    if (s) {
        FUseYOrigin = s->FUseYOrigin;
        FYOrigin = s->FYOrigin;
    } else {
        Pointer().SetVisible(false);
    }
}

int TAreaSeries::GetOriginPos(int index) const {
    // The fixed origin takes precedence over the base's answer, whatever the stack mode.
    if (FUseYOrigin) return CalcPos(FYOrigin);
    return TCustomSeries::GetOriginPos(index);
}

double TAreaSeries::HighestY() const {
    const double r = TCustomSeries::HighestY();
    // The values lie on Y only while the series is vertical; a horizontal one widens its X range
    // instead. With values from 20 to 50 and an origin of 0, LowestY gives 0 and HighestY stays
    // 50.
    return FUseYOrigin && Vertical() ? std::max(r, FYOrigin) : r;
}
double TAreaSeries::LowestY() const {
    const double r = TCustomSeries::LowestY();
    return FUseYOrigin && Vertical() ? std::min(r, FYOrigin) : r;
}
double TAreaSeries::HighestX() const {
    const double r = TCustomSeries::HighestX();
    return FUseYOrigin && !Vertical() ? std::max(r, FYOrigin) : r;
}
double TAreaSeries::LowestX() const {
    const double r = TCustomSeries::LowestX();
    return FUseYOrigin && !Vertical() ? std::min(r, FYOrigin) : r;
}

bool TAreaSeries::DrawSeriesForward(int index) const {
    // Stacked areas follow the direction of the value axis alone: forward normally, backward when
    // it is inverted. A missing axis counts as not inverted.
    if (MultiArea() == maNone) return TCustomSeries::DrawSeriesForward(index);
    const TChartAxis* axis = ValueAxis();
    return !(axis && axis->Inverted());
}

void TAreaSeries::DrawPointRect(int legendIndex, const TRect& r, const TLegendSymbolLook& look) {
    TCustomSeries::DrawPointRect(legendIndex, r, look);
    // Painted after the base's symbol and over the same rectangle, so a visible gradient covers
    // the plain fill.
    if (Gradient().Visible() && ParentChart()) Gradient().Draw(ParentChart()->Canvas(), r);
}

void TAreaSeries::PrepareLegendSymbol(int legendIndex, TColor& back, TBrushStyle& style) {
    // An index of -1 stands for the series as a whole and takes its colour; other indexes take the
    // colour of that legend item.
    const TColor colour = legendIndex == -1 ? SeriesColor() : LegendItemColor(legendIndex);
    back = AreaColorOf(colour);
    // Besides filling its two results, the method leaves the area's line pen selected on the
    // canvas for the symbol that follows.
    if (ParentChart()) ParentChart()->Canvas().SelectPen(AreaLinesPen());
    style = AreaBrush();
}

std::span<const TGalleryVariant> TAreaSeries::GalleryVariants() { return AreaVariants; }

void TAreaSeries::FillSubGallery(const std::function<void(const std::string&)>& add) const {
    TCustomSeries::FillSubGallery(add);
    for (const TGalleryVariant& v : AreaVariants) add(ChartMessages[v.Caption]);
}

void TAreaSeries::ApplySubGalleryVariant(int variant) {
    // Variants count from 1: variant 6 takes entry 5, the stacked one. Numbers outside the table
    // change nothing.
    if (variant >= 1 && variant <= int(std::size(AreaVariants))) AreaVariants[variant - 1].Apply(*this);
}

THorizAreaSeries::THorizAreaSeries(TComponent* owner) : TAreaSeries(owner) {
    MakeHorizontal();
    // The categories now run along Y, so Y becomes the sorted list and X, which holds the values,
    // keeps the order of insertion.
    XValues().SetOrder(loNone);
    YValues().SetOrder(loAscending);
    Gradient().SetDirection(gdRightLeft);
}

void THorizAreaSeries::DrawPointMark(int index, const std::string& text, TSeriesMarkPosition& position) {
    const TMarksCallout& callout = Marks().Callout();
    // Summed in 64 bits, as are the positions below, so that large callout settings are clamped
    // rather than overflowing. A length of 10 and a distance of 2 give 12.
    const int64_t away = int64_t(callout.Length()) + callout.Distance();
    const int arrowY = position.ArrowTo.Y;
    // Centres the mark's height on the arrow's end.
    position.LeftTop.Y = ClampPixelInt(int64_t(arrowY) - position.Height / 2);
    // With 12 from above and a mark 40 wide, the left edge moves 32 to the right, while the
    // arrow's far end moves 12 and its near end only the distance, 2.
    position.LeftTop.X = ClampPixelInt(position.LeftTop.X + away + position.Width / 2);
    position.ArrowTo.X = ClampPixelInt(position.ArrowTo.X + away);
    // Both arrow ends share one Y, which makes the arrow horizontal.
    position.ArrowFrom.Y = arrowY;
    position.ArrowFrom.X = ClampPixelInt(int64_t(position.ArrowFrom.X) + callout.Distance());
    TAreaSeries::DrawPointMark(index, text, position);
}

} // namespace sx
