// The numeric side of an axis: properties and their checks, limits, scale,
// positions, value <-> pixel and the label step.
#include "chart/axis/axis.h"

#include "chart/base/chartmessages.h"
#include "chart/base/plotutils.h"
#include "chart/base/prophelpers.h"
#include "chart/control/axispanel.h"
#include "chart/series/series.h"
#include "platform/datetime.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sx {

namespace {

using AT = TChartAxisTitle;
// Angle is compared with DefaultAngle, not with a constant, because SetDefaultAngle can give each
// title its own default.
constexpr TPropInfo AxisTitleProps[] = {
    Prop<&AT::Angle, &AT::SetAngle>("Angle", TPropKind::Integer, {},
                                    [](const TObject& o) { return As<AT>(o).Angle() != As<AT>(o).DefaultAngle(); }),
    Prop<&AT::Caption, &AT::SetCaption>("Caption", TPropKind::String, {},
                                        [](const TObject& o) { return !As<AT>(o).Caption().empty(); }),
    ObjectProp<&AT::Font, &AT::SetFont, &AT::FontIfAny>("Font"),
    Prop<&AT::Visible, &AT::SetVisible>("Visible", TPropKind::Boolean, 1),
};

// These tables follow the order of the enumerators in axis.h; an enumerator added there needs its
// name at the same index here.
constexpr const char* LabelAlignNames[] = {"alDefault", "alOpposite"};
constexpr const char* LabelStyleNames[] = {"talAuto", "talNone", "talValue", "talMark", "talText"};
constexpr const char* UnitNames[] = {"muPercent", "muPixels"};

using Axis = TChartAxis;

// Counting and fetching start from a const object, while Items() is called on a non-const axis,
// hence the const_cast. The static_cast checks nothing, so the object handed in must be a
// TChartAxis.
TAxisItems& AxisItemsOf(const TObject& o) { return const_cast<Axis&>(static_cast<const Axis&>(o)).Items(); }

// The custom labels, each with its value, text and frame.
constexpr TCollectionAccess AxisItemsAccess = {
    [](const TObject& o) { return AxisItemsOf(o).Count(); },
    [](const TObject& o, int index) -> TObject& { return AxisItemsOf(o).Item(index); },
    [](TObject& o) -> TObject& { return AxisItemsOf(o).Add(0); },
    [](TObject& o) { AxisItemsOf(o).Clear(); },
};

// Entries whose default is not one fixed value carry a test instead: OtherSide, Visible and
// ZPosition are compared with what KeepCreationDefaults recorded, and Horizontal counts only for a
// custom axis.
constexpr TPropInfo AxisProps[] = {
    Prop<&Axis::Automatic, &Axis::SetAutomatic>("Automatic", TPropKind::Boolean, 1),
    Prop<&Axis::AutomaticMaximum, &Axis::SetAutomaticMaximum>("AutomaticMaximum", TPropKind::Boolean, 1),
    Prop<&Axis::AutomaticMinimum, &Axis::SetAutomaticMinimum>("AutomaticMinimum", TPropKind::Boolean, 1),
    ObjectProp<&Axis::Axis, &Axis::SetAxis, &Axis::AxisIfAny>("Axis"),
    Prop<&Axis::AxisValuesFormat, &Axis::SetAxisValuesFormat>(
        "AxisValuesFormat", TPropKind::String, {},
        [](const TObject& o) { return As<Axis>(o).AxisValuesFormat() != ChartMessages[msgValueFormat]; }),
    Prop<&Axis::DateTimeFormat, &Axis::SetDateTimeFormat>("DateTimeFormat", TPropKind::String, {},
                                                    [](const TObject& o) { return !As<Axis>(o).DateTimeFormat().empty(); }),
    Prop<&Axis::EndPosition, &Axis::SetEndPosition>("EndPosition", TPropKind::Float, {},
                                              [](const TObject& o) { return As<Axis>(o).EndPosition() != 100; }),
    Prop<&Axis::ExactDateTime, &Axis::SetExactDateTime>("ExactDateTime", TPropKind::Boolean, 1),
    ObjectProp<&Axis::Grid, &Axis::SetGrid, &Axis::GridIfAny>("Grid"),
    Prop<&Axis::GridCentered, &Axis::SetGridCentered>("GridCentered", TPropKind::Boolean, 0),
    Prop<&Axis::Horizontal, &Axis::SetHorizontal>("Horizontal", TPropKind::Boolean, {},
                                            [](const TObject& o) { return As<Axis>(o).IsCustomAxis(); }),
    Prop<&Axis::Increment, &Axis::SetIncrement>("Increment", TPropKind::Float, {},
                                          [](const TObject& o) { return As<Axis>(o).Increment() != 0; }),
    Prop<&Axis::Inverted, &Axis::SetInverted>("Inverted", TPropKind::Boolean, 0),
    CollectionProp<AxisItemsAccess>("Items"),
    Prop<&Axis::Labels, &Axis::SetLabels>("Labels", TPropKind::Boolean, 1),
    NamedProp<&Axis::LabelsAlign, &Axis::SetLabelsAlign>("LabelsAlign", TPropKind::Enumeration, LabelAlignNames, alDefault),
    Prop<&Axis::LabelsAngle, &Axis::SetLabelsAngle>("LabelsAngle", TPropKind::Integer, 0),
    Prop<&Axis::LabelsExponent, &Axis::SetLabelsExponent>("LabelsExponent", TPropKind::Boolean, 0),
    ObjectProp<&Axis::LabelsFont, &Axis::SetLabelsFont, &Axis::LabelsFontIfAny>("LabelsFont"),
    Prop<&Axis::LabelsMultiLine, &Axis::SetLabelsMultiLine>("LabelsMultiLine", TPropKind::Boolean, 0),
    Prop<&Axis::LabelsOnAxis, &Axis::SetLabelsOnAxis>("LabelsOnAxis", TPropKind::Boolean, 1),
    Prop<&Axis::LabelsSeparation, &Axis::SetLabelsSeparation>("LabelsSeparation", TPropKind::Integer, 10),
    Prop<&Axis::LabelsSize, &Axis::SetLabelsSize>("LabelsSize", TPropKind::Integer, 0),
    NamedProp<&Axis::LabelStyle, &Axis::SetLabelStyle>("LabelStyle", TPropKind::Enumeration, LabelStyleNames, talAuto),
    Prop<&Axis::Logarithmic, &Axis::SetLogarithmic>("Logarithmic", TPropKind::Boolean, 0),
    Prop<&Axis::LogarithmicBase, &Axis::SetLogarithmicBase>("LogarithmicBase", TPropKind::Float, {},
                                                      [](const TObject& o) { return As<Axis>(o).LogarithmicBase() != 10; }),
    Prop<&Axis::Maximum, &Axis::SetMaximum>("Maximum", TPropKind::Float, {},
                                      [](const TObject& o) {
                                          // A maximum counts as set by hand only when both flags
                                          // are off. With either one on, CalcAutoLimits replaces
                                          // it from the series, so a stored figure would be lost
                                          // at the next RecalcLimits.
                                          return !As<Axis>(o).Automatic() && !As<Axis>(o).AutomaticMaximum();
                                      }),
    Prop<&Axis::MaximumOffset, &Axis::SetMaximumOffset>("MaximumOffset", TPropKind::Integer, 0),
    Prop<&Axis::Minimum, &Axis::SetMinimum>("Minimum", TPropKind::Float, {},
                                      [](const TObject& o) {
                                          // Same rule as for Maximum, with the flag of the lower
                                          // limit.
                                          return !As<Axis>(o).Automatic() && !As<Axis>(o).AutomaticMinimum();
                                      }),
    Prop<&Axis::MinimumOffset, &Axis::SetMinimumOffset>("MinimumOffset", TPropKind::Integer, 0),
    ObjectProp<&Axis::MinorGrid, &Axis::SetMinorGrid, &Axis::MinorGridIfAny>("MinorGrid"),
    Prop<&Axis::MinorTickCount, &Axis::SetMinorTickCount>("MinorTickCount", TPropKind::Integer, 3),
    Prop<&Axis::MinorTickLength, &Axis::SetMinorTickLength>("MinorTickLength", TPropKind::Integer, 2),
    ObjectProp<&Axis::MinorTicks, &Axis::SetMinorTicks, &Axis::MinorTicksIfAny>("MinorTicks"),
    Prop<&Axis::OtherSide, &Axis::SetOtherSide>("OtherSide", TPropKind::Boolean, {},
                                          [](const TObject& o) { return As<Axis>(o).OtherSide() != As<Axis>(o).OtherSideDefault(); }),
    Prop<&Axis::PositionPercent, &Axis::SetPositionPercent>("PositionPercent", TPropKind::Float, {},
                                                      [](const TObject& o) { return As<Axis>(o).PositionPercent() != 0; }),
    NamedProp<&Axis::PositionUnits, &Axis::SetPositionUnits>("PositionUnits", TPropKind::Enumeration, UnitNames, muPercent),
    Prop<&Axis::RoundFirstLabel, &Axis::SetRoundFirstLabel>("RoundFirstLabel", TPropKind::Boolean, 1),
    Prop<&Axis::StartPosition, &Axis::SetStartPosition>("StartPosition", TPropKind::Float, {},
                                                  [](const TObject& o) { return As<Axis>(o).StartPosition() != 0; }),
    Prop<&Axis::TickInnerLength, &Axis::SetTickInnerLength>("TickInnerLength", TPropKind::Integer, 0),
    Prop<&Axis::TickLength, &Axis::SetTickLength>("TickLength", TPropKind::Integer, 4),
    Prop<&Axis::TickOnLabelsOnly, &Axis::SetTickOnLabelsOnly>("TickOnLabelsOnly", TPropKind::Boolean, 1),
    ObjectProp<&Axis::Ticks, &Axis::SetTicks, &Axis::TicksIfAny>("Ticks"),
    ObjectProp<&Axis::TicksInner, &Axis::SetTicksInner, &Axis::TicksInnerIfAny>("TicksInner"),
    ObjectProp<&Axis::Title, &Axis::SetTitle, &Axis::TitleIfAny>("Title"),
    Prop<&Axis::TitleSize, &Axis::SetTitleSize>("TitleSize", TPropKind::Integer, 0),
    Prop<&Axis::Visible, &Axis::SetVisible>("Visible", TPropKind::Boolean, {},
                                      [](const TObject& o) { return As<Axis>(o).Visible() != As<Axis>(o).VisibleDefault(); }),
    Prop<&Axis::ZPosition, &Axis::SetZPosition>("ZPosition", TPropKind::Float, {},
                                          [](const TObject& o) { return As<Axis>(o).ZPosition() != As<Axis>(o).ZPositionDefault(); }),
};
} // namespace

