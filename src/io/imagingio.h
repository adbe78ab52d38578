#pragma once
// TImagingIO: reads and writes the image of an attached view, of a bitmap
// handed to it, or of a bitmap of its own. The codec is chosen by the file
// name's extension, by a format id or by the stream's content (see
// io/formats.h). Failures of a codec do not raise: they set Aborting and
// leave their message in LastError(); only a file that cannot be opened or
// created raises.
//
// In asynchronous mode (FAsyncMode, on a target that is not the component's
// own) every load and save runs on a worker of its own (io/iothread.h) and
// the call returns at once. OnProgress and OnFinishWork then come on the
// worker; nothing of a view runs there: a load reads into a bitmap of its
// own, which the view's thread moves into the view's bitmap just before its
// Update and ImageChange (IPxView::Post). A bare bitmap target
// (AttachPxBitmap) is written in place; its owner guards it.
#include "core/bitmaptarget.h"
#include "core/imagingintf.h"
#include "core/pxprogress.h"
#include "core/pxrender.h"
#include "core/pxtypes.h"
#include "io/dialogs/previewsdialog.h"
#include "io/formats.h"
#include "io/ioparams.h"
#include "io/iothread.h"
#include "io/net/http.h"
#include "io/scan/twainparams.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sx {

class TPxBitmap;
class TBitmap;
class TStream;
struct TPxPageOptions;

class TImagingIO {
public:
    explicit TImagingIO(void* owner = nullptr);
    // Waits for every worker first (a derived class whose entries workers
    // may call waits in its own destructor).
    virtual ~TImagingIO();
    TImagingIO(const TImagingIO&) = delete;
    TImagingIO& operator=(const TImagingIO&) = delete;

    // ---- Target
    IPxView* GetAttachedImaging() const { return FTarget.View(); }
    void SetAttachedImaging(IPxView* view) { FTarget.AttachView(view); }
    // The control's picture bitmap is the target (attaching one forgets the
    // view, and the reverse); loads tell the control to repaint.
    IPxImageControl* GetAttachedTImage() const { return FTarget.ImageControl(); }
    void SetAttachedTImage(IPxImageControl* control) { FTarget.AttachImageControl(control); }
    // The attached view or image control is going away.
    void Notification(const void* component) { FTarget.Forget(component); }
    void AttachPxBitmap(TPxBitmap* bitmap) { FTarget.AttachPxBitmap(bitmap); }
    void AttachTBitmap(TBitmap* bitmap) { FTarget.AttachTBitmap(bitmap); }
    TPxBitmap* GetPxBitmap() const { return FTarget.Bitmap(); }
    bool OwnsBitmap() const { return FTarget.OwnsBitmap(); }

    TColor GetBackground() const;
    void SetBackground(TColor colour);

    // ---- Dispatchers
    virtual void LoadFromFile(const std::string& fileName);
    virtual void SaveToFile(const std::string& fileName);
    virtual void LoadFromFileFormat(const std::string& fileName, TPxFileFormatId id);
    virtual void LoadFromStream(TStream& stream);
    virtual void LoadFromStreamFormat(TStream& stream, TPxFileFormatId id);
    virtual void SaveToStreamFormat(TStream& stream, TPxFileFormatId id);
    virtual void ReadParamsFromFile(const std::string& fileName);
    virtual void ReadParamsFromFileFormat(const std::string& fileName, TPxFileFormatId id);
    virtual void ReadParamsFromStream(TStream& stream);
    virtual void ReadParamsFromStreamFormat(TStream& stream, TPxFileFormatId id);
    // One GET of an "http://" address, then LoadFromStream of the body. A
    // failed transfer (no connection, an error status, a time-out, a body
    // past IOMaxImageBytes) sets Aborting with a message naming the cause.
    virtual void LoadFromURL(const std::string& url);

