#pragma once
// Pictures of the chart: an image (brush patterns, back images) or a
// recorded metafile (the chart rendered for the print preview, the
// clipboard and the metafile files).
#include "chart/base/component.h"

#include <QImage>

#include <memory>
#include <string>

namespace sx {

class TPlotDevice;
class TRecording;
class TStream;
struct TRect;

// A recording (chart/canvas/recordcanvas.h) and the kind of file it is
// written as: a placeable Windows metafile, or an enhanced one.
class TMetafile {
public:
    TMetafile() = default;
    TMetafile(std::shared_ptr<const TRecording> recording, bool enhanced);

    bool Empty() const { return !FRecording; }
    // The frame's size in panel pixels; 0 when empty.
    int Width() const;
    int Height() const;
    bool Enhanced() const { return FEnhanced; }
    void SetEnhanced(bool enhanced) { FEnhanced = enhanced; }
    const std::shared_ptr<const TRecording>& Recording() const { return FRecording; }

    // Stretched into r of the device.
    void Draw(TPlotDevice& device, const TRect& r) const;
    // The file: WMF or EMF by Enhanced. Stream errors pass on as
    // EWriteError; an empty metafile throws EInvalidOperation.
    void SaveToStream(TStream& stream) const;
    // A new file (an existing one is replaced).
    void SaveToFile(const std::string& fileName) const;

    friend bool operator==(const TMetafile&, const TMetafile&) = default;

private:
    std::shared_ptr<const TRecording> FRecording;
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
    // "Data": an image as the graphic's class name ("TBitmap") and its BMP
    // file; a metafile is not stored.
    void DefineProperties(std::vector<TDefinedProperty>& properties) override;

private:
    QImage FImage;
    TMetafile FMetafile;
    bool FTransparent = false;
};

} // namespace sx