SX_DEFINE_CLASS(TChartAxisTitle, TPersistent, AxisTitleProps)
SX_DEFINE_CLASS(TChartAxis, TPersistent, AxisProps)
SX_DEFINE_CLASS(TChartDepthAxis, TChartAxis)

void TChartAxisTitle::SetFont(const TPlotFont* font) {
    // Null changes nothing. Otherwise the title keeps its own font object, with its change
    // callback, and only takes over the settings.
    if (!font) return;
    FFont->Assign(*font);
    Changed();
}

// Takes a snapshot of the current fields, so it belongs after the chart has set them up and before
// a user changes them. A new depth axis shows why: its constructor hides it, yet VisibleDefault
// stays true until this call.
void TChartAxis::KeepCreationDefaults() {
    FDefaultOtherSide = FOtherSide;
    FDefaultVisible = FVisible;
    FDefaultZPosition = FZPosition;
}

// The first five entries of the chart's axis list (indices 0 to 4) are its built-in axes; index 5
// is the first custom one. An axis without a chart, or not in the list, is not custom.
bool TChartAxis::IsCustomAxis() const {
    if (!FChart) return false;
    const auto& axes = FChart->Axes();
    const auto it = std::find(axes.begin(), axes.end(), this);
    return it != axes.end() && it - axes.begin() >= 5;
}

