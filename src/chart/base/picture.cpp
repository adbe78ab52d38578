#include "chart/base/picture.h"

#include "chart/canvas/metafiledevice.h"
#include "chart/canvas/metafileplay.h"
#include "chart/canvas/recordcanvas.h"
#include "core/pxbitmap.h"
#include "core/pxprogress.h"
#include "io/formats.h"
#include "io/metafile/metafile.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "qtglue/metafilepainter.h"

#include <QBuffer>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace sx {

// ---- TMetafile

TMetafile::TMetafile(std::shared_ptr<const TRecording> recording, bool enhanced)
    : FRecording(std::move(recording)), FEnhanced(enhanced) {}

namespace {
// The largest side of the raster a file is drawn into.
constexpr int MaxMetafileRasterSide = 4096;

// The file played onto a white raster of width x height, as device pixels.
TDeviceImage MetafileRaster(const std::vector<uint8_t>& bytes, int width, int height) {
    metafile::TMfPicture picture;
    metafile::PlayMetafile(bytes.data(), bytes.size(), width, height, picture);
    TPxBitmap raster;
    raster.Allocate(width, height, Pixel24RGB);
    raster.Fill(0xFFFFFF);
    TPxProgressRec progress;
    PaintMetafile(picture, raster, progress);
    TDeviceImage image;
    image.Width = width;
    image.Height = height;
    image.Pixels.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = raster.Scanline<uint8_t>(y);
        for (int x = 0; x < width; ++x)
            image.Pixels[size_t(y) * size_t(width) + size_t(x)] =
                uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
    }
    return image;
}
} // namespace

TMetafile TMetafile::FromFile(std::vector<uint8_t> bytes) {
    TMetafile m;
    try {
        const metafile::TMetafileInfo info = metafile::ReadMetafileInfo(bytes.data(), bytes.size(), 96, 96);
        if (info.Width <= 0 || info.Height <= 0) throw EReadError("Metafile: the picture has no size");
        // Played once now, so that a record the players cannot draw is
        // refused here and not each time the picture is drawn.
        metafile::TMfPicture played;
        metafile::PlayMetafile(bytes.data(), bytes.size(), std::min(info.Width, 64), std::min(info.Height, 64),
                               played);
        m.FFileWidth = info.Width;
        m.FFileHeight = info.Height;
        m.FEnhanced = info.Kind == metafile::TMetafileKind::EMF;
        m.FPlayed = RecordingOfMetafile(bytes.data(), bytes.size());
        if (m.FPlayed && (m.FPlayed->Width() != info.Width || m.FPlayed->Height() != info.Height)) m.FPlayed.reset();
    } catch (const EPxImageError& e) {
        throw EReadError(std::string("Metafile: ") + e.what());
    }
    m.FFile = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    return m;
}

int TMetafile::Width() const { return FRecording ? FRecording->Width() : FFileWidth; }
int TMetafile::Height() const { return FRecording ? FRecording->Height() : FFileHeight; }

void TMetafile::Draw(TPlotDevice& device, const TRect& r) const {
    // A file the metafile device wrote draws as the recording it was saved
    // from did; any other is played into a raster that is stretched.
    if (const std::shared_ptr<const TRecording>& recording = FRecording ? FRecording : FPlayed) {
        recording->PlayBack(device, r);
        return;
    }
    if (!FFile) return;
    const int w = std::clamp(std::abs(r.Right - r.Left), 0, MaxMetafileRasterSide),
              h = std::clamp(std::abs(r.Bottom - r.Top), 0, MaxMetafileRasterSide);
    if (w == 0 || h == 0) return;
    TDeviceImage image;
    try {
        image = MetafileRaster(*FFile, w, h);
    } catch (const EPxImageError&) {
        // Played once when it was read: a raster of another size that the
        // players refuse leaves the place empty rather than stop the drawing.
        return;
    }
    device.StretchImage(r, image);
}

void TMetafile::SaveToStream(TStream& stream) const {
    if (FFile) {
        stream.WriteBuffer(FFile->data(), int64_t(FFile->size()));
        return;
    }
    if (!FRecording) throw EInvalidOperation("Metafile: nothing recorded");
    WriteMetafile(*FRecording, stream, FEnhanced);
}

