#pragma once
// A small axis panel for tests: its chart rectangle is set by hand, it draws
// into a trace device (or any device), and it counts the series events its
// listener hears.
#include "chart/canvas/tracedevice.h"
#include "chart/chartenv.h"
#include "chart/control/axispanel.h"

#include <string>
#include <vector>

namespace sx::test {

class TTestPanel : public TCustomAxisPanel {
public:
    TTestPanel() {
        EnsureChartLibrary();
        FRestingDevice = Canvas().AttachDevice(&Trace);
        SetView3D(false);
    }
    ~TTestPanel() override { Canvas().AttachDevice(FRestingDevice); }

    void SetChartRect(const TRect& r) {
        ChartRect = r;
        ChartWidth = r.Right - r.Left;
        ChartHeight = r.Bottom - r.Top;
    }
    // Limits and positions of every axis, as a drawing starts.
    void LayOut() {
        for (TChartAxis* a : Axes()) a->RecalcLimits();
        for (TChartAxis* a : Axes()) a->CalcPositions();
    }
    // Lays out, places the axis' line and labels at the chart rectangle's
    // edge and draws it into a fresh trace.
    void DrawAxis(TChartAxis& axis) {
        LayOut();
        TRect r = ChartRect;
        axis.ReserveSpace(r, false);
        Trace.ClearLog();
        axis.Draw(true);
    }

    TTraceDevice Trace;

private:
    TPlotDevice* FRestingDevice = nullptr;
};

// Records the kinds of the series events a panel sends.
class TSeriesEventLog : public TPlotEventListener {
public:
    explicit TSeriesEventLog(TCustomAxisPanel& panel) : FPanel(panel) { panel.AddListener(this); }
    ~TSeriesEventLog() override { FPanel.RemoveListener(this); }
    void PlotEvent(TPlotEvent& event) override {
        if (auto* e = dynamic_cast<TPlotSeriesEvent*>(&event)) {
            Kinds.push_back(e->Event);
            Series.push_back(e->Series);
        } else if (dynamic_cast<TChartChangePage*>(&event)) {
            ++PageChanges;
        }
    }
    std::vector<int> Kinds;
    std::vector<TCustomChartSeries*> Series;
    int PageChanges = 0;

private:
    TCustomAxisPanel& FPanel;
};

} // namespace sx::test
