#pragma once
// A small chart for the series type tests: a test panel of 400 x 200 whose
// axes can be fixed to 0..10 both ways (x = 40 v, y = 200 - 20 v), drawn as
// the chart's draw pass draws a series, into the trace or into an image
// saved under test-output.
#include "chart/canvas/qpdevice.h"
#include "chart/control/charttest.h"
#include "chart/testpanel.h"

#include <QImage>

#include <string>
#include <vector>

namespace sx::test {

struct TypesChart {
    explicit TypesChart(bool fixedAxes = true, int width = 400, int height = 200) {
        panel.SetChartRect({0, 0, width, height});
        if (fixedAxes) {
            panel.BottomAxis().SetMinMax(0, 10);
            panel.LeftAxis().SetMinMax(0, 10);
        }
    }
    template <class T> T* Add() {
        auto* s = new T;
        s->SetParentChart(&panel);
        return s;
    }
    // The draw pass of every active series; the trace's calls.
    const std::vector<std::string>& Draw() {
        panel.LayOut();
        for (TChartSeries* s : panel.SeriesList())
            if (s->Active()) s->BeforeChartDraw();
        panel.LayOut();
        panel.Trace.ClearLog();
        for (TChartSeries* s : panel.SeriesList()) {
            if (!s->Active()) continue;
            s->CalcVisibleRange();
            if (s->FirstVisibleIndex() == -1) continue;
            s->FireBeforeDrawValues();
            s->DrawValueRange();
            if (s->MarksIfAny() && s->Marks().Visible()) s->DrawAllMarks();
        }
        return panel.Trace.Log();
    }
    std::vector<std::string> Calls(const char* name) const { return panel.Trace.Calls(name); }
    // The same pass onto a white image of the chart's size, saved as name.
    QImage Render(const char* name) {
        const TRect& r = panel.ChartRect;
        TQtDevice device(r.Right, r.Bottom);
        TPlotCanvas3D& canvas = panel.Canvas();
        TPlotDevice* resting = canvas.AttachDevice(&device);
        Draw();
        canvas.AttachDevice(resting);
        QImage image = *device.Image();
        image.save(OutputFile(name));
        return image;
    }
    TTestPanel panel;
};

inline unsigned Rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }

} // namespace sx::test