    // ---- Per-format entries of the built-in codecs
    void LoadFromFileBMP(const std::string& fileName) { LoadBuiltinFile(fileName, iffBMP); }
    void LoadFromStreamBMP(TStream& stream) { LoadBuiltinStream(stream, iffBMP); }
    void SaveToFileBMP(const std::string& fileName) { SaveBuiltinFile(fileName, iffBMP); }
    void SaveToStreamBMP(TStream& stream) { SaveBuiltinStream(stream, iffBMP); }
    void LoadFromFilePXM(const std::string& fileName) { LoadBuiltinFile(fileName, iffPXM); }
    void LoadFromStreamPXM(TStream& stream) { LoadBuiltinStream(stream, iffPXM); }
    void SaveToFilePXM(const std::string& fileName) { SaveBuiltinFile(fileName, iffPXM); }
    void SaveToStreamPXM(TStream& stream) { SaveBuiltinStream(stream, iffPXM); }
    void LoadFromFileJPEG(const std::string& fileName) { LoadBuiltinFile(fileName, iffJPEG); }
    void LoadFromStreamJPEG(TStream& stream) { LoadBuiltinStream(stream, iffJPEG); }
    void SaveToFileJPEG(const std::string& fileName) { SaveBuiltinFile(fileName, iffJPEG); }
    void SaveToStreamJPEG(TStream& stream) { SaveBuiltinStream(stream, iffJPEG); }
    void LoadFromFilePCX(const std::string& fileName) { LoadBuiltinFile(fileName, iffPCX); }
    void LoadFromStreamPCX(TStream& stream) { LoadBuiltinStream(stream, iffPCX); }
    void SaveToFilePCX(const std::string& fileName) { SaveBuiltinFile(fileName, iffPCX); }
    void SaveToStreamPCX(TStream& stream) { SaveBuiltinStream(stream, iffPCX); }
    void LoadFromFileTGA(const std::string& fileName) { LoadBuiltinFile(fileName, iffTGA); }
    void LoadFromStreamTGA(TStream& stream) { LoadBuiltinStream(stream, iffTGA); }
    void SaveToFileTGA(const std::string& fileName) { SaveBuiltinFile(fileName, iffTGA); }
    void SaveToStreamTGA(TStream& stream) { SaveBuiltinStream(stream, iffTGA); }
    void LoadFromFilePNG(const std::string& fileName) { LoadBuiltinFile(fileName, iffPNG); }
    void LoadFromStreamPNG(TStream& stream) { LoadBuiltinStream(stream, iffPNG); }
    void SaveToFilePNG(const std::string& fileName) { SaveBuiltinFile(fileName, iffPNG); }
    void SaveToStreamPNG(TStream& stream) { SaveBuiltinStream(stream, iffPNG); }
    // Icons and cursors are read only.
    void LoadFromFileICO(const std::string& fileName) { LoadBuiltinFile(fileName, iffICO); }
    void LoadFromStreamICO(TStream& stream) { LoadBuiltinStream(stream, iffICO); }
    void LoadFromFileCUR(const std::string& fileName) { LoadBuiltinFile(fileName, iffCUR); }
    void LoadFromStreamCUR(TStream& stream) { LoadBuiltinStream(stream, iffCUR); }
    void LoadFromFileJP2(const std::string& fileName) { LoadBuiltinFile(fileName, iffJP2); }
    void LoadFromStreamJP2(TStream& stream) { LoadBuiltinStream(stream, iffJP2); }
    void SaveToFileJP2(const std::string& fileName) { SaveBuiltinFile(fileName, iffJP2); }
    void SaveToStreamJP2(TStream& stream) { SaveBuiltinStream(stream, iffJP2); }
    void LoadFromFileJ2K(const std::string& fileName) { LoadBuiltinFile(fileName, iffJ2K); }
    void LoadFromStreamJ2K(TStream& stream) { LoadBuiltinStream(stream, iffJ2K); }
    void SaveToFileJ2K(const std::string& fileName) { SaveBuiltinFile(fileName, iffJ2K); }
    void SaveToStreamJ2K(TStream& stream) { SaveBuiltinStream(stream, iffJ2K); }
    // The GIF loads return the frames of the file (-1 when a worker took the call).
    int LoadFromFileGIF(const std::string& fileName) { return LoadCountedFile(fileName, iffGIF); }
    int LoadFromStreamGIF(TStream& stream) { return LoadCountedStream(stream, iffGIF); }
    void SaveToFileGIF(const std::string& fileName) { SaveBuiltinFile(fileName, iffGIF); }
    void SaveToStreamGIF(TStream& stream) { SaveBuiltinStream(stream, iffGIF); }
    // Frames of a GIF file; 0 when it cannot be read.
    int GetGIFFrameCount(const std::string& fileName);
    // The TIFF loads return the file's pages (-1 when a worker took the call).
    int LoadFromFileTIFF(const std::string& fileName) { return LoadCountedFile(fileName, iffTIFF); }
    int LoadFromStreamTIFF(TStream& stream) { return LoadCountedStream(stream, iffTIFF); }
    void SaveToFileTIFF(const std::string& fileName) { SaveBuiltinFile(fileName, iffTIFF); }
    void SaveToStreamTIFF(TStream& stream) { SaveBuiltinStream(stream, iffTIFF); }
    // Pages of a TIFF file; 0 when it cannot be read.
    int GetTIFFPageCount(const std::string& fileName);

