/*
 * Sets up a custom series to show pointers without a line or an area. The constructor and Assign
 * end in the same ApplyOwnLook, so a copy from another kind of series keeps the point look.
 * Gallery variants come from one table that pairs a caption with the change it makes.
 * FillSubGallery lists the captions and ApplySubGalleryVariant runs the entry at the chosen place,
 * so the table's order ties the two together.
 */
#include "chart/types/point.h"

#include "chart/base/chartmessages.h"
#include "chart/control/axispanel.h"
#include "chart/types/seriesprops.h"

namespace sx {

namespace {
namespace p = seriesprops;
constexpr TPropInfo PointProps[] = {p::ClickableLine, p::Pointer, p::Stacked};

void PointerStyleOf(TCustomSeries& s, TSeriesPointerStyle style) { s.Pointer().SetStyle(style); }

// An entry's place, counted from 1, is its variant number, so inserting a row renumbers those
// after it.
constexpr TGalleryVariant PointVariants[] = {
    {msgSubColors, [](TCustomSeries& s) { s.SetColorEachPoint(true); }},
    {msgSubMarks, [](TCustomSeries& s) { s.Marks().SetVisible(true); }},
    {msgSubHollow, [](TCustomSeries& s) { s.Pointer().Brush().SetStyle(bsClear); }},
    {msgSubNoBorder, [](TCustomSeries& s) { s.Pointer().Pen().SetVisible(false); }},
    {msgSubGradient, [](TCustomSeries& s) { s.Pointer().Gradient().SetVisible(true); }},
    {msgSubPoint2D, [](TCustomSeries& s) { s.Pointer().SetDraw3D(false); }},
    {msgSubTriangle, [](TCustomSeries& s) { PointerStyleOf(s, psTriangle); }},
    {msgSubStar, [](TCustomSeries& s) { PointerStyleOf(s, psStar); }},
    {msgSubCircle,
     [](TCustomSeries& s) {
         PointerStyleOf(s, psCircle);
         s.Pointer().SetHorizSize(8);
         s.Pointer().SetVertSize(8);
     }},
    {msgSubDownTriangle, [](TCustomSeries& s) { PointerStyleOf(s, psDownTriangle); }},
    {msgSubCross, [](TCustomSeries& s) { PointerStyleOf(s, psCross); }},
    {msgSubDiamond, [](TCustomSeries& s) { PointerStyleOf(s, psDiamond); }},
};
} // namespace

SX_DEFINE_CLASS(TPointSeries, TCustomSeries, PointProps)

TPointSeries::TPointSeries(TComponent* owner) : TCustomSeries(owner) { ApplyOwnLook(); }

void TPointSeries::ApplyOwnLook() {
    Pointer().SetVisible(true);
    SetDrawArea(false);
    SetLinePresent(false);
    SetClickableLine(false);
    Marks().Callout().SetLength(0);
}

// The look must come after the copy, which could otherwise overwrite it. A callout length set on
// the source is lost even between two point series, as it goes back to 0.
void TPointSeries::Assign(const TPersistent& source) {
    TCustomSeries::Assign(source);
    ApplyOwnLook();
}

// Turning it off leaves the pointer on clPlotColor; a colour it had before is not brought back.
void TPointSeries::SetColorEachPoint(bool v) {
    TCustomSeries::SetColorEachPoint(v);
    if (v) Pointer().SetColor(clPlotColor);
}

std::span<const TGalleryVariant> TPointSeries::GalleryVariants() { return PointVariants; }

void TPointSeries::FillSubGallery(const std::function<void(const std::string&)>& add) const {
    TCustomSeries::FillSubGallery(add);
    for (const TGalleryVariant& v : PointVariants) add(ChartMessages[v.Caption]);
}

// Variant 1 is msgSubColors, 7 is msgSubTriangle and 12 is msgSubDiamond; 0 and numbers past 12
// change nothing.
void TPointSeries::ApplySubGalleryVariant(int variant) {
    if (variant >= 1 && variant <= int(std::size(PointVariants))) PointVariants[variant - 1].Apply(*this);
}

void TPointSeries::PrepareForGallery(bool colours) {
    TCustomSeries::PrepareForGallery(colours);
    TCustomAxisPanel* chart = ParentChart();
    // A series without a chart takes 6, as does a chart exactly 50 wide.
    const int size = chart && chart->width() < 50 ? 4 : 6;
    Pointer().SetHorizSize(size);
    Pointer().SetVertSize(size);
    if (chart && chart->SeriesCount() > 1 && chart->GetSeries(1) == this) Pointer().SetStyle(psTriangle);
}

} // namespace sx