// ---------------------------------------------------------------- plain arithmetic

static double NextNiceStepInDoubles(double step) {
    // Tens are taken out until the step lies in 1..10, the next member is picked there and the
    // tens are put back on the way out: 30 becomes 3, then 5, then 50; 0.03 ends as 0.05. Equality
    // moves on, so 2 gives 5 and 10 gives 20. The step must be positive and finite, or the
    // recursion has no end.
    if (step >= 10) return 10 * NextNiceStepInDoubles(step / 10);
    if (step < 1) return NextNiceStepInDoubles(step * 10) / 10;
    if (step < 2) return 2;
    if (step < 5) return 5;
    return 10;
}

double NextNiceStep(double step) {
    // The negated test also catches NaN. Zero and infinity must stop here because multiplying or
    // dividing them by ten never brings them into 1..10. Callers that loop have to notice the
    // unchanged value themselves, as ValueIncrement does.
    if (!(step > 0) || !std::isfinite(step)) return step;
    const double nice = NextNiceStepInDoubles(step);
    if (nice > step) return nice;
    // Near the subnormals the tenths of the recursion round back onto the
    // step itself. Find the member in long double, where such steps are
    // normal, then climb the sequence until the double it rounds to lies
    // above the step (each member at least doubles, so a few climbs do).
    long double m = step;
    // From here on the step equals m times ten to the exponent: 3e-320 gives m near 3 and exponent
    // -320, so the first candidate is 5e-320.
    int exponent = 0;
    while (m >= 10) m /= 10, ++exponent;
    while (m < 1) m *= 10, --exponent;
    int digit = m < 2 ? 2 : m < 5 ? 5 : 10;
    for (int climb = 0; climb < 64; ++climb) {
        const double next = static_cast<double>(digit * std::pow(10.0L, exponent));
        if (next > step) return next;
        // Digit 10 is the same member as digit 1 one decade up, so the one after it is 2 with the
        // exponent raised.
        if (digit == 10) digit = 2, ++exponent;
        else digit = digit == 2 ? 5 : 10;
    }
    // Last resort: the adjacent double is not a nice number, but it still keeps the promise of a
    // result above the step.
    return std::nextafter(step, std::numeric_limits<double>::infinity());
}

// Only character 13 separates lines; a line feed is ordinary text. "a\rb" counts 2, "a\r" counts 1
// and an empty text 0.
int CountTextLines(const std::string& text) {
    int lines = 0;
    size_t start = 0;
    for (size_t at; (at = text.find('\r', start)) != std::string::npos; start = at + 1) ++lines;
    return start < text.size() ? lines + 1 : lines;
}

// With 400 pixels, an extent of 36 and 10 percent separation, the room is 36 + 4 = 40 and 10
// labels fit. The sum is kept in 64 bits so that a huge extent cannot overflow. An axis much
// shorter than one label gives 0 (10 pixels over 40), which IncrementFor handles apart.
int LabelCountForSize(int axisSize, int extent, int separationPercent) {
    if (extent <= 0) return 1;
    int64_t room = extent;
    if (separationPercent > 0) room += Round(separationPercent * 0.01 * extent);
    return static_cast<int>(Round(double(axisSize) / double(room)));
}

