// Every save of a chart (pictures, the export formats, the native file, the
// series data and a print to PDF) on a disk that refuses its bytes after N
// of them: an error naming the file with the reason, the older file byte
// for byte, and nothing else left in the folder.
#include "app/windows/histogramchart.h"
#include "chartedit/export/exportformat.h"
#include "chartedit/export/exporttest.h"
#include "chartedit/export/nativefile.h"
#include "chartedit/export/seriesdata.h"
#include "platform/atomicfile.h"
#include "platform/exceptions.h"
#include "qtglue/printsurface.h"

#include "filelimit.h"

#include <QPageSize>
#include <QPrinter>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace sx::chartsaves_test {

namespace fs = std::filesystem;
using test::FileBytes;
using test::FolderListing;

namespace {

// One row of the table below: a label for failure messages, the extension of the output name, and
// a callable that writes the chart to a path. The test runs the callable five times per row: once
// to learn the full size, under three size limits, and once more over the old file.
struct TChartSave {
    const char* What;
    const char* Extension;
    std::function<void(TChart&, const std::string&)> Save;
};

// Prints the chart on a PDF printer of its own that writes file.
void PrintToPdf(TChart& chart, const std::string& file) {
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setResolution(300);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setOutputFileName(QString::fromStdString(file));
    TQtPrinter printer(pdf);
    // PrintChart takes no printer argument, so the one to use is put in place around the call.
    // Declared last, this object is destroyed before the printer it was given.
    const test::InstalledPrinter installed(printer);
    chart.PrintChart();
}

// Fits any exporter with this constructor, a WithHeader flag and SaveToFile. Each instantiation is
// a plain function with the signature of Save, so the table can name it directly.
template <class T> void SaveData(TChart& chart, const std::string& file) {
    T data(&chart, nullptr);
    data.WithHeader = true;
    data.SaveToFile(file);
}

// Some rows share an extension and so a file name; the test removes the file before each row, so
// their order does not matter.
const TChartSave kSaves[] = {
    {"bitmap", ".bmp", [](TChart& c, const std::string& f) { c.SaveToBitmapFile(f); }},
    {"Windows metafile", ".wmf", [](TChart& c, const std::string& f) { c.SaveToWindowsMetafile(f); }},
    {"enhanced metafile", ".emf", [](TChart& c, const std::string& f) { c.SaveToEnhancedMetafile(f); }},
    {"exported bitmap", ".bmp",
     [](TChart& c, const std::string& f) {
         // A fresh format object per call keeps settings of one save out of the next.
         TBMPExportFormat format;
         format.Panel = &c;
         SaveFormatToFile(format, f);
     }},
    {"exported metafile", ".emf",
     [](TChart& c, const std::string& f) {
         TEMFExportFormat format;
         format.Panel = &c;
         SaveFormatToFile(format, f);
     }},
    {"native file", ".plot", [](TChart& c, const std::string& f) { SaveNativeChartFile(c, f, true, false); }},
    {"native text", ".plot", [](TChart& c, const std::string& f) { SaveNativeChartFile(c, f, true, true); }},
    {"delimited text", ".txt", SaveData<TSeriesDataText>},
    {"XML", ".xml", SaveData<TSeriesDataXML>},
    {"HTML table", ".htm", SaveData<TSeriesDataHTML>},
    {"worksheet", ".xls", SaveData<TSeriesDataXLS>},
    {"print to PDF", ".pdf", PrintToPdf},
};

} // namespace

// The parameter says whether temporary files may be unnamed. It is also part of the folder name,
// so the two variants never share a folder.
class ChartSaves : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        test::EnsureChartLibrary();
        AllowUnnamedTemporaryFiles(GetParam());
        dir = fs::path(test::OutputPath("chartsaves_" + std::string(GetParam() ? "unnamed" : "named")));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The setting outlives the fixture, so it goes back to true for the tests that follow.
        AllowUnnamedTemporaryFiles(true);
        fs::remove_all(dir);
    }
    fs::path dir;
};

TEST_P(ChartSaves, ADiskThatFailsPartWayKeepsTheOldFile) {
    TChart chart;
    chart.SetName("Chart1");
    const THistogramSeries series = SetupHistogramChart(chart);
    chart.resize(300, 200);
    TPxHistogram table{};
    for (int i = 0; i < 256; ++i) table[size_t(i)] = {i, (i * 7) % 300, 256 - i, i / 2};
    RedrawHist(chart, series, table, THistogramStyle::Lines, {});

    const std::string kOld = "the file that was here";
    for (const TChartSave& save : kSaves) {
        SCOPED_TRACE(save.What);
        const std::string file = (dir / (std::string("chart") + save.Extension)).string();
        fs::remove(file);
        save.Save(chart, file);
        const uint64_t whole = fs::file_size(file);
        // The limits below come from this size: at zero, whole - 1 would wrap to a huge number and
        // limit nothing.
        ASSERT_GT(whole, 1u);
        // Nothing written, half, and one byte short: a file of 1001 bytes fails after 0, 500 and
        // 1000.
        for (const uint64_t n : {uint64_t(0), whole / 2, whole - 1}) {
            SCOPED_TRACE("fails after " + std::to_string(n) + " of " + std::to_string(whole) + " bytes");
            // The temporary stream closes at the end of the statement, so the old text is on disk
            // before the folder is listed and the limit starts.
            std::ofstream(file, std::ios::binary) << kOld;
            const auto listing = FolderListing(dir);
            std::string said;
            try {
                // Scoped to the try block, so the guard is gone before the checks run and the next
                // round writes its old file.
                const test::TFileSizeLimit full(n);
                save.Save(chart, file);
            } catch (const std::exception& e) {
                said = e.what();
            }
            // If the save threw nothing, said is still empty and both searches fail, so a silent
            // failure is caught too.
            EXPECT_NE(said.find("\"" + file + "\""), std::string::npos) << said;
            EXPECT_NE(said.find("File too large"), std::string::npos) << said;
            EXPECT_EQ(FileBytes(file), kOld);
            EXPECT_EQ(FolderListing(dir), listing);
        }
        // And again whole, over the old file.
        save.Save(chart, file);
        // The same size as the first save shows that neither the failures nor the older file
        // changed the result.
        EXPECT_EQ(fs::file_size(file), whole);
    }
}

INSTANTIATE_TEST_SUITE_P(Temporaries, ChartSaves, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Unnamed" : "Named"; });

} // namespace sx::chartsaves_test
