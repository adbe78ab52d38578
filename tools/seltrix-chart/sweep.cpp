// sweep ROWS: the workbench's sweep chart of batch rows saved from the batch
// dialog's memo or printed by `seltrix-filter MEMBER IN OUT --stat REF`.
#include "commands.h"
#include "chartargs.h"
#include "pngfile.h"

#include "app/windows/sweepchart.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Defined above the registration at the end of the file because that reads it during static
// initialization.
const std::string kSweepUsage =
    "ROWS.txt [--measure NMSE|RMSE|SNR|PSNR|NCD] [--params NAME,...] [--size WxH] (--png|--bmp|--wmf|--emf FILE): "
    "one measure (PSNR by default) of the last sweep's rows against the swept parameter, a line per pass; "
    "--params names the parameter columns of rows without a header (seltrix-filter --stat); 600x400 by default; "
    "the first 64 lines are drawn and the chart notes the rest";

int SweepUsage() {
    std::fprintf(stderr, "usage: seltrix-chart sweep %s\n", kSweepUsage.c_str());
    return 2;
}

// Row files are small; a larger one is no row file.
constexpr int64_t kMaxRowBytes = 64 << 20;

// Reads the whole file into one string, with the size checked before any memory is taken. The
// limit is 64 << 20, or 67108864 bytes, and a file of exactly that size still passes.
std::string ReadText(const std::string& file) {
    sx::TFileStream in(file, sx::TFileStream::fmOpenRead);
    if (in.Size() > kMaxRowBytes) throw sx::EInOutError(file + " is too large for a file of rows");
    // The string gets its full length first, because ReadBuffer writes into existing bytes.
    std::string text(static_cast<size_t>(in.Size()), '\0');
    in.ReadBuffer(text.data(), in.Size());
    return text;
}

// Takes the rows from text to table to plot to chart. Remarks on refused rows, other lines and
// lines left out go to stderr and do not change the exit status; an empty table or a wrong number
// of names throws before a chart is made.
int Sweep(const std::vector<std::string>& args) {
    std::string rows, kind, out, params;
    sx::TSweepMeasure measure = sx::TSweepMeasure::PSNR;
    int width = 600, height = 400;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--measure") {
            if (!hasValue) return SweepUsage();
            const auto m = sx::SweepMeasureNamed(args[++i]);
            // An unknown measure name gives an empty result, which must be caught before it is
            // dereferenced.
            if (!m) return SweepUsage();
            measure = *m;
        } else if (a == "--params") {
            if (!hasValue) return SweepUsage();
            params = args[++i];
        } else if (a == "--size") {
            if (!hasValue || !sxtool::ParseSize(args[++i], width, height)) return SweepUsage();
        } else if (a == "--png" || a == "--bmp" || a == "--wmf" || a == "--emf") {
            if (!hasValue || !kind.empty()) return SweepUsage();
            kind = a.substr(2);
            out = args[++i];
        } else if (a.rfind("--", 0) == 0 || !rows.empty()) {
            return SweepUsage();
        } else {
            rows = a;
        }
    }
    // Both are required, since this command has no mode that shows the chart.
    if (rows.empty() || kind.empty()) return SweepUsage();

    sx::TSweepTable table = sx::ParseSweepRows(ReadText(rows));
    if (table.Rows.empty()) throw sx::EInOutError(rows + " holds no rows of measures");
    if (!params.empty()) {
        std::vector<std::string> names;
        // Splits at the commas: "A,B" gives "A" from 0, then "B" from 2. At the last name comma is
        // npos, and substr cuts the huge length down to what is left. A trailing comma adds an
        // empty name, which counts.
        for (size_t at = 0;;) {
            const size_t comma = params.find(',', at);
            names.push_back(params.substr(at, comma - at));
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
        // Names are matched to columns by position only, so the counts must agree before they
        // replace the table's own.
        if (names.size() != table.ParamNames.size())
            throw sx::EInOutError("--params names " + std::to_string(names.size()) + " columns; the rows have " +
                                  std::to_string(table.ParamNames.size()));
        table.ParamNames = names;
    }
    // Each refused row by its line, as far as a reader would read them.
    constexpr size_t kRefusalsShown = 20;
    // With 25 refused rows, the first 20 are printed one by one and the message after the loop
    // reports 5 more.
    for (size_t i = 0; i < table.Refused.size() && i < kRefusalsShown; ++i)
        std::fprintf(stderr, "seltrix-chart: %s line %d refused: %s\n", rows.c_str(), table.Refused[i].Line,
                     table.Refused[i].Why.c_str());
    if (table.Refused.size() > kRefusalsShown)
        std::fprintf(stderr, "seltrix-chart: %zu more rows of %s refused\n", table.Refused.size() - kRefusalsShown,
                     rows.c_str());
    // Skipped covers the refused rows too, so they are taken off: 7 skipped with 2 refused leaves
    // 5 other lines. The cast keeps the subtraction signed, so the test below is not fooled by a
    // wrapped value.
    const int words = table.Skipped - static_cast<int>(table.Refused.size());
    if (words > 0) std::fprintf(stderr, "seltrix-chart: %d lines of %s are no rows\n", words, rows.c_str());
    const sx::TSweepPlot plot = sx::BuildSweepPlot(table, measure);
    // The note is read only when lines were left out, because front() needs a note that is not
    // empty.
    if (plot.LinesLeftOut > 0) std::fprintf(stderr, "seltrix-chart: %s\n", plot.Note.front().c_str());
    sx::TChart chart;
    chart.SetName("Chart1");
    sx::SetupSweepChart(chart);
    chart.resize(width, height);
    // Comes last before the save: the chart is set up and has its final size when the plot is put
    // in.
    sx::FillSweepChart(chart, plot);
    // Each save writes its file whole before it replaces an older one.
    if (kind == "png") sxtool::WritePng(chart.grab().toImage(), out);
    else if (kind == "bmp") chart.SaveToBitmapFile(out);
    else if (kind == "wmf") chart.SaveToWindowsMetafile(out);
    else chart.SaveToEnhancedMetafile(out);
    return 0;
}

} // namespace

// Registered under the word typed after the program name.
SX_TOOL_COMMAND("sweep", kSweepUsage, Sweep);