// Climbs the 1-2-5 sequence until the rounded number of steps is at most n. Range 100 with n = 5
// starts at 16.67, which makes 6 steps, so it moves to 20, which makes 5 and stays. A requested
// step that already fits is returned as given, nice or not: 7 over a range of 20 makes 3 steps.
double ValueIncrement(double range, int n, double requested, bool minimumOne) {
    double t;
    if (requested > 0) t = requested;
    else if (range == 0) t = 1;
    else {
        // Dividing by n + 1 starts one step too fine on purpose: the first count then exceeds n,
        // and the raw quotient is moved on to a nice number.
        t = std::fabs(range) / (n + 1);
        // For example, range 3 with n = 10 would start at 0.27; raised to 1 it makes 3 steps and
        // is kept.
        if (minimumOne && t < 1) t = 1;
    }
    // Starting above n keeps the loop going while the quotient is still too large to be counted
    // and k has not been computed yet.
    int64_t k = int64_t(n) + 1;
    // Each step at least doubles t, so the whole range of doubles takes
    // fewer than 4000 of them.
    for (int guard = 0; guard < 4000; ++guard) {
        const double q = range / t;
        if (std::fabs(q) < 2147483647.0) {
            k = Round(q);
            if (k > n) t = NextNiceStep(t);
        } else {
            t = NextNiceStep(t);
        }
        // A NaN range never ends the search by itself.
        if (k <= n || t > range || std::isinf(t) || !(t > 0) || std::isnan(range)) break;
    }
    // When the climb has run out of doubles, one step over the whole range stands in for the
    // infinite one.
    if (std::isinf(t)) return range;
    return std::max(t, kMinAxisIncrement);
}

double DateTimeIncrement(double range, int n, double requested) {
    const double micro = DateTimeStep[dtOneMicroSecond];
    double t = std::max(micro, requested);
    // Limits the search to a million steps: over 1000 days it starts at 0.001 day (86.4 seconds)
    // instead of one microsecond, so the count stays small and the climb short.
    if (range / t > 1000000) t = range / 1000000;
    for (int guard = 0; guard < 100000; ++guard) {
        const int64_t k = Round(range / t);
        if (n >= k || std::isinf(t)) break;
        // Tested from the largest unit down. From one year on the step doubles: 100 years with n =
        // 10 passes 1, 2, 4 and 8 years and stops at 16. Below one second the 1-2-5 sequence runs
        // on the step in days, so those steps are not round fractions of a second.
        if (t >= DateTimeStep[dtOneYear]) t *= 2;
        else if (t >= DateTimeStep[dtOneSecond]) t = NextLargerDateTimeStep(t);
        else t = NextNiceStep(t);
    }
    return std::max(micro, t);
}

// ---------------------------------------------------------------- title

TChartAxisTitle::TChartAxisTitle(TNotifyEvent onChange) : TPersistent(std::move(onChange)) {
    // A change made directly on the font is passed on as a change of the title. The callback holds
    // this title's address.
    FFont = std::make_unique<TPlotFont>([this](void*) { Changed(); });
}

TChartAxisTitle::~TChartAxisTitle() = default;

void TChartAxisTitle::Assign(const TPersistent& source) {
    if (const auto* t = dynamic_cast<const TChartAxisTitle*>(&source)) {
        // The fields are written without Store, so the texts and flags raise no change of their
        // own; AssignSub repaints after copying a title into an axis. FDefaultAngle is left alone,
        // since it describes the receiving title and not the text being copied.
        FCaption = t->FCaption;
        FFont->Assign(*t->FFont);
        FVisible = t->FVisible;
        FAngle = t->FAngle;
        return;
    }
    TPersistent::Assign(source);
}

// ---------------------------------------------------------------- axis

TChartAxis::TChartAxis(TCustomAxisPanel* chart) : FChart(chart) {
    // The pens, the label font and the title share this callback, so an edit on one of them
    // reaches the chart without passing through a setter of the axis.
    auto repaint = [this](void*) { Repaint(); };
    FLabelsFont = std::make_unique<TPlotFont>(repaint);
    FAxisPen = std::make_unique<TChartAxisPen>(repaint);
    FTicks = std::make_unique<TDarkGrayPen>(repaint);
    FTicksInner = std::make_unique<TDarkGrayPen>(repaint);
    FMinorTicks = std::make_unique<TDarkGrayPen>(repaint);
    FGrid = std::make_unique<TAxisGridPen>(repaint);
    FMinorGrid = std::make_unique<TChartHiddenPen>(repaint);
    FTitle = std::make_unique<TChartAxisTitle>(repaint);
    FItems = std::make_unique<TAxisItems>(*this);
    FAxisValuesFormat = ChartMessages[msgValueFormat];
    // The three position pointers start out null and CalcPosValue calls them without a test, so
    // they must be chosen before the axis is handed to the chart.
    SelectPositionFunctions();
    // Comes last, so that the chart receives an axis whose sub-objects and position functions
    // exist. For a depth axis the derived constructor has not run yet, and FIsDepthAxis is still
    // false at this moment.
    if (FChart) FChart->RegisterAxis(this);
}

