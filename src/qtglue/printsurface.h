#pragma once
// Print surfaces of a QPrinter: its resolution and printable page in dots,
// and a sink that draws each band of the renderer with a painter on it.
#include "core/pxrender.h"

#include <QString>

#include <memory>
#include <string>

class QPainter;
class QPrinter;

namespace sx {

class TCanvas;

// The printer's description without a sink (for the page preview). A
// printer that is not valid (no printer installed) gives zeros.
TPxPrintSurface PrintDeviceOf(QPrinter& printer);

// The same with a sink drawing on painter, which must be active on printer
// (the caller begins and ends the print job).
TPxPrintSurface PrintSurfaceOf(QPrinter& printer, QPainter& painter);

// The application's one current printer, made on first use: the system's
// default printer, or a PDF writer at 300 dpi when none is installed.
// Printer setup changes it; printing and the page previews read it.
QPrinter& CurrentPrinter();

// A printer that writes a PDF file but has no file name yet: each job on it
// asks for its file.
bool NeedsPdfFileName(const QPrinter& printer);

// One print job on a QPrinter, started by the constructor. A printer that
// writes a PDF file writes it whole or not at all: its bytes pass through a
// pipe into a TAtomicFileStream, where every write is checked, and the file
// takes the chosen name only when the printer finished the document and
// every write and the close succeeded. A job that fails, is aborted or is
// killed leaves an older file of that name as it was and no other file.
// A PDF writer without a file name asks for the job's file first (the save
// dialog hook, "Print to PDF file"), as printing to a file port asks at the
// start of each job; the name is the job's only.
class TPrintJob {
public:
    // Raises EAbort when the user gives no file name, and EInOutError when
    // the job cannot start: a PDF file that cannot be made is refused as
    // any save refuses it (read-only, a missing folder, a read-only file
    // system), naming the file with the reason; else "The print job could
    // not be started on " and the printer's name.
    explicit TPrintJob(QPrinter& printer);
    // A job that was not finished is aborted.
    ~TPrintJob();
    TPrintJob(const TPrintJob&) = delete;
    TPrintJob& operator=(const TPrintJob&) = delete;

    TCanvas& Canvas();
    // The page with a sink drawing on the job's painter.
    TPxPrintSurface Surface();
    void NewPage();
    // Ends the document. Raises EInOutError when the pages were not all
    // written: for a PDF file naming it with the system's reason ("No space
    // left on device"); nothing then replaces an older file.
    void Finish();
    // Stops the job, nothing of it kept.
    void Abort();
    bool Active() const;
    // The file the job writes, or the printer's name.
    const std::string& Name() const { return FName; }

private:
    class TPdfFile;
    void RestoreName();

    QPrinter& FPrinter;
    std::string FName;
    QString FTarget; // the PDF file's name while the printer writes into the pipe
    bool FNamedForJob = false; // the printer had no name before the job
    std::unique_ptr<TPdfFile> FPdf;
    std::unique_ptr<TCanvas> FCanvas;
};

enum class TPrinterOrientation { Portrait, Landscape };

// What the charts print through: a page in dots and one print job at a
// time. The default is the current printer; tests install their own.
class TPrinter {
public:
    virtual ~TPrinter() = default;
    // The page in dots; 0 x 0 when there is no printer to print on. A PDF
    // writer without a file name has its page: its jobs ask for the file.
    virtual int PageWidth() const = 0;
    virtual int PageHeight() const = 0;
    virtual int DpiX() const = 0;
    virtual int DpiY() const = 0;
    virtual TPrinterOrientation Orientation() const = 0;
    virtual void SetOrientation(TPrinterOrientation orientation) = 0;
    virtual std::string Title() const = 0;
    virtual void SetTitle(const std::string& title) = 0;
    // The printer's name, or the file it writes.
    virtual std::string Name() const = 0;
    // Starts a job; raises EInOutError "The print job could not be started
    // on " and the name when it cannot, EAbort when the user gave up (no
    // file chosen for a PDF).
    virtual void BeginDoc() = 0;
    // Finishes the job; raises EInOutError when the pages were not written.
    virtual void EndDoc() = 0;
    // Stops the job, nothing of it kept.
    virtual void Abort() = 0;
    virtual void NewPage() = 0;
    virtual bool Printing() const = 0;
    // The page being printed (raises EInOutError outside a job).
    virtual TCanvas& Canvas() = 0;
};

// The printer installed with SetPrinter, else one over CurrentPrinter().
TPrinter& Printer();
// nullptr goes back to the current printer; the printer is not owned.
void SetPrinter(TPrinter* printer);

// The current printer as a TPrinter, each job a TPrintJob: a PDF file takes
// the chosen name only when the job ends whole, so a failed or aborted job
// leaves an older file of that name as it was.
class TQtPrinter final : public TPrinter {
public:
    explicit TQtPrinter(QPrinter& printer);
    ~TQtPrinter() override;

    int PageWidth() const override;
    int PageHeight() const override;
    int DpiX() const override;
    int DpiY() const override;
    TPrinterOrientation Orientation() const override;
    void SetOrientation(TPrinterOrientation orientation) override;
    std::string Title() const override;
    void SetTitle(const std::string& title) override;
    std::string Name() const override;
    void BeginDoc() override;
    void EndDoc() override;
    void Abort() override;
    void NewPage() override;
    bool Printing() const override { return FJob != nullptr; }
    TCanvas& Canvas() override;

private:
    QPrinter& FPrinter;
    std::unique_ptr<TPrintJob> FJob;
};

} // namespace sx
