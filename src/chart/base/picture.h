#pragma once
// Pictures of the chart: an image (brush patterns, back images) or a
// recorded metafile (the chart rendered for the print preview, the
// clipboard and the metafile files).
#include "chart/base/component.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sx {

class TPlotDevice;
class TRecording;
class TStream;
struct TRect;

// A recording (chart/canvas/recordcanvas.h) and the kind of file it is
// written as: a placeable Windows metafile, or an enhanced one. Or a file
// read back from a stream: it keeps its bytes, is written as it came, and
// is drawn through the metafile players as a raster of the place it fills.
class TMetafile {
public:
    TMetafile() = default;
    TMetafile(std::shared_ptr<const TRecording> recording, bool enhanced);
    // A WMF or EMF file. Bytes that are no metafile the players can draw, or
    // one without a size, raise EReadError saying why.
    static TMetafile FromFile(std::vector<uint8_t> bytes);

    bool Empty() const { return !FRecording && !FFile; }
    // The frame's size in panel pixels; 0 when empty.
    int Width() const;
    int Height() const;
    bool Enhanced() const { return FEnhanced; }
    // A file read back keeps its own kind.
    void SetEnhanced(bool enhanced) {
        if (!FFile) FEnhanced = enhanced;
    }
    // Null for a file read back.
    const std::shared_ptr<const TRecording>& Recording() const { return FRecording; }

    // Stretched into r of the device.
    void Draw(TPlotDevice& device, const TRect& r) const;
    // The file: WMF or EMF by Enhanced (a file read back: its bytes). Stream
    // errors pass on as EWriteError; an empty metafile throws
    // EInvalidOperation.
    void SaveToStream(TStream& stream) const;
    // A new file (an existing one is replaced).
    void SaveToFile(const std::string& fileName) const;

    friend bool operator==(const TMetafile&, const TMetafile&) = default;

private:
    std::shared_ptr<const TRecording> FRecording;
    std::shared_ptr<const std::vector<uint8_t>> FFile;
    // The file's records as the device calls they were written from, when
    // the metafile device wrote it.
    std::shared_ptr<const TRecording> FPlayed;
    int FFileWidth = 0, FFileHeight = 0;
    bool FEnhanced = true;
};

class TPicture : public TPersistent {
    SX_CLASS_INFO()
public:
    explicit TPicture(TNotifyEvent onChange = {}) : TPersistent(std::move(onChange)) {}

    // True while the picture holds a graphic: an image or a metafile.
    bool HasGraphic() const { return !FImage.isNull() || !FMetafile.Empty(); }
    const QImage& Image() const { return FImage; }
    // The metafile held, or null.
    const TMetafile* Metafile() const { return FMetafile.Empty() ? nullptr : &FMetafile; }
    int Width() const { return FMetafile.Empty() ? FImage.width() : FMetafile.Width(); }
    int Height() const { return FMetafile.Empty() ? FImage.height() : FMetafile.Height(); }

    // A different image (a null one empties the picture) is stored in
    // place of what it holds, and notifies.
    void SetImage(const QImage& image);
    // The same for a metafile (an empty one empties the picture).
    void SetMetafile(const TMetafile& metafile);
    void Clear();

    // Drawn without the pixels of its bottom-left pixel's colour. Only a
    // picture with a graphic has the setting: without one it reads false
    // and a write does nothing.
    bool Transparent() const { return HasGraphic() && FTransparent; }
    void SetTransparent(bool v);

    void Assign(const TPersistent& source) override;
    // "Data": the graphic's class name, then its own bytes: an image as
    // "TBitmap" and its BMP file, a metafile as "TMetafile" and its WMF or
    // EMF file, each after its size.
    void DefineProperties(std::vector<TDefinedProperty>& properties) override;

private:
    QImage FImage;
    TMetafile FMetafile;
    bool FTransparent = false;
};

} // namespace sx
