/*
 * Narrows the general custom series down to a plain line: the line is on, the pointer starts
 * hidden and assigning turns the area off. One table of captions and actions serves both the
 * gallery's list and the applying of a chosen variant. The horizontal series reuses all of this
 * and changes only the orientation and the ordering of its values.
 */
#include "chart/types/line.h"

#include "chart/base/chartmessages.h"
#include "chart/canvas/plotcanvas3d.h"
#include "chart/control/axispanel.h"
#include "chart/types/seriesprops.h"

namespace sx {

namespace {
namespace p = seriesprops;
constexpr TPropInfo LineProps[] = {
    // The series' own brush (LineBrush is its style).
    OwnedObjectProp<&TCustomChartElement::Brush>("Brush"),
    p::ClickableLine, p::ColorEachLine, p::Dark3D, p::InvertedStairs, p::LineBrush, p::LineHeight,
    p::OutLine,       p::Pointer,       p::Stacked, p::Stairs,
};

// Variant 0 is "Normal".
constexpr TGalleryVariant LineVariants[] = {
    {msgSubStairs, [](TCustomSeries& s) { s.SetStairs(true); }},
    {msgSubPoints, [](TCustomSeries& s) { s.Pointer().SetVisible(true); }},
    {msgSubHeight, [](TCustomSeries& s) { s.SetLineHeight(5); }},
    {msgSubHollow, [](TCustomSeries& s) { s.SetLineBrush(bsClear); }},
    {msgSubColors, [](TCustomSeries& s) { s.SetColorEachPoint(true); }},
    {msgSubMarks, [](TCustomSeries& s) { s.Marks().SetVisible(true); }},
    {msgSubNoBorder, [](TCustomSeries& s) { s.LinePen().SetVisible(false); }},
};
} // namespace

SX_DEFINE_CLASS(TLineSeries, TCustomSeries, LineProps)
SX_DEFINE_CLASS(THorizLineSeries, TLineSeries)

TLineSeries::TLineSeries(TComponent* owner) : TCustomSeries(owner) {
    SetLinePresent(true);
    Pointer().SetVisible(false);
    // A calculated single value shows as two points across the source.
    SinglePointFunctionResult = false;
}

void TLineSeries::Assign(const TPersistent& source) {
    TCustomSeries::Assign(source);
    // This follows the base assignment, which could otherwise bring back the source's visible
    // pointer. Another line series keeps the pointer setting it passes on.
    if (!dynamic_cast<const TLineSeries*>(&source)) Pointer().SetVisible(false);
    SetDrawArea(false);
    SetLinePresent(true);
}

void TLineSeries::PrepareLegendSymbol(int, TColor&, TBrushStyle& style) {
    if (ParentChart()) ParentChart()->Canvas().SelectPen(LinePen());
    style = LineBrush();
}

std::span<const TGalleryVariant> TLineSeries::GalleryVariants() { return LineVariants; }

void TLineSeries::FillSubGallery(const std::function<void(const std::string&)>& add) const {
    TCustomSeries::FillSubGallery(add);
    // Captions go out in table order, because ApplySubGalleryVariant finds its entry by that
    // position.
    for (const TGalleryVariant& v : LineVariants) add(ChartMessages[v.Caption]);
}

void TLineSeries::ApplySubGalleryVariant(int variant) {
    // Numbers start at 1 for the table: variant 3 applies entry 2, a line height of 5. Zero and
    // numbers past the table change nothing.
    if (variant >= 1 && variant <= int(std::size(LineVariants))) LineVariants[variant - 1].Apply(*this);
}

THorizLineSeries::THorizLineSeries(TComponent* owner) : TLineSeries(owner) {
    MakeHorizontal();
    // Points are ordered by Y here, so their X values may jump about and cannot delimit the
    // visible range.
    VisibleRangeByX = false;
    XValues().SetOrder(loNone);
    YValues().SetOrder(loAscending);
}

} // namespace sx
