#pragma once
// A chart panel for the tests: its contents are the frame the chart draws
// first, and each drawing is counted with the rectangle it got.
#include "chart/chartenv.h"
#include "chart/panel/extendedpanel.h"

#include <QDir>

#include <functional>
#include <string>
#include <vector>

namespace sx::test {

class TestPanel : public TCustomPlotPanelExtended {
public:
    explicit TestPanel(int width = 400, int height = 250) {
        EnsureChartLibrary();
        resize(width, height);
    }
    int Draws = 0;
    std::vector<TRect> Contents;
    bool Frame = true;
    // Runs inside the drawing (e.g. to fail it).
    std::function<void()> During;

    void DrawPanelContents(const TRect& rect) override {
        ++Draws;
        Contents.push_back(rect);
        if (Frame) DrawPanelFrame(rect);
        if (During) During();
    }
};

// test-output/NAME in the build folder (made if missing); defined in
// testoutput.cpp, so that the files including this header do not depend on
// the checkout's folder.
std::string OutputPath(const std::string& name);

} // namespace sx::test
