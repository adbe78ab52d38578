// A print job on a printer that writes a PDF file: the file is there, whole,
// only when the job finished, and on every way out of a job the printer
// keeps the file name it was given, so that the next job writes there too.
#include "qtglue/printsurface.h"

#include "platform/exceptions.h"
#include "qtglue/canvas.h"
#include "qtapp.h"

#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace sx {
namespace {

std::string FileText(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PrintJob, ThePrinterKeepsItsChosenNameOnEveryWayOut) {
    EnsureQApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string name = dir.filePath("job.pdf").toStdString();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const struct {
        const char* way;
        std::function<void(TPrintJob&)> end;
        bool written;
    } ways[] = {
        {"finished", [](TPrintJob& job) { job.Finish(); }, true},
        {"aborted", [](TPrintJob& job) { job.Abort(); }, false},
        {"left unfinished", [](TPrintJob&) {}, false},
        {"finished again", [](TPrintJob& job) { job.Finish(); }, true},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        std::ofstream(name) << "older";
        printer.setOutputFileName(QString::fromStdString(name));
        {
            TPrintJob job(printer);
            EXPECT_EQ(job.Name(), name);
            job.Canvas().Rectangle(100, 100, 900, 500);
            job.NewPage();
            job.Canvas().Rectangle(200, 200, 400, 400);
            w.end(job);
        }
        EXPECT_EQ(printer.outputFileName().toStdString(), name);
        const std::string text = FileText(name);
        if (w.written) EXPECT_EQ(text.substr(0, 5), "%PDF-");
        else EXPECT_EQ(text, "older");
    }

    // A file that cannot be made refuses the job, and the name stays too.
    const std::string missing = dir.filePath("no such folder/job.pdf").toStdString();
    printer.setOutputFileName(QString::fromStdString(missing));
    EXPECT_THROW(TPrintJob refused(printer), EInOutError);
    EXPECT_EQ(printer.outputFileName().toStdString(), missing);
}

} // namespace
} // namespace sx
