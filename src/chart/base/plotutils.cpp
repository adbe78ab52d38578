/*
 * Answers hit tests, steps dates along an axis, sorts through callbacks, converts and splits
 * texts, and sends exported text to the clipboard, a stream or a file. The triangle tests reduce
 * to the polygon test and the line tests to one integer cross product. The date functions share
 * the DateTimeStep table: an index into it, not the length in days, decides whether
 * TruncDateToStep and StepDateTime work by calendar. The exporter's outputs all start from the
 * virtual AsString. ControlHook is the one global here that can change; the other functions keep
 * nothing between calls.
 */
#include "chart/base/plotutils.h"

#include "platform/atomicfile.h"
#include "platform/clipboard.h"
#include "platform/datetime.h"
#include "platform/formatsettings.h"
#include "platform/streams.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace sx {

// ---------------------------------------------------------------- geometry

void NormalizeRect(TRect& r) {
    if (r.Left > r.Right) std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
}

TPoint RectCenter(const TRect& r) {
    // The sums are made in 64 bits, since two large int coordinates could overflow before the
    // halving.
    return {static_cast<int>(Div(int64_t(r.Left) + r.Right, 2)), static_cast<int>(Div(int64_t(r.Top) + r.Bottom, 2))};
}

double Hypotenuse(double a, double b) { return std::sqrt(a * a + b * b); }

namespace {

// The line test with a tolerance t; the chart asks with 0.
bool PointOnLine(TPoint p, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t t) {
    const int64_t px = p.X, py = p.Y;
    const int64_t cross = (y1 - y0) * (px - x0) - (py - y0) * (x1 - x0);
    // The cross product over the longer side is the distance from the line along the shorter axis,
    // so this admits less than one unit without dividing. For (0,0)-(10,5), the point (5,3) gives
    // 25 - 30 = -5 and passes, while (4,3) gives 20 - 30 = -10 and fails. A segment of zero length
    // matches no point, as 0 >= 0.
    if (std::llabs(cross) >= std::max(std::llabs(x1 - x0), std::llabs(y1 - y0))) return false;
    // Beyond an end of the segment on either axis.
    const auto beyond = [t](int64_t a0, int64_t a1, int64_t pa) {
        // Each term is one order of the two ends with the point strictly outside them. When both
        // ends are equal on an axis no term holds, so a vertical or horizontal segment is limited
        // on that axis by the cross product alone.
        return (a1 + t < a0 && a0 + t < pa) || (a0 + t < a1 && a1 + t < pa) || (pa + t < a0 && a0 + t < a1) ||
               (pa + t < a1 && a1 + t < a0);
    };
    return !beyond(x0, x1, px) && !beyond(y0, y1, py);
}

} // namespace

bool IsPointOnLine(TPoint p, int x0, int y0, int x1, int y1) { return PointOnLine(p, x0, y0, x1, y1, 0); }
bool IsPointOnLine(TPoint p, TPoint a, TPoint b) { return PointOnLine(p, a.X, a.Y, b.X, b.Y, 0); }

bool IsPointInPolygon(TPoint p, std::span<const TPoint> points) {
    bool inside = false;
    // Must come before size() - 1, which would wrap round for an empty span.
    if (points.empty()) return false;
    size_t j = points.size() - 1;
    for (size_t i = 0; i < points.size(); j = i++) {
        const TPoint& pi = points[i];
        const TPoint& pj = points[j];
        // The half-open range counts a vertex shared by two edges once when the outline passes
        // through it. It also skips horizontal edges, whose minimum equals their maximum, so the
        // division below has no zero divisor.
        if (p.Y >= std::min(pi.Y, pj.Y) && p.Y < std::max(pi.Y, pj.Y)) {
            const int64_t num = (int64_t(pj.X) - pi.X) * (int64_t(p.Y) - pi.Y);
            // Compares p with the edge's X at the height of p. For the edge (0,0)-(10,10) and p =
            // (3,4) that X is 4, and 3 < 4 flips the state. The strict test puts a point on a left
            // edge inside and one on a right edge outside.
            if (p.X < pi.X + static_cast<double>(num) / (int64_t(pj.Y) - pi.Y)) inside = !inside;
        }
    }
    return inside;
}

