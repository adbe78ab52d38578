#pragma once
// The chart's drawing device on QPainter, through the program's GDI-style
// canvas: every conversion of the device's GDI state to Qt sits here and in
// TCanvas. Nothing is antialiased, text neither (whatever a font's quality
// asks), so that the same calls give the same pixels.
#include "chart/canvas/device.h"

#include <memory>

class QImage;

namespace sx {

class TCanvas;

class TQtDevice final : public TPlotDevice {
public:
    // Draws through a canvas that the caller owns and keeps alive; the
    // canvas takes the device's initial state (GDI's defaults).
    explicit TQtDevice(TCanvas& canvas);
    // Draws into an image of its own, width x height (at least 1), white.
    TQtDevice(int width, int height);
    ~TQtDevice() override;

    // The image of a device that owns one, else null.
    const QImage* Image() const { return FImage.get(); }
    TCanvas& Canvas() { return *FCanvas; }

    int PixelsPerInch() const override;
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
    // One projective drawing of the part, within the clip; a quadrilateral
    // that is not convex goes pixel by pixel.
    void StretchImageToQuad(const TQuad& quad, const TDeviceImage& image, const TRect& source) override;
    // A Qt device's image copied to (x, y); a recorder's recording played
    // into (x, y, its size).
    void CopyFrom(int x, int y, TPlotDevice& source) override;
    // Devices over an image (their own, or a canvas's) are read back.
    std::optional<TDeviceImage> ReadPixels(const TRect& r) override;
    void BeginPath() override;
    void EndPath() override;
    void StrokePath() override;
    void FillPath() override;
    void StrokeAndFillPath() override;
    void WidenPath() override;
    void SelectClipPath() override;

private:
    void ApplyAll();
    void ApplyMapping();
    void ApplyClip();

    std::unique_ptr<QImage> FImage;
    std::unique_ptr<TCanvas> FOwnCanvas;
    TCanvas* FCanvas;
};

// Images between the device's form (0x00RRGGBB, top-down) and Qt's; part
// (within the image) takes only those pixels, a transparent image's clear
// colour still that of its own bottom-left pixel.
TDeviceImage DeviceImageOf(const QImage& image);
QImage QImageOf(const TDeviceImage& image);
QImage QImageOf(const TDeviceImage& image, const TRect& part);

} // namespace sx
