#pragma once
// TImagingMIO: the file component of a thumbnail view. It keeps one
// parameter record per image of the attached view, in step with the view's
// insertions and deletions (each record's GIF and TIFF image indexes equal
// its position), loads every frame of a GIF, every page of a TIFF and every
// frame of an AVI file into the view as separate images, and takes the
// pages of a multi-image scan.
//
// Like TImagingIO it reports failure through Aborting and LastError(), not
// exceptions: only a GIF or TIFF file that cannot be opened, or a stream
// that cannot be read, raises. Everything runs on the calling thread.
#include "core/imagingintf.h"
#include "core/pxprogress.h"
#include "io/dialogs/previewsdialog.h"
#include "io/ioparams.h"
#include "io/scan/twainparams.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sx {

class TPxBitmap;
class TStream;

class TImagingMIO {
public:
    explicit TImagingMIO(void* owner = nullptr);
    virtual ~TImagingMIO();
    void* GetOwner() const { return FOwner; }
    TImagingMIO(const TImagingMIO&) = delete;
    TImagingMIO& operator=(const TImagingMIO&) = delete;

    // ---- The view
    IPxView* GetAttachedMView() const { return FView; }
    // A view that is no thumbnail view (and nullptr) detaches. The records
    // grow to as many as the view has images.
    void SetAttachedMView(IPxView* view);
    // The attached view is going away.
    void Notification(const void* component);

    // ---- Records
    // The record of image index; nullptr out of range.
    TIOParamsVals* GetParams(int index);
    int ParamsCount() const { return static_cast<int>(FParams.size()); }
    // A load's record becomes image index's, which keeps its position as
    // its image indexes. Nothing out of range.
    void AssignParams(int index, const TIOParamsVals& source);

    // ---- Loading: the images go in at the selected image (or 0) onwards.
    // By the lower-case extension: ".gif", ".tif" or ".tiff", ".avi";
    // anything else loads nothing.
    void LoadFromFile(const std::string& fileName);
    void LoadFromFileGIF(const std::string& fileName);
    void LoadFromFileTIFF(const std::string& fileName);
    // Every frame, or page, from the stream's position.
    void LoadFromStreamGIF(TStream& stream);
    void LoadFromStreamTIFF(TStream& stream);
    // Every frame of the first video stream, each with the stream's delay.
    // Any failure, also a file that cannot be opened, sets Aborting; the
    // frames loaded before it stay.
    void LoadFromFileAVI(const std::string& fileName);

    // ---- Multi-image acquisition (TWainAcquire's arrival handler)
    // OnAcquireBitmap may take the page; otherwise it becomes a new image at
    // the acquisition position with a delay of 100 ms. Its record takes the
    // fields params holds; without any, params names the record to fill.
    virtual void AcquireBitmapArrived(TPxBitmap& bitmap, TIOParamsVals*& params);
    // The next acquisition starts at image 0 again.
    virtual void EndAcquire() { FAcquireIndex = 0; }

    // ---- The save-parameters dialog on the selected image's picture (the
    // first image is selected when none is), for the record of index, or of
    // image 0 when index < 0; then, once confirmed, every other record takes
    // the first one's writer settings. True when confirmed; false without a
    // view, a picture or an installed dialog.
    bool DoPreviews(int index, TIOPreviewsPageSet pages);

    // Message of the last failed load ("" after a success).
    const std::string& LastError() const { return FLastError; }

    // ---- Published state
    std::atomic<bool> Aborting = false;
    bool SimplifiedParamsDialogs = true;
    TMsgLanguage MsgLanguage = msSystem;
    TIOPreviewsParams PreviewsParams = 0;
    TPxFont PreviewFont;
    // How the dialog's 1-bit previews convert (as TImagingIO's).
    uint8_t FBWConversion = 1;
    bool AutoAdjustDPI = false;
    bool FilteredAdjustDPI = false;
    TPxProgressEvent OnProgress;
    std::function<void(TImagingMIO* sender, TPxBitmap& bitmap, bool& handled)> OnAcquireBitmap;
    // Feeder, duplex and automatic feed on: scans hand over every page.
    TPxTWainParams FTWainParams{this, true};

private:
    enum TFrameKind { fkGIF, fkTIFF };
    void ViewChanged(bool destroying);
    void Detach();
    void Renumber();
    void LoadFrames(TStream& stream, TFrameKind kind);
    // The bitmap made ready to store: resolutions made equal when
    // AutoAdjustDPI is set; false (Aborting, a message) when that failed.
    bool AdjustForStore(TPxBitmap& bitmap, TIOParamsVals& params);
    void Fail(const std::string& message);

    void* FOwner = nullptr;
    TPxChangeListenerHandle FListener = -1;
    IPxView* FView = nullptr;
    IPxMView* FMView = nullptr;
    std::vector<std::unique_ptr<TIOParamsVals>> FParams;
    // Where the next acquired page goes.
    int FAcquireIndex = 0;
    std::string FLastError;
};

} // namespace sx
