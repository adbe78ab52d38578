/*
 * Turns semicolon-separated batch rows into a table and the table into chart lines. ParseSweepRows
 * tells headers, rows, titles and bad lines apart and keeps what follows the last header, with as
 * many parameters in each row as there are ParamNames. BuildSweepPlot then picks the parameter for
 * the x axis and groups the rows by pass and the other changing values. A refused row stops
 * neither step: its line number and reason travel through the table to the plot's note.
 */
#include "app/windows/sweeprows.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace sx {

namespace {

// The order serves twice: TSweepMeasure values index it, and the fields of a row follow it.
constexpr const char* kNames[kSweepMeasureCount] = {"NMSE", "RMSE", "SNR", "PSNR", "NCD"};
// The rows carry NMSE times 10^4 and NCD times 10^3.
constexpr const char* kUnits[kSweepMeasureCount] = {"10^-4", "levels", "dB", "dB", "10^-3"};
// A row is its parameters, the pass and the five measures.
constexpr size_t kFixedFields = 1 + kSweepMeasureCount;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    // The result is a view into the caller's text. A carriage return is cut only at the end, where
    // CR LF lines leave one.
    return s;
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> out;
    for (;;) {
        const size_t semi = line.find(';');
        // Empty fields are kept, so "a;;b;" gives four fields and a trailing semicolon changes the
        // count. Even a line without a semicolon gives one.
        out.push_back(Trim(line.substr(0, semi)));
        if (semi == std::string_view::npos) return out;
        line.remove_prefix(semi + 1);
    }
}

