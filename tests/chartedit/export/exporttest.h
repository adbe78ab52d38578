#pragma once
// What the export tests share: an outside tool run on a file we wrote, and
// a chart with series built from a table.
#include "chart/control/chart.h"
#include "chart/types/line.h"
#include "chartedit/chartedittest.h"

#include <QProcess>
#include <QStringList>

#include <string>
#include <vector>

namespace sx::test {

struct ToolResult {
    int ExitCode = -1;
    std::string Output; // stdout and stderr together
};

// Runs the program to its end (at most a minute).
inline ToolResult RunTool(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForStarted() || !p.waitForFinished(60000)) return {-1, "could not run " + program.toStdString()};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll().toStdString()};
}

struct SeriesRow {
    std::string Title;
    std::vector<double> Values;
    std::vector<std::string> Labels = {};
    std::vector<double> Positions = {}; // empty: 0, 1, 2 ...
};

// A chart with a line series per row.
inline void AddLines(TChart& chart, const std::vector<SeriesRow>& rows) {
    for (const SeriesRow& row : rows) {
        auto* s = new TLineSeries(&chart);
        s->SetParentChart(&chart);
        s->SetTitle(row.Title);
        for (size_t i = 0; i < row.Values.size(); ++i)
            s->AddXYPoint(i < row.Positions.size() ? row.Positions[i] : double(i), row.Values[i],
                          i < row.Labels.size() ? row.Labels[i] : std::string());
    }
}

} // namespace sx::test
