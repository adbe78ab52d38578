#pragma once
// Recording the chart's drawing: a device that keeps every call as a command
// instead of drawing it, and the recording it makes, which plays back onto
// any device stretched into a rectangle. The print preview, the printer, the
// clipboard and the metafile files all draw from one recording.
//
// What a caller may rely on:
// - The recorder's logical units are panel pixels, 96 to the inch. Its
//   bounds, given at its creation, are the picture's frame; an empty frame
//   is one pixel.
// - Text is measured as the Qt device measures it, so a layout made on the
//   recorder lands where a direct drawing puts it. Qt serves the recorder
//   for font metrics and path outlines only; nothing is rasterised.
// - GetPixel answers clNone: a recording has no pixels.
// - Playback starts the target from the recording's first state, maps the
//   frame onto the destination through the target's mapping (so geometric
//   pens and fonts scale and cosmetic pens stay one pixel), keeps recorded
//   clipping within the clipping the target had, and leaves the target's
//   state (objects, colours, mapping, clipping, position) as it found it.
//   Played 1:1 onto a device of the same mapping, a recording makes the
//   device calls the recorded drawing made.
#include "chart/canvas/device.h"

#include <memory>
#include <vector>

namespace sx {

class TQtDevice;

class TRecording {
public:
    TRecording(const TRecording&) = delete;
    TRecording& operator=(const TRecording&) = delete;
    ~TRecording();

    // The frame in logical units.
    const TRect& Bounds() const { return FBounds; }
    int Width() const { return FBounds.Right - FBounds.Left; }
    int Height() const { return FBounds.Bottom - FBounds.Top; }
    size_t CommandCount() const;

    // The frame mapped onto dest (logical units of the target); an empty
    // dest draws nothing.
    void PlayBack(TPlotDevice& target, const TRect& dest) const;
    void PlayBack(TPlotDevice& target) const { PlayBack(target, FBounds); }

    struct TCommand;

private:
    friend class TRecordCanvas;
    friend class TRecordingPlayer;
    explicit TRecording(const TRect& bounds);

    TRect FBounds;
    TDeviceState FFirst;
    std::vector<TCommand> FCommands;
};

class TRecordCanvas final : public TPlotDevice {
public:
    // A recording of the frame bounds; white starts it with the frame filled
    // white, as a compatible device starts.
    explicit TRecordCanvas(const TRect& bounds, bool white = false);
    TRecordCanvas(int width, int height) : TRecordCanvas(TRect{0, 0, width, height}) {}
    ~TRecordCanvas() override;

    // The recording so far.
    const TRecording& Recording() const { return *FRecording; }
    // Hands the recording over; the recorder goes on into a new one of the
    // same frame, which starts from the state the device is in.
    std::shared_ptr<const TRecording> Finish();

    int PixelsPerInch() const override { return 96; }
    // A recorder of width x height, its frame filled white.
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
    // Parts of one image drawn one after another keep one copy of it.
    void StretchImageToQuad(const TQuad& quad, const TDeviceImage& image, const TRect& source) override;
    // A recorder's recording played into (x, y, its size); a Qt device's
    // image stretched there.
    void CopyFrom(int x, int y, TPlotDevice& source) override;
    void BeginPath() override;
    void EndPath() override;
    void StrokePath() override;
    void FillPath() override;
    void StrokeAndFillPath() override;
    void WidenPath() override;
    void SelectClipPath() override;

private:
    template <typename C> void Add(C&& command);

    std::shared_ptr<TRecording> FRecording;
    // Measures text and builds paths as the Qt device does.
    std::unique_ptr<TQtDevice> FShadow;
    bool FInPath = false;
    // The image of the last StretchImageToQuad.
    std::shared_ptr<const TDeviceImage> FQuadImage;
};

// The shape of a path built on a Qt device (in its device units), the
// device's clipping left as none: what SelectClipPath intersects with.
TClipShape TakePathShape(TQtDevice& device);

} // namespace sx
