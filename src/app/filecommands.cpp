// File, edit and window commands of the frame.
#include "app/addressload.h"
#include "app/childwin.h"
#include "app/dialogs/printdialog.h"
#include "app/dialogs/twainform.h"
#include "app/longio.h"
#include "app/mainform.h"
#include "core/pxbitmap.h"
#include "io/dialogs/filedialogs.h"
#include "io/formats.h"
#include "io/imagingio.h"
#include "noise/imagingprocnoise.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "qtglue/filenames.h"
#include "qtglue/printsurface.h"
#include "view/imagingview.h"
#include "view/iodialogs/imagingdialogs.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>

namespace sx {

namespace {

// The image types and the native chart file, which the frame opens too.
std::string OpenFilter() {
    std::string f = BuildFilter(false);
    // "All graphics|patterns|...": the chart's pattern joins the first list.
    const size_t first = f.find('|');
    const size_t end = first == std::string::npos ? std::string::npos : f.find('|', first + 1);
    f.insert(end == std::string::npos ? f.size() : end, ";*.plot");
    return f + "|Chart (PLOT)|*.plot";
}

} // namespace

TOpenImagingDialog* TMainForm::OpenImagingDialog1() {
    if (!FOpenDialog) {
        FOpenDialog = new TOpenImagingDialog(this);
        FOpenDialog->MultiSelect = true;
    }
    return FOpenDialog;
}

TSaveImagingDialog* TMainForm::SaveImagingDialog1() {
    if (!FSaveDialog) {
        FSaveDialog = new TSaveImagingDialog(this);
        FSaveDialog->FilterIndex = 8;
    }
    return FSaveDialog;
}

QStringList TMainForm::OpenImageFiles(QWidget*, bool charts) {
    if (ChooseOpenFiles) return ChooseOpenFiles();
    TOpenImagingDialog* d = OpenImagingDialog1();
    // Built at each use, as the dialog builds its own (GIF comes and goes
    // with its codec hooks); a reference image is never a chart.
    d->AutoSetFilter = !charts;
    if (charts) d->Filter = OpenFilter();
    return d->Execute() ? d->Files() : QStringList();
}

void TMainForm::SaveChild(TMDIChild* child) {
    if (IsHttpAddress(child->FileName()))
        throw Exception("\"" + child->windowTitle().toStdString() + "\" is an address: use Save As");
    child->SaveFile(child->FileName());
    SetProgress(0);
    child->Modified = false;
}

void TMainForm::FileSaveItemClick() {
    TMDIChild* c = ActiveChild();
    if (!c) return;
    // An image from an address has no file to write back.
    if (IsHttpAddress(c->FileName())) return FileSaveAs();
    try {
        SaveChild(c);
    } catch (const Exception& e) {
        SetProgress(0);
        // Nothing was written: the image stays modified, and another name
        // (another format) is offered.
        int r = MessageDlg(e.Message() + "\nSave the image under another name?", TMsgDlgType::Warning, mbYes | mbNo);
        if (r == mrYes) FileSaveAs();
    }
}

void TMainForm::FileSaveAs() {
    TMDIChild* c = ActiveChild();
    if (!c) return;
    QString name;
    // An address offers its last part as the file name.
    const QString current = IsHttpAddress(c->FileName()) ? AddressFileName(c->FileName()) : c->FileName();
    if (ChooseSaveName) {
        name = ChooseSaveName(current);
    } else {
        // "Advanced" edits the window's own parameters, which the save then uses.
        TSaveImagingDialog* d = SaveImagingDialog1();
        d->FileName = FileNameToBytes(current);
        d->SetAttachedImagingIO(c->ImagingIO1.get());
        if (d->Execute()) name = FileNameFromBytes(d->FileName);
        d->SetAttachedImagingIO(nullptr);
    }
    if (name.isEmpty()) return; // Cancel changes nothing
    c->SetFileName(name);
    FileSaveItemClick();
}

void TMainForm::BindFileCommands() {
    SetHandler("FileNew1", [this] { OpenImageWindow(QString("New%1.jpg").arg(ImageWindowCount() + 1), true); });
    SetHandler("FileOpen1", [this] { OpenFiles(OpenImageFiles(this, true)); });
    SetHandler("FileClose1", [this] {
        if (QMdiSubWindow* s = FMdiArea->activeSubWindow()) s->close();
    });
    SetHandler("FileSave1", [this] { FileSaveItemClick(); });
    SetHandler("FileSaveAs1", [this] { FileSaveAs(); });

    SetHandler("FileNewInstance1", [this] {
        TMDIChild* s = ActiveChild();
        if (!s) return;
        TPxBitmap& src = s->Bitmap();
        int x1, y1, x2, y2;
        s->CopyBox(x1, y1, x2, y2);
        TMDIChild* n = OpenImageWindow(QString("Nowy%1.jpg").arg(ImageWindowCount() + 1), true);
        n->Bitmap().Allocate(x2 - x1 + 1, y2 - y1 + 1, Pixel24RGB);
        if (src.GetPixelFormat() == Pixel24RGB) {
            src.CopyRectTo(n->Bitmap(), x1, y1, 0, 0, x2 - x1 + 1, y2 - y1 + 1);
        } else {
            TPxBitmap copy;
            copy.Assign(src);
            copy.ConvertPixelFormat(Pixel24RGB);
            copy.CopyRectTo(n->Bitmap(), x1, y1, 0, 0, x2 - x1 + 1, y2 - y1 + 1);
        }
        n->ImagingView1->Update();
        if (QMdiSubWindow* sub = FMdiArea->activeSubWindow()) {
            sub->resize(sub->size() - n->size() + n->ViewExtent());
            QSize room = FMdiArea->viewport()->size();
            sub->resize(std::min(sub->width(), room.width()), std::min(sub->height(), room.height()));
        }
        n->Modified = false;
    });

    SetHandler("EditCropNew1", [this] {
        TMDIChild* s = ActiveChild();
        if (!s) return;
        // Captioned with the window count that includes the new window; not
        // sized, and with the processor's own undo limit.
        auto* n = new TMDIChild(this);
        n->setWindowTitle(QString("%1.jpg").arg(ImageWindowCount() + 1));
        s->ImagingView1->CopyImageTo(n->ImagingView1);
        AddChild(n, false);
        n->Modified = false;
        UpdateMenuItems();
    });

    SetHandler("EditUndo", [this] {
        TMDIChild* c = ActiveChild();
        if (!c || c->UndoCount() == 0) return;
        TImagingProcNoise& p = *c->ImagingProc1;
        std::string cap;
        p.GetUndoCaption(0, cap);
        p.PushRedoCaptioned(cap, UndoBitmap);
        p.UndoAt(0);
        p.ClearUndo();
        c->ImagingView1->Update();
        updateUndo();
    });
    SetHandler("EditRedo", [this] {
        TMDIChild* c = ActiveChild();
        if (!c || c->RedoCount() == 0) return;
        TImagingProcNoise& p = *c->ImagingProc1;
        std::string cap;
        p.GetRedoCaption(0, cap);
        p.PushUndoCaptioned(cap, UndoBitmap);
        p.RedoAt(0);
        p.ClearRedo();
        c->ImagingView1->Update();
        updateUndo();
    });
    // The clipboard commands; a change ends with the redo list cleared. A
    // refused picture raises before anything changed.
    auto clipboardCommand = [this](bool (TImagingProc::*op)()) {
        TMDIChild* c = ActiveChild();
        if (!c || !(c->ImagingProc1.get()->*op)()) return;
        c->ImagingProc1->ClearAllRedo();
        updateUndo();
    };
    SetHandler("EditCut1", [=] { clipboardCommand(&TImagingProc::SelCutToClip); });
    SetHandler("EditCopy1", [this] {
        if (TMDIChild* c = ActiveChild()) c->ImagingProc1->SelCopyToClip();
    });
    SetHandler("EditPaste1", [=] { clipboardCommand(&TImagingProc::PasteFromClipboard); });
    SetHandler("EditPasteRect", [=] { clipboardCommand(&TImagingProc::SelPasteFromClipStretch); });
    SetHandler("EditUnSelect1", [this] {
        if (TMDIChild* c = ActiveChild()) c->ImagingView1->DeselectAll();
    });
    SetHandler("ZoomFit1", [this] {
        if (TMDIChild* c = ActiveChild()) c->ImagingView1->Fit();
    });
    SetHandler("Zoom100p", [this] {
        if (TMDIChild* c = ActiveChild()) c->ImagingView1->SetZoom(100);
    });
}

void TMainForm::AcquireInto(TMDIChild* child) {
    TImagingIO& io = *child->ImagingIO1;
    // Scanned aside while the frame stays responsive: a scan stopped with
    // Esc, failed or cancelled leaves the window as it was.
    TPxBitmap scan;
    // Its lines show over the view as they come when the dialog asks so.
    struct TDisplay {
        TMDIChild* Child;
        bool Begun = false;
        void End() {
            if (Begun) Child->EndScanDisplay();
            Begun = false;
        }
        ~TDisplay() { End(); }
    } display{child};
    const TLongIOResult r = RunLongIO(*this, io, scan, [&display](TImagingIO& scanner) {
        display.Child->BeginScanDisplay();
        display.Begun = true;
        scanner.Acquire();
    });
    display.End(); // the window's image shows again, new or as it was
    SetProgress(0);
    if (r == TLongIOResult::Stopped) throw EAbort();
    if (r == TLongIOResult::Failed || scan.GetWidth() <= 0 || scan.GetHeight() <= 0)
        throw Exception(io.LastError().empty() ? "No image was acquired" : io.LastError());
    child->PutImage(scan, true);
    // A scan that came short of its lines still gave a picture.
    if (!io.LastError().empty()) ShowError(io.LastError());
}

void TMainForm::BindPrintScanCommands() {
    // Created after the batch dialog, in this order, and kept until the end.
    FPrintDialog = new TfPrint(this);
    FTwainForm = new TTWAIN_Form(this);

    SetHandler("FilePrint1", [this] {
        TMDIChild* c = ActiveChild();
        if (!c) return;
        FPrintDialog->SourceIO = c->ImagingIO1.get();
        RunDialog(FPrintDialog);
        FPrintDialog->SourceIO = nullptr;
    });
    SetHandler("FilePrinterSetup1", [this] {
        // Qt's dialog writes its choices into the printer only on OK.
        QPrintDialog d(&CurrentPrinter(), this);
        RunDialog(&d);
    });
    SetHandler("FileSelectScanner1", [this] {
        TMDIChild* c = ActiveChild();
        if (!c) return;
        if (c->ImagingIO1->FTWainParams.GetSourceCount() == 0) throw Exception("No scanner found");
        c->ImagingIO1->SelectAcquireSource();
    });
    SetHandler("FileAcquire1", [this] {
        if (TMDIChild* c = ActiveChild()) AcquireInto(c);
    });
    SetHandler("FileAcquire2", [this] {
        TMDIChild* c = ActiveChild();
        if (!c) return;
        FTwainForm->SourceIO = c->ImagingIO1.get();
        FTwainForm->OnAcquire = [this, c] { AcquireInto(c); };
        RunDialog(FTwainForm);
        FTwainForm->SourceIO = nullptr;
        FTwainForm->OnAcquire = nullptr;
    });
}

} // namespace sx
