#pragma once
// The pages of `seltrix-chart page`: each makes one editor dialog or page
// for a live sample chart, so it can be tried before the editor form
// exists. A source file adds its pages with SX_CHART_PAGE.
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace sx {
class TChart;
}

namespace sxtool {

struct ChartPage {
    std::string name;
    std::string what; // one line for --help
    // The page's widget (a QDialog is shown inside the window and shown
    // again after OK or Cancel), made for chart with parent.
    std::function<QWidget*(sx::TChart& chart, QWidget* parent)> make;
};

std::vector<ChartPage>& ChartPages();

struct ChartPageRegistrar {
    ChartPageRegistrar(std::string name, std::string what, std::function<QWidget*(sx::TChart&, QWidget*)> make) {
        ChartPages().push_back({std::move(name), std::move(what), std::move(make)});
    }
};

} // namespace sxtool

#define SX_CHART_PAGE_CAT2(a, b) a##b
#define SX_CHART_PAGE_CAT(a, b) SX_CHART_PAGE_CAT2(a, b)
#define SX_CHART_PAGE(name, what, fn) \
    static ::sxtool::ChartPageRegistrar SX_CHART_PAGE_CAT(sx_chart_page_, __COUNTER__)(name, what, fn)
