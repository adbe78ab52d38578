#pragma once
// A small axis panel for tests: its chart rectangle is set by hand, it draws
// into a trace device (or any device), and it counts the series events its
// listener hears. A rendering of the panel (RenderToBitmap) draws the axes
// listed in Drawn inside the chart rectangle the panel computed.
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
        ChartXCenter = (r.Left + r.Right) / 2;
        ChartYCenter = (r.Top + r.Bottom) / 2;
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

    // Each axis in Drawn takes its room out of the chart rectangle, then all
    // are laid out again and drawn, as the chart's own drawing does.
    void DrawPanelContents(const TRect&) override {
        if (Drawn.empty()) return;
        LayOut();
        TRect r = ChartRect;
        for (TChartAxis* a : Drawn) a->ReserveSpace(r, true);
        SetChartRect(r);
        LayOut();
        for (TChartAxis* a : Drawn) a->Draw(true);
    }

    TTraceDevice Trace;
    std::vector<TChartAxis*> Drawn;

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
