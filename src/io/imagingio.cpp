#include "io/imagingio.h"

#include "core/pxbitmap.h"
#include "io/codecutil.h"
#include "io/pixrows.h"
#include "platform/streams.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <optional>

namespace sx {

namespace {

// The component's own extension table (it differs from the registry's lists:
// ".win" is here, "PIX" only there).
struct ExtEntry {
    const char* ext;
    TPxFileFormatId id;
};
constexpr ExtEntry kExtTable[] = {
    {".jpg", iffJPEG}, {".jpeg", iffJPEG}, {".jpe", iffJPEG}, {".jp2", iffJP2},   {".j2k", iffJ2K},
    {".jpc", iffJ2K},  {".j2c", iffJ2K},   {".png", iffPNG},  {".tif", iffTIFF},  {".tiff", iffTIFF},
    {".fax", iffTIFF}, {".g3n", iffTIFF},  {".g3f", iffTIFF}, {".pcx", iffPCX},   {".gif", iffGIF},
    {".wmf", iffWMF},  {".emf", iffEMF},   {".bmp", iffBMP},  {".dib", iffBMP},   {".rle", iffBMP},
    {".cur", iffCUR},  {".ico", iffICO},   {".tga", iffTGA},  {".targa", iffTGA}, {".vda", iffTGA},
    {".icb", iffTGA},  {".vst", iffTGA},   {".win", iffTGA},  {".pxm", iffPXM},   {".ppm", iffPXM},
    {".pgm", iffPXM},  {".pbm", iffPXM},
};

TPxFileFormatId ExtTableLookup(const std::string& ext) {
    for (const auto& e : kExtTable)
        if (ext == e.ext) return e.id;
    return iffUnknown;
}

// Formats that have no writer in the per-format tables.
bool SaveGoesToRegistry(TPxFileFormatId id) { return id == iffICO || id == iffCUR || id == iffWMF || id == iffEMF; }

std::string FormatName(TPxFileFormatId id) {
    auto* r = FindFileFormat(id);
    return r ? GetFileFormatExt(id, 0) : "this format";
}

} // namespace

TImagingIO::TImagingIO(void* owner) : FOwner(owner) {
    FOwnBitmap = std::make_unique<TPxBitmap>();
    FPxBitmap = FOwnBitmap.get();
    FPxBitmapCreated = true;
}

TImagingIO::~TImagingIO() {
    WaitForThreads(false);
    LeaveView();
}

// ---- target

void TImagingIO::LeaveView() {
    if (FAttachedImaging && FChangeListener >= 0) FAttachedImaging->RemoveChangeListener(FChangeListener);
    FChangeListener = -1;
    FAttachedImaging = nullptr;
}

// Switches to a fresh bitmap of the component's own.
void TImagingIO::UseOwnBitmap() {
    FOwnBitmap = std::make_unique<TPxBitmap>();
    FPxBitmap = FOwnBitmap.get();
    FPxBitmapCreated = true;
    FBitmap = nullptr;
}

void TImagingIO::SetAttachedImaging(IPxView* view) {
    if (view == FAttachedImaging) return;
    LeaveView();
    if (!view) {
        // Only an own bitmap is emptied: the view's image, or a bitmap handed
        // over by a caller, is never freed here.
        if (FPxBitmapCreated && FPxBitmap) {
            FPxBitmap->FreeImage();
            FBitmap = nullptr;
        } else {
            UseOwnBitmap();
        }
        return;
    }
    FBitmap = view->GetTBitmap();
    if (TPxBitmap* pb = view->GetPxBitmap()) {
        FOwnBitmap.reset();
        FPxBitmap = pb;
        FBitmap = nullptr;
        FPxBitmapCreated = false;
    } else {
        FOwnBitmap = std::make_unique<TPxBitmap>();
        FPxBitmap = FOwnBitmap.get();
        FPxBitmapCreated = true;
        if (FBitmap) FPxBitmap->WrapTBitmap(FBitmap, true);
    }
    FAttachedImaging = view;
    FChangeListener = view->AddChangeListener([this](void*, bool destroying) { RefreshFromView(destroying); });
}

void TImagingIO::RefreshFromView(bool destroying) {
    if (!FAttachedImaging) return;
    if (destroying) {
        FChangeListener = -1;
        FAttachedImaging = nullptr;
        // The view's bitmap dies with it: never keep a pointer to it.
        if (!FPxBitmapCreated || FBitmap) UseOwnBitmap();
        return;
    }
    FBitmap = FAttachedImaging->GetTBitmap();
    if (FPxBitmapCreated) {
        if (FBitmap) FPxBitmap->WrapTBitmap(FBitmap, true);
    } else {
        FPxBitmap = FAttachedImaging->GetPxBitmap();
        if (FPxBitmap) FBitmap = nullptr;
    }
}

void TImagingIO::AttachPxBitmap(TPxBitmap* bitmap) {
    // With a view attached, nil is ignored (the view keeps its listener).
    if (!bitmap && FAttachedImaging) return;
    LeaveView();
    FBitmap = nullptr;
    FOwnBitmap.reset(); // only ever an own bitmap
    FPxBitmapCreated = false;
    FPxBitmap = bitmap;
}

void TImagingIO::AttachTBitmap(TBitmap* bitmap) {
    if (!bitmap && FAttachedImaging) return;
    if (bitmap) {
        LeaveView();
        // Wrapping frees the target's storage: never a view's or a caller's bitmap.
        if (!FPxBitmapCreated || !FPxBitmap) UseOwnBitmap();
        FPxBitmap->WrapTBitmap(bitmap, true);
    }
    FBitmap = bitmap;
}

void TImagingIO::WrapTarget() {
    if (FBitmap && FPxBitmap) FPxBitmap->WrapTBitmap(FBitmap, false);
}

TColor TImagingIO::GetBackground() const { return FAttachedImaging ? FAttachedImaging->GetBackground() : FBackground; }

void TImagingIO::SetBackground(TColor colour) {
    if (!FAttachedImaging) FBackground = colour;
}

void TImagingIO::SetBWConversion(uint8_t value) {
    FBWConversion = value;
    if (FPxBitmap) FPxBitmap->FBWConversion = value;
}

// ---- helpers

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

void TImagingIO::UpdateAttachedView() {
    if (!FAttachedImaging) return;
    if (IsWorkerThread())
        FAttachedImaging->PostUpdate();
    else
        FAttachedImaging->Update();
    FAttachedImaging->ImageChange();
}

bool TImagingIO::IsWorkerThread() {
    std::lock_guard<std::mutex> lock(FThreadLock);
    return std::find(FThreadList.begin(), FThreadList.end(), std::this_thread::get_id()) != FThreadList.end();
}

void TImagingIO::WaitForThreads(bool abort) {
    for (;;) {
        size_t n;
        {
            std::lock_guard<std::mutex> lock(FThreadLock);
            if (abort) Aborting = true;
            n = FThreadList.size();
        }
        if (n == 0) return;
        std::this_thread::yield();
    }
}

bool TImagingIO::RunGuarded(const std::function<void()>& op) {
    try {
        op();
        return true;
    } catch (const EPxImageError& e) {
        FLastError = e.Message();
    } catch (const EOutOfMemory& e) {
        FLastError = "Not enough memory for the image: " + e.Message();
    } catch (const EOutOfResources& e) {
        FLastError = "Not enough resources for the image: " + e.Message();
    } catch (const std::bad_alloc&) {
        FLastError = "Not enough memory for the image";
    }
    Aborting = true;
    return false;
}

void TImagingIO::CallReader(const TPxFileFormatRec& row, TStream& stream, TPxProgressRec& progress, int64_t size,
                            bool paramsOnly) {
    if (!row.CodecRead) {
        Aborting = true;
        FLastError = "Reading " + FormatName(row.FormatId) + " files is not supported";
        return;
    }
    TPxReadArgs args;
    args.paramsOnly = paramsOnly;
    args.size = size;
    RunGuarded([&] { row.CodecRead(stream, *FPxBitmap, Params, progress, args); });
}

// Saving never silently loses colour: unless the depth was chosen for
// writing, it follows the bitmap, then is clamped to what the writer makes.
void TImagingIO::PrepareForWrite(const TPxFileFormatRec& row) {
    TPxBitmap& b = *FPxBitmap;
    if (b.GetPixelFormat() != Pixel24RGB && b.GetPixelFormat() != Pixel1Bit && b.GetPixelFormat() != PixelNone) {
        // The conversion stays after the save (a gray or paletted image becomes 24-bit).
        TPxBitmap tmp;
        tmp.Allocate(b.GetWidth(), b.GetHeight(), Pixel24RGB);
        for (int y = 0; y < b.GetHeight(); ++y) codec::GetRowBGR(b, y, tmp.Scanline(y));
        tmp.FBWConversion = b.FBWConversion;
        b.Allocate(tmp.GetWidth(), tmp.GetHeight(), Pixel24RGB);
        for (int y = 0; y < b.GetHeight(); ++y)
            std::copy_n(tmp.Scanline(y), static_cast<size_t>(b.GetRowLen()), b.Scanline(y));
    }
    int& bits = Params.FBitsPerSample;
    int& spp = Params.FSamplesPerPixel;
    if (!Params.FDepthChosen && b.GetPixelFormat() == Pixel24RGB && b.GetWidth() > 0 && b.GetHeight() > 0) {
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
    if (!row.WriteDepths.empty()) {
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
void TImagingIO::LoadBuiltinFile(const std::string& fileName, TPxFileFormatId id) { LoadBuiltin(id, &fileName, nullptr); }

void TImagingIO::LoadBuiltinStream(TStream& stream, TPxFileFormatId id) { LoadBuiltin(id, nullptr, &stream); }

void TImagingIO::LoadBuiltin(TPxFileFormatId id, const std::string* fileName, TStream* stream) {
    if (HandOff()) return;
    Aborting = fileName && !(id == iffPCX || id == iffGIF);
    FLastError.clear();
    if (!FPxBitmap) {
        DoFinishWork();
        return;
    }
    const TPxFileFormatRec* row = FindFileFormat(id);
    try {
        WrapTarget();
        Params.ClearTexts();
        std::optional<TFileStream> file;
        if (fileName) {
            stream = &file.emplace(*fileName, TFileStream::fmOpenRead);
            Aborting = false;
        }
        TPxProgressRec progress;
        InitProgress(progress, true);
        FPxBitmap->RemoveAlphaChannel();
        if (row) CallReader(*row, *stream, progress, fileName ? stream->Size() : 0, false);
        else Aborting = true;
        if (fileName) Params.FFileName = *fileName;
        else Params.FFileName.clear();
        Params.FFileType = id;
        Params.FDepthChosen = false;
        const bool setsDpi = row && (fileName ? row->FileSetsViewDpi : row->StreamSetsViewDpi);
        if (FAttachedImaging && setsDpi) FAttachedImaging->SetDPI(Params.FDpiX, Params.FDpiY);
        UpdateAttachedView();
    } catch (...) {
        if (fileName && FLastError.empty()) FLastError = "Cannot open \"" + *fileName + "\"";
        DoFinishWork();
        throw;
    }
    DoFinishWork();
}

// ---- save frames

void TImagingIO::SaveBuiltinFile(const std::string& fileName, TPxFileFormatId id) { SaveBuiltin(id, &fileName, nullptr); }

void TImagingIO::SaveBuiltinStream(TStream& stream, TPxFileFormatId id) { SaveBuiltin(id, nullptr, &stream); }

void TImagingIO::SaveBuiltin(TPxFileFormatId id, const std::string* fileName, TStream* stream) {
    if (HandOff()) return;
    Aborting = fileName && id != iffGIF;
    FLastError.clear();
    if (!FPxBitmap) {
        DoFinishWork();
        return;
    }
    const TPxFileFormatRec* row = FindFileFormat(id);
    if (!row || !row->CodecWrite) {
        // No writer yet: no file is created.
        Aborting = true;
        FLastError = "Writing " + FormatName(id) + " files is not supported";
        DoFinishWork();
        return;
    }
    try {
        WrapTarget();
        PrepareForWrite(*row);
        std::optional<TFileStream> file;
        if (fileName) {
            stream = &file.emplace(*fileName, TFileStream::fmCreate);
            Aborting = false;
        }
        TPxProgressRec progress;
        InitProgress(progress, true);
        RunGuarded([&] { row->CodecWrite(*stream, *FPxBitmap, Params, progress); });
        if (Aborting && FLastError.empty())
            FLastError = fileName ? "Error writing \"" + *fileName + "\"" : std::string("Error writing the stream");
    } catch (...) {
        if (fileName && FLastError.empty()) FLastError = "Cannot create \"" + *fileName + "\"";
        DoFinishWork();
        throw;
    }
    DoFinishWork();
}

// ---- dispatchers

void TImagingIO::LoadFromURL(const std::string& url) {
    Aborting = true;
    FLastError = "Cannot load \"" + url + "\": HTTP loading is not available";
    DoFinishWork();
}

void TImagingIO::LoadFromFile(const std::string& fileName) {
    if (!FPxBitmap) return;
    if (fileName.empty()) {
        Aborting = true;
        FLastError = "No file name";
        DoFinishWork();
        return;
    }
    std::string head = fileName.substr(0, 7);
    for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (head == "http://") {
        LoadFromURL(fileName);
        return;
    }
    const std::string ext = ExtractFileExtLower(fileName);
    TPxFileFormatId id = ExtTableLookup(ext);
    if (id != iffUnknown) {
        LoadFromFileFormat(fileName, id);
        return;
    }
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
    if (rec->ReadHook == ReadBuiltinFormat) { // a built-in format under another extension (".pix")
        LoadFromFileFormat(fileName, rec->FormatId);
        return;
    }
    if (HandOff()) return;
    Aborting = true;
    FLastError.clear();
    WrapTarget();
    try {
        TFileStream f(fileName, TFileStream::fmOpenRead);
        Aborting = false;
        TPxProgressRec progress;
        InitProgress(progress, true);
        Params.FFileName = fileName;
        Params.FFileType = rec->FormatId;
        try {
            rec->ReadHook(f, *FPxBitmap, Params, progress, false);
        } catch (const std::exception& e) {
            Aborting = true;
            FLastError = e.what();
        }
        if (!Aborting && FAttachedImaging) FAttachedImaging->SetDPI(Params.FDpiX, Params.FDpiY);
        UpdateAttachedView();
    } catch (...) {
        DoFinishWork();
        throw;
    }
    DoFinishWork();
}

void TImagingIO::SaveToFile(const std::string& fileName) {
    const std::string ext = ExtractFileExtLower(fileName);
    TPxFileFormatId id = ExtTableLookup(ext);
    if (id != iffUnknown && !SaveGoesToRegistry(id)) {
        SaveBuiltinFile(fileName, id);
        return;
    }
    TPxFileFormatRec* rec = ext.size() > 1 ? FindFileFormatByExt(ext.substr(1)) : nullptr;
    if (!rec || !rec->WriteHook) {
        Aborting = true;
        FLastError = "No writer for \"" + fileName + "\"";
        return;
    }
    if (rec->WriteHook == WriteBuiltinFormat) {
        SaveBuiltinFile(fileName, rec->FormatId);
        return;
    }
    if (HandOff()) return;
    Aborting = true;
    FLastError.clear();
    if (!FPxBitmap) {
        DoFinishWork();
        return;
    }
    try {
        WrapTarget();
        PrepareForWrite(*rec);
        TFileStream f(fileName, TFileStream::fmCreate);
        Aborting = false;
        TPxProgressRec progress;
        InitProgress(progress, true);
        Params.FFileName = fileName;
        Params.FFileType = rec->FormatId;
        rec->WriteHook(f, *FPxBitmap, Params, progress);
    } catch (...) {
        DoFinishWork();
        throw;
    }
    DoFinishWork();
}

void TImagingIO::LoadFromFileFormat(const std::string& fileName, TPxFileFormatId id) {
    if (id >= iffTIFF && id <= iffJ2K) {
        if (id == iffWMF || id == iffEMF) { // metafile import is not part of this build
            Aborting = true;
            FLastError = "Metafiles cannot be read";
            DoFinishWork();
            return;
        }
        LoadBuiltinFile(fileName, id);
        return;
    }
    Params.ClearTexts();
    Params.FFileName.clear();
    Params.FFileType = iffUnknown;
    TPxFileFormatRec* rec = FindFileFormat(id);
    if (!rec || !rec->ReadHook) {
        Aborting = true;
        FLastError = "Unknown image format";
        DoFinishWork();
        return;
    }
    if (HandOff()) return;
    Aborting = true;
    FLastError.clear();
    if (!FPxBitmap) return;
    WrapTarget();
    std::exception_ptr pending;
    try {
        TFileStream f(fileName, TFileStream::fmOpenRead);
        Aborting = false;
        TPxProgressRec progress;
        InitProgress(progress, true);
        Params.FFileName = fileName;
        Params.FFileType = rec->FormatId;
        try {
            rec->ReadHook(f, *FPxBitmap, Params, progress, false);
        } catch (...) {
            pending = std::current_exception();
        }
        if (FAttachedImaging) FAttachedImaging->SetDPI(Params.FDpiX, Params.FDpiY);
        UpdateAttachedView();
    } catch (...) {
        DoFinishWork();
        throw;
    }
    DoFinishWork();
    if (pending) std::rethrow_exception(pending);
}

void TImagingIO::LoadFromStream(TStream& stream) { LoadFromStreamFormat(stream, DetectStreamFormat(stream)); }

void TImagingIO::LoadFromStreamFormat(TStream& stream, TPxFileFormatId id) {
    if (id >= iffTIFF && id <= iffJ2K && id != iffWMF && id != iffEMF) {
        LoadBuiltinStream(stream, id);
        return;
    }
    if (HandOff()) return;
    Params.ClearTexts();
    Params.FFileName.clear();
    Params.FFileType = iffUnknown;
    FLastError.clear();
    TPxFileFormatRec* rec = FindFileFormat(id);
    if (!rec || !rec->ReadHook) {
        Aborting = true;
        FLastError = id == iffUnknown ? "Unknown image format" : "No reader for this format";
        DoFinishWork();
        return;
    }
    Aborting = false;
    if (!FPxBitmap) {
        DoFinishWork();
        return;
    }
    WrapTarget();
    TPxProgressRec progress;
    InitProgress(progress, true);
    Params.FFileType = rec->FormatId;
    try {
        rec->ReadHook(stream, *FPxBitmap, Params, progress, false);
        if (FAttachedImaging) FAttachedImaging->SetDPI(Params.FDpiX, Params.FDpiY);
        UpdateAttachedView();
    } catch (...) {
        DoFinishWork();
        throw;
    }
    DoFinishWork();
}

void TImagingIO::SaveToStreamFormat(TStream& stream, TPxFileFormatId id) {
    if (id >= iffTIFF && id <= iffJ2K && !SaveGoesToRegistry(id)) {
        SaveBuiltinStream(stream, id);
        return;
    }
    if (HandOff()) return;
    TPxFileFormatRec* rec = FindFileFormat(id);
    if (!rec || !rec->WriteHook) {
        Aborting = true;
        FLastError = "No writer for this format";
        return;
    }
    Aborting = false;
    FLastError.clear();
    if (!FPxBitmap) {
        DoFinishWork();
        return;
    }
    try {
        WrapTarget();
        PrepareForWrite(*rec);
        TPxProgressRec progress;
        InitProgress(progress, true);
        Params.FFileType = rec->FormatId;
        rec->WriteHook(stream, *FPxBitmap, Params, progress);
    } catch (...) {
        DoFinishWork();
        throw;
    }
    DoFinishWork();
}

// ---- parameter-only reads

void TImagingIO::ReadParamsBody(TStream& stream, TPxFileFormatId id, int64_t size) {
    TPxProgressRec progress;
    InitProgress(progress, false);
    if (id >= iffTIFF && id <= iffJ2K && id != iffWMF && id != iffEMF) {
        const TPxFileFormatRec* row = FindFileFormat(id);
        if (!row) {
            Aborting = true;
            return;
        }
        // The pixels are not touched: the reader works on a scratch bitmap.
        TPxBitmap* saved = FPxBitmap;
        TPxBitmap scratch;
        FPxBitmap = &scratch;
        CallReader(*row, stream, progress, size, true);
        FPxBitmap = saved;
        return;
    }
    TPxFileFormatRec* rec = FindFileFormat(id);
    if (!rec || !rec->ReadHook) {
        Aborting = true;
        return;
    }
    TPxBitmap scratch;
    rec->ReadHook(stream, scratch, Params, progress, true);
}

void TImagingIO::ReadParamsFromFileFormat(const std::string& fileName, TPxFileFormatId id) {
    Params.FFileType = id;
    FLastError.clear();
    try {
        Params.ClearTexts();
        Aborting = true;
        TFileStream f(fileName, TFileStream::fmOpenRead);
        Aborting = false;
        ReadParamsBody(f, id, f.Size());
    } catch (const std::exception& e) {
        Params.FFileType = iffUnknown;
        if (FLastError.empty()) FLastError = e.what();
    } catch (...) {
        Params.FFileType = iffUnknown;
    }
    if (Aborting) Params.FFileType = iffUnknown;
    Params.FFileName = fileName;
    DoFinishWork();
}

void TImagingIO::ReadParamsFromStreamFormat(TStream& stream, TPxFileFormatId id) {
    Params.FFileType = id;
    FLastError.clear();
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
    DoFinishWork();
}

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
