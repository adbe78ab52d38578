#pragma once
// A drawing device that draws nothing and logs every call with its
// arguments, as the device receives them ("Rectangle(10,10,50,40)"), so that
// geometry is checked without pixels. Colours are written as TColor values
// ("$0000FF" is red). Queries (TextExtent, GetPixel) are answered, not
// logged: a text's cell is |font height| high (16 for height 0) and half as
// wide per character, plus the character extra.
#include "chart/canvas/device.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sx {

class TTraceDevice final : public TPlotDevice {
public:
    TTraceDevice();

    const std::vector<std::string>& Log() const { return *FLog; }
    void ClearLog() { FLog->clear(); }
    // The logged calls of one name, e.g. Calls("Rectangle").
    std::vector<std::string> Calls(std::string_view name) const;

    int PixelsPerInch() const override { return Ppi; }
    // A screen's by default; a printer page's when set.
    int Ppi = 96;
    // Logs into the same log, each line led by "buffer: ".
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
    TColor GetPixel(int x, int y) override;
    void TextOut(int x, int y, std::string_view utf8) override;
    TSize TextExtent(std::string_view utf8) override;
    void StretchImage(const TRect& r, const TDeviceImage& image) override;
    // "StretchImageToQuad((x,y),(x,y),(x,y),(x,y),source,WxH)"; with
    // ImageQuadsAsPolygons what a device without a drawing of its own (a
    // metafile) makes of it instead: a polygon per pixel.
    void StretchImageToQuad(const TQuad& quad, const TDeviceImage& image, const TRect& source) override;
    bool ImageQuadsAsPolygons = false;
    void CopyFrom(int x, int y, TPlotDevice& source) override;
    void BeginPath() override;
    void EndPath() override;
    void StrokePath() override;
    void FillPath() override;
    void StrokeAndFillPath() override;
    void WidenPath() override;
    void SelectClipPath() override;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

private:
    TTraceDevice(std::shared_ptr<std::vector<std::string>> log, std::string prefix, int width, int height);
    void Add(const std::string& line);

    std::shared_ptr<std::vector<std::string>> FLog;
    std::string FPrefix;
    int FWidth = 0, FHeight = 0;
    std::map<std::pair<int, int>, TColor> FPixels;
};

// How the trace writes a value.
std::string TraceColor(TColor c);
std::string TraceRegion(const std::optional<TDeviceRegion>& region);

} // namespace sx
