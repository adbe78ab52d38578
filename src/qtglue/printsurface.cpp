#include "qtglue/printsurface.h"

#include "platform/atomicfile.h"
#include "platform/exceptions.h"
#include "qtglue/canvas.h"
#include "qtglue/dialoghooks.h"
#include "qtglue/pxrender_qt.h"

#include <QApplication>
#include <QPainter>
#include <QPageLayout>
#include <QPrinter>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace sx {

TPxPrintSurface PrintDeviceOf(QPrinter& printer) {
    TPxPrintSurface s;
    if (!printer.isValid()) return s;
    // The painter's origin is the printable area's corner: the page in dots
    // is that area, as the printer's device size gives it.
    s.DpiX = printer.logicalDpiX();
    s.DpiY = printer.logicalDpiY();
    s.PageWidth = printer.width();
    s.PageHeight = printer.height();
    return s;
}

TPxPrintSurface PrintSurfaceOf(QPrinter& printer, QPainter& painter) {
    TPxPrintSurface s = PrintDeviceOf(printer);
    if (s.DpiX <= 0) return s;
    s.Draw = PainterBandSink(painter);
    return s;
}

QPrinter& CurrentPrinter() {
    // Never freed: it may outlive the application object.
    static QPrinter* printer = [] {
        auto* p = new QPrinter(QPrinter::HighResolution);
        // Without a printer Qt falls back to PDF at 1200 dpi: a page of a
        // photo would take hundreds of megabytes.
        if (p->outputFormat() == QPrinter::PdfFormat) p->setResolution(300);
        return p;
    }();
    return *printer;
}

bool NeedsPdfFileName(const QPrinter& printer) {
    return printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty();
}

namespace {
TPrinter* gPrinter = nullptr;
} // namespace

TPrinter& Printer() {
    if (gPrinter) return *gPrinter;
    static TQtPrinter* current = new TQtPrinter(CurrentPrinter());
    return *current;
}

void SetPrinter(TPrinter* printer) { gPrinter = printer; }

// ---- TPrintJob

// The PDF file of a job. The printer writes into a pipe, named to it as
// /proc/self/fd/N; a thread of ours moves every byte into the file with
// checked writes, so a write the disk refuses is seen, which the printer's
// own file writing would keep to itself.
class TPrintJob::TPdfFile {
public:
    explicit TPdfFile(const std::string& fileName) : FFile(fileName) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) throw EInOutError(FileErrorText("Cannot create file", fileName, errno));
        FRead = ends[0];
        FWrite = ends[1];
        FStop = ::eventfd(0, EFD_CLOEXEC);
        if (FStop < 0) {
            const int e = errno;
            Close();
            throw EInOutError(FileErrorText("Cannot create file", fileName, e));
        }
        FThread = std::thread([this] { Drain(); });
    }
    ~TPdfFile() {
        Stop();
        Close();
    }
    TPdfFile(const TPdfFile&) = delete;
    TPdfFile& operator=(const TPdfFile&) = delete;

    // The name the printer opens.
    QString PrinterName() const { return QString("/proc/self/fd/%1").arg(FWrite); }
    // Once the printer holds its own end, the pipe ends when it closes it.
    void PrinterOpened() { CloseFd(FWrite); }

    // After the printer closed its end: every byte in the file and the file
    // in the target's place. Raises EInOutError naming the file.
    void Commit() {
        CloseFd(FWrite);
        // The printer has written all but what the pipe holds: the rest
        // takes moments, unless the printer kept its end open.
        {
            std::unique_lock<std::mutex> lock(FLock);
            FDoneChanged.wait_for(lock, std::chrono::seconds(60), [this] { return FDone; });
        }
        const bool ended = Stop();
        if (!ended) throw EInOutError(FileErrorText("Cannot write file", FFile.FileName(), FReadError) +
                                      (FReadError ? "" : ". The printer did not finish the document"));
        try {
            FFile.Commit();
        } catch (const EStreamError& e) {
            throw EInOutError(e.Message());
        }
    }

private:
    void Drain() {
        std::vector<char> buffer(size_t(1) << 16);
        pollfd watched[2] = {{FRead, POLLIN, 0}, {FStop, POLLIN, 0}};
        bool ended = false;
        for (;;) {
            if (::poll(watched, 2, -1) < 0) {
                if (errno == EINTR) continue;
                FReadError = errno;
                break;
            }
            if (watched[1].revents != 0) break;
            const ssize_t n = ::read(FRead, buffer.data(), buffer.size());
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n < 0) {
                FReadError = errno;
                break;
            }
            if (n == 0) {
                ended = true;
                break;
            }
            // After a failed write the rest is read and dropped, so the
            // printer never waits on a full pipe; the file keeps its error.
            if (FFile.WriteError() == 0) FFile.Write(buffer.data(), n);
        }
        std::lock_guard<std::mutex> lock(FLock);
        FEnded = ended;
        FDone = true;
        FDoneChanged.notify_all();
    }

    // Ends the thread; true when it read the pipe to its end.
    bool Stop() {
        if (FThread.joinable()) {
            const uint64_t one = 1;
            if (::write(FStop, &one, sizeof one) < 0) {
                // the thread ends at the pipe's end all the same
            }
            FThread.join();
        }
        return FEnded;
    }

    static void CloseFd(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    void Close() {
        CloseFd(FRead);
        CloseFd(FWrite);
        CloseFd(FStop);
    }

    TAtomicFileStream FFile;
    int FRead = -1, FWrite = -1, FStop = -1;
    int FReadError = 0;
    std::thread FThread;
    std::mutex FLock;
    std::condition_variable FDoneChanged;
    bool FDone = false;
    bool FEnded = false;
};