TChartAxis::~TChartAxis() {
    // The chart's list holds plain pointers, so the axis has to leave it before it goes. The chart
    // must still be alive here.
    if (FChart) FChart->UnregisterAxis(this);
}

TChartDepthAxis::TChartDepthAxis(TCustomAxisPanel* chart) : TChartAxis(chart) {
    // Has to precede SetHorizontal below, which selects the position functions again and tests
    // this flag. In the other order the linear functions picked by the base constructor would
    // stay.
    FIsDepthAxis = true;
    SetVisible(false);
    // The depth axis maps with its own function whatever its flags.
    SetHorizontal(false);
}

void TChartAxis::Repaint() {
    if (FChart) FChart->Invalidate();
}

bool TChartAxis::ReadingChart() const { return FChart && FChart->Loading(); }

TPlotCanvas3D* TChartAxis::Canvas() const { return FChart ? &FChart->Canvas() : nullptr; }

// ---- Property writes

void TChartAxis::SetAutomatic(bool v) {
    if (FAutomatic == v) return;
    FAutomatic = v;
    // While a chart is read the three flags arrive as separate properties; spreading this one
    // would overwrite a single-limit flag that was read before it.
    if (!ReadingChart()) {
        FAutomaticMinimum = v;
        FAutomaticMaximum = v;
    }
    Repaint();
}

void TChartAxis::SetAutomaticMaximum(bool v) {
    if (FAutomaticMaximum == v) return;
    FAutomaticMaximum = v;
    // Automatic stands for both limits at once: switching one off clears it, and it comes back
    // when the second of the two is switched on again.
    if (!v) FAutomatic = false;
    else if (FAutomaticMinimum) FAutomatic = true;
    Repaint();
}

void TChartAxis::SetAutomaticMinimum(bool v) {
    if (FAutomaticMinimum == v) return;
    FAutomaticMinimum = v;
    if (!v) FAutomatic = false;
    else if (FAutomaticMaximum) FAutomatic = true;
    Repaint();
}

void TChartAxis::SetMinimum(double v) {
    // While reading, a minimum of 10 may arrive when the maximum is still 0, so the check waits.
    // Otherwise order matters: going from 0..10 to 20..30 needs the maximum first. SetMinMax sets
    // both without this concern. Equal limits are accepted.
    if (!ReadingChart() && v > FMaximum) throw AxisException(ChartMessage(msgAxisMinimum));
    Update(FMinimum, v);
}

void TChartAxis::SetMaximum(double v) {
    // The mirror case: going from 20..30 down to 0..10 needs the minimum first.
    if (!ReadingChart() && v < FMinimum) throw AxisException(ChartMessage(msgAxisMaximum));
    Update(FMaximum, v);
}

void TChartAxis::SetIncrement(double v) {
    if (v < 0) throw AxisException(ChartMessage(msgAxisIncrement));
    // On a date-time axis the step must also be decodable as a date-time; a failure raises
    // EConvertError, not AxisException. Unlike the checks of the limits, those on the step apply
    // during reading too.
    if (ShowsDateTime()) {
        TDateParts parts;
        if (!DecodeDateTime(v, parts)) throw EConvertError("Invalid argument to date encode");
    }
    Update(FIncrement, v);
}

void TChartAxis::SetLogarithmic(bool v) {
    if (FLogarithmic == v) return;
    if (v) {
        if (ShowsDateTime()) throw AxisException(ChartMessage(msgDateTimeLogarithmic));
        // Copies are tested, with the automatic limits brought up to date, so a refusal leaves the
        // axis as it was. A limit of 0 passes: RecalcScale uses 0 as its logarithm, and values of
        // 0 or less are placed at the minimum's end.
        double minimum = FMinimum, maximum = FMaximum;
        CalcAutoLimits(minimum, maximum);
        if (minimum < 0 || maximum < 0) throw AxisException(ChartMessage(msgLogarithmicMinMax));
    }
    FLogarithmic = v;
    // Needs the new flag already stored. The logarithmic factors themselves are filled by the next
    // RecalcScale.
    SelectPositionFunctions();
    Repaint();
}

void TChartAxis::SetLogarithmicBase(double v) {
    // A base below 2 would never leave the first label.
    if (!ReadingChart() && !(v >= 2)) throw AxisException(ChartMessage(msgLogarithmicBase));
    Update(FLogarithmicBase, v);
}

void TChartAxis::SetHorizontal(bool v) {
    // There is no early return for an equal value: the depth axis' constructor passes the value
    // already held just to have the functions selected again.
    FHorizontal = v;
    SelectPositionFunctions();
    Repaint();
}

void TChartAxis::SetLabelsSeparation(int v) {
    if (v < 0) throw AxisException(ChartMessage(msgLabelsSeparation));
    Update(FLabelsSeparation, v);
}

// ---- Position functions

void TChartAxis::SelectPositionFunctions() {
    // Leaves before the scale type is looked at, so a depth axis maps linearly for all three uses.
    if (FIsDepthAxis) {
        FXPosValue = FYPosValue = FPosValue = &PosDepth;
        return;
    }
    // The X and Y functions depend on the scale type alone, so a caller can ask for either
    // direction on one axis; only FPosValue follows the axis' own orientation.
    FXPosValue = FLogarithmic ? &PosLogHoriz : &PosLinearHoriz;
    FYPosValue = FLogarithmic ? &PosLogVert : &PosLinearVert;
    FPosValue = FHorizontal ? FXPosValue : FYPosValue;
}