bool IsPointInTriangle(TPoint p, int x0, int x1, int yBase, int yApex) {
    const TPoint pts[3] = {{x0, yBase}, {static_cast<int>(Div(int64_t(x0) + x1, 2)), yApex}, {x1, yBase}};
    return IsPointInPolygon(p, pts);
}

bool IsPointInHorizTriangle(TPoint p, int y0, int y1, int xBase, int xApex) {
    const TPoint pts[3] = {{xBase, y0}, {xApex, static_cast<int>(Div(int64_t(y0) + y1, 2))}, {xBase, y1}};
    return IsPointInPolygon(p, pts);
}

bool IsPointInEllipse(TPoint p, int left, int top, int right, int bottom) {
    // Signed halving: a shape left of or above the chart keeps its centre.
    const TPoint c = RectCenter({left, top, right, bottom});
    // The half sizes run from the rounded centre to the left and top sides. With left 0 and right
    // 5 the centre is 2 and a is 2, so the middle row reaches from 0 to 4. Reversed sides give
    // negative halves, which the squares below absorb.
    const double a = double(c.X) - left, b = double(c.Y) - top;
    if (a == 0 || b == 0) return false;
    const double dx = double(p.X) - c.X, dy = double(p.Y) - c.Y;
    return dx * dx / (a * a) + dy * dy / (b * b) <= 1;
}

bool IsPointInEllipse(TPoint p, const TRect& r) { return IsPointInEllipse(p, r.Left, r.Top, r.Right, r.Bottom); }

// ---------------------------------------------------------------- date-time

namespace {
constexpr double kHour = 1.0 / 24, kMinute = kHour / 60, kSecond = kMinute / 60;
} // namespace

// The order must match TDateTimeStep and stay ascending, because the searches below return on
// their first match from the top. Month and year entries are nominal lengths of 30 to 365 days;
// StepDateTime uses the calendar for them.
const double DateTimeStep[dtNone] = {
    kSecond / 1000000, kSecond / 1000, kSecond, 5 * kSecond, 10 * kSecond, 15 * kSecond, 30 * kSecond,
    kMinute,           5 * kMinute,    10 * kMinute, 15 * kMinute, 30 * kMinute, kHour, 2 * kHour,
    6 * kHour,         12 * kHour,     1, 2, 3, 7, 15, 30, 60, 90, 120, 182, 365,
};

std::string PickDateTimeFormat(double step) {
    const TFormatSettings s = GetFormatSettings();
    return step > 1 ? s.ShortDateFormat : s.ShortTimeFormat;
}

int FindDateTimeStep(double value) {
    // Neighbouring steps lie far more than two microseconds apart, so at most one can match. A
    // value of 0 differs from the first step by exactly one microsecond, which is not less, and
    // gives dtNone.
    for (int i = dtOneYear; i >= 0; --i)
        if (std::fabs(DateTimeStep[i] - value) < DateTimeStep[dtOneMicroSecond]) return i;
    return dtNone;
}

double NextLargerDateTimeStep(double step) {
    // Starting at six months keeps i + 1 inside the table. A step of 5 stops at three days and
    // returns 7; a step of 400 stops at 182 and returns 365.
    for (int i = dtSixMonths; i >= 0; --i)
        if (DateTimeStep[i] <= step) return DateTimeStep[i + 1];
    return DateTimeStep[dtOneYear];
}

double TruncDateToStep(int stepIndex, double value) {
    TDateParts d;
    // Written as a negated comparison so that NaN is returned unchanged too.
    if (!(value > kLowerDateBound) || !DecodeDateTime(std::trunc(value), d)) return value;
    // Days 1 to 14 go to the 1st, later ones to the 15th. Indexes below dtHalfMonth match no
    // branch and lose just their time: 40000.75 becomes 40000.
    if (stepIndex == dtHalfMonth) d.Day = d.Day < 15 ? 1 : 15;
    else if (stepIndex >= dtOneMonth && stepIndex <= dtSixMonths) d.Day = 1;
    else if (stepIndex == dtOneYear) d.Day = 1, d.Month = 1;
    return EncodeDate(d.Year, d.Month, d.Day);
}

