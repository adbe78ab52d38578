#pragma once
// A chart for the tests: 400 x 250, flat, drawing into a trace device. A
// drawing can run a step of its own in place of the chart's draw pass, with
// ChartBounds and ChartRect set as every drawing sets them.
#include "chart/canvas/tracedevice.h"
#include "chart/chartenv.h"
#include "chart/control/chart.h"

#include <QDir>

#include <functional>
#include <string>

namespace sx::test {

class TTraceChart : public TChart {
public:
    TTraceChart() {
        EnsureChartLibrary();
        resize(400, 250);
        SetView3D(false);
        // Between drawings too, so that text sizes are the trace's.
        FResting = Canvas().AttachDevice(&Trace);
    }
    ~TTraceChart() override { Canvas().AttachDevice(FResting); }
    // The whole drawing into the trace.
    void Draw() { Draw({}); }
    // step in place of the draw pass; the trace then holds only its calls.
    void Draw(std::function<void()> step) {
        FStep = std::move(step);
        Trace.ClearLog();
        DrawUnbuffered(Trace, PanelRect());
        FStep = {};
    }
    void DrawPanelContents(const TRect& rect) override {
        if (!FStep) return TChart::DrawPanelContents(rect);
        // The chart's width and height as titles and legend find them.
        NormalizePlotRect();
        Trace.ClearLog();
        FStep();
    }
    // A series of the chart with a title and colour.
    TChartSeries* NewSeries(const std::string& title, TColor colour = clPlotColor) {
        auto* s = new TChartSeries;
        s->SetParentChart(this);
        s->SetTitle(title);
        if (colour != clPlotColor) s->SetSeriesColor(colour);
        return s;
    }

    TTraceDevice Trace;

private:
    std::function<void()> FStep;
    TPlotDevice* FResting = nullptr;
};

// test-output/NAME in the build folder (made if missing); defined in
// testoutput.cpp, so that the files including this header do not depend on
// the checkout's folder.
QString OutputFile(const std::string& name);

} // namespace sx::test
