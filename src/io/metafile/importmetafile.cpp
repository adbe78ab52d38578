// TImagingIO::ImportMetafile: a WMF or EMF file played onto a raster of the
// asked size, which becomes the target.
#include "io/imagingio.h"

#include "core/pxbitmap.h"
#include "core/pxprogress.h"
#include "io/metafile/metafile.h"
#include "platform/streams.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace sx {

namespace {

// The longest side a raster may get. A larger request is scaled down with its proportions kept:
// 5600 x 2100 becomes 2800 x 1050.
constexpr int64_t MaxSide = 2800;

// Read in parts, hearing a stop between them: false when stopped.
bool ReadWholeFile(const std::string& fileName, std::vector<uint8_t>& data, const std::atomic<bool>& stop) {
    TFileStream f(fileName, TFileStream::fmOpenRead);
    const int64_t size = f.Size();
    // Tested before the resize, so an oversized file costs no memory.
    if (size < 0 || uint64_t(size) > metafile::MaxMetafileBytes)
        throw EPxImageError("Metafile: \"" + fileName + "\" is too large");
    data.resize(static_cast<size_t>(size));
    constexpr int64_t kPart = int64_t(4) << 20;
    // A 10 MiB file is read as 4, 4 and 2 MiB, with the stop flag looked at before each part. A
    // short read is an error, and an empty file returns true with no data.
    for (int64_t at = 0; at < size; at += kPart) {
        if (stop) return false;
        const int64_t n = std::min(kPart, size - at);
        if (f.Read(data.data() + at, n) != n) throw EPxImageError("Cannot read \"" + fileName + "\"");
    }
    return true;
}

// The progress of one stage of the import, as a part of the whole.
TPxProgressRec StageProgress(const TPxProgressRec& whole, int from, int to) {
    TPxProgressRec p = whole;
    if (whole.OnProgress)
        p.OnProgress = [inner = whole.OnProgress, from, to](void* sender, int percent) {
            // Maps 0 to 100 of the stage onto its own range: 40 percent of the stage from 50 to
            // 100 is reported as 70. The callback is copied into the lambda, so it does not depend
            // on the record passed in.
            inner(sender, from + percent * (to - from) / 100);
        };
    return p;
}

} // namespace

void TImagingIO::ImportMetafile(const std::string& fileName, int width, int height) {
    if (HandsOff()) return TPxIOThread::CreateMetafile(*this, &TImagingIO::ImportMetafile, fileName, width, height);
    Aborting = false;
    FLastError.clear();
    // A zero side ends the call without an error or a raster. Negative sides go on and mean that
    // the side is left to the picture.
    if (width == 0 || height == 0) {
        DoFinishWork();
        return;
    }
    std::unique_ptr<TPxBitmap> staged;
    TPxBitmap* target = LoadTarget(BeginOperation(false), staged);
    Params.ClearTexts();
    // Ends the import through FLastError without an exception. Errors while reading the file or
    // its info are recorded in the same way but also rethrown, so a caller must be ready for both.
    auto fail = [&](const std::string& message) {
        Aborting = true;
        FLastError = message;
        DoFinishWork();
    };
    const std::string stopped = "The import of \"" + fileName + "\" was stopped";
    std::vector<uint8_t> data;
    metafile::TMetafileInfo info;
    try {
        if (!ReadWholeFile(fileName, data, Aborting)) return fail(stopped);
        info = metafile::ReadMetafileInfo(data.data(), data.size(), ScreenDpiX, ScreenDpiY);
    } catch (const std::exception& e) {
        Aborting = true;
        FLastError = dynamic_cast<const EPxImageError*>(&e) ? e.what() : "Cannot open \"" + fileName + "\"";
        DoFinishWork();
        throw;
    }
    // An empty picture stops here, before its sides divide anything.
    if (info.Width <= 0 || info.Height <= 0) return fail("The metafile \"" + fileName + "\" is empty");
    // Two positive sides are used as given, even if that distorts the picture. One positive side
    // fixes the other by proportion: a 400 x 300 picture at height 150 becomes 200 wide. With
    // none, the picture's own size holds.
    int64_t w = info.Width, h = info.Height;
    if (width > 0 && height > 0) {
        w = width, h = height;
    } else if (height > 0) {
        w = int64_t(info.Width) * height / info.Height, h = height;
    } else if (width > 0) {
        h = int64_t(info.Height) * width / info.Width, w = width;
    }
    if (w > MaxSide || h > MaxSide) {
        if (h > w) {
            // The shorter side is computed first, as it needs the old value of the longer one.
            w = w * MaxSide / h, h = MaxSide;
        } else {
            h = h * MaxSide / w, w = MaxSide;
        }
    }
    // The divisions round down, so a very thin picture can lose a side: 1000 x 1 at width 100
    // gives a height of 0.
    if (w <= 0 || h <= 0) return fail("The metafile \"" + fileName + "\" gives a raster without pixels");
    if (!target) return fail("No image to import into");
    metafile::TMfPicture picture;
    // Drawn aside: an import stopped part way leaves the target as it was.
    TPxBitmap raster;
    raster.FBWConversion = target->FBWConversion;
    raster.SetMemoryThreshold(target->GetMemoryThreshold());
    // The records are played in the first half of the progress, drawn in the second.
    TPxProgressRec progress;
    InitProgress(progress, true);
    try {
        TPxProgressRec playing = StageProgress(progress, 0, 50);
        // A false result is taken as a stop, while errors arrive as exceptions and keep their own
        // text.
        if (!metafile::PlayMetafile(data.data(), data.size(), int(w), int(h), picture, &playing)) return fail(stopped);
        if (!metafile::MetafilePaintHook) return fail("Metafiles cannot be drawn: no metafile painter is installed");
        raster.Allocate(int(w), int(h), Pixel24RGB);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    data = {};
    raster.Fill(GetBackground());
    TPxProgressRec drawing = StageProgress(progress, 50, 100);
    // Last point at which the import can stop. From the move on, the target holds the new pixels
    // and Params must be brought into line with them.
    if (Aborting || !metafile::MetafilePaintHook(picture, raster, drawing)) return fail(stopped);
    raster.MoveContentsTo(*target);
    Params.FFileName = fileName;
    Params.FFileType = info.Kind == metafile::TMetafileKind::EMF ? iffEMF : iffWMF;
    // Matches the Pixel24RGB format of the raster: three samples of 8 bits.
    Params.FBitsPerSample = 8;
    Params.FSamplesPerPixel = 3;
    Params.FWidth = int(w);
    Params.FHeight = int(h);
    Params.FDpiX = ScreenDpiX;
    Params.FDpiY = ScreenDpiY;
    Params.FreeColorMap();
    target->RemoveAlphaChannel();
    RefreshView(std::move(staged), true);
    DoFinishWork();
}

} // namespace sx
