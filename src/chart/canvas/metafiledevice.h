#pragma once
// The chart's drawing device on a metafile writer (io/metafile/mfwrite.h):
// each device call becomes writer calls, and a recording (recordcanvas.h)
// is written as a WMF or an EMF by playing it back onto this device.
//
// What a caller may rely on:
// - Logical units are the picture's pixels, 96 to the inch, as the writer's.
// - Pens, brushes and fonts become the writer's objects, one of each kind
//   alive: the last is deleted once its successor is selected. Font records
//   carry the chart's font names; pattern brushes and images are 24-bit DIBs.
// - Clipping is written as rectangles of the picture's pixels; a shape that
//   is no box is cut into rows of pixels (coarser rows where a WMF region
//   would pass its size).
// - Paths: the EMF keeps them, built of moves, lines and polygons (arcs and
//   ellipses flattened, text as the outlines of its glyphs in our font). A
//   WMF has none, so its path drawing is done here: the figures as polygons
//   and polylines, text plainly, a clipping path as a region.
// - ArcTo outside a path is a line to the arc's start, the arc, and a move
//   to its end.
// - Text sizes are the Qt device's, and each text carries the advances of
//   its characters, so a player's font of another width keeps the layout.
// - GetPixel answers clNone. CreateCompatible gives a recorder, which
//   CopyFrom plays back here.
// - Writer failures pass on (EInvalidOperation, EWriteError at Finish).
#include "chart/canvas/device.h"

#include <memory>
#include <vector>

namespace sx {

class TStream;
class TQtDevice;
class TRecording;

namespace metafile {
class TMetafileWriter;
}

class TMetafileDevice final : public TPlotDevice {
public:
    // Writes the device's first state into the writer, which the caller
    // owns and keeps alive.
    explicit TMetafileDevice(metafile::TMetafileWriter& writer);
    ~TMetafileDevice() override;

    // Deletes the objects and writes the file.
    void Finish();

    int PixelsPerInch() const override { return 96; }
    std::unique_ptr<TPlotDevice> CreateCompatible(int width, int height) override;
    void SelectPen(const TDevicePen& pen) override;
    void SelectBrush(const TDeviceBrush& brush) override;
    void SelectFont(const TDeviceFont& font) override;
    void SetTextColor(TColor colour) override;
    void SetTextAlign(uint32_t flags) override;
    void SetTextCharExtra(int extra) override;
    void SetBkMode(int mode) override;
    void SetBkColor(TColor colour) override;
    void SetROP2(int mode) override;
    void SetMapMode(int mode) override;
    void SetWindowOrg(int x, int y) override;
    void SetWindowExt(int cx, int cy) override;
    void SetViewportOrg(int x, int y) override;
    void SetViewportExt(int cx, int cy) override;
    void SelectClipRegion(const std::optional<TDeviceRegion>& region) override;
    void IntersectClip(const TClipShape& shape) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Polyline(std::span<const TPoint> points) override;
    void Polygon(std::span<const TPoint> points) override;
    void Rectangle(const TRect& r) override;
    void RoundRect(const TRect& r, int cornerW, int cornerH) override;
    void Ellipse(const TRect& r) override;
    void Arc(const TRect& r, TPoint start, TPoint end) override;
    void Pie(const TRect& r, TPoint start, TPoint end) override;
    void ArcTo(const TRect& r, TPoint start, TPoint end, TArcDirection direction) override;
    void PatBlt(const TRect& r) override;
    void SetPixel(int x, int y, TColor colour) override;
    TColor GetPixel(int, int) override { return clNone; }
    void TextOut(int x, int y, std::string_view utf8) override;
    TSize TextExtent(std::string_view utf8) override;
    void StretchImage(const TRect& r, const TDeviceImage& image) override;
    void CopyFrom(int x, int y, TPlotDevice& source) override;
    void BeginPath() override;
    void EndPath() override;
    void StrokePath() override;
    void FillPath() override;
    void StrokeAndFillPath() override;
    void WidenPath() override;
    void SelectClipPath() override;

private:
    struct TWritten;
    struct TPathText;
    enum class TPathUse : uint8_t { Stroke, Fill, StrokeAndFill, Clip };

    void WriteMapping();
    void WriteClip();
    void WritePath(TPathUse use);
    void WritePlainText(const TPathText& text);
    void SetFillMode(int mode);
    // The texts' glyphs added to the path as outlines.
    void AddGlyphs(const std::vector<TPathText>& texts);

    metafile::TMetafileWriter& FWriter;
    std::unique_ptr<TWritten> FWritten;
    // Measures text and builds paths, in logical units, as the Qt device does.
    std::unique_ptr<TQtDevice> FShadow;
    bool FInPath = false, FPathReady = false;
    // Text of a path in a WMF, drawn plainly.
    std::vector<TPathText> FPathTexts;
};

// The recording as a placeable WMF (enhanced false) or an EMF of its
// frame's size, the frame at the picture's origin.
void WriteMetafile(const TRecording& recording, TStream& stream, bool enhanced);

// The clipping region as rectangles of a width x height picture, each row
// of a shape that is no box a rectangle of its own (rows grouped by step).
std::vector<TRect> RegionRects(const TDeviceRegion& region, int width, int height, int step = 1);

} // namespace sx
