#include "chart/base/picture.h"

#include "chart/canvas/metafiledevice.h"
#include "chart/canvas/recordcanvas.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

#include <QBuffer>

#include <cstring>

namespace sx {

// ---- TMetafile

TMetafile::TMetafile(std::shared_ptr<const TRecording> recording, bool enhanced)
    : FRecording(std::move(recording)), FEnhanced(enhanced) {}

int TMetafile::Width() const { return FRecording ? FRecording->Width() : 0; }
int TMetafile::Height() const { return FRecording ? FRecording->Height() : 0; }

void TMetafile::Draw(TPlotDevice& device, const TRect& r) const {
    if (FRecording) FRecording->PlayBack(device, r);
}

void TMetafile::SaveToStream(TStream& stream) const {
    if (!FRecording) throw EInvalidOperation("Metafile: nothing recorded");
    WriteMetafile(*FRecording, stream, FEnhanced);
}

void TMetafile::SaveToFile(const std::string& fileName) const {
    if (!FRecording) throw EInvalidOperation("Metafile: nothing recorded");
    // The whole file is made first, so that a failing drawing leaves no
    // half-written file behind.
    TMemoryStream bytes;
    SaveToStream(bytes);
    TFileStream file(fileName, TFileStream::fmCreate);
    file.WriteBuffer(bytes.Data().data(), int64_t(bytes.Data().size()));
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

// The class name as a short string, the size of the BMP file, the file.
std::vector<uint8_t> PictureData(const QImage& image) {
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP")) throw EWriteError("Stream write error");
    const size_t nameLength = sizeof BitmapClassName - 1;
    std::vector<uint8_t> data(1 + nameLength + 4 + size_t(bmp.size()));
    data[0] = uint8_t(nameLength);
    std::memcpy(&data[1], BitmapClassName, nameLength);
    const int32_t size = int32_t(bmp.size());
    std::memcpy(&data[1 + nameLength], &size, 4);
    std::memcpy(&data[1 + nameLength + 4], bmp.constData(), size_t(bmp.size()));
    return data;
}

QImage PictureOfData(const std::vector<uint8_t>& data) {
    if (data.empty() || size_t(data[0]) + 1 > data.size()) throw EReadError("Invalid property value");
    const std::string name(data.begin() + 1, data.begin() + 1 + data[0]);
    size_t at = 1 + data[0];
    int32_t size = 0;
    if (name != BitmapClassName || data.size() - at < 4) throw EReadError("Invalid property value");
    std::memcpy(&size, &data[at], 4);
    at += 4;
    if (size < 0 || size_t(size) != data.size() - at) throw EReadError("Invalid property value");
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(&data[at]), size, "BMP"))
        throw EReadError("Invalid property value");
    return image;
}
} // namespace

void TPicture::DefineProperties(std::vector<TDefinedProperty>& properties) {
    TPersistent::DefineProperties(properties);
    properties.push_back({"Data",
                          [this](const TDefinedValue& v) {
                              if (auto* b = std::get_if<TBinaryValue>(&v)) SetImage(PictureOfData(b->Bytes));
                          },
                          [this]() -> TDefinedValue { return TBinaryValue{PictureData(FImage)}; }, !FImage.isNull()});
}

} // namespace sx
