#pragma once
// The rows of a batch sweep as a plot: what the batch dialog's memo holds
// (a title line, a header such as "Beta;Alpha;iter;NMSE;RMSE;SNR;PSNR;NCD",
// then one row per pass) or what `seltrix-filter MEMBER --stat` prints (the
// rows alone), read into a table and turned into one line per pass (and per
// value of the other swept parameters) of one measure against the swept
// parameter. Plain functions: the chart window and seltrix-chart draw the
// result, the tests check it without a display.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sx {

// The five measures of a row, in its column order.
enum class TSweepMeasure { NMSE = 0, RMSE, SNR, PSNR, NCD };
constexpr int kSweepMeasureCount = 5;
// "NMSE", ... "NCD".
const char* SweepMeasureName(TSweepMeasure m);
// The axis title: the name with the unit of the row's figures ("PSNR [dB]",
// "NMSE [1e-4]").
std::string SweepMeasureTitle(TSweepMeasure m);
// A measure by its name, any case; nothing for another word.
std::optional<TSweepMeasure> SweepMeasureNamed(std::string_view name);

// No measure or parameter comes near this; beyond it the axis range of two
// values (their difference, their steps) loses its meaning.
constexpr double kLargestSweepValue = 1e15;
// More lines than a chart's legend and colours can tell apart.
constexpr size_t kMostSweepLines = 64;

struct TStatRow {
    std::vector<double> Params; // the swept parameters, in the header's order
    int Pass = 0;
    // NaN where the row says "NAN", "INF" or "-INF": a point with no place.
    double Measures[kSweepMeasureCount]{};
};

// The rows of the last sweep in the text (the rows after its last header,
// or every row when there is no header).
// A line with the ";" of a row that cannot be one: its number in the text
// (from 1) and why ("PSNR is 1E308, beyond -1e15..1e15").
struct TRefusedRow {
    int Line = 0;
    std::string Why;
};

struct TSweepTable {
    std::string Title;                   // the line above the header, if any
    std::vector<std::string> ParamNames; // from the header, else "Parameter 1", ...
    std::vector<TStatRow> Rows;
    int Skipped = 0; // lines that are neither a title, a header nor a row
    std::vector<TRefusedRow> Refused; // those of them that hold a ";"
};

// Reads lines separated by "\n" or "\r\n". A row has one field per
// parameter, the pass and five measures, separated by ";" and blanks; a
// number may use "." or "," as its decimal separator. A row whose field count
// differs from its header's, with a field that is not a number or with a
// value beyond kLargestSweepValue, is skipped, counted and named in Refused.
TSweepTable ParseSweepRows(std::string_view text);

struct TSweepLine {
    std::string Title; // "Pass 2", "Alpha=0.5, pass 1"
    std::vector<std::pair<double, double>> Points; // ascending x
};

struct TSweepPlot {
    std::string Title;  // the sweep's title line
    std::string XTitle; // the swept parameter
    std::string YTitle; // SweepMeasureTitle
    std::vector<TSweepLine> Lines;
    size_t LinesLeftOut = 0;        // past kMostSweepLines
    std::vector<std::string> Note; // the lines left out, the rows refused; empty when none
};

// The measure against the swept parameter, one line per pass and per value
// of the other parameters that change. The swept parameter is the first
// column whose value changes (the innermost loop writes its column first),
// or the first column when none does. Points without a value are left out;
// a line keeps its place even when all its points are. Lines past
// kMostSweepLines (in the order of their first rows) are left out, and the
// note says so and what to sweep instead; it also names the first refused
// rows. Time and memory grow with the rows, not with the lines.
TSweepPlot BuildSweepPlot(const TSweepTable& table, TSweepMeasure measure);

} // namespace sx
