#pragma once
// What the printing tests share: a printer that draws its page into an
// image (A4 at 300 dpi, turned as asked; a page of 0 dots is no printer),
// and poppler's view of a PDF file (its page count, a page as an image).
#include "platform/exceptions.h"
#include "qtglue/canvas.h"
#include "qtglue/printsurface.h"

#include <QImage>
#include <QString>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace sx::test {

class FakePrinter final : public TPrinter {
public:
    // The page upright; 0 x 0 is no printer.
    int Width = 2480, Height = 3508;
    TPrinterOrientation Turn = TPrinterOrientation::Portrait;
    std::vector<std::string> Log;
    QImage Page;

    int PageWidth() const override { return Landscape() ? Height : Width; }
    int PageHeight() const override { return Landscape() ? Width : Height; }
    int DpiX() const override { return Width ? 300 : 0; }
    int DpiY() const override { return Height ? 300 : 0; }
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

// The page count pdfinfo reads in pdf (-1 when it cannot); its words go
// to log.
inline int PdfPageCount(const std::string& pdf, const std::string& log) {
    if (std::system(("pdfinfo '" + pdf + "' >'" + log + "' 2>&1").c_str()) != 0) return -1;
    std::ifstream info(log);
    const std::string said((std::istreambuf_iterator<char>(info)), {});
    const size_t pages = said.find("Pages:");
    return pages == std::string::npos ? -1 : std::stoi(said.substr(pages + 6));
}

// The first page of pdf as pdftoppm renders it at dpi, saved as stem.png
// (null when it cannot).
inline QImage PdfPage(const std::string& pdf, const std::string& stem, int dpi) {
    const std::string command =
        "pdftoppm -r " + std::to_string(dpi) + " -png -singlefile '" + pdf + "' '" + stem + "'";
    if (std::system(command.c_str()) != 0) return {};
    return QImage(QString::fromStdString(stem + ".png"));
}

} // namespace sx::test
