/*
 * Loads images from files, streams and http addresses, saves them to files and streams, and reads
 * their parameters without touching the picture. The dispatchers look up a format row by
 * extension, id or detected content, then use either the built-in frames LoadBuiltin and
 * SaveBuiltin or the row's own hooks. In asynchronous mode a load or save entry hands its work to
 * TPxIOThread, and on a registered worker thread the same code does the work itself. A load or
 * save goes through BeginOperation, opening, InitProgress and codec or hook, then a view refresh
 * or file commit, and the finish notice. Outcomes travel through the shared Aborting flag and
 * FLastError, which codecs also reach through the progress record.
 */
#include "io/imagingio.h"

#include "core/pxbitmap.h"
#include "core/pxhelpers.h"
#include "io/codecs/gif/gif.h"
#include "io/codecs/tiff/tiffread.h"
#include "io/codecutil.h"
#include "io/pixrows.h"
#include "platform/atomicfile.h"
#include "platform/streams.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <exception>
#include <new>
#include <optional>
#include <strings.h>

namespace sx {

namespace {

// The built-in row the component's own extension table gives for a name's
// lower-case extension with its dot; nullptr when none.
TPxFileFormatRec* ComponentFormat(const std::string& ext) {
    // The size test turns away both an empty extension and a lone dot; ".gif" is looked up as
    // "gif".
    return ext.size() > 1 ? FindComponentFormatByExt(ext.substr(1)) : nullptr;
}

// A row the component reaches through its own entries.
bool LoadsBuiltin(const TPxFileFormatRec* row) { return row && row->BuiltinLoad; }
bool SavesBuiltin(const TPxFileFormatRec* row) { return row && row->BuiltinSave; }

std::string FormatName(TPxFileFormatId id) {
    auto* r = FindFileFormat(id);
    return r ? GetFileFormatExt(id, 0) : "this format";
}

// Ends an operation on every way out with OnProgress(100) and OnFinishWork;
// an exception of the operation reaches the caller after them.
class TFinishGuard {
public:
    // The number of exceptions in flight is kept from the start, so a guard built while an earlier
    // exception is unwinding still recognises a normal exit of its own scope.
    explicit TFinishGuard(TImagingIO& io) : FIO(io), FUncaught(std::uncaught_exceptions()) {}
    TFinishGuard(const TFinishGuard&) = delete;
    TFinishGuard& operator=(const TFinishGuard&) = delete;
    // Destructors are noexcept by default; without noexcept(false) an exception from an OnProgress
    // or OnFinishWork handler would end the program instead of reaching the caller.
    ~TFinishGuard() noexcept(false) {
        if (std::uncaught_exceptions() == FUncaught) {
            FIO.DoFinishWork();
            return;
        }
        // Here the stack is already unwinding, and a second exception leaving the destructor would
        // call std::terminate.
        try {
            FIO.DoFinishWork();
        } catch (...) { // the operation's own exception is the one to report
        }
    }

private:
    TImagingIO& FIO;
    int FUncaught;
};

// A file entry's file: once it is open the entry's Aborting is clear. A file
// that cannot be opened or created raises to the caller, with its name left
// in the component's message.
TFileStream& OpenFile(std::optional<TFileStream>& file, const std::string& fileName, bool create,
                      std::string& lastError, std::atomic<bool>& aborting) {
    try {
        file.emplace(fileName, create ? TFileStream::fmCreate : TFileStream::fmOpenRead);
    } catch (...) {
        lastError = (create ? "Cannot create \"" : "Cannot open \"") + fileName + "\"";
        throw;
    }
    // Cleared only after the open succeeded: a caller that began with Aborting set keeps it set
    // when emplace throws.
    aborting = false;
    return *file;
}

// A save's file: the writer writes beside the target, which is replaced only
// when it finished without error (CommitSave), so a refused or failed save
// leaves the old file as it was.
TStream& CreateSaveFile(std::optional<TAtomicFileStream>& file, const std::string& fileName, std::string& lastError,
                        std::atomic<bool>& aborting) {
    try {
        file.emplace(fileName);
    } catch (const std::exception& e) {
        lastError = e.what();
        throw;
    }
    aborting = false;
    return *file;
}

// Settles a save: either the temporary file replaces the target, or Aborting is set and the target
// stays. Failures are reported through the flag and the message, not thrown. A save to a caller's
// stream has no file here and passes straight through.
void CommitSave(std::optional<TAtomicFileStream>& file, std::string& lastError, std::atomic<bool>& aborting) {
    if (!file) return;
    // A write the system refused: its reason tells more than the writer's
    // own words.
    if (const int error = file->WriteError(); error != 0) {
        aborting = true;
        lastError = FileErrorText("Error writing", file->FileName(), error);
    }
    // Covers a codec that failed, a user who stopped the save, and the write error found just
    // above.
    if (aborting) {
        file.reset(); // the temporary file goes, the target stays
        return;
    }
    try {
        file->Commit();
    } catch (const std::exception& e) {
        aborting = true;
        lastError = e.what();
    }
}

} // namespace

TImagingIO::TImagingIO(void* owner) : FOwner(owner) {}

// Workers are given a reference to this object, so it must outlive them. Passing false lets
// running operations finish instead of stopping them.
TImagingIO::~TImagingIO() { WaitForThreads(false); }

// ---- target

TColor TImagingIO::GetBackground() const { return FTarget.View() ? FTarget.View()->GetBackground() : FBackground; }

// With a view attached this changes nothing, as GetBackground then answers from the view;
// FBackground counts only without one.
void TImagingIO::SetBackground(TColor colour) {
    if (!FTarget.View()) FBackground = colour;
}

// The value is kept here and also pushed into the current bitmap, if there is one, so the two
// agree.
void TImagingIO::SetBWConversion(uint8_t value) {
    FBWConversion = value;
    if (TPxBitmap* b = FTarget.Bitmap()) b->FBWConversion = value;
}

// ---- helpers

TPxBitmap* TImagingIO::BeginOperation(bool aborting) {
    // File operations mostly start with true, so that an exception from opening leaves the
    // operation marked as failed; OpenFile and CreateSaveFile clear the flag once the file is
    // there.
    Aborting = aborting;
    FLastError.clear();
    FTarget.Rewrap();
    return FTarget.Bitmap();
}

// The record points at this object's Aborting even without events, so a stop request reaches the
// codec and a codec's failure reaches the caller through one flag. The record must therefore not
// outlive the component.
void TImagingIO::InitProgress(TPxProgressRec& p, bool withEvent) {
    p = TPxProgressRec{};
    if (withEvent) {
        p.OnProgress = OnProgress;
        p.Sender = this;
    }
    p.Aborting = &Aborting;
}

void TImagingIO::DoFinishWork() {
    if (OnProgress) OnProgress(this, 100);
    if (OnFinishWork) OnFinishWork(this);
}

void TImagingIO::UpdateAttachedView() { RefreshView(nullptr, false); }

// Shows the result of a load. A staged bitmap exists only when a view is attached and the load ran
// on a worker (see LoadTarget), so the branch without a view has nothing to move and at most
// notifies the image control.
void TImagingIO::RefreshView(std::unique_ptr<TPxBitmap> staged, bool setDpi) {
    IPxView* view = FTarget.View();
    if (!view) {
        if (IPxImageControl* control = FTarget.ImageControl()) control->PictureChanged();
        return;
    }
    // A read that failed before it gave the image a size leaves the view's image.
    if (staged && staged->GetWidth() == 0 && staged->GetHeight() == 0) staged.reset();
    // The closure may run later on another thread, so it takes the resolution by value instead of
    // reading Params then. The image sits in a shared_ptr because Post receives a copy of the
    // closure, and one holding a unique_ptr could not be copied.
    auto refresh = [view, setDpi, dpiX = Params.FDpiX, dpiY = Params.FDpiY,
                    image = std::shared_ptr<TPxBitmap>(std::move(staged))] {
        // The view's bitmap is asked for when the closure runs, not when it is made, so a bitmap
        // exchanged in between is not written through an old pointer.
        if (TPxBitmap* shown = view->GetPxBitmap(); shown && image) image->MoveContentsTo(*shown);
        if (setDpi) view->SetDPI(dpiX, dpiY);
        view->Update();
        view->ImageChange();
    };
    if (IsWorkerThread()) view->Post(refresh);
    else refresh();
}

// Picks the bitmap a reader fills. Normally that is the target itself, but a worker loading for a
// view gets a separate bitmap, owned by staged, so the view's pixels are not rewritten under it;
// RefreshView later moves the contents over. A null target is passed through for the caller to
// test.
TPxBitmap* TImagingIO::LoadTarget(TPxBitmap* target, std::unique_ptr<TPxBitmap>& staged) {
    if (!target || !FTarget.View() || !IsWorkerThread()) return target;
    staged = std::make_unique<TPxBitmap>();
    // These settings steer how the image is read and stored, so the staged bitmap takes them over
    // from the target.
    staged->FBWConversion = target->FBWConversion;
    staged->SetMemoryThreshold(target->GetMemoryThreshold());
    return staged.get();
}

// True only in asynchronous mode, for a target whose bitmap is not owned by FTarget, and off the
// worker threads. The last condition stops a worker that re-enters the same method from starting
// yet another thread.
bool TImagingIO::HandsOff() { return FAsyncMode && !FTarget.OwnsBitmap() && !IsWorkerThread(); }

bool TImagingIO::IsWorkerThread() {
    std::lock_guard<std::mutex> lock(FThreadLock);
    return std::find(FThreadList.begin(), FThreadList.end(), std::this_thread::get_id()) != FThreadList.end();
}

// Returns once no worker is listed. The wait releases FThreadLock, which IsWorkerThread and
// changes to the list need, and the 10 ms limit makes the loop look again even without a
// notification.
void TImagingIO::WaitForThreads(bool abort) {
    std::unique_lock<std::mutex> lock(FThreadLock);
    for (;;) {
        // Set again on every round, because an operation just starting on a worker clears Aborting
        // in BeginOperation or OpenFile and would lose a single request.
        if (abort) Aborting = true;
        if (FThreadList.empty()) return;
        FThreadsDone.wait_for(lock, std::chrono::milliseconds(10));
    }
}

// Turns the failures known to RunCodecGuarded into Aborting plus a message; other exceptions pass
// on to the caller.
bool TImagingIO::RunGuarded(const std::function<void()>& op) {
    if (RunCodecGuarded(op, FLastError)) return true;
    Aborting = true;
    return false;
}

// Runs op and translates image, memory and resource errors into text. Anything else is
// deliberately not caught here and propagates; on success error keeps its old content.
bool RunCodecGuarded(const std::function<void()>& op, std::string& error) {
    try {
        op();
        return true;
    } catch (const EPxImageError& e) {
        error = e.Message();
    } catch (const EOutOfMemory& e) {
        error = "Not enough memory for the image: " + e.Message();
    } catch (const EOutOfResources& e) {
        error = "Not enough resources for the image: " + e.Message();
    } catch (const std::bad_alloc&) {
        error = "Not enough memory for the image";
    }
    return false;
}

// Runs a row's reader. Callers learn of a failure from Aborting and FLastError, which is why
// RunGuarded's result is not used.
void TImagingIO::CallReader(const TPxFileFormatRec& row, TStream& stream, TPxBitmap& bitmap, TPxProgressRec& progress,
                            const TPxReadArgs& args) {
    if (!row.CodecRead) {
        Aborting = true;
        FLastError = "Reading " + FormatName(row.FormatId) + " files is not supported";
        return;
    }
    RunGuarded([&] { row.CodecRead(stream, bitmap, Params, progress, args); });
    // What the format keeps besides the picture, also of a read that failed.
    if (row.AfterRead) row.AfterRead(Params);
}

// Handles the 12-byte header that may precede an image in a stream. False means the load must
// stop, with the error already set. True with end still -1 means no length is known; otherwise end
// is the position just behind the image. With a header at position 100 and a length of 500, the
// image starts at 112 and end becomes 612.
bool TImagingIO::ReadHeaderOf(const TPxFileFormatRec& row, TStream& stream, int64_t& end) {
    end = -1;
    // A Probe row is examined even with StreamHeaders off, since its header is optional; the other
    // kinds are looked for only with StreamHeaders on.
    if (row.HeaderRead == TPxHeaderRead::None || (row.HeaderRead != TPxHeaderRead::Probe && !StreamHeaders))
        return true;
    const int64_t p0 = stream.Position();
    TPxStreamHeader h;
    if (!ReadStreamHeader(stream, h) || h.magic != row.StreamMagic) {
        if (row.HeaderRead == TPxHeaderRead::Probe) {
            // The bytes tested may be the image's own, so the reader must begin where the stream
            // stood.
            stream.SetPosition(p0);
            return true;
        }
        // When only the first three characters match, the header counts as a short one of 4 bytes.
        // It brings no length, so end stays -1.
        if (row.HeaderRead == TPxHeaderRead::RequiredOrShort && h.magic.size() >= 3 &&
            h.magic.compare(0, 3, row.StreamMagic, 0, 3) == 0) {
            stream.SetPosition(p0 + 4);
            return true;
        }
        Aborting = true;
        FLastError = "The stream has no \"" + row.StreamMagic + "\" stream header";
        return false;
    }
    // A length the stream cannot hold would send the next read into foreign bytes.
    const int64_t left = stream.Size() - (p0 + 12);
    // In a stream of 1000 bytes with the header at 100, 888 bytes follow it: a length of 888 is
    // accepted, 889 or a negative one is refused.
    if (h.length < 0 || h.length > left) {
        Aborting = true;
        FLastError = "The \"" + row.StreamMagic + "\" stream header gives " + std::to_string(h.length) +
                     " bytes of image data, but " + std::to_string(std::max<int64_t>(left, 0)) + " follow it";
        return false;
    }
    end = p0 + 12 + h.length;
    return true;
}

// Writes the real header over the placeholder that begins at p0. The stream must stand right
// behind the image on entry, as the length is taken from its position: p0 = 40 and a position of
// 1052 give 1052 - 40 - 12 = 1000. The position is put back afterwards, so the caller can go on
// writing behind the image.
void TImagingIO::PatchStreamHeader(const TPxFileFormatRec& row, TStream& stream, int64_t p0) {
    try {
        const int64_t e = stream.Position();
        const int64_t length = e - p0 - 12;
        // The header's length field is a signed 32-bit number; a larger value would be cut by the
        // cast below.
        if (length > INT32_MAX) {
            Aborting = true;
            FLastError = "The image is too large for a stream header";
            return;
        }
        stream.SetPosition(p0);
        WriteStreamHeader(stream, row.StreamMagic, static_cast<int32_t>(length));
        stream.SetPosition(e);
    } catch (const std::exception&) {
        Aborting = true;
        // An earlier message, such as the codec's, tells the first cause and is kept.
        if (FLastError.empty()) FLastError = "Error writing the stream header";
    }
}

// Saving never silently loses colour: unless the depth was chosen for
// writing, it follows the bitmap, then is clamped to what the writer makes.
void TImagingIO::PrepareForWrite(const TPxFileFormatRec& row) {
    // The target is not tested here: callers must have returned already when BeginOperation gave
    // no bitmap.
    TPxBitmap& b = *FTarget.Bitmap();
    if (b.GetPixelFormat() != Pixel24RGB && b.GetPixelFormat() != Pixel1Bit && b.GetPixelFormat() != PixelNone) {
        // The conversion stays after the save (a gray or paletted image becomes 24-bit).
        TPxBitmap tmp;
        // The converted rows go through tmp because allocating b anew gives up the pixels that are
        // being converted.
        tmp.Allocate(b.GetWidth(), b.GetHeight(), Pixel24RGB);
        for (int y = 0; y < b.GetHeight(); ++y) codec::GetRowBGR(b, y, tmp.Scanline(y));
        tmp.FBWConversion = b.FBWConversion;
        b.Allocate(tmp.GetWidth(), tmp.GetHeight(), Pixel24RGB);
        for (int y = 0; y < b.GetHeight(); ++y)
            std::copy_n(tmp.Scanline(y), static_cast<size_t>(b.GetRowLen()), b.Scanline(y));
    }
    // References into Params: a depth changed here remains in force after the save.
    int& bits = Params.FBitsPerSample;
    int& spp = Params.FSamplesPerPixel;
    if (!Params.FDepthChosen && b.GetPixelFormat() == Pixel24RGB && b.GetWidth() > 0 && b.GetHeight() > 0) {
        // Becomes true when the current depth can hold the picture. A gray image keeps 1 bit only
        // if its colours are pure black and white, and 4 bits only within 16 colours. A gray image
        // of 40 levels loaded as 4-bit thus goes to 8-bit gray, while a picture with real colour
        // always ends as three samples of 8 bits.
        bool keep = false;
        if (codec::IsGrayImage(b)) {
            std::vector<uint32_t> colors;
            if (bits == 1 && spp == 1)
                keep = codec::CollectColors(b, 2, colors) &&
                       std::all_of(colors.begin(), colors.end(), [](uint32_t c) { return c == 0 || c == 0xFFFFFF; });
            else if (bits == 4 && spp == 1)
                keep = codec::CollectColors(b, 16, colors);
            else
                keep = spp == 1 || (bits == 8 && spp == 3);
            if (!keep && spp == 1) {
                bits = 8; // gray levels the loaded depth cannot hold
                keep = true;
            }
        }
        if (!keep) {
            bits = 8;
            spp = 3;
        }
    }
    // An empty list sets no limit. This check also applies to a depth chosen by the user.
    if (!row.WriteDepths.empty()) {
        // Reduces the two numbers to one depth: 8 bits with one sample is 8, with three samples
        // 24. If a writer lists only 1 and 24, an 8-bit gray image is not found and is written as
        // 24-bit.
        int depth = bits == 1 ? 1 : bits == 4 ? 4 : spp == 1 ? 8 : 24;
        if (std::find(row.WriteDepths.begin(), row.WriteDepths.end(), depth) == row.WriteDepths.end()) {
            bits = 8;
            spp = 3;
        }
    }
}

// ---- load frames

// A file is opened inside the frame (so an open failure is reported like a
// read failure); a caller's stream is used as it stands.
void TImagingIO::LoadBuiltinFile(const std::string& fileName, TPxFileFormatId id) {
    // The thread is given this same method; on the worker HandsOff is false, so the second call
    // goes on to LoadBuiltin.
    if (HandsOff()) return TPxIOThread::CreateFileFormat(*this, &TImagingIO::LoadBuiltinFile, fileName, id);
    LoadBuiltin(id, &fileName, nullptr);
}

void TImagingIO::LoadBuiltinStream(TStream& stream, TPxFileFormatId id) {
    if (HandsOff()) return TPxIOThread::CreateStreamFormat(*this, &TImagingIO::LoadBuiltinStream, stream, id);
    LoadBuiltin(id, nullptr, &stream);
}

// Returns the number of images the reader reports, or 0 when it reports none. A load handed to a
// thread gives -1, because the count is not known when the call returns.
int TImagingIO::LoadCountedFile(const std::string& fileName, TPxFileFormatId id) {
    if (HandsOff()) {
        // Any id but iffTIFF is taken for GIF, so this method must be called for those two formats
        // only.
        TPxIOThread::CreateFileFunc(*this, id == iffTIFF ? &TImagingIO::LoadFromFileTIFF : &TImagingIO::LoadFromFileGIF,
                                    fileName);
        return -1;
    }
    int count = 0;
    LoadBuiltin(id, &fileName, nullptr, &count);
    return count;
}

int TImagingIO::LoadCountedStream(TStream& stream, TPxFileFormatId id) {
    if (HandsOff()) {
        TPxIOThread::CreateStreamFunc(
            *this, id == iffTIFF ? &TImagingIO::LoadFromStreamTIFF : &TImagingIO::LoadFromStreamGIF, stream);
        return -1;
    }
    int count = 0;
    LoadBuiltin(id, nullptr, &stream, &count);
    return count;
}

// A file that cannot be opened or parsed counts as having 0 pages, and the component's error state
// is left alone.
int TImagingIO::GetTIFFPageCount(const std::string& fileName) {
    try {
        TFileStream f(fileName, TFileStream::fmOpenRead);
        return CountTIFFPages(f);
    } catch (const std::exception&) {
        return 0;
    }
}

// The frame of every built-in load; the caller passes either fileName or stream, and the other is
// null. A count, when given, is filled by the reader.
void TImagingIO::LoadBuiltin(TPxFileFormatId id, const std::string* fileName, TStream* stream, int* count) {
    const TPxFileFormatRec* row = FindFileFormat(id);
    // Declared before the file, so it is destroyed after it: the file is already closed when
    // OnFinishWork runs. It also stands before the target test, so a load without a target still
    // gives its finish notice.
    TFinishGuard finish(*this);
    std::unique_ptr<TPxBitmap> staged;
    TPxBitmap* target = LoadTarget(BeginOperation(fileName && !(row && row->ReadsByName)), staged);
    if (!target) return;
    // A stream header bounds the image's bytes; the stream goes on behind them.
    int64_t end = -1;
    if (stream && row && !ReadHeaderOf(*row, *stream, end)) return;
    // Comes after the header check, so a stream refused for its header leaves the texts of the
    // previous image.
    Params.ClearTexts();
    std::optional<TFileStream> file;
    if (fileName) stream = &OpenFile(file, *fileName, false, FLastError, Aborting);
    std::optional<codec::TStreamSlice> slice;
    // The slice ends where the header says, so a reader cannot run into the data that follows the
    // image.
    if (end >= 0) slice.emplace(*stream, end);
    TPxProgressRec progress;
    InitProgress(progress, true);
    target->RemoveAlphaChannel();
    // A reader of such a row gets the current background to start from when loading a file; after
    // the read the field's value is taken back as the background.
    if (row && row->BackgroundField && fileName) Params.*(row->BackgroundField) = ColorToTriple(GetBackground());
    TPxReadArgs args;
    // A file gives its whole size, a headed stream the bytes left up to end (612 - 112 = 500), and
    // a stream without a header 0, as its image length is not known.
    args.size = fileName ? stream->Size() : end >= 0 ? end - stream->Position() : 0;
    args.imageCount = count;
    // Offsets behind a stream header count from the stream's start.
    args.offsetsFromPosition = fileName || !StreamHeaders;
    if (row) CallReader(*row, slice ? *slice : *stream, *target, progress, args);
    else Aborting = true;
    // A reader may stop early or fail; the stream still continues exactly behind the image, where
    // the next item begins.
    if (end >= 0) stream->SetPosition(end);
    if (row && row->BackgroundField) SetBackground(TripleToColor(Params.*(row->BackgroundField)));
    if (row && row->LoadedBackground) SetBackground(TripleToColor(row->LoadedBackground(Params)));
    AutoAdjustAfterLoad(*target);
    if (fileName) Params.FFileName = *fileName;
    else Params.FFileName.clear();
    Params.FFileType = id;
    // A depth that came from a file is not the user's choice, so PrepareForWrite may adapt it to
    // the picture later.
    Params.FDepthChosen = false;
    RefreshView(std::move(staged), row && (fileName ? row->FileSetsViewDpi : row->StreamSetsViewDpi));
}

int TImagingIO::GetGIFFrameCount(const std::string& fileName) {
    try {
        return WalkGIFFrames(fileName);
    } catch (...) {
        return 0;
    }
}

// ---- save frames

void TImagingIO::SaveBuiltinFile(const std::string& fileName, TPxFileFormatId id) {
    if (HandsOff()) return TPxIOThread::CreateFileFormat(*this, &TImagingIO::SaveBuiltinFile, fileName, id);
    SaveBuiltin(id, &fileName, nullptr);
}

void TImagingIO::SaveBuiltinStream(TStream& stream, TPxFileFormatId id) {
    if (HandsOff()) return TPxIOThread::CreateStreamFormat(*this, &TImagingIO::SaveBuiltinStream, stream, id);
    SaveBuiltin(id, nullptr, &stream);
}

// The frame of every built-in save, to a new file or a caller's stream. PrepareForWrite may
// convert the target bitmap and change the depth in Params, so it runs before BeforeWrite and the
// codec look at them.
void TImagingIO::SaveBuiltin(TPxFileFormatId id, const std::string* fileName, TStream* stream) {
    const TPxFileFormatRec* row = FindFileFormat(id);
    TFinishGuard finish(*this);
    TPxBitmap* target = BeginOperation(fileName && !(row && row->WritesByName));
    if (!target) return;
    if (!row || !row->CodecWrite) {
        // No writer yet: no file is created.
        Aborting = true;
        FLastError = "Writing " + FormatName(id) + " files is not supported";
        return;
    }
    PrepareForWrite(*row);
    std::optional<TAtomicFileStream> file;
    if (fileName) stream = &CreateSaveFile(file, *fileName, FLastError, Aborting);
    TPxProgressRec progress;
    InitProgress(progress, true);
    if (row->BeforeWrite) row->BeforeWrite(Params);
    // A stream header is written as a placeholder, then patched with the length.
    const bool headed = !fileName && StreamHeaders && row->HeaderWrite != TPxHeaderWrite::None;
    const int64_t p0 = headed ? stream->Position() : 0;
    if (headed) {
        static const uint8_t placeholder[12] = {};
        // Tells whether the placeholder went in; without it there are no 12 bytes at p0 that could
        // be overwritten.
        bool placed = false;
        RunGuarded([&] {
            placed = codec::WriteOrFlag(*stream, progress, placeholder, sizeof placeholder);
            if (placed) row->CodecWrite(*stream, *target, Params, progress);
        });
        // After a failed write only an Always row still gets its real header; for the others the
        // placeholder remains.
        if (placed && (row->HeaderWrite == TPxHeaderWrite::Always || !Aborting)) PatchStreamHeader(*row, *stream, p0);
    } else {
        RunGuarded([&] { row->CodecWrite(*stream, *target, Params, progress); });
    }
    CommitSave(file, FLastError, Aborting);
    // A codec can stop by setting the flag alone; this gives such a save a message too.
    if (Aborting && FLastError.empty())
        FLastError = fileName ? FileErrorText("Error writing", *fileName, 0) : std::string("Error writing the stream");
}

// ---- dispatchers

void TImagingIO::LoadFromURL(const std::string& url) {
    if (HandsOff()) return TPxIOThread::CreateURL(*this, &TImagingIO::LoadFromURL, url);
    Aborting = false;
    FLastError.clear();
    THttpAddress address;
    std::string error;
    if (!ParseHttpAddress(url, address, error)) {
        // No request: the address is no "http://" one, names no file or does not parse.
        Aborting = true;
        // The address is shown without its password, as the message may end up on a screen or in a
        // log.
        FLastError = "Cannot load \"" + AddressWithoutPassword(url) + "\": " + error;
        DoFinishWork();
        return;
    }
    TPxProgressRec progress;
    InitProgress(progress, true);
    THttpRequest request;
    request.url = url;
    request.proxyAddress = FProxyAddress;
    request.proxyUser = FProxyUser;
    request.proxyPassword = FProxyPassword;
    request.limits = FHttpLimits;
    request.maxBytes = IOMaxImageBytes;
    // Called while the body arrives; returning false ends the transfer. Percentages need a known
    // total: 512 of 2048 bytes report 25. The multiplication comes first, since the integer
    // division alone would give 0 until the end.
    request.progress = [&](int64_t received, int64_t total) {
        if (total > 0) codec::Report(progress, static_cast<int>(received * 100 / total));
        return !codec::Aborted(progress);
    };
    std::unique_ptr<TStream> body;
    if (!HttpGet(request, body, error)) {
        Aborting = true;
        FLastError = "Cannot load \"" + AddressWithoutPassword(url) + "\": " + error;
        DoFinishWork();
        return;
    }
    // The finish notice for a successful download comes from this call, which is why only the
    // failure paths above give their own. The call works on the current thread, so body lives
    // until the load is done.
    LoadFromStream(*body);
}

// Resolves the name in order: address, the component's own extensions, then the registered
// formats. Without a target bitmap it returns silently, with no error and no notice.
void TImagingIO::LoadFromFile(const std::string& fileName) {
    if (!FTarget.Bitmap()) return;
    if (fileName.empty()) {
        Aborting = true;
        FLastError = "No file name";
        DoFinishWork();
        return;
    }
    // Every address goes to the loader, which names the schemes it refuses.
    if (IsAddress(fileName)) {
        LoadFromURL(fileName);
        return;
    }
    const std::string ext = ExtractFileExtLower(fileName);
    if (const TPxFileFormatRec* own = ComponentFormat(ext)) {
        LoadFromFileFormat(fileName, own->FormatId);
        return;
    }
    // Reset before the lookup, so an unknown extension does not leave the previous image's name
    // and type behind.
    Params.FFileName.clear();
    Params.FFileType = iffUnknown;
    Params.ClearTexts();
    TPxFileFormatRec* rec = ext.size() > 1 ? FindFileFormatByExt(ext.substr(1)) : nullptr;
    if (!rec || !rec->ReadHook) {
        Aborting = true;
        FLastError = "Unknown image format: \"" + fileName + "\"";
        DoFinishWork();
        return;
    }
    if (rec->BuiltinLoad) { // a built-in format under another extension (".pix")
        LoadFromFileFormat(fileName, rec->FormatId);
        return;
    }
    if (HandsOff()) return TPxIOThread::CreateFileProc(*this, &TImagingIO::LoadFromFile, fileName);
    std::unique_ptr<TPxBitmap> staged;
    TPxBitmap* target = LoadTarget(BeginOperation(true), staged);
    if (!target) return;
    // Placed after the target test, so a call without a target gives no finish notice.
    TFinishGuard finish(*this);
    std::optional<TFileStream> file;
    TFileStream& f = OpenFile(file, fileName, false, FLastError, Aborting);
    TPxProgressRec progress;
    InitProgress(progress, true);
    Params.FFileName = fileName;
    Params.FFileType = rec->FormatId;
    // An exception from the hook ends here as a message, unlike in LoadFromFileFormat, which
    // passes it to the caller.
    try {
        rec->ReadHook(f, *target, Params, progress, false);
    } catch (const std::exception& e) {
        Aborting = true;
        FLastError = e.what();
    }
    AutoAdjustAfterLoad(*target);
    // The view's resolution is set only after a read that was not aborted, since Params may
    // otherwise hold values of a partly read image.
    RefreshView(std::move(staged), !Aborting);
}

// Prefers the component's own writer for the extension. A component format without a built-in
// writer falls through to the registered formats and their write hooks.
void TImagingIO::SaveToFile(const std::string& fileName) {
    const std::string ext = ExtractFileExtLower(fileName);
    if (const TPxFileFormatRec* own = ComponentFormat(ext); SavesBuiltin(own)) {
        SaveBuiltinFile(fileName, own->FormatId);
        return;
    }
    TPxFileFormatRec* rec = ext.size() > 1 ? FindFileFormatByExt(ext.substr(1)) : nullptr;
    if (!rec || !rec->WriteHook) {
        // No finish notice: nothing was started (callers read Aborting).
        Aborting = true;
        FLastError = "No writer for \"" + fileName + "\"";
        return;
    }
    if (rec->BuiltinSave) {
        SaveBuiltinFile(fileName, rec->FormatId);
        return;
    }
    if (HandsOff()) return TPxIOThread::CreateFileProc(*this, &TImagingIO::SaveToFile, fileName);
    TFinishGuard finish(*this);
    TPxBitmap* target = BeginOperation(true);
    if (!target) return;
    PrepareForWrite(*rec);
    std::optional<TAtomicFileStream> file;
    TStream& f = CreateSaveFile(file, fileName, FLastError, Aborting);
    TPxProgressRec progress;
    InitProgress(progress, true);
    Params.FFileName = fileName;
    Params.FFileType = rec->FormatId;
    // An exception from the hook skips CommitSave, so the unfinished file never replaces the
    // target.
    rec->WriteHook(f, *target, Params, progress);
    CommitSave(file, FLastError, Aborting);
}

// Loads by the given id, whatever the name's extension. Metafiles and built-in formats go to their
// own loaders; only hook formats are read here.
void TImagingIO::LoadFromFileFormat(const std::string& fileName, TPxFileFormatId id) {
    TPxFileFormatRec* rec = FindFileFormat(id);
    if (rec && rec->ImportsMetafile) {
        ImportMetafile(fileName, -1, -1);
        return;
    }
    if (LoadsBuiltin(rec)) {
        LoadBuiltinFile(fileName, id);
        return;
    }
    Params.ClearTexts();
    Params.FFileName.clear();
    Params.FFileType = iffUnknown;
    if (!rec || !rec->ReadHook) {
        Aborting = true;
        FLastError = "Unknown image format";
        DoFinishWork();
        return;
    }
    if (HandsOff()) return TPxIOThread::CreateFileFormat(*this, &TImagingIO::LoadFromFileFormat, fileName, id);
    std::unique_ptr<TPxBitmap> staged;
    TPxBitmap* target = LoadTarget(BeginOperation(true), staged);
    if (!target) return; // no target: not even a finish notice
    TFinishGuard finish(*this);
    std::optional<TFileStream> file;
    TFileStream& f = OpenFile(file, fileName, false, FLastError, Aborting);
    TPxProgressRec progress;
    InitProgress(progress, true);
    Params.FFileName = fileName;
    Params.FFileType = rec->FormatId;
    // The hook's exception passes to the caller, after the view has been refreshed.
    std::exception_ptr pending;
    try {
        rec->ReadHook(f, *target, Params, progress, false);
    } catch (...) {
        pending = std::current_exception();
    }
    // Adjustment is skipped when the hook threw, but the view is refreshed either way, since
    // pixels may already have changed.
    if (!pending) AutoAdjustAfterLoad(*target);
    RefreshView(std::move(staged), true);
    if (pending) std::rethrow_exception(pending);
}

void TImagingIO::LoadFromStream(TStream& stream) {
    // Handed over before detection, so the thread that examines the stream is the one that then
    // loads from it.
    if (HandsOff()) return TPxIOThread::CreateStreamProc(*this, &TImagingIO::LoadFromStream, stream);
    LoadFromStreamFormat(stream, DetectStreamFormat(stream));
}

// Loads from the stream's current place by id. For hook formats the finish guard stands before the
// checks, so an unknown format or a missing target still gives the finish notice.
void TImagingIO::LoadFromStreamFormat(TStream& stream, TPxFileFormatId id) {
    TPxFileFormatRec* rec = FindFileFormat(id);
    if (LoadsBuiltin(rec)) {
        LoadBuiltinStream(stream, id);
        return;
    }
    if (HandsOff()) return TPxIOThread::CreateStreamFormat(*this, &TImagingIO::LoadFromStreamFormat, stream, id);
    Params.ClearTexts();
    Params.FFileName.clear();
    Params.FFileType = iffUnknown;
    FLastError.clear();
    TFinishGuard finish(*this);
    if (!rec || !rec->ReadHook) {
        Aborting = true;
        FLastError = id == iffUnknown ? "Unknown image format" : "No reader for this format";
        return;
    }
    Aborting = false;
    if (!FTarget.Bitmap()) return;
    FTarget.Rewrap();
    std::unique_ptr<TPxBitmap> staged;
    TPxBitmap* target = LoadTarget(FTarget.Bitmap(), staged);
    TPxProgressRec progress;
    InitProgress(progress, true);
    Params.FFileType = rec->FormatId;
    rec->ReadHook(stream, *target, Params, progress, false);
    AutoAdjustAfterLoad(*target);
    RefreshView(std::move(staged), true);
}

// Hook formats write straight at the stream's position; the placeholder header is used only by the
// built-in path.
void TImagingIO::SaveToStreamFormat(TStream& stream, TPxFileFormatId id) {
    TPxFileFormatRec* rec = FindFileFormat(id);
    if (SavesBuiltin(rec)) {
        SaveBuiltinStream(stream, id);
        return;
    }
    if (HandsOff()) return TPxIOThread::CreateStreamFormat(*this, &TImagingIO::SaveToStreamFormat, stream, id);
    if (!rec || !rec->WriteHook) {
        // No finish notice: nothing was started (callers read Aborting).
        Aborting = true;
        FLastError = "No writer for this format";
        return;
    }
    TFinishGuard finish(*this);
    TPxBitmap* target = BeginOperation(false);
    if (!target) return;
    PrepareForWrite(*rec);
    TPxProgressRec progress;
    InitProgress(progress, true);
    Params.FFileType = rec->FormatId;
    rec->WriteHook(stream, *target, Params, progress);
}

// ---- parameter-only reads

void TImagingIO::ReadParamsBody(TStream& stream, TPxFileFormatId id, int64_t size) {
    TPxProgressRec progress;
    // No progress events reach the user during a parameter read, but Aborting is still linked, and
    // the caller's finish guard still gives the closing notices.
    InitProgress(progress, false);
    // The pixels are not touched: readers work on a scratch bitmap.
    TPxBitmap scratch;
    TPxFileFormatRec* rec = FindFileFormat(id);
    if (LoadsBuiltin(rec)) {
        TPxReadArgs args;
        args.paramsOnly = true;
        args.size = size;
        args.noAlpha = args.compositeAlpha = true;
        CallReader(*rec, stream, scratch, progress, args);
        return;
    }
    if (!rec || !rec->ReadHook) {
        Aborting = true;
        return;
    }
    // The last argument is true here and false in the loads: it asks the hook for the parameters
    // only.
    rec->ReadHook(stream, scratch, Params, progress, true);
}

// Reads only Params, on the calling thread even in asynchronous mode. Failures do not throw from
// the read itself; they show as FFileType iffUnknown, with the text in FLastError where one is
// known.
void TImagingIO::ReadParamsFromFileFormat(const std::string& fileName, TPxFileFormatId id) {
    Params.FFileType = id;
    FLastError.clear();
    TFinishGuard finish(*this);
    try {
        Params.ClearTexts();
        // Set while the file is being opened, so a failed open leaves the operation marked as
        // aborted.
        Aborting = true;
        TFileStream f(fileName, TFileStream::fmOpenRead);
        Aborting = false;
        ReadParamsBody(f, id, f.Size());
    } catch (const std::exception& e) {
        Params.FFileType = iffUnknown;
        // A message already left by the reader is more exact than the exception's text and is
        // kept.
        if (FLastError.empty()) FLastError = e.what();
    } catch (...) {
        Params.FFileType = iffUnknown;
    }
    // Codec failures caught by RunGuarded arrive as the flag, not as an exception, so the type is
    // withdrawn here too.
    if (Aborting) Params.FFileType = iffUnknown;
    Params.FFileName = fileName;
}

// The stream counterpart: nothing has to be opened, so Aborting starts clear, and FFileName is
// left as it was.
void TImagingIO::ReadParamsFromStreamFormat(TStream& stream, TPxFileFormatId id) {
    Params.FFileType = id;
    FLastError.clear();
    TFinishGuard finish(*this);
    try {
        Params.ClearTexts();
        Aborting = false;
        ReadParamsBody(stream, id, stream.Size());
    } catch (const std::exception& e) {
        Params.FFileType = iffUnknown;
        if (FLastError.empty()) FLastError = e.what();
    } catch (...) {
        Params.FFileType = iffUnknown;
    }
    if (Aborting) Params.FFileType = iffUnknown;
}

// The catch covers exceptions from the format detection and from finish handlers, which the call
// inside lets through; the caller sees just an unknown type.
void TImagingIO::ReadParamsFromFile(const std::string& fileName) {
    try {
        ReadParamsFromFileFormat(fileName, DetectFileFormat(fileName, true));
    } catch (...) {
        Params.FFileType = iffUnknown;
    }
}

void TImagingIO::ReadParamsFromStream(TStream& stream) {
    try {
        ReadParamsFromStreamFormat(stream, DetectStreamFormat(stream));
    } catch (...) {
        Params.FFileType = iffUnknown;
    }
}

} // namespace sx