namespace {

// The file of one job on a PDF writer that has no name; empty: none chosen.
QString ChoosePdfFile() {
    TFileDialogRequest request;
    request.Title = "Print to PDF file";
    request.Filter = "PDF files|*.pdf";
    request.DefaultExt = "pdf";
    // Asked from inside a print, under its hourglass: the dialog has the arrow.
    struct TArrow {
        TArrow() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
        ~TArrow() { QApplication::restoreOverrideCursor(); }
    } arrow;
    return RunSaveFileDialog(QApplication::activeWindow(), request) ? request.FileName : QString();
}

} // namespace

TPrintJob::TPrintJob(QPrinter& printer) : FPrinter(printer) {
    QString target = printer.outputFileName();
    if (NeedsPdfFileName(printer)) {
        target = ChoosePdfFile();
        if (target.isEmpty()) throw EAbort();
        FNamedForJob = true;
    }
    const bool pdf = printer.outputFormat() == QPrinter::PdfFormat && !target.isEmpty();
    FName = (pdf ? target : printer.printerName()).toStdString();
    if (pdf) {
        try {
            FPdf = std::make_unique<TPdfFile>(FName);
        } catch (const EStreamError& e) {
            throw EInOutError(e.Message());
        }
        FTarget = target;
        printer.setOutputFileName(FPdf->PrinterName());
    }
    auto canvas = std::make_unique<TCanvas>(&printer);
    if (FPdf) FPdf->PrinterOpened();
    if (!canvas->Painter().isActive()) {
        canvas.reset();
        FPdf.reset();
        RestoreName();
        throw EInOutError("The print job could not be started on " + FName);
    }
    FCanvas = std::move(canvas);
}

void TPrintJob::RestoreName() {
    // The printer keeps its pipe's name while it prints; a name chosen for
    // the job goes with it.
    if (!FTarget.isEmpty()) FPrinter.setOutputFileName(FNamedForJob ? QString() : FTarget);
    FTarget.clear();
}

TPrintJob::~TPrintJob() {
    if (Active()) Abort();
}

bool TPrintJob::Active() const { return FCanvas != nullptr; }

TCanvas& TPrintJob::Canvas() {
    if (!FCanvas) throw EInOutError("Printing not in progress");
    return *FCanvas;
}

TPxPrintSurface TPrintJob::Surface() { return PrintSurfaceOf(FPrinter, Canvas().Painter()); }

void TPrintJob::NewPage() {
    if (Active()) FPrinter.newPage();
}

void TPrintJob::Finish() {
    if (!Active()) throw EInOutError("Printing not in progress");
    const bool whole = FCanvas->Painter().end();
    FCanvas.reset();
    RestoreName();
    const std::unique_ptr<TPdfFile> pdf = std::move(FPdf);
    if (!whole) throw EInOutError("The printer did not finish the page");
    if (pdf) pdf->Commit();
}

void TPrintJob::Abort() {
    if (!Active()) return;
    FPrinter.abort();
    FCanvas->Painter().end();
    FCanvas.reset();
    RestoreName();
    FPdf.reset(); // its file goes; an older one stays
}

TQtPrinter::TQtPrinter(QPrinter& printer) : FPrinter(printer) {}

TQtPrinter::~TQtPrinter() {
    if (Printing()) Abort();
}

int TQtPrinter::PageWidth() const { return PrintDeviceOf(FPrinter).PageWidth; }
int TQtPrinter::PageHeight() const { return PrintDeviceOf(FPrinter).PageHeight; }
int TQtPrinter::DpiX() const { return PrintDeviceOf(FPrinter).DpiX; }
int TQtPrinter::DpiY() const { return PrintDeviceOf(FPrinter).DpiY; }

TPrinterOrientation TQtPrinter::Orientation() const {
    return FPrinter.pageLayout().orientation() == QPageLayout::Landscape ? TPrinterOrientation::Landscape
                                                                          : TPrinterOrientation::Portrait;
}

void TQtPrinter::SetOrientation(TPrinterOrientation orientation) {
    FPrinter.setPageOrientation(orientation == TPrinterOrientation::Landscape ? QPageLayout::Landscape
                                                                              : QPageLayout::Portrait);
}

std::string TQtPrinter::Title() const { return FPrinter.docName().toStdString(); }
void TQtPrinter::SetTitle(const std::string& title) { FPrinter.setDocName(QString::fromStdString(title)); }

std::string TQtPrinter::Name() const {
    if (FJob) return FJob->Name();
    if (FPrinter.outputFormat() == QPrinter::PdfFormat) return FPrinter.outputFileName().toStdString();
    return FPrinter.printerName().toStdString();
}

void TQtPrinter::BeginDoc() {
    if (Printing()) throw EInOutError("Printing in progress");
    FJob = std::make_unique<TPrintJob>(FPrinter);
}

void TQtPrinter::EndDoc() {
    if (!Printing()) throw EInOutError("Printing not in progress");
    const std::unique_ptr<TPrintJob> job = std::move(FJob);
    job->Finish();
}

void TQtPrinter::Abort() {
    if (!Printing()) return;
    const std::unique_ptr<TPrintJob> job = std::move(FJob);
    job->Abort();
}

void TQtPrinter::NewPage() {
    if (Printing()) FJob->NewPage();
}

TCanvas& TQtPrinter::Canvas() {
    if (!FJob) throw EInOutError("Printing not in progress");
    return FJob->Canvas();
}

} // namespace sx