bool SameWord(std::string_view a, std::string_view b) {
    // Lengths are compared first, so b is not read past its end. The casts matter because tolower
    // is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A number with "." or "," as its separator (the rows use the locale's).
bool ReadNumber(std::string_view s, double& v) {
    // The empty check also protects t.front() below.
    if (s.empty() || s.size() > 64) return false;
    std::string t(s);
    // Thousands separators are not supported: "1.234,5" becomes "1.234.5", which is not read to
    // its end and so fails.
    std::replace(t.begin(), t.end(), ',', '.');
    // from_chars does not accept a leading plus sign.
    if (t.front() == '+') t.erase(0, 1);
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole field must be used up, and the "inf" and "nan" that from_chars accepts are turned
    // down here. v may have been changed even when this returns false.
    return ec == std::errc() && end == t.data() + t.size() && std::isfinite(v);
}

// A field as a refusal quotes it: a pasted line may hold anything.
std::string Quoted(std::string_view s) {
    constexpr size_t kShown = 24;
    return "\"" + std::string(s.substr(0, kShown)) + (s.size() > kShown ? "...\"" : "\"");
}

std::string BeyondRange(std::string_view name, std::string_view field) {
    // The field needs no Quoted here: it has already read as a number, so it is at most 64
    // characters long. The limit is spelled out and must change together with kLargestSweepValue.
    return std::string(name) + " is " + std::string(field) + ", beyond -1e15..1e15";
}

// A measure may be written "INF", "-INF" or "NAN": a point with no place.
// Empty when it reads, else why not.
std::string Measure(std::string_view name, std::string_view s, double& v) {
    if (ReadNumber(s, v)) return std::abs(v) > kLargestSweepValue ? BeyondRange(name, s) : std::string();
    if (SameWord(s, "INF") || SameWord(s, "-INF") || SameWord(s, "NAN")) {
        // The row stays valid with NaN as the mark of a gap, and BuildSweepPlot leaves that point
        // out.
        v = std::numeric_limits<double>::quiet_NaN();
        return {};
    }
    return std::string(name) + " " + Quoted(s) + " is not a number";
}

bool IsHeader(const std::vector<std::string_view>& f) {
    // Also keeps the unsigned subtraction below from wrapping round.
    if (f.size() < kFixedFields) return false;
    const size_t first = f.size() - kFixedFields;
    // Whatever stands before "iter" is taken as parameter names: in
    // "Sigma;Iter;NMSE;RMSE;SNR;PSNR;NCD" first is 1, giving one parameter.
    if (!SameWord(f[first], "iter")) return false;
    for (int m = 0; m < kSweepMeasureCount; ++m)
        if (!SameWord(f[first + 1 + size_t(m)], kNames[m])) return false;
    return true;
}

// Empty when f is a row of params parameters named names (fewer names:
// "Parameter n"), else why it is none.
std::string ReadRow(const std::vector<std::string_view>& f, size_t params, const std::vector<std::string>& names,
                    TStatRow& row) {
    // Two parameters need 2 + 6 = 8 fields. On a refusal row may be partly filled, so the caller
    // must use it only when the answer is empty.
    if (f.size() != params + kFixedFields)
        return std::to_string(f.size()) + " fields where a row has " + std::to_string(params + kFixedFields);
    row.Params.resize(params);
    auto name = [&](size_t i) { return i < names.size() ? names[i] : "Parameter " + std::to_string(i + 1); };
    for (size_t i = 0; i < params; ++i) {
        if (!ReadNumber(f[i], row.Params[i])) return name(i) + " " + Quoted(f[i]) + " is not a number";
        if (std::abs(row.Params[i]) > kLargestSweepValue) return BeyondRange(name(i), f[i]);
    }
    double pass = 0;
    // The bound of 1e9 keeps the cast to int in range. "3,0" passes as 3, while "2.5" is refused.
    if (!ReadNumber(f[params], pass) || pass != std::floor(pass) || std::abs(pass) > 1e9)
        return "the pass " + Quoted(f[params]) + " is not a whole number of passes";
    row.Pass = static_cast<int>(pass);
    for (int m = 0; m < kSweepMeasureCount; ++m)
        if (std::string why = Measure(kNames[m], f[params + 1 + size_t(m)], row.Measures[m]); !why.empty()) return why;
    return {};
}

std::string ValueText(double v) {
    char buf[32];
    // Gives the shortest text that reads back as the same value, with a point in any locale: 0.1
    // stays "0.1".
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

} // namespace

const char* SweepMeasureName(TSweepMeasure m) { return kNames[static_cast<int>(m)]; }

std::string SweepMeasureTitle(TSweepMeasure m) {
    return std::string(kNames[static_cast<int>(m)]) + " [" + kUnits[static_cast<int>(m)] + "]";
}

std::optional<TSweepMeasure> SweepMeasureNamed(std::string_view name) {
    for (int m = 0; m < kSweepMeasureCount; ++m)
        if (SameWord(name, kNames[m])) return static_cast<TSweepMeasure>(m);
    return std::nullopt;
}

TSweepTable ParseSweepRows(std::string_view text) {
    TSweepTable t;
    // Without a header, the first good row fixes the number of parameters; later rows of another
    // width are then refused.
    std::optional<size_t> params; // known from a header or the first row
    std::string_view previous;    // the last line that was not a row
    bool previousIsText = false;
    // Blank lines are counted too, and a new header does not restart the count, so a refusal names
    // the line's place in the whole text.
    for (int number = 1; !text.empty(); ++number) {
        const size_t nl = text.find('\n');
        const std::string_view line = Trim(text.substr(0, nl));
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        // previousIsText survives a blank line, so a title may stand apart from its header.
        if (line.empty()) continue;
        const std::vector<std::string_view> f = Fields(line);
        if (IsHeader(f)) {
            // A new sweep: the rows before it belong to another.
            t = TSweepTable{};
            if (previousIsText) t.Title = std::string(previous);
            params = f.size() - kFixedFields;
            for (size_t i = 0; i < *params; ++i) t.ParamNames.emplace_back(f[i]);
            previousIsText = false;
            continue;
        }
        TStatRow row;
        // Eight fields in a first row mean two parameters. With fewer than six, n is 0 and ReadRow
        // refuses the line for its field count.
        const size_t n = params.value_or(f.size() >= kFixedFields ? f.size() - kFixedFields : 0);
        std::string why = ReadRow(f, n, t.ParamNames, row);
        if (why.empty()) {
            if (!params) {
                params = n;
                for (size_t i = 0; i < n; ++i) t.ParamNames.push_back("Parameter " + std::to_string(i + 1));
            }
            t.Rows.push_back(std::move(row));
            // The text line before this row turned out not to be a title.
            if (previousIsText) ++t.Skipped;
            previousIsText = false;
            continue;
        }
        // A title (the line before a header) is not a bad row; it counts
        // only when no header follows.
        if (previousIsText) ++t.Skipped;
        // A semicolon decides: a bad line with one is refused with its reason, a line without one
        // is held back as a possible title.
        if (f.size() > 1) {
            // Meant as a row: refused by its number.
            ++t.Skipped;
            t.Refused.push_back({number, std::move(why)});
            previousIsText = false;
            continue;
        }
        previous = line;
        previousIsText = true;
    }
    // Text at the very end has no header after it.
    if (previousIsText) ++t.Skipped;
    return t;
}

TSweepPlot BuildSweepPlot(const TSweepTable& table, TSweepMeasure measure) {
    TSweepPlot plot;
    plot.Title = table.Title;
    plot.YTitle = SweepMeasureTitle(measure);
    const size_t params = table.ParamNames.size();
    std::vector<bool> changes(params, false);
    // A parameter counts as changing once a row differs from the first row. With no rows, front()
    // is not reached.
    for (const TStatRow& r : table.Rows)
        for (size_t i = 0; i < params; ++i)
            if (r.Params[i] != table.Rows.front().Params[i]) changes[i] = true;
    // The first changing parameter goes on the x axis: rows (1, 5) and (1, 7) give index 1. If
    // none changes, the first parameter is used.
    const size_t x = static_cast<size_t>(std::find(changes.begin(), changes.end(), true) - changes.begin());
    const size_t swept = x < params ? x : 0;
    if (params > 0) plot.XTitle = table.ParamNames[swept];
    std::string others; // the other changing parameters, for the note
    for (size_t i = 0; i < params; ++i)
        if (i != swept && changes[i]) others += (others.empty() ? "" : ", ") + table.ParamNames[i];

    // A line for every pass and every combination of the other changing
    // values; a hash, so that many lines cost no more than many rows.
    struct THash {
        size_t operator()(const std::vector<double>& key) const {
            size_t h = key.size();
            // Multiplying before each step makes the order of the values count. Keys that collide
            // are still told apart by comparing the vectors. ReadNumber lets no NaN into a
            // parameter, which matters because a NaN key would not equal itself and each such row
            // would start a line.
            for (double v : key) h = h * 1000003u ^ std::hash<double>{}(v);
            return h;
        }
    };
    constexpr size_t kLeftOut = std::numeric_limits<size_t>::max();
    std::unordered_map<std::vector<double>, size_t, THash> lineOf;
    std::vector<double> key;
    for (const TStatRow& r : table.Rows) {
        key.clear();
        for (size_t i = 0; i < params; ++i)
            if (i != swept && changes[i]) key.push_back(r.Params[i]);
        key.push_back(r.Pass);
        // The size before the push is the index the new line will have.
        auto [it, added] = lineOf.try_emplace(key, plot.Lines.size());
        if (added) {
            if (plot.Lines.size() == kMostSweepLines) {
                // The key is remembered as left out, so its later rows are passed over and
                // LinesLeftOut counts lines, not rows.
                it->second = kLeftOut;
                ++plot.LinesLeftOut;
                continue;
            }
            std::string title;
            for (size_t i = 0; i < params; ++i)
                if (i != swept && changes[i]) title += table.ParamNames[i] + "=" + ValueText(r.Params[i]) + ", ";
            // Only values that tell lines apart are named: "Sigma=2, pass 3", or just "Pass 3"
            // when no other parameter changes.
            plot.Lines.push_back(
                {title.empty() ? "Pass " + std::to_string(r.Pass) : title + "pass " + std::to_string(r.Pass), {}});
        }
        if (it->second == kLeftOut) continue;
        const double y = r.Measures[static_cast<int>(measure)];
        // Checked after the line was made, so a line whose measures are all NaN remains, without
        // points, and counts towards the limit.
        if (std::isnan(y)) continue;
        // Rows without parameters all stand at x = 0.
        plot.Lines[it->second].Points.emplace_back(params > 0 ? r.Params[swept] : 0.0, y);
    }
    for (TSweepLine& l : plot.Lines)
        std::stable_sort(l.Points.begin(), l.Points.end(), [](auto& a, auto& b) { return a.first < b.first; });

    if (plot.LinesLeftOut > 0)
        plot.Note.push_back("Only the first " + std::to_string(kMostSweepLines) + " of " +
                            std::to_string(kMostSweepLines + plot.LinesLeftOut) +
                            " lines are drawn: sweep fewer passes" +
                            (others.empty() ? std::string() : " or fewer values of " + others) + ".");
    // The first few refusals; the rest are counted.
    constexpr size_t kRefusalsNamed = 3;
    // Five refusals give three notes with reasons and then "And 2 more rows refused."
    for (size_t i = 0; i < table.Refused.size() && i < kRefusalsNamed; ++i)
        plot.Note.push_back("Line " + std::to_string(table.Refused[i].Line) + " refused: " + table.Refused[i].Why +
                            ".");
    if (table.Refused.size() > kRefusalsNamed)
        plot.Note.push_back("And " + std::to_string(table.Refused.size() - kRefusalsNamed) + " more rows refused.");
    return plot;
}

} // namespace sx
