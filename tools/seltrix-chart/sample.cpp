// sample TYPE: a chart with one series of a registered type, filled with the
// type's sample values, so that each series type can be looked at alone.
#include "commands.h"
#include "pngfile.h"

#include "chart/control/chart.h"
#include "chart/series/registry.h"
#include "chart/series/series.h"
#include "platform/exceptions.h"

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Has to stay above the registration at the end of the file, which reads it during static
// initialization.
const std::string kSampleUsage = "TYPE [--3d] (--png FILE | --show): one series of a registered type (\"Bar\", "
                           "\"Fast Line\"...) with its sample values, 600x400, flat unless --3d";

// Gives 2 for a badly formed command line. An unknown type name is thrown as an error instead,
// with the list of types.
int SampleUsage() {
    std::fprintf(stderr, "usage: seltrix-chart sample %s\n", kSampleUsage.c_str());
    return 2;
}

// A type's description on one line: the gallery's line breaks become blanks.
std::string OneLine(std::string text) {
    // Works on its own copy, so the description in the registry keeps its line breaks.
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

// The registered series type (not a function) described by name.
const sx::TPlotSeriesType* FindSampleType(const std::string& name) {
    if (!sx::SeriesTypeRegistry) return nullptr;
    for (int i = 0; i < sx::SeriesTypeRegistry->Count(); ++i) {
        const sx::TPlotSeriesType* t = sx::SeriesTypeRegistry->GetSeriesType(i);
        // The filter is the same as in TypeNames, so every name listed there can be found here.
        // The null tests come before the description is dereferenced.
        if (t->SeriesClass && !t->FunctionClass && t->Description && OneLine(*t->Description) == name) return t;
    }
    return nullptr;
}

// Lists the names in registry order, as they have to be typed, for the error message of Sample.
// Without a registry the list is empty.
std::string TypeNames() {
    std::string names;
    if (!sx::SeriesTypeRegistry) return names;
    for (int i = 0; i < sx::SeriesTypeRegistry->Count(); ++i) {
        const sx::TPlotSeriesType* t = sx::SeriesTypeRegistry->GetSeriesType(i);
        if (!t->SeriesClass || t->FunctionClass || !t->Description) continue;
        names += (names.empty() ? "" : ", ") + OneLine(*t->Description);
    }
    return names;
}

// Settles the arguments and the type before it makes a chart, so a wrong name leaves no output
// file. The one chart is then either shown until closed or saved as a PNG.
int Sample(const std::vector<std::string>& args) {
    std::string typeName, png;
    bool view3D = false, show = false, named = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--3d") view3D = true;
        else if (a == "--show") show = true;
        else if (a == "--png") {
            // A second --png is refused, as is one without a file name after it.
            if (i + 1 >= args.size() || !png.empty()) return SampleUsage();
            png = args[++i];
        } else if (a.rfind("--", 0) == 0 || named) return SampleUsage();
        else typeName = a, named = true;
    }
    // Exactly one of --png and --show is needed. With neither, both sides are true; with both,
    // both are false; either way they are equal and the usage is printed.
    if (!named || png.empty() == !show) return SampleUsage();
    const sx::TPlotSeriesType* type = FindSampleType(typeName);
    if (!type) throw sx::EInOutError("no series type '" + typeName + "' (types: " + TypeNames() + ")");

    sx::TChart chart;
    chart.resize(600, 400);
    chart.SetView3D(view3D);
    sx::TChartSeries* series = sx::CreateNewSeries(&chart, &chart, *type->SeriesClass);
    if (!series) throw sx::EInOutError("cannot make a series of type '" + typeName + "'");
    // The values have to be there before the chart is shown or grabbed, as nothing later fills the
    // series.
    series->FillWithSamples(0);

    if (show) {
        chart.setWindowTitle(QString::fromStdString(typeName));
        chart.show();
        return QApplication::exec();
    }
    // Grabs the widget directly at the size set above, without showing it.
    sxtool::WritePng(chart.grab().toImage(), png);
    return 0;
}

} // namespace

SX_TOOL_COMMAND("sample", kSampleUsage, Sample);