void StepDateTime(bool isDateTime, bool increment, double& value, double step, int stepIndex) {
    // Kept ready as the result wherever calendar stepping does not apply or its date cannot be
    // encoded.
    const double plain = increment ? value + step : value - step;
    TDateParts d;
    if (!isDateTime || stepIndex < dtHalfMonth || stepIndex > dtOneYear || !DecodeDateTime(std::trunc(value), d)) {
        value = plain;
        return;
    }
    int y = d.Year, m = d.Month, day = d.Day;
    // One year of carry is enough because n is at most 6. November plus 3 gives 14, so February of
    // the next year; February minus 3 gives 2 + 12 - 3 = 11, November of the year before.
    const auto moveMonths = [&](int n) {
        if (increment) {
            m += n;
            if (m > 12) m -= 12, ++y;
        } else if (n < m) {
            m -= n;
        } else {
            --y;
            m = m + 12 - n;
        }
    };
    if (stepIndex == dtHalfMonth) {
        // Between the 1st and the 15th, in the direction asked for.
        if (increment) {
            if (day < 15) day = 15;
            else day = 1, moveMonths(1);
        } else if (day == 1) {
            moveMonths(1);
            day = 15;
        } else {
            // Stepping back from the 20th stops at the 15th, then at the 1st, then at the 15th of
            // the month before.
            day = day <= 15 ? 1 : 15;
        }
    } else if (stepIndex == dtOneYear) {
        y += increment ? 1 : -1;
    } else {
        static constexpr int kMonths[] = {1, 2, 3, 4, 6};
        // The index is within kMonths because the half month and year branches and the range check
        // above leave dtOneMonth to dtSixMonths. The array must follow the enum's order.
        moveMonths(kMonths[stepIndex - dtOneMonth]);
        day = 1;
    }
    double out = 0;
    // The day is capped for a year step from 29 February, which lands on the 28th in a common
    // year.
    value = TryEncodeDate(y, m, std::min(day, DaysInMonth(y, m)), out) ? out : plain;
}

// ---------------------------------------------------------------- sorting

void SortIndexes(int first, int last, const std::function<int(int, int)>& compare,
                 const std::function<void(int, int)>& swap) {
    int i = first, j = last;
    int m = static_cast<int>(Div(int64_t(first) + last, 2));
    while (i < j) {
        while (compare(i, m) < 0) ++i;
        while (compare(m, j) < 0) --j;
        // compare takes positions, not values, so m must move along when the swap moves the pivot
        // element; otherwise the scans would compare against a different element.
        if (i < j) {
            swap(i, j);
            // The pivot index follows its element.
            if (i == m) m = j;
            else if (j == m) m = i;
        }
        if (i <= j) {
            ++i;
            --j;
        }
    }
    // The cursors may meet on an element not yet placed, and then both ranges include it. Sorting
    // 3 2 1 swaps the ends, leaves i = j = 1, and goes on with 0..1 and then 1..2. An empty range
    // does nothing.
    if (j > first) SortIndexes(first, j, compare, swap);
    if (i < last) SortIndexes(i, last, compare, swap);
}

// ---------------------------------------------------------------- texts and colours

const TColor DefaultPalette[20] = {
    0x0000FF, 0x008000, 0x00FFFF, 0xFF0000, 0xFFFFFF, 0x808080, 0xFF00FF, 0x808000, 0x800000, 0x000080,
    0x00FF00, 0x008080, 0x800080, 0xC0C0C0, 0xFFFF00, 0x000000, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0,
};

// The remainder of a negative index is negative in C++, hence the added 20: -1 becomes 19, the
// last entry.
TColor PaletteColor(int index) { return DefaultPalette[(index % 20 + 20) % 20]; }

std::string IntegerToString(int64_t value) { return std::to_string(value); }

std::string LocalizeNumberFormat(const std::string& format) {
    const TFormatSettings s = GetFormatSettings();
    std::string out;
    // One pass over the input keeps a separator just written from being replaced again. With "."
    // for thousands and "," for decimals, "#,##0.00" becomes "#.##0,00".
    for (char c : format) {
        if (c == ',') out += s.ThousandSeparator;
        else if (c == '.') out.push_back(s.DecimalSeparator);
        else out.push_back(c);
    }
    return out;
}

std::string DelocalizeNumberFormat(const std::string& format) {
    const TFormatSettings s = GetFormatSettings();
    const std::string& thousands = s.ThousandSeparator;
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == s.DecimalSeparator) {
            out.push_back('.');
        } else if (!thousands.empty() && format.compare(i, thousands.size(), thousands) == 0) {
            out.push_back(',');
            i += thousands.size() - 1;
        } else {
            out.push_back(format[i]);
        }
    }
    return out;
}

