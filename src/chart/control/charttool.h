#pragma once
// A tool as the editor's tools page handles it: a named component attached
// to one chart, with a description, the name of its editor form and its
// kind. No class of the program derives from it (no tool type exists);
// the tools page works on whatever the tool registry lists.
#include "chart/control/axispanel.h"

#include <string>

namespace sx {

class TPlotTool : public TComponent, public TChartTool {
    SX_CLASS_INFO()
public:
    explicit TPlotTool(TComponent* owner = nullptr) : TComponent(owner) {}
    // Leaves its chart.
    ~TPlotTool() override;

    virtual std::string Description() const = 0;
    // Empty: the tool has no editor form.
    virtual std::string EditorClassName() const { return {}; }
    virtual bool IsSeriesTool() const { return false; }
    virtual bool IsAxisTool() const { return false; }

    TCustomAxisPanel* ParentChart() const { return FChart; }
    // Leaves the present chart's tool list and joins the end of the new
    // one's (none: no chart); a repaint of both.
    void SetParentChart(TCustomAxisPanel* chart);
    void SetActive(bool v);

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    TCustomAxisPanel* FChart = nullptr;
};

// Swaps two entries of the chart's tool list (out-of-range indexes do
// nothing).
void ExchangeChartTools(TCustomAxisPanel& chart, int a, int b);

} // namespace sx
