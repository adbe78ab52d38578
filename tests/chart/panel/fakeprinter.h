/*
 * Lets printing code run without a device and leaves its result open to inspection. BeginDoc logs
 * the title, makes a white page image and puts a canvas on it; drawing goes through that canvas
 * until EndDoc or Abort drops it, while the image and log remain. The canvas doubles as the sign
 * that a job is running. Installed makes a printer the current one for the length of a scope.
 */
#pragma once
// A printer for the tests: A4 portrait at 300 dpi, or no printer (a page of
// 0 dots); each job's steps are logged and its page is an image.
#include "platform/exceptions.h"
#include "qtglue/canvas.h"
#include "qtglue/printsurface.h"

#include <QImage>

#include <memory>
#include <string>
#include <vector>

namespace sx::test {

class FakePrinter final : public TPrinter {
public:
    // 210 x 297 mm in dots: 210 / 25.4 * 300 is about 2480, and 297 / 25.4 * 300 about 3508.
    int Width = 2480, Height = 3508;
    std::vector<std::string> Log;
    QImage Page;

    int PageWidth() const override { return Width; }
    int PageHeight() const override { return Height; }
    int DpiX() const override { return Width ? 300 : 0; }
    int DpiY() const override { return Height ? 300 : 0; }
    TPrinterOrientation Orientation() const override { return TPrinterOrientation::Portrait; }
    void SetOrientation(TPrinterOrientation) override {}
    std::string Title() const override { return FTitle; }
    void SetTitle(const std::string& title) override { FTitle = title; }
    std::string Name() const override { return "fake"; }
    void BeginDoc() override {
        Log.push_back("BeginDoc " + FTitle);
        Page = QImage(Width, Height, QImage::Format_RGB32);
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
    // Later pages are drawn onto the same image.
    void NewPage() override { Log.push_back("NewPage"); }
    bool Printing() const override { return FCanvas != nullptr; }
    TCanvas& Canvas() override {
        if (!FCanvas) throw EInOutError("Printing not in progress");
        return *FCanvas;
    }

private:
    std::string FTitle;
    std::unique_ptr<TCanvas> FCanvas;
};

struct Installed {
    explicit Installed(TPrinter& p) { SetPrinter(&p); }
    ~Installed() { SetPrinter(nullptr); }
};

} // namespace sx::test