int TChartAxis::PosDepth(const TChartAxis& a, double v) {
    // Yields a depth counted from 0, without adding the start position. With values 0..10 over 50
    // pixels the scale is 5, so 2 lands on 10, or on 40 when inverted.
    if (a.FZeroRange) return a.FICenterPos;
    return a.FInverted ? ClampPixel(a.FScale * (a.FMaximumValue - v)) : ClampPixel((v - a.FMinimumValue) * a.FScale);
}

int TChartAxis::PosLinearHoriz(const TChartAxis& a, double v) {
    if (a.FZeroRange) return a.FICenterPos;
    // With values 0..200 on pixels 100..500 the scale is 2: the value 50 lands on 200, or on 400
    // when inverted.
    const double d = (v - a.FMinimumValue) * a.FScale;
    return ClampPixel(a.FInverted ? a.FIEndPos - d : a.FIStartPos + d);
}

int TChartAxis::PosLinearVert(const TChartAxis& a, double v) {
    if (a.FZeroRange) return a.FICenterPos;
    // Pixels grow downwards, so the minimum sits at the end position. With 0..200 on pixels
    // 100..500 the value 50 lands on 400, or on 200 when inverted.
    const double d = (v - a.FMinimumValue) * a.FScale;
    return ClampPixel(a.FInverted ? a.FIStartPos + d : a.FIEndPos - d);
}

int TChartAxis::PosLogHoriz(const TChartAxis& a, double v) {
    if (a.FLogRange == 0) return a.FICenterPos;
    // Zero and negative values have no logarithm; they go to the end where the minimum lies, which
    // is the right one when inverted.
    if (v <= 0) return a.FInverted ? a.FIEndPos : a.FIStartPos;
    // Equal ratios take equal distances: with 1..1000 on pixels 0..300, the value 10 lands on 100,
    // or on 200 when inverted.
    const double d = a.FInverted ? a.FLogScale * (a.FLogMaximum - std::log(v)) : a.FLogScale * (std::log(v) - a.FLogMinimum);
    return ClampPixel(a.FIStartPos + RoundWhole(d));
}

int TChartAxis::PosLogVert(const TChartAxis& a, double v) {
    if (a.FLogRange == 0) return a.FICenterPos;
    if (v <= 0) return a.FInverted ? a.FIStartPos : a.FIEndPos;
    // Measured up from the end position: with 1..1000 on pixels 0..300, the value 10 lands on 200.
    const double d = a.FInverted ? a.FLogScale * (a.FLogMaximum - std::log(v)) : a.FLogScale * (std::log(v) - a.FLogMinimum);
    return ClampPixel(a.FIEndPos - RoundWhole(d));
}

double TChartAxis::ValueAtPixel(int p) const {
    const bool horizontal = FHorizontal && !FIsDepthAxis;
    if (!FLogarithmic || FIsDepthAxis) {
        if (FIAxisSize < 1) return 0;
        // Converted to double before multiplying, so large pixel distances cannot overflow. This
        // undoes the linear mapping: for 0..200 on 100..500, pixel 200 of a horizontal axis and
        // pixel 400 of a vertical one both give 50.
        const double c = double(FInverted ? FIEndPos - p : p - FIStartPos) * FRange / FIAxisSize;
        return horizontal ? FMinimumValue + c : FMaximumValue - c;
    }
    // At the two ends the limits are returned as they are; going through the logarithm and back
    // could miss them by a rounding error, and would turn a minimum of 0 into 1.
    if (p == FIStartPos)
        return (horizontal && FInverted) || (!horizontal && !FInverted) ? FMaximumValue : FMinimumValue;
    if (p == FIEndPos)
        return (horizontal && FInverted) || (!horizontal && !FInverted) ? FMinimumValue : FMaximumValue;
    if (FLogRange == 0 || FIAxisSize == 0) return FMinimumValue;
    // For 1..1000 on a horizontal axis of pixels 0..300, pixel 100 is a third of the logarithmic
    // range and gives 10.
    const double f = double(FInverted ? FIEndPos - p : p - FIStartPos) * FLogRange / FIAxisSize;
    return horizontal ? std::exp(FLogMinimum + f) : std::exp(FLogMaximum - f);
}

int TChartAxis::SizeOfValue(double v) const {
    if (!(v > 0)) return 0;
    // On a logarithmic axis a size has no fixed length, so the distance from 1 to v is used: 10
    // takes 100 pixels when 1..1000 spans 300.
    if (FLogarithmic) return FLogRange != 0 ? ClampPixel(std::log(v) * FLogScale) : 0;
    return FRange != 0 ? ClampPixel(v * FScale) : 0;
}

// ---- Limits, scale and positions

void TChartAxis::CalcAutoLimits(double& minimum, double& maximum) {
    // Each limit is replaced only when Automatic or its own flag is on; a fixed one keeps the
    // value passed in, and so do both without a chart.
    if (!FChart) return;
    if (FAutomatic || FAutomaticMaximum) maximum = FChart->AxisLimit(this, alMaximum, FHorizontal);
    if (FAutomatic || FAutomaticMinimum) minimum = FChart->AxisLimit(this, alMinimum, FHorizontal);
}

