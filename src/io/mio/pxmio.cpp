/*
 * Loads the frames of GIF, TIFF and AVI files into an attached view as separate images, stores
 * scanned pages there, and runs the save-parameters dialog. Records are not created by the
 * loaders: inserting an image makes the view call ViewChanged, which adds the matching record, and
 * only then can GetParams find it. GIF and TIFF go through LoadFrames, which reads one frame per
 * pass, while AVI frames arrive through a callback from the reader. Both paths share Aborting,
 * which serves as stop request and failure mark alike, and FLastError.
 */
#include "io/mio/pxmio.h"

#include "core/pxbitmap.h"
#include "core/pxhelpers.h"
#include "io/codecs/gif/gif.h"
#include "io/codecs/tiff/tiffread.h"
#include "io/formats.h"
#include "io/codecutil.h"
#include "io/imagingio.h"
#include "io/mio/avi.h"
#include "platform/streams.h"

#include <algorithm>
#include <exception>

namespace sx {

TImagingMIO::TImagingMIO(void* owner) : FOwner(owner) {}

// The listener registered with the view captures this, so it has to be removed before the object
// goes.
TImagingMIO::~TImagingMIO() { Detach(); }

// ---- the view

void TImagingMIO::Detach() {
    // FView is null once the view has announced its destruction, so the listener is not removed a
    // second time.
    if (FView && FListener >= 0) FView->RemoveChangeListener(FListener);
    FListener = -1;
    FView = nullptr;
    FMView = nullptr;
}

void TImagingMIO::SetAttachedMView(IPxView* view) {
    Detach();
    IPxMView* images = view ? view->GetMView() : nullptr;
    if (!images) return;
    FView = view;
    FMView = images;
    FListener = view->AddChangeListener([this](void*, bool destroying) { ViewChanged(destroying); });
    // The records are sized to the images now: a change the view made before
    // must not be applied to them again at its next notice.
    images->TakeLastChange();
    while (ParamsCount() < images->GetImageCount()) FParams.push_back(std::make_unique<TIOParamsVals>());
    Renumber();
}

// Detach still calls into the view to remove the listener, so this must come while the view is
// alive. ViewChanged(true) is the other way out and makes no call on the view.
void TImagingMIO::Notification(const void* component) {
    if (component && component == FView) Detach();
}

void TImagingMIO::ViewChanged(bool destroying) {
    if (destroying) {
        // The view has dropped its listeners already.
        FListener = -1;
        FView = nullptr;
        FMView = nullptr;
        return;
    }
    if (!FMView) return;
    const int change = FMView->TakeLastChange();
    const int index = FMView->GetLastChangeIndex();
    const int count = ParamsCount();
    // Change 1 is an insertion and 2 a deletion; anything else leaves the records as they are.
    if (change == 1) {
        // A copy of the record at that place, or of the last when appending.
        const int at = std::clamp(index, 0, count);
        auto record = std::make_unique<TIOParamsVals>();
        // With three records, an insertion at 1 copies record 1, and one at 3 (appending) copies
        // record 2. With no records yet the new one keeps its defaults.
        if (count > 0) record->Assign(*FParams[static_cast<size_t>(std::min(at, count - 1))]);
        FParams.insert(FParams.begin() + at, std::move(record));
    } else if (change == 2 && index >= 0 && index < count) {
        FParams.erase(FParams.begin() + index);
    } else {
        return;
    }
    Renumber();
}

// Runs after each insertion or deletion, since every record behind that place has moved by one.
void TImagingMIO::Renumber() {
    for (int i = 0; i < ParamsCount(); ++i) {
        FParams[static_cast<size_t>(i)]->FGIFImageIndex = i;
        FParams[static_cast<size_t>(i)]->FTIFFImageIndex = i;
    }
}

// ---- records

TIOParamsVals* TImagingMIO::GetParams(int index) {
    return index >= 0 && index < ParamsCount() ? FParams[static_cast<size_t>(index)].get() : nullptr;
}

void TImagingMIO::AssignParams(int index, const TIOParamsVals& source) {
    TIOParamsVals* record = GetParams(index);
    if (!record) return;
    record->Assign(source);
    // The source may come from another position, so its image indexes must not stay in this
    // record.
    record->FGIFImageIndex = index;
    record->FTIFFImageIndex = index;
}

// ---- loading

void TImagingMIO::Fail(const std::string& message) {
    Aborting = true;
    FLastError = message;
}

bool TImagingMIO::AdjustForStore(TPxBitmap& bitmap, TIOParamsVals& params) {
    if (!AutoAdjustDPI) return true;
    std::string error;
    if (AdjustDPIBitmap(bitmap, params, FilteredAdjustDPI, error)) return true;
    Fail(error);
    return false;
}

void TImagingMIO::LoadFromFile(const std::string& fileName) {
    const std::string ext = ExtractFileExtLower(fileName);
    if (ext == ".gif") LoadFromFileGIF(fileName);
    else if (ext == ".tif" || ext == ".tiff") LoadFromFileTIFF(fileName);
    else if (ext == ".avi") LoadFromFileAVI(fileName);
}

void TImagingMIO::LoadFromFileGIF(const std::string& fileName) {
    TFileStream file(fileName, TFileStream::fmOpenRead);
    LoadFromStreamGIF(file);
}

void TImagingMIO::LoadFromFileTIFF(const std::string& fileName) {
    TFileStream file(fileName, TFileStream::fmOpenRead);
    LoadFromStreamTIFF(file);
}

void TImagingMIO::LoadFromStreamGIF(TStream& stream) { LoadFrames(stream, fkGIF); }

void TImagingMIO::LoadFromStreamTIFF(TStream& stream) { LoadFrames(stream, fkTIFF); }

// Each pass inserts an image, reads frame i into it and learns the total count from the codec. The
// image goes in first because the codec fills the record that the insertion creates; every later
// way out without a picture therefore has to delete that image again.
void TImagingMIO::LoadFrames(TStream& stream, TFrameKind kind) {
    if (!FMView) return;
    Aborting = false;
    FLastError.clear();
    // The codec reports nothing itself; it shares the abort flag.
    TPxProgressRec codecProgress;
    codecProgress.Aborting = &Aborting;
    double per1 = 0;
    const int64_t start = stream.Position();
    // No selection (-1) becomes 0. With image 2 selected, the frames go in at 2, 3, 4 and so on,
    // and the old image 2 ends up behind them.
    int index = std::min(std::max(FMView->GetSelectedImage(), 0), FMView->GetImageCount());
    int delay = 10; // ms, until a frame gives one
    for (int i = 0;; ++i, ++index) {
        FMView->InsertImage(index);
        TIOParamsVals* record = GetParams(index);
        if (!record) {
            Fail("The view gave no image to load into");
            break;
        }
        // The codec starts from the head of the file for every frame, so the stream goes back to
        // where the load began, which need not be 0.
        stream.SetPosition(start);
        // The new record is a copy of a neighbour's, whose texts would otherwise pass to this
        // frame. The image index set next tells the codec which frame to read.
        record->ClearTexts();
        (kind == fkGIF ? record->FGIFImageIndex : record->FTIFFImageIndex) = i;
        TPxBitmap frame;
        int count = 0;
        bool read = false;
        try {
            read = RunCodecGuarded(
                [&] {
                    if (kind == fkGIF) {
                        ReadGIFStream(stream, frame, count, *record, codecProgress, false, true);
                    } else {
                        TPxReadArgs args;
                        args.noAlpha = true;
                        count = ReadTIFFStream(&frame, stream, record, codecProgress, args);
                    }
                },
                FLastError);
        } catch (...) {
            // A stream that cannot be read raises, leaving no empty image.
            FMView->DeleteImage(index);
            throw;
        }
        // Both a failed read and a failed resolution adjustment end up in Aborting, so the one
        // check below removes the image in either case.
        if (!read) Aborting = true;
        else if (!Aborting) AdjustForStore(frame, *record);
        // Back from frame number to position: loading from image 2, the third frame is read with
        // index 2 and then keeps index 4.
        record->FGIFImageIndex = index;
        record->FTIFFImageIndex = index;
        record->FFileType = kind == fkGIF ? iffGIF : iffTIFF;
        record->FFileName.clear();
        if (Aborting) {
            FMView->DeleteImage(index);
            break;
        }
        if (count == 0) {
            FMView->DeleteImage(index);
        } else {
            // With 4 frames per1 is 25, and progress reports 0, 25, 50 and 75.
            per1 = 100.0 / count;
            FMView->SetImage(index, frame);
            if (kind == fkGIF) {
                FMView->SetImageBackground(index, TripleToColor(record->FGIFBackground));
                // GIF delays are hundredths of a second, so 5 becomes 50 ms. A frame without a
                // delay takes the last one given before it.
                if (record->FGIFDelayTime > 0) delay = record->FGIFDelayTime * 10;
                FMView->SetImageDelay(index, delay);
            } else {
                FMView->SetImageDelay(index, 100);
            }
        }
        if (OnProgress) OnProgress(this, static_cast<int>(i * per1));
        // An abort raised in OnProgress stops here, after the frame was stored, so that frame
        // stays. A count of 0 also ends the loop.
        if (Aborting || i + 1 >= count) break;
    }
    if (FView) {
        FView->Update();
        FView->ImageChange();
    }
}

void TImagingMIO::LoadFromFileAVI(const std::string& fileName) {
    if (!FMView) return;
    Aborting = false;
    FLastError.clear();
    // Declared before the reader so that it is destroyed after it: the reader uses the stream for
    // as long as it lives.
    std::unique_ptr<TFileStream> file;
    std::unique_ptr<TAviReader> avi;
    try {
        file = std::make_unique<TFileStream>(fileName, TFileStream::fmOpenRead);
        avi = std::make_unique<TAviReader>(*file);
        codec::CheckImageSize(avi->Width(), avi->Height(), 24, "AVI");
    } catch (const std::exception& e) {
        Fail(e.what());
        return;
    }
    const int length = avi->FrameCount(), delay = avi->DelayMs();
    const double per1 = length > 0 ? 100.0 / length : 0;
    int index = std::min(std::max(FMView->GetSelectedImage(), 0), FMView->GetImageCount());
    // Fixed before the first insertion, so frame i lands at base + i even if the selection moves
    // meanwhile.
    const int base = index;
    // The view's own failures go out as they are; the reader's end the load
    // and the frames loaded so far stay.
    std::exception_ptr viewFailure;
    auto store = [&](int i, TPxBitmap& frame, int bits) {
        const int at = base + i;
        FMView->InsertImage(at);
        FMView->SetImage(at, frame);
        // The first frame gives the size and depth for reserving room for the length - 1 frames
        // still to come.
        if (i == 0)
            FMView->ReserveImageSpace(frame.GetWidth(), frame.GetHeight(), frame.GetPixelFormat() == Pixel1Bit ? 1 : 24,
                                      length - 1);
        FMView->SetImageDelay(at, delay);
        if (TIOParamsVals* record = GetParams(at)) {
            record->FGIFDelayTime = delay;
            // An 8-bit frame gives 8 bits in 1 sample, a 15-bit one 5 bits in 3 samples, and a
            // 24-bit one 8 bits in 3.
            record->FBitsPerSample = bits <= 8 ? bits : bits == 15 ? 5 : 8;
            record->FSamplesPerPixel = bits <= 8 ? 1 : 3;
            record->FGIFImageIndex = at;
            record->FTIFFImageIndex = at;
            record->FDpiX = ScreenDpiX;
            record->FDpiY = ScreenDpiY;
            record->FWidth = frame.GetWidth();
            record->FHeight = frame.GetHeight();
            record->FFileName = fileName;
            record->FFileType = iffUnknown;
            // The record began as a copy of its neighbour, so a colour map may have come along
            // that does not belong to this frame.
            record->FreeColorMap();
        }
        if (OnProgress) OnProgress(this, static_cast<int>(i * per1));
    };
    try {
        // Frames are decoded ahead on other threads while this thread
        // stores them: the store's writes overlap the decoding.
        avi->ReadFrames(0, length, [&](int i, TPxBitmap& frame, int bits) {
            try {
                store(i, frame, bits);
            } catch (...) {
                // Kept aside instead of thrown through ReadFrames, where the handler below would
                // turn it into a mere message. Returning false ends the reading, and the exception
                // is raised again afterwards.
                viewFailure = std::current_exception();
                return false;
            }
            return !Aborting;
        });
    } catch (const std::exception& e) {
        Fail(e.what());
    }
    if (viewFailure) std::rethrow_exception(viewFailure);
    if (FView) FView->Update();
}

// ---- acquisition

void TImagingMIO::AcquireBitmapArrived(TPxBitmap& bitmap, TIOParamsVals*& params) {
    bool handled = false;
    if (OnAcquireBitmap) OnAcquireBitmap(this, bitmap, handled);
    if (handled || !FMView) return;
    // Images may have been deleted between two pages, so the position is brought back into range.
    const int index = std::clamp(FAcquireIndex, 0, FMView->GetImageCount());
    FMView->InsertImage(index);
    TIOParamsVals* record = GetParams(index);
    if (!record) return;
    if (params) {
        // The scanner's fields of the page: the record takes them now, so
        // that the resolutions can be made equal before the picture is kept.
        AssignParams(index, *params);
        AdjustForStore(bitmap, *record);
    } else {
        // The caller gets a pointer to a record that FParams owns; it holds until that image is
        // deleted, and later insertions do not move the record.
        params = record;
    }
    FMView->SetImage(index, bitmap);
    FMView->SetImageDelay(index, 100);
    // Pages follow one another in scan order until EndAcquire; a page taken by OnAcquireBitmap
    // does not advance the position.
    FAcquireIndex = index + 1;
}

bool TImagingMIO::DoPreviews(int index, TIOPreviewsPageSet pages) {
    if (FView == nullptr || FMView == nullptr) return false;
    if (FMView->GetImageCount() > 0 && FMView->GetSelectedImage() < 0) FMView->SetSelectedImage(0);
    TBitmap* picture = FView->GetTBitmap();
    // A negative index, meaning all images, edits record 0, which is then copied to the others.
    TIOParamsVals* record = GetParams(std::max(index, 0));
    if (picture == nullptr || record == nullptr) return false;
    std::unique_ptr<IIOPreviewsDialog> dialog = NewIOPreviewsDialog(this);
    if (!dialog) return false;
    TPxBitmap source;
    // Works on a separate bitmap, so the conversion below does not change the format of the view's
    // picture.
    source.Assign(picture);
    // The writers see 24-bit or 1-bit pictures only.
    if (source.GetPixelFormat() != Pixel24RGB && source.GetPixelFormat() != Pixel1Bit &&
        source.GetPixelFormat() != PixelNone)
        source.SetPixelFormat(Pixel24RGB);
    dialog->SetLockPreview((PreviewsParams & ioppDefaultLockPreview) != 0);
    dialog->SetApplyVisible((PreviewsParams & ioppApplyButton) != 0);
    dialog->SetSimplified(SimplifiedParamsDialogs);
    dialog->SetBWConversion(FBWConversion);
    dialog->SetParams(*record);
    dialog->SetLanguage(MsgLanguage);
    dialog->SetPreviewFont(PreviewFont);
    dialog->SetSourcePicture(source);
    // If the dialog refuses the pages it is not run, and the result counts as not confirmed.
    const bool confirmed = dialog->SetPages(pages) && dialog->RunModal();
    dialog.reset();
    // Only a confirmed choice goes to every image: a cancelled dialog changes nothing.
    if (index < 0 && confirmed)
        for (size_t i = 1; i < FParams.size(); ++i) TIOParamsVals::CopyCompressionParams(*FParams[i], *FParams[0]);
    // Sets the image indexes to the positions again, whatever the dialog or the copying left in
    // the records.
    Renumber();
    FView->Update();
    return confirmed;
}

} // namespace sx
