#include "chart/base/picture.h"

#include "chart/canvas/metafiledevice.h"
#include "chart/canvas/recordcanvas.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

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

} // namespace sx
