#include "chart/canvas/blend.h"

#include "chart/canvas/plotcanvas3d.h"
#include "core/pxhelpers.h"

#include <algorithm>
#include <array>

namespace sx {

void BlendBitmaps(TPixelView target, TConstPixelView snapshot, int x, int y, int transparency) {
    x = std::max(x, 0);
    y = std::max(y, 0);
    const int w = std::min(snapshot.Width, target.Width - x), h = std::min(snapshot.Height, target.Height - y);
    if (w < 2 || h < 2) return;
    // The change of a channel for each difference snapshot - target; a
    // transparency above 100 (7 bits pass) must not leave 0..255.
    std::array<int, 511> delta;
    for (int d = -255; d <= 255; ++d) delta[size_t(d + 255)] = d * transparency / 100;
    auto mix = [&](uint32_t t, uint32_t s, int shift) -> uint32_t {
        const int a = int((t >> shift) & 0xFF), b = int((s >> shift) & 0xFF);
        return uint32_t(std::clamp(a + delta[size_t(b - a + 255)], 0, 255)) << shift;
    };
    for (int j = 0; j < h; ++j) {
        uint32_t* out = target.Pixels + (y + j) * target.Stride + x;
        const uint32_t* in = snapshot.Pixels + j * snapshot.Stride;
        for (int i = 0; i < w; ++i) {
            uint32_t t = out[i];
            const uint32_t s = in[i];
            if ((t & 0xFFFFFF) == 0xFFFFFF) t &= 0xFFFEFFFFu;
            out[i] = (t & 0xFF000000u) | mix(t, s, 16) | mix(t, s, 8) | mix(t, s, 0);
        }
    }
}

std::unique_ptr<TPlotBlend> TPlotCanvas3D::BeginBlending(const TRect& r, int transparency) {
    FBlendTransparency = transparency & 0x7F;
    auto blend = std::make_unique<TPlotBlend>();
    TRect& b = blend->FRect;
    b = Px(r);
    if (b.Right < b.Left) std::swap(b.Left, b.Right);
    if (b.Bottom < b.Top) std::swap(b.Top, b.Bottom);
    b.Left = std::max(b.Left, 0);
    b.Top = std::max(b.Top, 0);
    b.Right = std::max(b.Right, 0);
    b.Bottom = std::max(b.Bottom, 0);
    blend->FValid = b.Right > b.Left && b.Bottom > b.Top;
    if (blend->FValid) blend->FSnapshot = FDevice->ReadPixels(b);
    return blend;
}

void TPlotCanvas3D::EndBlending(std::unique_ptr<TPlotBlend> blend) {
    if (!blend || !blend->FValid || !blend->FSnapshot) return;
    std::optional<TDeviceImage> now = FDevice->ReadPixels(blend->FRect);
    if (!now) return;
    BlendBitmaps(ViewOf(*now), ConstViewOf(*blend->FSnapshot), 0, 0, FBlendTransparency);
    FDevice->StretchImage(blend->FRect, *now);
}

// ---- Shadows

bool TPlotShadow::PrepareShadow(TPlotCanvas3D& canvas, const TRect& r, int z,
                                std::unique_ptr<TPlotBlend>& blend) const {
    if (Color() == clNone || (HorizSize() == 0 && VertSize() == 0)) return false;
    TDeviceBrush brush;
    brush.Color = ColorToRGB(Color()) & 0xFFFFFF;
    canvas.SetDeviceBrush(brush);
    TDevicePen pen = canvas.Pen();
    pen.Style = gdi::PS_NULL;
    if (!(pen == canvas.Pen())) canvas.SetDevicePen(pen);
    if (Transparency() > 0) {
        const int64_t l = int64_t(r.Left) + HorizSize(), t = int64_t(r.Top) + VertSize();
        const int64_t rr = int64_t(r.Right) + HorizSize(), b = int64_t(r.Bottom) + VertSize();
        const TPoint corners[] = {canvas.ProjectPoint(ClampPixel(double(l)), ClampPixel(double(t)), z),
                                  canvas.ProjectPoint(ClampPixel(double(rr)), ClampPixel(double(t)), z),
                                  canvas.ProjectPoint(ClampPixel(double(rr)), ClampPixel(double(b)), z),
                                  canvas.ProjectPoint(ClampPixel(double(l)), ClampPixel(double(b)), z)};
        TRect bounds{corners[0].X, corners[0].Y, corners[0].X, corners[0].Y};
        for (const TPoint& p : corners) {
            bounds.Left = std::min(bounds.Left, p.X), bounds.Right = std::max(bounds.Right, p.X);
            bounds.Top = std::min(bounds.Top, p.Y), bounds.Bottom = std::max(bounds.Bottom, p.Y);
        }
        blend = canvas.BeginBlending(bounds, Transparency());
    }
    return true;
}

void TPlotShadow::DrawRectShadow(TPlotCanvas3D& canvas, const TRect& r) const {
    std::unique_ptr<TPlotBlend> blend;
    if (!PrepareShadow(canvas, r, 0, blend)) return;
    const int h = HorizSize(), v = VertSize();
    auto at = [](int64_t a) { return ClampPixel(double(a)); };
    canvas.FillRect({at(int64_t(r.Left) + h), r.Bottom, at(int64_t(r.Right) + h), at(int64_t(r.Bottom) + v)});
    canvas.FillRect({r.Right, at(int64_t(r.Top) + v), at(int64_t(r.Right) + h), at(int64_t(r.Bottom) + v)});
    if (blend) canvas.EndBlending(std::move(blend));
}

void TPlotShadow::DrawEllipseShadow(TPlotCanvas3D& canvas, const TRect& r, int z) const {
    std::unique_ptr<TPlotBlend> blend;
    if (!PrepareShadow(canvas, r, z, blend)) return;
    const int h = HorizSize(), v = VertSize();
    auto at = [](int64_t a) { return ClampPixel(double(a)); };
    canvas.EllipseAtDepth(at(int64_t(r.Left) + h), at(int64_t(r.Top) + v), at(int64_t(r.Right) + h),
                          at(int64_t(r.Bottom) + v), z);
    if (blend) canvas.EndBlending(std::move(blend));
}

} // namespace sx