    // ---- Printing and resolution (io/print/printing.cpp)
    // Draws the target on the surface's page: margins, sizes in inches,
    // positions and size modes as in io/print/pagelayout.h. A surface without
    // a resolution or a page raises EInvalidOperation before anything is
    // drawn; starting and ending the print job is the caller's.
    void PrintImage(const TPxPrintSurface& surface, uint8_t verticalPosition, double leftMargin, double topMargin,
                    double rightMargin, double bottomMargin, uint8_t horizontalPosition, uint8_t sizeMode,
                    double width, double height, double gamma);
    // The page PrintImage would print on printer, shrunk to fit maxWidth x
    // maxHeight pixels, drawn into preview (made 24-bit): the white page,
    // the picture and the margins as a dashed rectangle of inverted pixels.
    // printer's sink is not used.
    void PreviewPrintImage(TPxBitmap& preview, int maxWidth, int maxHeight, const TPxPrintSurface& printer,
                           double leftMargin, double topMargin, double rightMargin, double bottomMargin,
                           uint8_t verticalPosition, uint8_t horizontalPosition, uint8_t sizeMode, double width,
                           double height, double gamma);
    // Makes both resolutions of Params equal: the longer side (the height
    // when they are equal) keeps its pixels and resolution, the other is
    // resized to match, stretched or, with FilteredAdjustDPI, resampled with
    // rfFastLinear; the alpha channel is stretched along. A size past the
    // image limit leaves everything as it was and sets Aborting with a message.
    void AdjustDPI();

    // ---- Metafile import (io/metafile/importmetafile.cpp)
    // Draws a WMF or EMF file into the target at width x height pixels: -1
    // derives a side from the other keeping the aspect ratio, both -1 take the
    // picture's own size at the screen resolution; the longer side is held
    // to 2800. A width or height of 0 only sends the finish notice. A file
    // that cannot be opened or is no metafile raises after the finish
    // notice; an empty picture, a malformed record or a drawing record the
    // players do not draw sets Aborting with a message and leaves the target
    // as it was; so does Aborting set while it draws (OnProgress hears every
    // few hundred drawing operations). In asynchronous mode a worker runs it.
    void ImportMetafile(const std::string& fileName, int width, int height);

    // ---- Scanning (io/scan/acquire.cpp)
    // Offers the scanners to ScanSourceChooser and keeps the chosen one.
    bool SelectAcquireSource();
    // One page from the selected scanner into the target and Params, with
    // FTWainParams' settings. False, leaving the target as it was, when the
    // scan failed or was cancelled (Aborting); the reason is in LastError(),
    // which also notes a scan that came short of its announced lines. In
    // asynchronous mode a worker scans and the call returns true at once;
    // OnFinishWork then tells the end.
    bool Acquire();
    // One page of a multi-image acquisition: OnAcquireBitmap may handle it;
    // otherwise the target takes it and params names Params.
    virtual void AcquireBitmapArrived(TPxBitmap& bitmap, TIOParamsVals*& params);
    // The end of an acquisition; nothing to do here.
    virtual void EndAcquire() {}
    virtual void DoAcquireBitmap(TPxBitmap& bitmap, bool& handled);

    // ---- The save-parameters dialog (io/dialogs/previewsdialog.cpp)
    // Opens it on Params and the target (made 24-bit unless it is 1-bit)
    // for the pages asked for; true when the user confirmed, or when
    // OnDoPreviews handled the call. False without a target, without an
    // installed dialog, or when the pages leave nothing to show.
    virtual bool DoPreviews(TIOPreviewsPageSet pages);

    // ---- Other operations
    void AssignParamsFrom(const TImagingIO& source) { Params.Assign(source.Params); }
    void AssignParamsFrom(const TIOParamsVals& source) { Params.Assign(source); }
    void SetBWConversion(uint8_t value);
    void DoFinishWork();
    // Update and ImageChange of the attached view (posted to the view's
    // thread from a worker), or the image control told to repaint.
    void UpdateAttachedView();
    // The calling thread is one of this component's running workers.
    bool IsWorkerThread();
    // Returns once no worker runs; abort sets Aborting first (and again on
    // every wake-up, so an operation that clears it at its start still
    // stops). There is no time-out.
    void WaitForThreads(bool abort);

    // Message of the last failed load or save ("" after a success).
    const std::string& LastError() const { return FLastError; }