void TMetafile::SaveToFile(const std::string& fileName) const {
    if (Empty()) throw EInvalidOperation("Metafile: nothing recorded");
    // The whole file is made first, so that a failing drawing leaves no
    // half-written file behind.
    TMemoryStream bytes;
    SaveToStream(bytes);
    bytes.SaveToFile(fileName);
}

// ---- TPicture

SX_DEFINE_CLASS(TPicture, TPersistent)

void TPicture::SetImage(const QImage& image) {
    if (image.isNull() && !HasGraphic()) return;
    if (image == FImage && FMetafile.Empty()) return;
    FImage = image;
    FMetafile = TMetafile();
    // A new graphic comes opaque.
    FTransparent = false;
    Changed();
}

void TPicture::SetMetafile(const TMetafile& metafile) {
    if (metafile.Empty() && !HasGraphic()) return;
    if (metafile == FMetafile && FImage.isNull()) return;
    FMetafile = metafile;
    FImage = QImage();
    FTransparent = false;
    Changed();
}

void TPicture::Clear() {
    if (!HasGraphic()) return;
    FImage = QImage();
    FMetafile = TMetafile();
    FTransparent = false;
    Changed();
}

void TPicture::SetTransparent(bool v) {
    if (HasGraphic()) Store(FTransparent, v);
}

void TPicture::Assign(const TPersistent& source) {
    if (auto* p = dynamic_cast<const TPicture*>(&source)) {
        FImage = p->FImage;
        FMetafile = p->FMetafile;
        FTransparent = p->FTransparent;
        return;
    }
    TPersistent::Assign(source);
}

namespace {
constexpr char BitmapClassName[] = "TBitmap";
constexpr char MetafileClassName[] = "TMetafile";

// The class name as a short string, the size of the graphic's bytes, the
// bytes.
std::vector<uint8_t> GraphicData(const std::string& className, const uint8_t* bytes, size_t size) {
    if (size > size_t(INT32_MAX)) throw EWriteError("Stream write error");
    std::vector<uint8_t> data(1 + className.size() + 4 + size);
    data[0] = uint8_t(className.size());
    std::memcpy(&data[1], className.data(), className.size());
    const int32_t size32 = int32_t(size);
    std::memcpy(&data[1 + className.size()], &size32, 4);
    if (size) std::memcpy(&data[1 + className.size() + 4], bytes, size);
    return data;
}

std::vector<uint8_t> PictureData(const TPicture& picture) {
    if (const TMetafile* metafile = picture.Metafile()) {
        TMemoryStream file;
        metafile->SaveToStream(file);
        return GraphicData(MetafileClassName, file.Data().data(), file.Data().size());
    }
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.Image().save(&buffer, "BMP")) throw EWriteError("Stream write error");
    return GraphicData(BitmapClassName, reinterpret_cast<const uint8_t*>(bmp.constData()), size_t(bmp.size()));
}

// Gives the picture the graphic of "Data": a class name it knows and bytes
// of exactly the size stored.
void ReadPictureData(TPicture& picture, const std::vector<uint8_t>& data) {
    if (data.empty() || size_t(data[0]) + 1 > data.size()) throw EReadError("Invalid property value");
    const std::string name(data.begin() + 1, data.begin() + 1 + data[0]);
    size_t at = 1 + data[0];
    int32_t size = 0;
    if (data.size() - at < 4) throw EReadError("Invalid property value");
    std::memcpy(&size, data.data() + at, 4);
    at += 4;
    if (size < 0 || size_t(size) != data.size() - at) throw EReadError("Invalid property value");
    if (name == MetafileClassName) {
        picture.SetMetafile(TMetafile::FromFile(std::vector<uint8_t>(data.begin() + long(at), data.end())));
        return;
    }
    QImage image;
    if (name != BitmapClassName || !image.loadFromData(reinterpret_cast<const uchar*>(data.data() + at), size, "BMP"))
        throw EReadError("Invalid property value");
    picture.SetImage(image);
}
} // namespace

void TPicture::DefineProperties(std::vector<TDefinedProperty>& properties) {
    TPersistent::DefineProperties(properties);
    properties.push_back({"Data",
                          [this](const TDefinedValue& v) {
                              if (auto* b = std::get_if<TBinaryValue>(&v)) ReadPictureData(*this, b->Bytes);
                          },
                          [this]() -> TDefinedValue { return TBinaryValue{PictureData(*this)}; }, HasGraphic()});
}

} // namespace sx
