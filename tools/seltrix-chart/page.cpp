// page NAME: one editor dialog or page beside a live sample chart.
#include "commands.h"
#include "pngfile.h"
#include "pages.h"

#include "chart/control/chart.h"
#include "chart/series/registry.h"
#include "chart/series/series.h"
#include "platform/exceptions.h"
#include "qtglue/qthooks.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace sxtool {
// The table is built on the first call. Pages register from other source files during static
// initialization, in no fixed order between files, so a plain global might not be constructed yet
// when the first one is added.
std::vector<ChartPage>& ChartPages() {
    static std::vector<ChartPage> table;
    return table;
}
} // namespace sxtool

namespace {

// Sorts a copy of the names, because the order of registration depends on the order in which the
// files are initialized. The table itself is left as it is.
std::string PageNames() {
    std::vector<std::string> names;
    for (const auto& p : sxtool::ChartPages()) names.push_back(p.name);
    std::sort(names.begin(), names.end());
    std::string all;
    for (const auto& n : names) all += (all.empty() ? "" : ", ") + n;
    return all;
}

const std::string kPageUsage = "NAME [--sample TYPE] [--grab FILE]: one editor dialog or page beside a sample chart "
                           "of TYPE (\"Line\" by default); --grab writes the window as a PNG instead of showing it";

int PageUsage() {
    std::fprintf(stderr, "usage: seltrix-chart page %s\npages: %s\n", kPageUsage.c_str(), PageNames().c_str());
    return 2;
}

// Compares the whole description, case included, after turning its carriage returns into blanks:
// "Fast\rLine" is found as "Fast Line". Entries without a series class or description, and those
// with a function class, are passed over. The first match wins, and null means no match or no
// registry.
const sx::TPlotSeriesType* FindType(const std::string& name) {
    if (!sx::SeriesTypeRegistry) return nullptr;
    for (int i = 0; i < sx::SeriesTypeRegistry->Count(); ++i) {
        const sx::TPlotSeriesType* t = sx::SeriesTypeRegistry->GetSeriesType(i);
        if (!t->SeriesClass || t->FunctionClass || !t->Description) continue;
        std::string d = *t->Description;
        std::replace(d.begin(), d.end(), '\r', ' ');
        if (d == name) return t;
    }
    return nullptr;
}

// Checks the page name and the sample type before it builds a window, then makes the chart, fills
// its series and lets the page's maker attach to that chart. The window is either run until closed
// or grabbed once.
int Page(const std::vector<std::string>& args) {
    std::string name, sample = "Line", grab;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--sample" || a == "--grab") {
            // A repeated option is not refused here: the last value counts.
            if (i + 1 >= args.size()) return PageUsage();
            (a == "--sample" ? sample : grab) = args[++i];
        } else if (a.rfind("--", 0) == 0 || !name.empty()) {
            return PageUsage();
        } else {
            name = a;
        }
    }
    const auto& pages = sxtool::ChartPages();
    auto page = std::find_if(pages.begin(), pages.end(), [&](const auto& p) { return p.name == name; });
    // A missing name and an unknown one both end in the usage text, which lists the registered
    // pages.
    if (page == pages.end()) return PageUsage();
    const sx::TPlotSeriesType* type = FindType(sample);
    if (!type) throw sx::EInOutError("no series type '" + sample + "'");

    // On the stack, and the owner of everything below it: the chart and the page widget are
    // destroyed with the window.
    QWidget window;
    window.setWindowTitle(QString::fromStdString("page " + name));
    // The pages' messages show as boxes, as in the workbench.
    sx::InstallQtMessageHooks(&window);
    auto* row = new QHBoxLayout(&window);
    auto* chart = new sx::TChart();
    chart->setMinimumSize(480, 360);
    // The chart was made without a parent. Adding it to the window's layout makes it the window's
    // child, which settles who deletes it.
    row->addWidget(chart, 1);
    // The class can be dereferenced because FindType returns only entries that have one.
    sx::TChartSeries* series = sx::CreateNewSeries(chart, chart, *type->SeriesClass);
    if (!series) throw sx::EInOutError("cannot make a series of type '" + sample + "'");
    // Filled before the page is made, so that the page starts on a series with values.
    series->FillWithSamples(0);

    QWidget* widget = page->make(*chart, &window);
    if (auto* dialog = qobject_cast<QDialog*>(widget)) {
        // Inside the window; after OK or Cancel it says which and comes back.
        dialog->setWindowFlags(Qt::Widget);
        QObject::connect(dialog, &QDialog::finished, dialog, [dialog](int result) {
            std::printf("%s\n", result == QDialog::Accepted ? "OK" : "Cancel");
            // Output to a pipe or file is buffered, so without the flush a reader would not see
            // the answer while the window stays open.
            std::fflush(stdout);
            dialog->show();
        });
    }
    // Fixed-layout pages have no size hint; keep the size their form gives them.
    if (!widget->layout()) widget->setMinimumSize(widget->size());
    row->addWidget(widget, 0, Qt::AlignTop);
    window.show();
    if (grab.empty()) return QApplication::exec();

    // Handles the events posted by show() first, so that layout is done before the window is
    // grabbed.
    QApplication::processEvents();
    sxtool::WritePng(window.grab().toImage(), grab);
    return 0;
}

} // namespace

SX_TOOL_COMMAND("page", kPageUsage, Page);