    // ---- Published state
    TIOParamsVals Params{this};
    // Set by the codecs on failure; any thread may set it to stop an operation.
    std::atomic<bool> Aborting = false;
    bool StreamHeaders = false;
    bool AutoAdjustDPI = false;
    bool FilteredAdjustDPI = false;
    bool SimplifiedParamsDialogs = true;
    // The save-parameters dialog's language, options and font.
    TMsgLanguage MsgLanguage = msSystem;
    TIOPreviewsParams PreviewsParams = 0;
    TPxFont PreviewFont;
    // Stored for the callers; no operation here reads it.
    TPxDialogsMeasureUnit DialogsMeasureUnit = pxduInches;
    TPxDoPreviewsEvent OnDoPreviews;
    TPxIOPreviewEvent OnIOPreview;
    TPxProgressEvent OnProgress;
    std::function<void(TImagingIO* sender)> OnFinishWork;
    // Run operations on worker threads (honoured only for a target that is not
    // the component's own bitmap).
    bool FAsyncMode = false;
    uint8_t FBWConversion = 1;
    // HTTP loading: an HTTP proxy ("host:port") and its login, and the time-outs.
    std::string FProxyAddress, FProxyUser, FProxyPassword;
    THttpLimits FHttpLimits;
    // Each page a scanner delivers in a multi-image acquisition; set handled
    // to keep it from the target.
    std::function<void(TImagingIO* sender, TPxBitmap& bitmap, bool& handled)> OnAcquireBitmap;
    TPxTWainParams FTWainParams{this};

protected:
    // The frames of the built-in formats: one per direction and medium.
    void LoadBuiltinFile(const std::string& fileName, TPxFileFormatId id);
    void LoadBuiltinStream(TStream& stream, TPxFileFormatId id);
    void SaveBuiltinFile(const std::string& fileName, TPxFileFormatId id);
    void SaveBuiltinStream(TStream& stream, TPxFileFormatId id);

private:
    // The start of an operation: Aborting as the entry says, no message yet,
    // and the target at its platform bitmap's current size (nullptr: none).
    TPxBitmap* BeginOperation(bool aborting);
    void InitProgress(TPxProgressRec& p, bool withEvent);
    // Runs the codec; a format error becomes Aborting plus its message.
    bool RunGuarded(const std::function<void()>& op);
    void PrepareForWrite(const TPxFileFormatRec& row);
    // The built-in frames; exactly one of fileName and stream is given.
    // count (when given) receives the frames or pages the reader reports: 0
    // when nothing was read; it is left alone when a worker took the call.
    void LoadBuiltin(TPxFileFormatId id, const std::string* fileName, TStream* stream, int* count = nullptr);
    int LoadCountedFile(const std::string& fileName, TPxFileFormatId id);
    int LoadCountedStream(TStream& stream, TPxFileFormatId id);
    void SaveBuiltin(TPxFileFormatId id, const std::string* fileName, TStream* stream);
    void CallReader(const TPxFileFormatRec& row, TStream& stream, TPxBitmap& bitmap, TPxProgressRec& progress,
                    const TPxReadArgs& args);
    // The stream header a format's stream load expects. False (Aborting and
    // a message) when it is wrong; with a header the image's bytes end where
    // its length says (`end`, else -1).
    bool ReadHeaderOf(const TPxFileFormatRec& row, TStream& stream, int64_t& end);
    // The header of a save that began at p0, now the writer is done.
    void PatchStreamHeader(const TPxFileFormatRec& row, TStream& stream, int64_t p0);
    void ReadParamsBody(TStream& stream, TPxFileFormatId id, int64_t size);
    // AdjustDPI of the bitmap a load read into, after a load that
    // succeeded, when AutoAdjustDPI is set.
    void AdjustDPIOf(TPxBitmap& target);
    void AutoAdjustAfterLoad(TPxBitmap& target);
    // The bitmap a load reads into: the target, or on a worker with a view
    // attached a bitmap of its own, held in staged.
    TPxBitmap* LoadTarget(TPxBitmap* target, std::unique_ptr<TPxBitmap>& staged);
    // The end of a load for the view: the staged image moved in, the
    // resolution (setDpi), Update and ImageChange, on the view's thread.
    void RefreshView(std::unique_ptr<TPxBitmap> staged, bool setDpi);
    // The page layout of the target on a page of pageWidth x pageHeight dots,
    // drawn through sink.
    void DrawOnPage(int dpiX, int dpiY, int pageWidth, int pageHeight, const TPxPageOptions& options, double gamma,
                    const TPxBandSink& sink);
    // Asynchronous hand-off: the call goes to a worker (asynchronous mode, a
    // target that is not the component's own, and not already on a worker).
    bool HandsOff();
    friend class TPxIOThread;

    void* FOwner = nullptr;
    TBitmapTarget FTarget;
    TColor FBackground = 0;
    std::string FLastError;
    // The running workers, by thread id, changed only under FThreadLock.
    std::mutex FThreadLock;
    std::vector<std::thread::id> FThreadList;
    std::condition_variable FThreadsDone;
};

// Runs a codec: a format error or a lack of memory becomes false and its
// message; other exceptions pass.
bool RunCodecGuarded(const std::function<void()>& op, std::string& error);

// AdjustDPI of any bitmap and its record: both resolutions made equal, the
// record's size following. False with a message, both left as they were,
// when the new size is past the image limit.
bool AdjustDPIBitmap(TPxBitmap& bitmap, TIOParamsVals& params, bool filtered, std::string& error);

} // namespace sx
