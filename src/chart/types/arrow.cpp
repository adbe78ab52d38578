/*
 * Draws one arrow per point by extending the point series with two more value lists for the arrow
 * ends. AddArrowPoint hands the end values over through the lists' TempValue and lets the normal
 * point adding store all coordinates at one index. DrawPoint turns both ends into pixels, and the
 * range methods take in the ends as well as the starts, so that the axes cover whole arrows. The
 * head's size is kept in the pointer and not in the series.
 */
#include "chart/types/arrow.h"

#include "chart/base/chartmessages.h"
#include "chart/canvas/plotcanvas3d.h"
#include "chart/control/axispanel.h"
#include "chart/series/sampledraws.h"
#include "chart/types/seriesprops.h"

#include <algorithm>

namespace sx {

namespace {
using Arrow = TArrowSeries;
// ArrowWidth and ArrowHeight are stored in the pointer, so these entries and Pointer reach the
// same two numbers.
constexpr TPropInfo ArrowProps[] = {
    Prop<&Arrow::ArrowHeight, &Arrow::SetArrowHeight>("ArrowHeight", TPropKind::Integer, 4),
    Prop<&Arrow::ArrowWidth, &Arrow::SetArrowWidth>("ArrowWidth", TPropKind::Integer, 4),
    seriesprops::Pointer,
};
// The point series' variants before its pointer styles.
constexpr int OwnVariants = 6;
} // namespace

SX_DEFINE_CLASS(TArrowSeries, TPointSeries, ArrowProps)

TArrowSeries::TArrowSeries(TComponent* owner) : TPointSeries(owner) {
    // Passing this as owner adds each list to the series' own lists, which free it; the two
    // pointers kept here must not be deleted. Created after X and Y, EndX comes before EndY in
    // that order.
    FEndX = new TChartValueList(this, ChartMessages[msgValuesEndX]);
    FEndY = new TChartValueList(this, ChartMessages[msgValuesEndY]);
    XValues().SetDefaultDateTime(true);
    FEndX->SetDefaultDateTime(true);
    // An arrow that starts outside the visible X range can still reach into it.
    VisibleRangeByX = false;
    Pointer().SetInflateMargins(false);
    Marks().Frame().SetVisible(false);
    Marks().SetTransparent(true);
}

int TArrowSeries::AddArrowPoint(double x0, double y0, double x1, double y1, const std::string& label,
                                TColor colour) {
    // The end values must be in place before AddXYPoint, which inserts each list's TempValue; set
    // afterwards, they would miss this point.
    FEndX->TempValue = x1;
    FEndY->TempValue = y1;
    return AddXYPoint(x0, y0, label, colour);
}

void TArrowSeries::FillSubGallery(const std::function<void(const std::string&)>& add) const {
    // Calls the grandparent on purpose: going through TPointSeries would bring in its pointer
    // styles too. Only the first OwnVariants captions are then added.
    TCustomSeries::FillSubGallery(add);
    const auto variants = GalleryVariants();
    for (int i = 0; i < OwnVariants && i < int(variants.size()); ++i) add(ChartMessages[variants[size_t(i)].Caption]);
}

void TArrowSeries::ApplySubGalleryVariant(int variant) {
    // Passes on 1 to 6, the numbers offered by FillSubGallery; 7 and above would be pointer styles
    // and are ignored.
    if (variant >= 1 && variant <= OwnVariants) TPointSeries::ApplySubGalleryVariant(variant);
}

void TArrowSeries::DrawPoint(int i) {
    TCustomAxisPanel* chart = ParentChart();
    if (!chart) return;
    TPlotCanvas3D& canvas = chart->Canvas();
    const TColor colour = PointColor(i);
    const bool is3D = chart->View3D();
    // In 3D the pointer sets up the canvas for the solid arrow; in 2D only its pen is selected, in
    // the point's colour.
    if (is3D) Pointer().PrepareCanvas(canvas, colour);
    else canvas.SelectPenColor(Pointer().Pen(), colour);
    const TPoint from{XScreenPos(i), YScreenPos(i)};
    const TPoint to{CalcXPos(FEndX->Value(i)), CalcYPos(FEndY->Value(i))};
    canvas.Arrow(is3D, from, to, ArrowWidth(), ArrowHeight(), StartZ);
}

double TArrowSeries::HighestX() const {
    const double x = TPointSeries::HighestX();
    // The statistics of an empty list are 0, which would wrongly pull the range to 0, hence the
    // count test. Starts up to 20 and ends up to 35 give 35.
    return FEndX->Count() > 0 ? std::max(x, FEndX->HighestValue()) : x;
}
double TArrowSeries::LowestX() const {
    const double x = TPointSeries::LowestX();
    return FEndX->Count() > 0 ? std::min(x, FEndX->LowestValue()) : x;
}
double TArrowSeries::HighestY() const {
    const double y = TPointSeries::HighestY();
    return FEndY->Count() > 0 ? std::max(y, FEndY->HighestValue()) : y;
}
double TArrowSeries::LowestY() const {
    const double y = TPointSeries::LowestY();
    return FEndY->Count() > 0 ? std::min(y, FEndY->LowestValue()) : y;
}

int TArrowSeries::AddRandomValues(int n) {
    const TSampleBounds b = SampleBounds(n);
    const int64_t across = Round(n * b.StepX), up = Round(b.SpanY);
    // Stays the result when n is 0 or less and nothing is added.
    int last = -1;
    for (int k = 0; k < n; ++k) {
        // Four separate statements fix the order of the random draws, which function arguments
        // would leave open. Each end is offset from its own start, so it can lie beyond the area
        // the starts are taken from.
        const double x0 = b.MinX + samples::Below(across);
        const double y0 = b.MinY + samples::Below(up);
        const double x1 = x0 + samples::Below(across);
        const double y1 = y0 + samples::Below(up);
        last = AddArrowPoint(x0, y0, x1, y1);
    }
    return last;
}

void TArrowSeries::PrepareForGallery(bool colours) {
    TPointSeries::PrepareForGallery(colours);
    // Three arrows with heads of 12 by 12 take the place of the usual samples and the default size
    // of 4.
    FillWithSamples(3);
    SetArrowWidth(12);
    SetArrowHeight(12);
    if (!colours) SetSeriesColor(clSilver);
}

bool TArrowSeries::DiffersFrom(const TChartSeries& source) const {
    // Only a series of its own class can stand in for it (the gallery greys the others).
    return source.InheritsFrom(ClassType());
}

} // namespace sx