void TChartAxis::RecalcLimits() {
    // Passing the fields themselves makes the found limits readable through Minimum and Maximum,
    // without the setters' checks or a repaint. The working limits are then reset from them, which
    // also drops any widening by ShrinkByMargins.
    CalcAutoLimits(FMinimum, FMaximum);
    FMinimumValue = FMinimum;
    FMaximumValue = FMaximum;
    RecalcScale();
}

void TChartAxis::RecalcScale() {
    FRange = FMaximumValue - FMinimumValue;
    FZeroRange = FRange == 0;
    // Pixels per unit of value. It depends on the limits and on the pixel size, so a change of
    // either has to end here, as in RecalcLimits and SetPositions. For a zero range the factor is
    // 0 and the linear functions answer with the centre.
    FScale = FZeroRange ? 0 : FIAxisSize / FRange;
    if (FLogarithmic) {
        // A limit of 0 or less is treated as 1, whose logarithm is 0: limits 0..1000 are scaled
        // like 1..1000.
        FLogMinimum = FMinimumValue > 0 ? std::log(FMinimumValue) : 0;
        FLogMaximum = FMaximumValue > 0 ? std::log(FMaximumValue) : 0;
        FLogRange = FLogMaximum - FLogMinimum;
        FLogScale = FLogRange == 0 ? 0 : FIAxisSize / FLogRange;
    }
    if (FChart) {
        // ZPosition is a percentage of this extent: 20 with a Width3D of 50 puts the axis 10
        // pixels deep.
        const int depth = FIsDepthAxis ? FChart->ChartHeight : FChart->Width3D;
        FDepthPosition = ClampPixel(FZPosition * 0.01 * depth);
    }
}

void TChartAxis::CalcPositions() {
    int origin = 0, size = 0;
    if (FChart) {
        if (FIsDepthAxis) size = FChart->Width3D;
        else if (FHorizontal) origin = FChart->ChartRect.Left, size = FChart->ChartWidth;
        else origin = FChart->ChartRect.Top, size = FChart->ChartHeight;
    }
    // The start and end are percentages of the chart rectangle: with Left 100 and width 400, 25
    // and 75 give pixels 200 and 400. Without a chart both ends are 0.
    SetPositions(origin + ClampPixel(size * 0.01 * FStartPosition), origin + ClampPixel(size * 0.01 * FEndPosition));
}

void TChartAxis::SetPositions(int start, int end) {
    FIStartPos = start;
    FIEndPos = end;
    FIAxisSize = end - start;
    // The sum is taken in 64 bits, since two large positions could overflow an int.
    FICenterPos = static_cast<int>((int64_t(start) + end) / 2);
    RecalcScale();
}

void TChartAxis::ShrinkByMargins(int startMargin, int endMargin) {
    const int s0 = FIStartPos, e0 = FIEndPos;
    // The limits are pushed outwards so that the old ones land the margins inside the ends. For a
    // horizontal axis with 0..80 on pixels 0..100 and margins of 10, the old range is first fitted
    // to 10..90; pixels 0 and 100 then read as -10 and 90, which become the new limits.
    FIStartPos = s0 + startMargin;
    FIEndPos = e0 - endMargin;
    FIAxisSize = FIEndPos - FIStartPos;
    // Both values are read before either limit changes, because ValueAtPixel works from the limits
    // and the old range.
    const double a = ValueAtPixel(s0), b = ValueAtPixel(e0);
    // Sorted, since on a vertical or an inverted axis the start pixel can hold the larger value.
    FMinimumValue = std::min(a, b);
    FMaximumValue = std::max(a, b);
    SetPositions(s0, e0);
}

void TChartAxis::SetMinMax(double a, double b) {
    // With a flag left on, the next RecalcLimits would replace the new limits. The fields are
    // written directly because the setters would compare each new limit with an old one.
    FAutomatic = FAutomaticMinimum = FAutomaticMaximum = false;
    FMinimum = std::min(a, b);
    FMaximum = std::max(a, b);
    // Equal arguments would give a zero range, with every value at the centre, so the maximum is
    // moved up a little.
    if (FMaximum - FMinimum < kMinAxisRange) FMaximum = FMinimum + kMinAxisRange;
    Repaint();
}

void TChartAxis::ScrollBy(double offset, bool check) {
    if (check) {
        if (offset == 0 || !FChart) return;
        // The test is made before moving, so scrolling stops once the window reaches the series'
        // limit, but the last move may pass it: with a limit of 100, a window of 80..95 moved by
        // 10 becomes 90..105, and the next call does nothing.
        if (offset > 0 && !(FChart->AxisLimit(this, alMaximum, FHorizontal) > FMaximum)) return;
        if (offset < 0 && !(FChart->AxisLimit(this, alMinimum, FHorizontal) < FMinimum)) return;
    }
    FAutomatic = FAutomaticMinimum = FAutomaticMaximum = false;
    FMinimum += offset;
    FMaximum += offset;
    Repaint();
}