int CountDelimitedFields(const std::string& text, const std::string& separator) {
    if (text.empty()) return 0;
    int n = 1;
    if (separator.empty()) return n;
    // Resuming after the whole separator counts matches without overlap. Empty fields count, so
    // "a;;b" has 3.
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, at + separator.size())) ++n;
    return n;
}

std::string ExtractDelimitedField(const std::string& text, int n, const std::string& separator) {
    if (text.empty() || n < 1) return {};
    if (separator.empty()) return text;
    size_t start = 0;
    for (int field = 1;; ++field) {
        const size_t end = text.find(separator, start);
        // With "a;b;c" and n = 2, start is 2 and end is 3, giving "b"; n = 5 runs out of
        // separators at "c" and returns that.
        if (field == n || end == std::string::npos) return text.substr(start, end == std::string::npos ? end : end - start);
        start = end + separator.size();
    }
}

std::string RemoveCharFromString(const std::string& text, char c, bool replaceWithSpace) {
    std::string out;
    out.reserve(text.size());
    for (char t : text) {
        if (t != c) out.push_back(t);
        else if (replaceWithSpace) out.push_back(' ');
    }
    return out;
}

// ---------------------------------------------------------------- controls and resources

void EnableCheckBoxes(bool enabled, std::initializer_list<QCheckBox*> boxes) {
    for (QCheckBox* box : boxes)
        if (box) box->setEnabled(enabled);
}

void DrawCheckBoxGlyph(int x, int y, QPainter& painter, bool checked) {
    QStyleOptionButton option;
    option.rect = QRect(x, y, 13, 13);
    option.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    // With no widget passed, the box takes the application's style rather than that of a
    // particular control.
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, nullptr);
}

bool LoadResourceBitmap(QImage& bitmap, const std::string& name, const std::string& alternative) {
    for (const std::string* n : {&name, &alternative}) {
        if (n->empty()) continue;
        QImage image(QStringLiteral(":/chart/") + QString::fromStdString(*n));
        // A resource that cannot be decoded is null just like a missing one, so the alternative
        // gets its turn in both cases.
        if (image.isNull()) continue;
        bitmap = std::move(image);
        return true;
    }
    return false;
}

std::function<void(QWidget*)> ControlHook;

void ApplyControlHook(QWidget* control) {
    // Calling an empty std::function would throw, so an unset hook is skipped.
    if (ControlHook) ControlHook(control);
}

// ---------------------------------------------------------------- data export

void TPlotExportData::CopyToClipboard() {
    TClipboardSession session;
    if (TClipboard* clipboard = session.Get()) clipboard->PutText(AsString());
}

void TPlotExportData::SaveToStream(TStream& stream) {
    // The text is complete before the first write, so an AsString that throws leaves the stream
    // untouched.
    const std::string text = AsString();
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TPlotExportData::SaveToFile(const std::string& fileName) {
    // Goes through the virtual SaveToStream, so a subclass that overrides it changes the file's
    // contents as well.
    WriteFileReplacing(fileName, [this](TStream& file) { SaveToStream(file); });
}

void ShowCursorNumber(QWidget& control, int cursor) {
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (cursor) {
    case -1: shape = Qt::BlankCursor; break;
    case -3: shape = Qt::CrossCursor; break;
    case -4: shape = Qt::IBeamCursor; break;
    case -6: shape = Qt::SizeBDiagCursor; break;
    case -7: shape = Qt::SizeVerCursor; break;
    case -8: shape = Qt::SizeFDiagCursor; break;
    case -9: shape = Qt::SizeHorCursor; break;
    case -10: shape = Qt::UpArrowCursor; break;
    case -11: shape = Qt::WaitCursor; break;
    case -12: shape = Qt::DragMoveCursor; break;
    case -13: case -18: shape = Qt::ForbiddenCursor; break;
    case -14: shape = Qt::SplitHCursor; break;
    case -15: shape = Qt::SplitVCursor; break;
    case -19: shape = Qt::BusyCursor; break;
    case -20: shape = Qt::WhatsThisCursor; break;
    case -21: shape = Qt::PointingHandCursor; break;
    case -22: shape = Qt::SizeAllCursor; break;
    default: break;
    }
    // Set even for the default arrow, so the control shows its own cursor instead of inheriting
    // its parent's.
    control.setCursor(QCursor(shape));
}

} // namespace sx
