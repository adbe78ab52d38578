#include "app/windows/sweeprows.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>

namespace sx {

namespace {

constexpr const char* kNames[kSweepMeasureCount] = {"NMSE", "RMSE", "SNR", "PSNR", "NCD"};
// The rows carry NMSE times 10^4 and NCD times 10^3.
constexpr const char* kUnits[kSweepMeasureCount] = {"10^-4", "levels", "dB", "dB", "10^-3"};
// A row is its parameters, the pass and the five measures.
constexpr size_t kFixedFields = 1 + kSweepMeasureCount;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> out;
    for (;;) {
        const size_t semi = line.find(';');
        out.push_back(Trim(line.substr(0, semi)));
        if (semi == std::string_view::npos) return out;
        line.remove_prefix(semi + 1);
    }
}

bool SameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A number with "." or "," as its separator (the rows use the locale's).
bool ReadNumber(std::string_view s, double& v) {
    if (s.empty() || s.size() > 64) return false;
    std::string t(s);
    std::replace(t.begin(), t.end(), ',', '.');
    if (t.front() == '+') t.erase(0, 1);
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    return ec == std::errc() && end == t.data() + t.size() && std::isfinite(v);
}

// A measure may be written "INF", "-INF" or "NAN": it has no place on the chart.
bool Measure(std::string_view s, double& v) {
    if (ReadNumber(s, v)) return true;
    if (SameWord(s, "INF") || SameWord(s, "-INF") || SameWord(s, "NAN")) {
        v = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    return false;
}

bool IsHeader(const std::vector<std::string_view>& f) {
    if (f.size() < kFixedFields) return false;
    const size_t first = f.size() - kFixedFields;
    if (!SameWord(f[first], "iter")) return false;
    for (int m = 0; m < kSweepMeasureCount; ++m)
        if (!SameWord(f[first + 1 + size_t(m)], kNames[m])) return false;
    return true;
}

bool ReadRow(const std::vector<std::string_view>& f, size_t params, TStatRow& row) {
    if (f.size() != params + kFixedFields) return false;
    row.Params.resize(params);
    for (size_t i = 0; i < params; ++i)
        if (!ReadNumber(f[i], row.Params[i])) return false;
    double pass = 0;
    if (!ReadNumber(f[params], pass) || pass != std::floor(pass) || std::abs(pass) > 1e9) return false;
    row.Pass = static_cast<int>(pass);
    for (int m = 0; m < kSweepMeasureCount; ++m)
        if (!Measure(f[params + 1 + size_t(m)], row.Measures[m])) return false;
    return true;
}

std::string ValueText(double v) {
    char buf[32];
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
    std::optional<size_t> params; // known from a header or the first row
    std::string_view previous;    // the last line that was not a row
    bool previousIsText = false;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        const std::string_view line = Trim(text.substr(0, nl));
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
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
        const size_t n = params.value_or(f.size() >= kFixedFields ? f.size() - kFixedFields : 0);
        if (ReadRow(f, n, row)) {
            if (!params) {
                params = n;
                for (size_t i = 0; i < n; ++i) t.ParamNames.push_back("Parameter " + std::to_string(i + 1));
            }
            t.Rows.push_back(std::move(row));
            if (previousIsText) ++t.Skipped;
            previousIsText = false;
            continue;
        }
        // A title (the line before a header) is not a bad row; it counts
        // only when no header follows.
        if (previousIsText) ++t.Skipped;
        previous = line;
        previousIsText = true;
    }
    if (previousIsText) ++t.Skipped;
    return t;
}

TSweepPlot BuildSweepPlot(const TSweepTable& table, TSweepMeasure measure) {
    TSweepPlot plot;
    plot.Title = table.Title;
    plot.YTitle = SweepMeasureTitle(measure);
    const size_t params = table.ParamNames.size();
    std::vector<bool> changes(params, false);
    for (const TStatRow& r : table.Rows)
        for (size_t i = 0; i < params; ++i)
            if (r.Params[i] != table.Rows.front().Params[i]) changes[i] = true;
    const size_t x = static_cast<size_t>(std::find(changes.begin(), changes.end(), true) - changes.begin());
    const size_t swept = x < params ? x : 0;
    if (params > 0) plot.XTitle = table.ParamNames[swept];

    // A line for every pass and every combination of the other changing values.
    std::map<std::vector<double>, size_t> lineOf;
    for (const TStatRow& r : table.Rows) {
        std::vector<double> key;
        std::string title;
        for (size_t i = 0; i < params; ++i) {
            if (i == swept || !changes[i]) continue;
            key.push_back(r.Params[i]);
            title += table.ParamNames[i] + "=" + ValueText(r.Params[i]) + ", ";
        }
        key.push_back(r.Pass);
        auto [it, added] = lineOf.try_emplace(key, plot.Lines.size());
        if (added) plot.Lines.push_back({title.empty() ? "Pass " + std::to_string(r.Pass)
                                                       : title + "pass " + std::to_string(r.Pass),
                                         {}});
        const double y = r.Measures[static_cast<int>(measure)];
        if (std::isnan(y)) continue;
        plot.Lines[it->second].Points.emplace_back(params > 0 ? r.Params[swept] : 0.0, y);
    }
    for (TSweepLine& l : plot.Lines)
        std::stable_sort(l.Points.begin(), l.Points.end(), [](auto& a, auto& b) { return a.first < b.first; });
    return plot;
}

} // namespace sx
