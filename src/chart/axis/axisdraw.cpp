// What an axis draws and the room it takes: label texts and styles, where
// labels go and which ones overlapping labels drop, the bands of title,
// labels and ticks, and the axis line, ticks, minor ticks and grid.
#include "chart/axis/axis.h"

#include "chart/base/plotutils.h"
#include "chart/canvas/plotcanvas3d.h"
#include "chart/control/axispanel.h"
#include "chart/series/series.h"
#include "platform/datetime.h"
#include "platform/formatfloat.h"

#include <algorithm>
#include <cmath>

namespace sx {

namespace {
using namespace gdi;

// Cuts the text at each '\r'. An inner empty line is kept, but a trailing '\r' adds none: "a\r\rb"
// gives three lines, "a\r" one. An empty text gives an empty list, so callers that need at least
// one line must see to it themselves.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at; (at = text.find('\r', start)) != std::string::npos; start = at + 1)
        lines.push_back(text.substr(start, at - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

bool Upright(int angle) { return angle == 0 || angle == 180; }
bool Sideways(int angle) { return angle == 90 || angle == 270; }
} // namespace

// ---------------------------------------------------------------- texts and styles

std::string TChartAxis::LabelText(double value) {
    // A negative value on a date axis gets no text of its own, though the chart's label event
    // below may still supply one.
    std::string text;
    if (!FIsDateTime) {
        text = FormatFloat(FAxisValuesFormat, value);
    } else if (value >= 0) {
        std::string format = FDateTimeFormat;
        // Without a format of its own the axis takes one suited to the span it shows, so the same
        // value can read differently once FRange changes.
        if (format.empty()) format = PickDateTimeFormat(FRange);
        text = FormatDateTime(format, value);
    }
    // The null series and index -1 tell a handler that this label belongs to a value and not to a
    // point. MaxLabelsWidth sets FNoLabelEvent so that mere measuring does not call the handler.
    if (!FNoLabelEvent && FChart && FChart->OnGetAxisLabel) FChart->OnGetAxisLabel(this, nullptr, -1, text);
    // Done after the event, so spaces in a handler's text break lines too. '\r' is the mark
    // SplitLines cuts at.
    if (FLabelsMultiLine) std::replace(text.begin(), text.end(), ' ', '\r');
    return text;
}

TAxisLabelStyle TChartAxis::EffectiveLabelStyle() const {
    return FLabelStyle == talAuto ? DefaultLabelStyle() : FLabelStyle;
}

// Looks at the active series that use this axis. The first one whose YMandatory matches the axis
// direction and which has a text for point 0 decides for texts. With series but no such text the
// axis shows values, and with no series at all it shows nothing.
TAxisLabelStyle TChartAxis::DefaultLabelStyle() const {
    if (!FChart) return talNone;
    bool used = false;
    for (TChartSeries* s : FChart->SeriesList()) {
        if (!s->Active() || !s->UsesAxis(this)) continue;
        used = true;
        if (s->YMandatory() == FHorizontal && !s->Labels().GetLabel(0).empty()) return talText;
    }
    return used ? talValue : talNone;
}

// One active series that spans more than a single Z is enough for values. Otherwise each slot is
// named by a text, which Draw gets through MakeDepthLabels.
TAxisLabelStyle TChartDepthAxis::DefaultLabelStyle() const {
    if (ParentChart())
        for (TChartSeries* s : ParentChart()->SeriesList())
            if (s->Active() && s->HighestZ() != s->LowestZ()) return talValue;
    return talText;
}

// ---------------------------------------------------------------- sizes

int TChartAxis::LabelExtent(double value) {
    // Measures the room one label takes along the axis. Upright text on a vertical axis and
    // sideways text on a horizontal one stack their lines in that direction, so line count times
    // font height applies, with at least one line for an empty text. In the other cases the widest
    // line counts. The canvas is left with the labels' font.
    TPlotCanvas3D* canvas = Canvas();
    if (!canvas || !canvas->Device()) return 0;
    canvas->AssignFont(*FLabelsFont);
    const std::string text = LabelText(value);
    const std::vector<std::string> lines = SplitLines(text);
    if ((FHorizontal && Sideways(FLabelsAngle)) || (!FHorizontal && Upright(FLabelsAngle)))
        return canvas->FontHeight() * std::max<int>(1, int(lines.size()));
    int widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, canvas->TextWidth(line));
    return widest;
}

// Gives the widest label's width for ExtentOf. It may leave the canvas with an item's font or the
// labels' font, so a caller that goes on measuring or drawing must assign its own font again.
int TChartAxis::MaxLabelsWidth() {
    TPlotCanvas3D* canvas = Canvas();
    if (!canvas || !canvas->Device()) return 0;
    if (FItems->Count() > 0) {
        // Measured as drawn: an empty text shows the value's label.
        int widest = 0;
        for (int i = 0; i < FItems->Count(); ++i) {
            TAxisItem& item = FItems->Item(i);
            const std::string text = item.Text().empty() ? LabelText(item.Value()) : item.Text();
            // Each item may have its own font, so it has to be assigned before that item's lines
            // are measured.
            canvas->AssignFont(item.Font());
            for (const std::string& line : SplitLines(text)) widest = std::max(widest, canvas->TextWidth(line));
        }
        return widest;
    }
    switch (EffectiveLabelStyle()) {
    case talValue: {
        double first = FMinimumValue, last = FMaximumValue;
        // The two end values are rounded to the step because the drawn labels are. With step 5, a
        // maximum of 97 is measured as "95", which may be narrower or wider than the raw limit.
        if (FRoundFirstLabel || (FIsDateTime && FExactDateTime)) {
            const double step = LabelsIncrement();
            if (step > 0) {
                first = std::trunc(first / step) * step;
                last = std::trunc(last / step) * step;
            }
        }
        // Silences the label event for these two trial texts. The flag must be cleared again at
        // once, or the drawn labels would miss the event as well.
        FNoLabelEvent = true;
        const std::string a = LabelText(first), b = LabelText(last);
        FNoLabelEvent = false;
        canvas->AssignFont(*FLabelsFont);
        int lines = 0;
        // Just the two end labels stand for the whole range, and one blank is added as a margin.
        return std::max(FChart->MultiLineTextWidth(a, lines), FChart->MultiLineTextWidth(b, lines)) +
               canvas->TextWidth(" ");
    }
    case talMark: return FChart->MaxMarksWidth();
    case talText: return FChart->MaxLabelTextWidth();
    case talNone:
    case talAuto: break;
    }
    return 0;
}

// The room from the axis line to the labels. Ticks add to the line's width, while minor ticks
// start at the same place as ticks and so merely set a lower bound: pen width 1 and ticks of 4
// give 2 + 4 = 6, which minor ticks of 2 leave unchanged. The sum is 64 bits wide so that huge
// stored lengths cannot overflow before the clamp.
int TChartAxis::TicksAndLineSize() {
    int64_t size = 0;
    if (FAxisPen->Visible()) size += int64_t(FAxisPen->Width()) + 1;
    if (FTicks->Visible()) size += FTickLength;
    if (FMinorTicks->Visible()) size = std::max<int64_t>(size, FMinorTickLength);
    return ClampPixelInt(size);
}

// The room a text takes across the axis, away from the chart. A nonzero fixed size overrides
// measuring. Text running along the axis needs one font height, other text its width. A null text
// stands for the axis's labels, a given one is the title's caption.
int TChartAxis::ExtentOf(TPlotFont& font, int angle, int fixedSize, const std::string* text) {
    if (fixedSize != 0) return ClampPixelInt(fixedSize);
    TPlotCanvas3D* canvas = Canvas();
    if (!canvas || !canvas->Device()) return 0;
    canvas->AssignFont(font);
    if ((!FHorizontal && Sideways(angle)) || (FHorizontal && Upright(angle))) return canvas->FontHeight();
    if (text) return canvas->TextWidth(*text);
    const int width = MaxLabelsWidth();
    // MaxLabelsWidth may have switched the canvas to another font, so the requested one is put
    // back for the caller.
    canvas->AssignFont(font);
    return width;
}

int TChartAxis::LabelsExtent() { return ExtentOf(*FLabelsFont, FLabelsAngle, FLabelsSize, nullptr); }

// ---------------------------------------------------------------- layout

// Outward is up for the top axis, down for the bottom one, left for the
// left one and right for the right one.
static int OutwardSign(bool horizontal, bool otherSide) {
    // Screen y grows downward, so -1 means up for the top axis and left for the left one.
    return horizontal ? (otherSide ? -1 : 1) : (otherSide ? 1 : -1);
}

// The coordinate of the side of r where this axis stands. With MoveEdge it lets ReserveSpace treat
// the four sides alike.
int TChartAxis::EdgeOf(const TRect& r) const {
    if (FHorizontal) return FOtherSide ? r.Top : r.Bottom;
    return FOtherSide ? r.Right : r.Left;
}

// A positive n shrinks r on the axis's own side and leaves the other three sides alone.
void TChartAxis::MoveEdge(TRect& r, int n) const {
    if (FHorizontal) (FOtherSide ? r.Top += n : r.Bottom -= n);
    else (FOtherSide ? r.Right -= n : r.Left += n);
}

// Shifts p by the axis's position setting, in pixels or as a percentage of the rectangle's size
// across the axis. Positive settings move into the chart: 25 percent of a rectangle 200 high lifts
// a bottom axis by 50 pixels and lowers a top axis by 50.
int TChartAxis::OffsetPosition(const TRect& r, int p) const {
    if (FPositionPercent == 0) return p;
    double d = FPositionUnits == muPixels
                   ? FPositionPercent
                   : double(ClampPixel(FPositionPercent * 0.01 * (FHorizontal ? r.Bottom - r.Top : r.Right - r.Left)));
    if (FOtherSide) d = -d;
    return ClampPixel(FHorizontal ? p - d : p + d);
}

int TChartAxis::WallSize() const { return FChart ? FChart->GetAxisWallSize(this) : 0; }

// Works out where axis parts go, in one of two modes. With reserve, r shrinks from the outside in:
// title, labels, then wall and ticks. Without it r stays as it is, and the positions are built
// outward from its edge. The reserving mode does not set FPosAxis; Draw does that when asked to
// compute the line position.
void TChartAxis::ReserveSpace(TRect& r, bool reserve) {
    // Label texts, and so their widths, depend on this flag, so it is refreshed before anything is
    // measured.
    FIsDateTime = ShowsDateTime();
    const int out = OutwardSign(FHorizontal, FOtherSide);
    if (!reserve) {
        FPosAxis = OffsetPosition(r, EdgeOf(r));
        FPosLabels = FPosAxis + out * TicksAndLineSize();
        FPosTitle = FPosLabels + out * LabelsExtent();
        return;
    }
    // A depth axis takes no room from r. Its title just starts at the right edge.
    if (FIsDepthAxis) {
        FPosTitle = r.Right;
        return;
    }
    if (FTitle->Visible() && !FTitle->Caption().empty()) {
        // With r.Bottom at 300 and a title 20 high, the edge moves to 280 and the title starts
        // there. Labels 15 high then move it to 265, where they start in turn.
        MoveEdge(r, ExtentOf(FTitle->Font(), FTitle->Angle(), FTitleSize, &FTitle->Caption()));
        FPosTitle = EdgeOf(r);
    }
    if (FLabels) {
        MoveEdge(r, LabelsExtent());
        FPosLabels = EdgeOf(r);
    }
    const int rest = WallSize() + TicksAndLineSize();
    if (rest > 0) MoveEdge(r, rest);
    // Shifted last because a percentage refers to the rectangle that is left once all the room has
    // been taken, the same kind of rectangle Draw uses for the axis line.
    FPosTitle = OffsetPosition(r, FPosTitle);
    FPosLabels = OffsetPosition(r, FPosLabels);
}

// ---------------------------------------------------------------- drawing

int TChartAxis::ExactStepIndex(double step) const {
    // Finds the calendar step to use in place of a plain number of days. It starts at the entry
    // for FIncrement and moves up while the needed step is larger, stopping at dtOneYear. dtNone
    // means that ordinary arithmetic steps apply.
    if (!FIsDateTime || !FExactDateTime || FIncrement == 0) return dtNone;
    int index = FindDateTimeStep(FIncrement);
    if (index == dtNone) return dtNone;
    while (step > DateTimeStep[index] && index < dtOneYear) ++index;
    return index;
}

// Title and labels come first, since making the labels also gathers the tick positions that
// DrawLineTicksAndGrid needs. Pass false for computeLinePosition to keep an FPosAxis set earlier,
// for example by ReserveSpace without reserving.
void TChartAxis::Draw(bool computeLinePosition) {
    TPlotCanvas3D* canvas = Canvas();
    if (!canvas || !canvas->Device()) return;
    FIsDateTime = ShowsDateTime();
    if (computeLinePosition) FPosAxis = OffsetPosition(FChart->ChartRect, EdgeOf(FChart->ChartRect));
    if (FTitle->Visible() && !FTitle->Caption().empty()) {
        if (FIsDepthAxis) DrawTitle(FPosTitle, FChart->ChartRect.Bottom);
        else if (FHorizontal) DrawTitle(FICenterPos, FPosTitle);
        else DrawTitle(FPosTitle, FICenterPos);
    }
    // Ticks and the overlap test's memory belong to a single pass. Left over from the last one,
    // they would draw stale ticks and drop labels that now have room.
    FTicks2.clear();
    FHasLastLabel = false;
    // Custom items replace the computed labels entirely, whatever the label style says.
    if (FItems->Count() > 0) {
        DrawCustomLabels();
        DrawLineTicksAndGrid();
        return;
    }
    canvas->AssignFont(*FLabelsFont);
    // The walls of a 3D chart leave an opaque background in their brush's
    // colour behind; labels are written on the chart as it is.
    if (canvas->GetBkMode() != TRANSPARENT) canvas->SetBkMode(TRANSPARENT);
    const double step = LabelsIncrement();
    const int exact = ExactStepIndex(step);
    // A NaN limit fails the comparison, so no labels are made, yet the axis line is still drawn
    // below.
    if ((step > 0 || (exact >= dtHalfMonth && exact <= dtOneYear)) && FMaximumValue >= FMinimumValue) {
        switch (EffectiveLabelStyle()) {
        case talValue:
            // A handler for the next label takes precedence over the logarithmic labels too. A
            // logarithmic axis with an increment set gets evenly stepped value labels.
            if (FChart->OnGetNextAxisLabel) MakeEventLabels(step, exact);
            else if (FLogarithmic && FIncrement == 0) MakeLogLabels();
            else MakeValueLabels(step, exact);
            break;
        case talMark: MakeSeriesLabels(true); break;
        case talText:
            if (FIsDepthAxis) MakeDepthLabels();
            else MakeSeriesLabels(false);
            break;
        case talNone:
        case talAuto: break;
        }
    }
    DrawLineTicksAndGrid();
}

void TChartAxis::DrawValueLabel(double value) {
    const int p = CalcPosValue(value);
    // With FLabelsOnAxis off, a value exactly at either end of the axis loses both its label and
    // its tick.
    if (!FLabelsOnAxis && !(p > FIStartPos && p < FIEndPos)) return;
    // Either this line or DrawOneLabel records the tick, depending on FTickOnLabelsOnly, so one
    // label does not add its tick twice. In the second case a label that is not drawn leaves no
    // tick.
    if (!FTickOnLabelsOnly) AddTick(p);
    if (FLabels) DrawOneLabel(p, LabelText(value));
}

void TChartAxis::DrawCustomLabels() {
    // The stored limits decide, and no overlap test applies.
    for (int i = 0; i < FItems->Count(); ++i) {
        TAxisItem& item = FItems->Item(i);
        const double v = item.Value();
        if (v < FMinimum || v > FMaximum) continue;
        const int p = CalcPosValue(v);
        if (!FTickOnLabelsOnly) AddTick(p);
        // Labels off hides the custom ones too.
        if (FLabels && item.Visible()) DrawOneLabel(p, item.Text().empty() ? LabelText(v) : item.Text(), &item);
    }
}

// Sends a label to the right place for the axis's direction. For a depth axis p is a depth and not
// a screen coordinate. An item brings its own font here and its own frame in DrawLabelText;
// without one the axis's settings apply.
void TChartAxis::DrawOneLabel(int p, const std::string& text, TAxisItem* item) {
    if (FTickOnLabelsOnly) AddTick(p);
    TPlotCanvas3D& canvas = *Canvas();
    canvas.AssignFont(item ? item->Font() : *FLabelsFont);
    if (FIsDepthAxis) {
        const TView3DOptions& view = FChart->View3DOptions();
        if (view.Orthogonal() || view.Rotation() == 360) p += canvas.FontHeight() / 2;
        canvas.SetTextAlign(TA_LEFT);
        canvas.TextOutAtDepth(FPosLabels, FChart->ChartRect.Bottom, p, text);
    } else if (FHorizontal) {
        DrawLabelText(p, FPosLabels, FLabelsAngle, text, item);
    } else {
        DrawLabelText(FPosLabels, p, FLabelsAngle, text, item);
    }
}

// Writes labels from the maximum down to the minimum, so ticks are gathered in falling order of
// value. The starting value is a calendar boundary, a multiple of the step or the maximum itself.
void TChartAxis::MakeValueLabels(double step, int exact) {
    const double minimum = FMinimumValue, maximum = FMaximumValue;
    // Written as a negated comparison so that a step of 0 or a NaN, which make the quotient
    // infinite or NaN, also end here.
    if (!(std::fabs(FRange / step) < kMaxAxisLabels)) return;
    double t;
    if (exact >= dtOneDay && exact <= dtOneYear) t = TruncDateToStep(exact, maximum);
    else if (FloatToStr(minimum) != FloatToStr(maximum))
        t = FRoundFirstLabel ? std::trunc(maximum / step) * step : maximum;
    else t = maximum;
    // Rounding goes toward zero and can land above a negative maximum: with maximum -3 and step 5
    // it gives 0, and one step down brings -5.
    for (int guard = 0; t > maximum && guard <= kMaxAxisLabels; ++guard) StepValue(false, t, exact, step);
    // A range of nearly nothing, or a step too small to change the printed value, would write the
    // same text over and over, so one label has to do.
    if (FZeroRange || std::fabs(maximum - minimum) < kMinAxisRange || FloatToStr(t) == FloatToStr(t - step)) {
        DrawValueLabel(t);
        return;
    }
    const double bound = (minimum - kMinAxisIncrement) / (1 + kMinAxisIncrement);
    // The guard ends the loop even if stepping fails to move t.
    for (int guard = 0; t >= bound && guard <= kMaxAxisLabels; ++guard) {
        DrawValueLabel(t);
        StepValue(false, t, exact, step);
    }
}

// Labels climb from the minimum by factors of the base: with base 10, a minimum of 3 gives 3, 30,
// 300. The ticks must be gathered in rising order because DrawMinorTicks fills each logarithmic
// gap upward from its first tick.
void TChartAxis::MakeLogLabels() {
    double minimum = FMinimumValue;
    const double maximum = FMaximumValue;
    if (minimum == maximum) return;
    // Zero and negative limits have no logarithm, and multiplying them would not climb, so a small
    // positive start takes their place.
    if (minimum <= 0) minimum = minimum == 0 ? 0.1 : 1e-10;
    const bool minorGrid = FMinorGrid->Visible();
    // One extra tick a factor below the first label, and another above the last one after the
    // loop, give the minor grid gaps to fill at both ends of the axis.
    if (minorGrid) AddTick(CalcPosValue(minimum / FLogarithmicBase));
    double t = minimum, last = minimum;
    // The step limit ends the loop if the base is too small to make t grow.
    for (int steps = 0; t <= maximum && steps < kMaxLogSteps; ++steps) {
        DrawValueLabel(t);
        last = t;
        t *= FLogarithmicBase;
    }
    if (minorGrid) AddTick(CalcPosValue(last * FLogarithmicBase));
}

void TChartAxis::MakeEventLabels(double step, int exact) {
    double t = FMinimumValue;
    // Starts as true so that a handler which leaves it alone gets the ordinary labels. A handler
    // has to clear it to supply its own, and both t and stop carry over from call to call.
    bool stop = true;
    for (int i = 0; i <= 2000; ++i) {
        FChart->OnGetNextAxisLabel(this, i, t, stop);
        if (stop) {
            if (i == 0) MakeValueLabels(step, exact);
            return;
        }
        // The tolerance keeps values that miss a limit through rounding. Anything further out, or
        // NaN, ends the labels rather than being skipped.
        if (!(t >= FMinimumValue - 1e-7 && t <= FMaximumValue + 1e-7)) return;
        DrawValueLabel(t);
    }
}

// Labels points by index, with mark texts or label texts. For each index the first series with a
// nonempty text supplies both the text and the position; later series are not asked.
void TChartAxis::MakeSeriesLabels(bool marks) {
    std::vector<TChartSeries*> list;
    int first = -1, last = -1;
    for (TChartSeries* s : FChart->SeriesList()) {
        if (!s->Active() || !s->UsesAxis(this)) continue;
        list.push_back(s);
        // Must run before the indices are read. The loop then spans the smallest first to the
        // largest last index, and -1 marks a series with no visible points.
        s->CalcVisibleRange();
        if (s->FirstVisibleIndex() != -1 && (first == -1 || s->FirstVisibleIndex() < first))
            first = s->FirstVisibleIndex();
        last = std::max(last, s->LastVisibleIndex());
    }
    if (first == -1 || last == -1) return;
    // True when text runs along the axis, so that its width and not its height decides whether
    // neighbours collide.
    const bool useWidth = FHorizontal != Sideways(FLabelsAngle);
    TPlotCanvas3D& canvas = *Canvas();
    for (int i = first; i <= last; ++i) {
        std::string text;
        TChartSeries* owner = nullptr;
        for (TChartSeries* s : list) {
            if (s->FirstVisibleIndex() == -1 || i < s->FirstVisibleIndex() || i > s->LastVisibleIndex()) continue;
            text = marks ? s->MarkText(i) : s->Labels().GetLabel(i);
            // Called before the test for an empty text, so a handler can fill in a missing label,
            // or blank one to pass the index on to the next series.
            if (FChart->OnGetAxisLabel) FChart->OnGetAxisLabel(this, s, i, text);
            if (!text.empty()) {
                owner = s;
                break;
            }
        }
        if (!owner) continue;
        const double value = FHorizontal ? owner->XValues().Value(i) : owner->YValues().Value(i);
        if (value < FMinimumValue || value > FMaximumValue) continue;
        const int p = CalcPosValue(value);
        // Recorded ahead of the overlap test, so a label dropped for lack of room still has its
        // tick unless ticks follow labels.
        if (!FTickOnLabelsOnly) AddTick(p);
        if (!FLabels) continue;
        canvas.AssignFont(*FLabelsFont);
        int lines = 0;
        const int width = FChart->MultiLineTextWidth(text, lines);
        const int size = useWidth ? width : canvas.FontHeight() * lines;
        int half;
        if (FLabelsSeparation != 0 && FHasLastLabel) {
            // Half the label's size with the separation added on both sides. A size of 40 and a
            // separation of 10 percent add 8, giving 24 instead of 20.
            half = ClampPixelInt((size + int64_t(std::trunc(size * 0.02 * FLabelsSeparation))) / 2);
            // The new label may lie on either side of the last one, since positions can rise or
            // fall with the index. With the last label at 100 and both halves 24, one at 140 is
            // dropped (116 < 124) and one at 148 fits.
            const bool clear = p < FLastLabelPos ? FLastLabelPos - FLastLabelHalf >= p + half
                                                 : p - half >= FLastLabelPos + FLastLabelHalf;
            if (!clear) continue;
        } else {
            half = size / 2;
        }
        DrawOneLabel(p, text);
        // Updated for drawn labels alone, so a dropped label does not block the next one.
        FLastLabelPos = p;
        FLastLabelHalf = half;
        FHasLastLabel = true;
    }
}

void TChartAxis::MakeDepthLabels() {
    if (FChart->CountActiveSeries() == 0) return;
    // Slots are small whole numbers; other limits (NaN, huge) give none.
    if (!(std::fabs(FMinimumValue) < 1e9 && std::fabs(FMaximumValue) < 1e9)) return;
    const int64_t from = int64_t(std::trunc(FMinimumValue)), to = int64_t(std::trunc(FMaximumValue));
    for (int64_t v = from; v <= to && v - from <= kMaxAxisLabels; ++v) {
        // Slots run against the axis's values and the half centres each label in its slot: limits
        // -0.5 and 2.5 put slot 0 at 2, slot 1 at 1 and slot 2 at 0.
        const int p = CalcPosValue(FMaximumValue - double(v) - 0.5);
        if (!FTickOnLabelsOnly) AddTick(p);
        if (!FLabels) continue;
        std::string text = FChart->LegendSeriesTitle(int(v), true);
        if (FChart->OnGetAxisLabel) FChart->OnGetAxisLabel(this, nullptr, int(v), text);
        DrawOneLabel(p, text);
    }
}

// Draws labels and, through DrawTitle, the title. The angle and the axis's side choose the
// alignment, the anchor is pulled back for the number of lines, an optional frame is drawn, and
// then the lines follow one by one. The caller must have assigned the font.
void TChartAxis::DrawLabelText(int x, int y, int angle, const std::string& text, TPlotCustomShape* shape) {
    TPlotCanvas3D& canvas = *Canvas();
    const int fontHeight = canvas.FontHeight();
    const int h = fontHeight / 2;
    // Indexed by side + 2 * horiz, so the entries serve the left, right, bottom and top axis. T2
    // serves sideways text on vertical axes.
    const uint32_t T[4] = {TA_RIGHT, TA_LEFT, TA_CENTER, TA_CENTER | TA_BOTTOM};
    const uint32_t T2[2] = {TA_CENTER, TA_CENTER | TA_BOTTOM};
    const int side = FOtherSide ? 1 : 0, horiz = FHorizontal ? 1 : 0;
    uint32_t align = TA_LEFT;
    if (angle == 360) angle = 0;
    switch (angle) {
    case 0:
        if (FHorizontal || FLabelsAlign == alDefault) {
            align = T[side + 2 * horiz];
        } else if (FOtherSide) {
            align = TA_RIGHT;
            // Moves the anchor to the outer edge of the label band and aligns the text from there
            // instead of against the axis. LabelsExtent can change the canvas font, hence the
            // assignment after it.
            x += LabelsExtent();
            canvas.AssignFont(*FLabelsFont);
        } else {
            align = TA_LEFT;
            x -= LabelsExtent();
            canvas.AssignFont(*FLabelsFont);
        }
        if (!FHorizontal) y -= h;
        break;
    case 45:
        align = TA_LEFT;
        if (FHorizontal && FOtherSide) {
            const int w = canvas.TextWidth("Wj");
            x -= w;
            y -= w;
        } else if (FHorizontal) {
            // Shifts the start left and down by the text's run at 45 degrees, about 71 pixels for
            // a width of 100, so that its end and not its start lies at the tick.
            const int w = ClampPixel(canvas.TextWidth(text) * std::sin(M_PI / 4));
            x -= w;
            y += w;
        }
        break;
    case 90:
        if (FHorizontal) {
            align = T[side];
            x -= h;
        } else {
            align = T2[1 - side];
        }
        break;
    case 180:
        align = T[(1 - side) + 2 * horiz];
        if (!FHorizontal) y += h;
        break;
    case 270:
        if (FHorizontal) {
            align = T[1 - side];
            x += h;
        } else {
            align = T2[side];
        }
        break;
    default: align = TA_LEFT; break;
    }
    const int n = CountTextLines(text);
    // At 180 and 270 degrees the lines follow each other the opposite way, so the line step is
    // negative.
    const int d = angle == 180 || angle == 270 ? -fontHeight : fontHeight;
    if (FHorizontal) {
        if (angle == 0) y -= FOtherSide ? n * d : d;
        else if (Sideways(angle)) x -= ClampPixel(d * 0.5 * (n + 1));
        else if (angle == 180) y -= FOtherSide ? d : n * d;
    } else {
        // Centres the block of lines on the tick. The drawing loop advances before each line,
        // which this allows for: with a font height of 16 and two lines, y drops by 8 and 24, and
        // the lines start at y - 16 and y, filling y - 16 to y + 16.
        if (Upright(angle)) y -= ClampPixel(d * 0.5 * (n + 1));
        else if (angle == 90) x -= FOtherSide ? d : n * d;
        else if (angle == 270) x -= FOtherSide ? n * d : d;
    }
    const int z = FDepthPosition;
    // Labels without an item, and the title, share the format kept by the item list.
    if (!shape) shape = &FItems->Format();
    if (!shape->Transparent()) {
        const std::vector<std::string> lines = SplitLines(text);
        int widest = 0;
        for (const std::string& line : lines) widest = std::max(widest, canvas.TextWidth(line));
        const int64_t height = int64_t(fontHeight) * int64_t(lines.size());
        // y has been pulled back by a line already, so adding d gives the place of the first line.
        int64_t left = x, top = int64_t(y) + d;
        if (align & TA_BOTTOM) top -= height;
        if ((align & TA_HORZ_MASK) == TA_CENTER) left -= widest / 2;
        else if ((align & TA_HORZ_MASK) == TA_RIGHT) left -= widest;
        // Half the width of a "W" pads the frame on both sides, which scales the margin with the
        // font.
        const int half = canvas.TextWidth("W") / 2;
        TRect box{ClampPixel(double(left - half)), ClampPixel(double(top)), ClampPixel(double(left + widest + half)),
                  ClampPixel(double(top + height))};
        if (FChart->View3D()) {
            const TPoint a = canvas.ProjectPoint(box.Left, box.Top, z), b = canvas.ProjectPoint(box.Right, box.Bottom, z);
            box = {a.X, a.Y, b.X, b.Y};
        }
        shape->DrawRectRotated(box, FLabelsAngle, z);
    }
    canvas.SetTextAlign(align);
    for (const std::string& line : SplitLines(text)) {
        // The step comes before the text, matching the anchor pulled back above; changing one
        // without the other shifts every label by a line.
        if (angle == 0 || angle == 180) y += d;
        else if (Sideways(angle)) x += d;
        if (angle == 0) {
            if (FLabelsExponent) DrawExponentText(x, y, line);
            else canvas.TextOutAtDepth(x, y, z, line);
        } else {
            canvas.RotatedTextAtDepth(x, y, z, line, angle);
        }
    }
    canvas.SetTextAlign(TA_LEFT);
}

// Writes "1E5" as 1 with a small raised 5, leaving out the letter. A text without an exponent is
// drawn plainly.
void TChartAxis::DrawExponentText(int x, int y, const std::string& text) {
    TPlotCanvas3D& canvas = *Canvas();
    const size_t e = text.find_first_of("Ee");
    if (e == std::string::npos) {
        canvas.TextOutAtDepth(x, y, FDepthPosition, text);
        return;
    }
    const std::string base = text.substr(0, e), exponent = text.substr(e + 1);
    // Fetched before the small font is assigned, because the full-size one must come back for the
    // base and for any following line.
    TPlotFont* font = const_cast<TPlotFont*>(canvas.LastFont());
    const int raise = (canvas.FontHeight() - 1) / 2 - 2;
    const int baseWidth = canvas.TextWidth(base);
    TPlotFont small;
    if (font) small.Assign(*font);
    // Takes off a quarter: size 12 becomes 9. The exponent has to be measured in this font, the
    // base in the full-size one.
    small.SetSize(small.Size() - small.Size() / 4);
    canvas.AssignFont(small);
    const int exponentWidth = canvas.TextWidth(exponent);
    const bool left = (canvas.GetTextAlign() & TA_HORZ_MASK) == TA_LEFT;
    // Left-aligned text grows rightward from x, so the exponent follows the base by one pixel.
    // Otherwise the exponent is placed at x and the base moves left to make room.
    canvas.TextOutAtDepth(left ? x + baseWidth + 1 : x, y - raise, FDepthPosition, exponent);
    if (font) canvas.AssignFont(*font);
    canvas.TextOutAtDepth(left ? x : x - exponentWidth - 1, y, FDepthPosition, base);
}

void TChartAxis::DrawTitle(int x, int y) {
    TPlotCanvas3D& canvas = *Canvas();
    canvas.AssignFont(FTitle->Font());
    canvas.SetBkMode(TRANSPARENT);
    if (FIsDepthAxis) {
        canvas.SetTextAlign(TA_LEFT);
        canvas.TextOutAtDepth(x, y, FChart->Width3D / 2, FTitle->Caption());
        return;
    }
    const bool exponent = FLabelsExponent;
    // Keeps DrawLabelText from treating an "e" in the caption as the start of an exponent. The
    // labels' setting is restored afterwards.
    FLabelsExponent = false;
    DrawLabelText(x, y, FTitle->Angle(), FTitle->Caption());
    FLabelsExponent = exponent;
}

// ---------------------------------------------------------------- line, ticks and grid

void TChartAxis::DrawTickAt(int p, int offset, int length) {
    TPlotCanvas3D& canvas = *Canvas();
    // A stored length of any size ends at the device's edge.
    length = ClampPixelInt(length);
    // Offset is the distance outward from the axis line, past the wall where the axis has one on
    // its side. A negative length draws into the chart. For a depth axis p is the depth of the
    // tick.
    const int w = WallSize(), z = FDepthPosition;
    if (FIsDepthAxis) {
        const int y = FChart->ChartRect.Bottom;
        canvas.HorizLineAtDepth(FPosAxis + offset, FPosAxis + offset + length, y, p);
    } else if (FHorizontal) {
        const int y0 = FOtherSide ? FPosAxis - offset : FPosAxis + w + offset;
        canvas.VertLineAtDepth(p, y0, FOtherSide ? y0 - length : y0 + length, z);
    } else {
        const int x0 = FOtherSide ? FPosAxis + w + offset : FPosAxis - w - offset;
        canvas.HorizLineAtDepth(x0, FOtherSide ? x0 + length : x0 - length, p, z);
    }
}

void TChartAxis::DrawGridAt(int p) {
    // Lines at the very ends are left out, where they would coincide with the chart's border.
    if (!(p > FIStartPos && p < FIEndPos)) return;
    TPlotCanvas3D& canvas = *Canvas();
    const TRect& r = FChart->ChartRect;
    if (FIsDepthAxis) {
        canvas.VertLineAtDepth(r.Left, r.Top, r.Bottom, p);
        canvas.HorizLineAtDepth(r.Left, r.Right, r.Bottom, p);
        return;
    }
    // Flat charts and axes in front draw at depth 0; behind the series the
    // grid stands on the back wall and runs along the depth from the grid's
    // own depth to it.
    if (FChart->View3D() && FChart->AxisBehind()) {
        const int back = FChart->Width3D;
        // Hides just the lines on the back wall; the ones running along the depth are still drawn.
        if (!HideBackGrid) {
            if (FHorizontal) canvas.VertLineAtDepth(p, r.Top + 1, r.Bottom, back);
            else canvas.HorizLineAtDepth(r.Left + 1, r.Right, p, back);
        }
        // The grid's position is a percentage of the depth: with a depth of 40 and a position of
        // 25, the line runs from 10 to 40. At 100 percent it would have no length and is skipped.
        const int z = ClampPixel(double(Round(back * FGrid->ZPosition() * 0.01)));
        if (z != back) {
            if (FHorizontal) canvas.DepthLine(p, FPosAxis, z, back);
            else canvas.DepthLine(FPosAxis, p, z, back);
        }
        return;
    }
    if (FHorizontal) canvas.VertLineAtDepth(p, r.Top + 1, r.Bottom, 0);
    else canvas.HorizLineAtDepth(r.Left + 1, r.Right, p, 0);
}

void TChartAxis::DrawMinorTicks(bool grid) {
    if (FTicks2.empty() || FMinorTickCount <= 0) return;
    // The part of a gap between neighbouring minor ticks: 4 of them split it into fifths, 0.2. The
    // 1 is added as a double so that the largest count cannot overflow.
    const double b = 1.0 / (double(FMinorTickCount) + 1);
    std::vector<int> at;
    const int n = int(FTicks2.size());
    if (!FLogarithmic) {
        // Between two ticks d pixels apart at most d - 1 minor ticks can
        // show: more only draw the same pixels again. Those d - 1 at one
        // pixel's spacing cover every pixel between, as any larger count does.
        const auto ticksIn = [&](int64_t d) {
            return int(std::min<int64_t>(FMinorTickCount, std::max<int64_t>(std::abs(d) - 1, 0)));
        };
        // The fraction of a gap between minor ticks for count of them.
        const auto part = [&](int count) { return count == FMinorTickCount ? b : 1.0 / (count + 1); };
        // Continues the pattern outside the outermost ticks, using the first gap's spacing. Ticks
        // at 300, 200 and 100 with 4 minor ticks give 320, 340 and so on before the first, and 80,
        // 60 and so on after the last. The sign of d makes this work for either order.
        if (n >= 2) {
            const int64_t d = int64_t(FTicks2[1]) - FTicks2[0];
            const int count = ticksIn(d);
            const double s = double(d) * part(count);
            for (int j = 1; j <= count; ++j) {
                at.push_back(ClampPixel(FTicks2[0] - double(Round(j * s))));
                at.push_back(ClampPixel(FTicks2[n - 1] + double(Round(j * s))));
            }
        }
        for (int i = 1; i < n; ++i) {
            const int64_t d = int64_t(FTicks2[i]) - FTicks2[i - 1];
            const int count = ticksIn(d);
            const double f = part(count);
            for (int j = 1; j <= count; ++j) at.push_back(ClampPixel(FTicks2[i] - double(Round(j * f * double(d)))));
        }
    } else {
        for (int i = 1; i < n; ++i) {
            double v = ValueAtPixel(FTicks2[i - 1]);
            // Spaces are equal in value and not in pixels. With base 10, 8 minor ticks and a tick
            // at 1, the increment is 1 and the marks stand at 2 to 9.
            const double increment = b * (v * FLogarithmicBase - v);
            for (int j = 1; j <= FMinorTickCount && j <= kMaxLogSteps; ++j) {
                v += increment;
                if (!(v <= FMaximumValue)) break;
                at.push_back(CalcPosValue(v));
            }
        }
    }
    for (int p : at) {
        // The extrapolated positions can lie beyond the axis, so they are filtered here for ticks
        // and grid alike.
        if (!(p > FIStartPos && p < FIEndPos)) continue;
        if (grid) DrawGridAt(p);
        else DrawTickAt(p, 1, FMinorTickLength);
    }
}

// Draws everything but texts from the tick positions gathered before, so it must run after the
// labels are made. The line goes first and the minor grid last.
void TChartAxis::DrawLineTicksAndGrid() {
    TPlotCanvas3D& canvas = *Canvas();
    const TRect& r = FChart->ChartRect;
    const int w = WallSize(), z = FDepthPosition;
    canvas.ClearBrush();
    canvas.SetBkMode(TRANSPARENT);
    if (FAxisPen->Visible()) {
        canvas.SelectPen(*FAxisPen);
        if (FIsDepthAxis) {
            const int y = r.Bottom + FChart->GetAxisWallSize(&FChart->BottomAxis()) - FDepthPosition;
            canvas.DepthLine(FPosAxis, y, FIStartPos, FIEndPos);
        } else if (FHorizontal) {
            // The bottom line is lengthened by the side axes' walls so that it meets them at the
            // corners; the vertical lines do the same with the bottom wall.
            if (FOtherSide) canvas.HorizLineAtDepth(FIStartPos, FIEndPos, FPosAxis, z);
            else
                canvas.HorizLineAtDepth(FIStartPos - FChart->GetAxisWallSize(&FChart->LeftAxis()),
                                        FIEndPos + FChart->GetAxisWallSize(&FChart->RightAxis()), FPosAxis + w, z);
        } else {
            const int x = FOtherSide ? FPosAxis + w : FPosAxis - w;
            canvas.VertLineAtDepth(x, FIStartPos, FIEndPos + FChart->GetAxisWallSize(&FChart->BottomAxis()), z);
        }
    }
    if (FTicks->Visible()) {
        canvas.SelectPen(*FTicks);
        for (int p : FTicks2) DrawTickAt(p, 1, FTickLength);
    }
    if (FGrid->Visible()) {
        // Runs before the pen is selected, so whatever pen a handler leaves on the canvas does not
        // reach the grid.
        if (OnDrawGrids) OnDrawGrids(this);
        canvas.SelectPenColor(*FGrid, FGrid->Color() == clPlotColor ? TColor(0x808080) : FGrid->Color());
        if (!FGrid->Centered()) {
            for (int p : FTicks2) DrawGridAt(p);
        } else {
            // Centred lines stand midway between neighbours, so n ticks give n - 1 lines: ticks at
            // 100 and 200 give one at 150. The sum is taken as a double because two large
            // positions could overflow an int.
            for (size_t i = 1; i < FTicks2.size(); ++i)
                DrawGridAt(ClampPixel((double(FTicks2[i - 1]) + FTicks2[i]) / 2));
        }
    }
    if (FTicksInner->Visible() && FTickInnerLength != 0) {
        canvas.SelectPen(*FTicksInner);
        // Both offset and length are negated, which turns the tick from the outside to the inside
        // of the chart.
        for (int p : FTicks2) DrawTickAt(p, -1, -ClampPixelInt(FTickInnerLength));
    }
    if (FMinorTicks->Visible()) {
        canvas.SelectPen(*FMinorTicks);
        DrawMinorTicks(false);
    }
    if (FMinorGrid->Visible()) {
        canvas.SelectPen(*FMinorGrid);
        DrawMinorTicks(true);
    }
    // Text drawn on the canvas later gets a filled background unless it sets the mode itself, as
    // Draw and DrawTitle do.
    canvas.SetBkMode(OPAQUE);
}

bool TChartAxis::IsClicked(int x, int y) {
    if (!FChart || !FChart->IsAxisVisible(this)) return false;
    const int inward = -OutwardSign(FHorizontal, FOtherSide);
    // The sensitive band runs from where the labels start to 3 pixels inside the axis line. For a
    // bottom axis at 259 with labels at 265 it covers 256 to 265; the order of the two ends
    // differs by side, hence min and max.
    const int a = FPosLabels, b = FPosAxis + 3 * inward;
    TRect r = FHorizontal ? TRect{FIStartPos, std::min(a, b), FIEndPos, std::max(a, b)}
                          : TRect{std::min(a, b), FIStartPos, std::max(a, b), FIEndPos};
    return PointInsideRect(r, x, y);
}

} // namespace sx
