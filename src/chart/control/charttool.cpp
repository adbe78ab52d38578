#include "chart/control/charttool.h"

#include <algorithm>

namespace sx {

SX_DEFINE_CLASS(TPlotTool, TComponent)

namespace {
// The chart shows its tool list read-only to everyone but the tools, which
// are the only ones that join and leave it.
TChartTools& ToolList(TCustomAxisPanel& chart) { return const_cast<TChartTools&>(chart.Tools()); }
} // namespace

TPlotTool::~TPlotTool() { SetParentChart(nullptr); }

void TPlotTool::SetParentChart(TCustomAxisPanel* chart) {
    if (chart == FChart) return;
    if (FChart) {
        std::erase(ToolList(*FChart), static_cast<TChartTool*>(this));
        RemoveFreeNotification(FChart);
        FChart->Invalidate();
    }
    FChart = chart;
    if (FChart) {
        ToolList(*FChart).push_back(this);
        // A chart freed first forgets its list; the tool forgets the chart.
        FreeNotification(FChart);
        FChart->Invalidate();
    }
}

void TPlotTool::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == FChart) FChart = nullptr;
}

void TPlotTool::SetActive(bool v) {
    if (v == Active) return;
    Active = v;
    if (FChart) FChart->Invalidate();
}

void ExchangeChartTools(TCustomAxisPanel& chart, int a, int b) {
    TChartTools& list = ToolList(chart);
    const int n = int(list.size());
    if (a < 0 || b < 0 || a >= n || b >= n) return;
    std::swap(list[size_t(a)], list[size_t(b)]);
}

} // namespace sx
