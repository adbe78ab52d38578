#pragma once
// What the chart editor tests share: the chart library started under one
// QApplication, the printer of the printing tests (printcheck.h), a small
// chart that draws something simple, rectangles as text, and the folder
// for pictures.
#include "chart/base/chartinit.h"
#include "chart/panel/extendedpanel.h"
#include "chartedit/charteditinit.h"
#include "printcheck.h"

#include <QApplication>
#include <QDir>
#include <QImage>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sx::test {

inline void EnsureChartLibrary() {
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "test_chartedit";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    InitChartLibrary();
    InitChartEditLibrary();
}

inline std::string Str(const TRect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom);
}

// test-output/NAME in the build folder (made if missing); defined in
// testoutput.cpp, so that the files including this header do not depend on
// the checkout's folder.
std::string OutputPath(const std::string& name);

// A chart that draws a thick black frame round its whole picture and a blue
// block in its middle; it counts its repaints.
class SmallChart : public TCustomPlotPanelExtended {
public:
    SmallChart(int width = 400, int height = 250) {
        EnsureChartLibrary();
        resize(width, height);
        SetPrintProportional(false);
    }
    int Invalidates = 0;
    void Invalidate() override {
        ++Invalidates;
        TCustomPlotPanelExtended::Invalidate();
    }
    void DrawPanelContents(const TRect& rect) override {
        DrawPanelFrame(rect);
        TPlotCanvas3D& c = Canvas();
        TDevicePen pen;
        pen.Width = 4;
        c.SetDevicePen(pen);
        TDeviceBrush clear;
        clear.Style = gdi::BS_NULL;
        c.SetDeviceBrush(clear);
        // Inside the picture's edge, so that a small copy keeps it.
        c.Rectangle(rect.Left + 2, rect.Top + 2, rect.Right - 2, rect.Bottom - 2);
        TDeviceBrush blue;
        blue.Color = TColor(0xFF0000);
        c.SetDeviceBrush(blue);
        const int w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
        c.Rectangle(rect.Left + w / 3, rect.Top + h / 3, rect.Right - w / 3, rect.Bottom - h / 3);
    }
};

} // namespace sx::test
