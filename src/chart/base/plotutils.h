#pragma once
// Small services shared by the chart units: point and rectangle helpers,
// hit tests for clicks on series and marks, the date-time steps of date-time
// axes, the default series palette, an index quicksort over callbacks, text
// helpers, the base of the data exporters, bitmap resources and the control
// hook.
#include "chart/base/chartmath.h"
#include "core/pxtypes.h"

#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>

class QCheckBox;
class QImage;
class QPainter;
class QWidget;

namespace sx {

class TStream;

// ---------------------------------------------------------------- geometry

inline TPoint MakePointXY(int x, int y) { return {x, y}; }
inline TRect MakeRectLTRB(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }
// Left and top inclusive, right and bottom exclusive.
inline bool PointInsideRect(const TRect& r, int x, int y) {
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}
// Swaps the sides that are the wrong way round.
void NormalizeRect(TRect& r);
inline void RectSize(const TRect& r, int& width, int& height) {
    width = r.Right - r.Left;
    height = r.Bottom - r.Top;
}
// Each sum halved toward zero.
TPoint RectCenter(const TRect& r);
inline void SwapIntegers(int& a, int& b) { std::swap(a, b); }
inline void SwapDoubles(double& a, double& b) { std::swap(a, b); }
// The square root of a² + b².
double Hypotenuse(double a, double b);

// Whether p lies within about one unit of the segment (x0, y0)-(x1, y1)
// and not beyond its ends.
bool IsPointOnLine(TPoint p, int x0, int y0, int x1, int y1);
bool IsPointOnLine(TPoint p, TPoint a, TPoint b);
// Even-odd rule over the edges, starting with the one from the last point
// to the first: a point on a bottom edge is outside, on a top edge inside.
// False without points.
bool IsPointInPolygon(TPoint p, std::span<const TPoint> points);
// The triangle (x0, yBase), ((x0 + x1) div 2, yApex), (x1, yBase).
bool IsPointInTriangle(TPoint p, int x0, int x1, int yBase, int yApex);
// The triangle (xBase, y0), (xApex, (y0 + y1) div 2), (xBase, y1).
bool IsPointInHorizTriangle(TPoint p, int y0, int y1, int xBase, int xApex);
// The ellipse in the rectangle, centred at the corner sums halved toward
// zero (also left of and above the origin); false when a half size is 0.
bool IsPointInEllipse(TPoint p, int left, int top, int right, int bottom);
bool IsPointInEllipse(TPoint p, const TRect& r);

// ---------------------------------------------------------------- date-time

// The steps of date-time axes, in days, by index.
enum TDateTimeStep : int {
    dtOneMicroSecond, dtOneMillisecond, dtOneSecond, dtFiveSeconds, dtTenSeconds, dtFifteenSeconds,
    dtThirtySeconds, dtOneMinute, dtFiveMinutes, dtTenMinutes, dtFifteenMinutes, dtThirtyMinutes, dtOneHour,
    dtTwoHours, dtSixHours, dtTwelveHours, dtOneDay, dtTwoDays, dtThreeDays, dtOneWeek, dtHalfMonth, dtOneMonth,
    dtTwoMonths, dtThreeMonths, dtFourMonths, dtSixMonths, dtOneYear, dtNone
};
extern const double DateTimeStep[dtNone];

// The first date a date-time step rounds: 1900-01-01.
constexpr double kLowerDateBound = 2;

// The settings' short date format for a step above one day, else the
// short time format.
std::string PickDateTimeFormat(double step);
// The highest index whose step is within a microsecond of value; dtNone
// when there is none.
int FindDateTimeStep(double value);
// The table step after the largest one not above step (searching from six
// months down); a step below a microsecond gives one year.
double NextLargerDateTimeStep(double step);
// A date after 1900-01-01 without its time, moved to the start of a half
// month, month (the indexes from one month to six) or year; other values,
// and those outside the years 1..9999, unchanged.
double TruncDateToStep(int stepIndex, double value);
// Moves value one step forward or back. Without isDateTime, or for indexes
// other than half month to year, by step; otherwise by calendar (time
// dropped): a half month goes between the 1st and the 15th, the month
// steps to the 1st of the month 1, 2, 3, 4 or 6 months on, a year to the
// same day of the next or last year (the month's last day at most). A date
// that would leave the years 1..9999 moves by step.
void StepDateTime(bool isDateTime, bool increment, double& value, double step, int stepIndex);

// ---------------------------------------------------------------- sorting

// Quicksort over the positions first..last, touching the caller's data only
// through the callbacks: compare(a, b) < 0 when the element at a goes
// before the one at b; swap(a, b) exchanges them. Equal elements may change
// order.
void SortIndexes(int first, int last, const std::function<int(int, int)>& compare,
                 const std::function<void(int, int)>& swap);

// ---------------------------------------------------------------- texts and colours

// The default series colours, in order (blue in the high byte).
extern const TColor DefaultPalette[20];
// Entry index mod 20 of the palette (a negative index counts back from the
// end).
TColor PaletteColor(int index);

std::string IntegerToString(int64_t value);
// "," becomes the settings' thousands separator and "." their decimal
// separator; Delocalize the reverse.
std::string LocalizeNumberFormat(const std::string& format);
std::string DelocalizeNumberFormat(const std::string& format);
// 0 for an empty text, else 1 plus the separator's occurrences.
int CountDelimitedFields(const std::string& text, const std::string& separator);
// Field n (1-based); the last one for n beyond the count; empty for an
// empty text or n < 1.
std::string ExtractDelimitedField(const std::string& text, int n, const std::string& separator);
// Every c removed, or replaced by a blank.
std::string RemoveCharFromString(const std::string& text, char c, bool replaceWithSpace);

// ---------------------------------------------------------------- controls and resources

// The chart's move cursor; no picture of its own, so the default cursor.
constexpr int crPlotHand = 2020;
// Shows a cursor by its number (0 default, -2 arrow, -3 cross, -21 hand
// point ...; unknown numbers and crPlotHand show the default) on control.
void ShowCursorNumber(QWidget& control, int cursor);

// Sets Enabled of each box present (null ones are skipped).
void EnableCheckBoxes(bool enabled, std::initializer_list<QCheckBox*> boxes);
// A 13 x 13 check box of the style at (x, y), checked or not.
void DrawCheckBoxGlyph(int x, int y, QPainter& painter, bool checked);

// Loads the Qt resource ":/chart/<name>", else ":/chart/<alternative>", into
// bitmap; false (bitmap untouched) when neither is a readable picture.
bool LoadResourceBitmap(QImage& bitmap, const std::string& name, const std::string& alternative);

// Called with every editor form when it is shown; empty unless set.
extern std::function<void(QWidget*)> ControlHook;
void ApplyControlHook(QWidget* control);

// ---------------------------------------------------------------- data export

// The base of the series data exporters: a text, and where it goes.
class TPlotExportData {
public:
    virtual ~TPlotExportData() = default;
    virtual std::string AsString() = 0;
    // Puts the text on the clipboard (nothing without one).
    virtual void CopyToClipboard();
    // The text's bytes, without a terminator.
    virtual void SaveToStream(TStream& stream);
    // Creates the file and writes the text.
    virtual void SaveToFile(const std::string& fileName);
};

} // namespace sx
