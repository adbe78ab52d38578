#pragma once
// What the chart editor tests share: the chart library started under one
// QApplication, a printer that draws its page into an image (A4 at 300
// dpi, or no printer at all), a small chart that draws something simple,
// and the folder for pictures.
#include "chart/base/chartinit.h"
#include "chart/panel/extendedpanel.h"
#include "platform/exceptions.h"
#include "qtglue/canvas.h"
#include "qtglue/printsurface.h"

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
}

inline std::string OutputPath(const std::string& name) {
    QDir().mkpath(SELTRIX_BINARY_DIR "/test-output");
    return SELTRIX_BINARY_DIR "/test-output/" + name;
}

// A4 at 300 dpi turned as asked, or no printer (Installed false: a page of
// 0 dots); each job's steps are logged and its page is an image.
class FakePrinter final : public TPrinter {
public:
    bool Installed = true;
    TPrinterOrientation Turn = TPrinterOrientation::Portrait;
    std::vector<std::string> Log;
    QImage Page;

    int PageWidth() const override { return Installed ? (Landscape() ? 3508 : 2480) : 0; }
    int PageHeight() const override { return Installed ? (Landscape() ? 2480 : 3508) : 0; }
    int DpiX() const override { return Installed ? 300 : 0; }
    int DpiY() const override { return Installed ? 300 : 0; }
    TPrinterOrientation Orientation() const override { return Turn; }
    void SetOrientation(TPrinterOrientation o) override { Turn = o; }
    std::string Title() const override { return FTitle; }
    void SetTitle(const std::string& title) override { FTitle = title; }
    std::string Name() const override { return "Fake printer"; }
    void BeginDoc() override {
        Log.push_back("BeginDoc " + FTitle);
        Page = QImage(PageWidth(), PageHeight(), QImage::Format_RGB32);
        Page.fill(Qt::white);
        FCanvas = std::make_unique<TCanvas>(&Page);
    }
    void EndDoc() override {
        Log.push_back("EndDoc");
        FCanvas.reset();
    }
    void Abort() override {
        Log.push_back("Abort");
        FCanvas.reset();
    }
    void NewPage() override { Log.push_back("NewPage"); }
    bool Printing() const override { return FCanvas != nullptr; }
    TCanvas& Canvas() override {
        if (!FCanvas) throw EInOutError("Printing not in progress");
        return *FCanvas;
    }

private:
    bool Landscape() const { return Turn == TPrinterOrientation::Landscape; }
    std::string FTitle;
    std::unique_ptr<TCanvas> FCanvas;
};

// Installs a printer for a test's lifetime.
struct InstalledPrinter {
    explicit InstalledPrinter(TPrinter& p) { SetPrinter(&p); }
    ~InstalledPrinter() { SetPrinter(nullptr); }
};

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
