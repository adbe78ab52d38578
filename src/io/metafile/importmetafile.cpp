// TImagingIO::ImportMetafile: a WMF or EMF file played onto a raster of the
// asked size, which becomes the target.
#include "io/imagingio.h"

#include "core/pxbitmap.h"
#include "core/pxprogress.h"
#include "io/metafile/metafile.h"
#include "platform/streams.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace sx {

namespace {

constexpr int64_t MaxSide = 2800;

std::vector<uint8_t> ReadWholeFile(const std::string& fileName) {
    TFileStream f(fileName, TFileStream::fmOpenRead);
    const int64_t size = f.Size();
    if (size < 0 || uint64_t(size) > metafile::MaxMetafileBytes)
        throw EPxImageError("Metafile: \"" + fileName + "\" is too large");
    std::vector<uint8_t> data(static_cast<size_t>(size));
    if (size && f.Read(data.data(), size) != size) throw EPxImageError("Cannot read \"" + fileName + "\"");
    return data;
}

} // namespace

void TImagingIO::ImportMetafile(const std::string& fileName, int width, int height) {
    if (HandsOff()) return TPxIOThread::CreateMetafile(*this, &TImagingIO::ImportMetafile, fileName, width, height);
    Aborting = false;
    FLastError.clear();
    if (width == 0 || height == 0) {
        DoFinishWork();
        return;
    }
    std::unique_ptr<TPxBitmap> staged;
    TPxBitmap* target = LoadTarget(BeginOperation(false), staged);
    Params.ClearTexts();
    auto fail = [&](const std::string& message) {
        Aborting = true;
        FLastError = message;
        DoFinishWork();
    };
    std::vector<uint8_t> data;
    metafile::TMetafileInfo info;
    try {
        data = ReadWholeFile(fileName);
        info = metafile::ReadMetafileInfo(data.data(), data.size(), ScreenDpiX, ScreenDpiY);
    } catch (const std::exception& e) {
        Aborting = true;
        FLastError = dynamic_cast<const EPxImageError*>(&e) ? e.what() : "Cannot open \"" + fileName + "\"";
        DoFinishWork();
        throw;
    }
    // An empty picture stops here, before its sides divide anything.
    if (info.Width <= 0 || info.Height <= 0) return fail("The metafile \"" + fileName + "\" is empty");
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
            w = w * MaxSide / h, h = MaxSide;
        } else {
            h = h * MaxSide / w, w = MaxSide;
        }
    }
    if (w <= 0 || h <= 0) return fail("The metafile \"" + fileName + "\" gives a raster without pixels");
    if (!target) return fail("No image to import into");
    metafile::TMfPicture picture;
    // Drawn aside: an import stopped part way leaves the target as it was.
    TPxBitmap raster;
    raster.FBWConversion = target->FBWConversion;
    raster.SetMemoryThreshold(target->GetMemoryThreshold());
    try {
        metafile::PlayMetafile(data.data(), data.size(), int(w), int(h), picture);
        if (!metafile::MetafilePaintHook) return fail("Metafiles cannot be drawn: no metafile painter is installed");
        raster.Allocate(int(w), int(h), Pixel24RGB);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    data = {};
    raster.Fill(GetBackground());
    TPxProgressRec progress;
    InitProgress(progress, true);
    if (!metafile::MetafilePaintHook(picture, raster, progress))
        return fail("The import of \"" + fileName + "\" was stopped");
    raster.MoveContentsTo(*target);
    Params.FFileName = fileName;
    Params.FFileType = info.Kind == metafile::TMetafileKind::EMF ? iffEMF : iffWMF;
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