bool TChartAxis::ShowsDateTime() const {
    if (!FChart) return false;
    for (TChartSeries* s : FChart->SeriesList())
        if (s->Active() && s->UsesAxis(this))
            return FHorizontal ? s->XValues().DateTime() : s->YValues().DateTime();
    return false;
}

void TChartAxis::StepValue(bool increase, double& value, int stepIndex, double increment) const {
    StepDateTime(FExactDateTime && FIsDateTime, increase, value, increment, stepIndex);
}

// ---- Label step

double TChartAxis::LabelsIncrement() {
    // Only the labels of the two limits are measured; the larger stands for all those between
    // them. The limits and the positions must therefore be up to date.
    const int extent = std::max(LabelExtent(FMaximumValue), LabelExtent(FMinimumValue));
    return IncrementForSize(extent);
}

double TChartAxis::IncrementForSize(int extent) {
    // Size gives a count, and the count gives a step: 400 pixels with an extent of 36 and
    // separation 10 allow 10 labels, and a range of 95 then gets a step of 10.
    return IncrementFor(LabelCountForSize(FIAxisSize, extent, FLabelsSeparation));
}

double TChartAxis::IncrementFor(int maxLabels) {
    // Handled here so that the searches below get a count of at least 1; ValueIncrement divides by
    // the count plus one.
    if (maxLabels <= 0) return FIsDateTime ? DateTimeStep[dtOneMicroSecond] : kMinAxisIncrement;
    if (FIsDateTime) return DateTimeIncrement(FRange, maxLabels, FIncrement);
    bool minimumOne = false;
    if (FChart)
        for (TChartSeries* s : FChart->SeriesList())
            if (s->Active() && s->YMandatory() == FHorizontal && s->UsesAxis(this) && s->ValuesCount() <= maxLabels) {
                // One such series is enough. With 5 points and room for 10 labels, an automatic
                // step below 1 would only put labels between the points.
                minimumOne = true;
                break;
            }
    return ValueIncrement(FRange, maxLabels, FIncrement, minimumOne);
}

// ---- Copying

void TChartAxis::Assign(const TPersistent& source) {
    const auto* a = dynamic_cast<const TChartAxis*>(&source);
    if (!a) {
        TPersistent::Assign(source);
        return;
    }
    // The fields are copied without the setters, so no check runs against half-copied limits. The
    // chart, the creation defaults and the working state stay the receiver's own. A new property
    // has to be added to this list by hand.
    FAutomatic = a->FAutomatic;
    FAutomaticMaximum = a->FAutomaticMaximum;
    FAutomaticMinimum = a->FAutomaticMinimum;
    FMinimum = a->FMinimum;
    FMaximum = a->FMaximum;
    FIncrement = a->FIncrement;
    FLogarithmic = a->FLogarithmic;
    FLogarithmicBase = a->FLogarithmicBase;
    FInverted = a->FInverted;
    FHorizontal = a->FHorizontal;
    FOtherSide = a->FOtherSide;
    FMinimumOffset = a->FMinimumOffset;
    FMaximumOffset = a->FMaximumOffset;
    FStartPosition = a->FStartPosition;
    FEndPosition = a->FEndPosition;
    FPositionPercent = a->FPositionPercent;
    FPositionUnits = a->FPositionUnits;
    FZPosition = a->FZPosition;
    FExactDateTime = a->FExactDateTime;
    FVisible = a->FVisible;
    FLabels = a->FLabels;
    FLabelsFont->Assign(*a->FLabelsFont);
    FLabelStyle = a->FLabelStyle;
    FLabelsAlign = a->FLabelsAlign;
    FLabelsAngle = a->FLabelsAngle;
    FLabelsExponent = a->FLabelsExponent;
    FLabelsMultiLine = a->FLabelsMultiLine;
    FLabelsOnAxis = a->FLabelsOnAxis;
    FLabelsSeparation = a->FLabelsSeparation;
    FLabelsSize = a->FLabelsSize;
    FAxisValuesFormat = a->FAxisValuesFormat;
    FDateTimeFormat = a->FDateTimeFormat;
    FRoundFirstLabel = a->FRoundFirstLabel;
    FTickOnLabelsOnly = a->FTickOnLabelsOnly;
    FTickLength = a->FTickLength;
    FTickInnerLength = a->FTickInnerLength;
    FMinorTickCount = a->FMinorTickCount;
    FMinorTickLength = a->FMinorTickLength;
    FAxisPen->Assign(*a->FAxisPen);
    FTicks->Assign(*a->FTicks);
    FTicksInner->Assign(*a->FTicksInner);
    FMinorTicks->Assign(*a->FMinorTicks);
    FGrid->Assign(*a->FGrid);
    FMinorGrid->Assign(*a->FMinorGrid);
    FTitle->Assign(*a->FTitle);
    FItems->Assign(*a->FItems);
    FTitleSize = a->FTitleSize;
    FIsDepthAxis = a->FIsDepthAxis;
    // The orientation, the scale type and the depth flag were written directly, so the functions
    // chosen for the old ones must be selected again.
    SelectPositionFunctions();
}

} // namespace sx
