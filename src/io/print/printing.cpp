// Printing, the page preview and the resolution adjustment of TImagingIO.
#include "io/imagingio.h"

#include "core/pxbitmap.h"
#include "core/pxhelpers.h"
#include "core/resample/separable.h"
#include "io/codecutil.h"
#include "io/print/pagelayout.h"
#include "platform/exceptions.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace sx {

namespace {

// The vertical position comes before the horizontal one. Both are uint8_t, so swapped arguments
// would compile without a word.
TPxPageOptions PageOptions(double leftMargin, double topMargin, double rightMargin, double bottomMargin,
                           uint8_t verticalPosition, uint8_t horizontalPosition, uint8_t sizeMode, double width,
                           double height) {
    TPxPageOptions o;
    o.LeftMargin = leftMargin;
    o.TopMargin = topMargin;
    o.RightMargin = rightMargin;
    o.BottomMargin = bottomMargin;
    o.VerticalPosition = verticalPosition;
    o.HorizontalPosition = horizontalPosition;
    o.SizeMode = sizeMode;
    o.Width = width;
    o.Height = height;
    return o;
}

// Copies a band (24-bit, or 1-bit as black and white) into a 24-bit bitmap
// at (x, y), clipped to it.
void CopyBand(const TPxBitmap& band, int x, int y, TPxBitmap& dest) {
    // The sum is taken in 64 bits so that a band far to the right cannot overflow int. A band at x
    // = -10 starts at column 0 of the destination with its own column 10.
    const int x0 = std::max(x, 0), x1 = std::min<int64_t>(int64_t(x) + band.GetWidth(), dest.GetWidth());
    const int y0 = std::max(y, 0), y1 = std::min<int64_t>(int64_t(y) + band.GetHeight(), dest.GetHeight());
    for (int dy = y0; dy < y1; ++dy) {
        const auto* in = band.Scanline<uint8_t>(dy - y);
        auto* out = dest.Scanline<TRGBTriple>(dy);
        if (band.GetPixelFormat() == Pixel24RGB) {
            std::memcpy(out + x0, in + 3 * (x0 - x), size_t(x1 - x0) * 3);
            continue;
        }
        for (int dx = x0; dx < x1; ++dx) {
            const int sx = dx - x;
            const uint8_t v = (in[sx >> 3] & (0x80u >> (sx & 7))) ? 255 : 0;
            out[dx] = TRGBTriple{v, v, v};
        }
    }
}

// The outline of the rectangle (left, top) - (right, bottom), right and
// bottom exclusive, dashed 18 pixels on and 6 off from the top-left corner
// clockwise, each pixel inverted once; pixels outside the bitmap are skipped.
void InvertDashedRect(TPxBitmap& dest, int left, int top, int right, int bottom) {
    OrderRect(left, top, right, bottom);
    if (right - left <= 0 || bottom - top <= 0) return;
    // The pixels are listed in drawing order first, because the dash pattern runs on around the
    // corners. Each side leaves out the corner already listed: a 3 x 3 rectangle gives 3 + 2 + 2 +
    // 1 = 8 pixels.
    std::vector<std::pair<int, int>> path;
    // The last column and row inside the exclusive edges. The tests b > top and r > left below
    // keep a rectangle one pixel high or wide from listing the same pixels twice, which would
    // invert them back.
    const int r = right - 1, b = bottom - 1;
    for (int x = left; x <= r; ++x) path.emplace_back(x, top);
    for (int y = top + 1; y <= b; ++y) path.emplace_back(r, y);
    if (b > top)
        for (int x = r - 1; x >= left; --x) path.emplace_back(x, b);
    if (r > left)
        for (int y = b - 1; y > top; --y) path.emplace_back(left, y);
    for (size_t i = 0; i < path.size(); ++i) {
        // Positions 0 to 17 of each 24 are inverted. Pixels outside the bitmap still count in i,
        // so clipping does not shift the dashes.
        if (i % 24 >= 18) continue;
        const auto [x, y] = path[i];
        if (x < 0 || y < 0 || x >= dest.GetWidth() || y >= dest.GetHeight()) continue;
        TRGBTriple& t = dest.Scanline<TRGBTriple>(y)[x];
        t = TRGBTriple{uint8_t(~t.rgbtBlue), uint8_t(~t.rgbtGreen), uint8_t(~t.rgbtRed)};
    }
}

} // namespace

// The common path of printing and preview: the page is given in dots, and the picture reaches the
// sink in bands at page coordinates. Both callers have already refused a resolution or page size
// of 0 or less, which the divisions here need. The conversion for an image control works on the
// target itself, not on a copy.
void TImagingIO::DrawOnPage(int dpiX, int dpiY, int pageWidth, int pageHeight, const TPxPageOptions& options,
                            double gamma, const TPxBandSink& sink) {
    FTarget.Rewrap();
    TPxBitmap* target = FTarget.Bitmap();
    // Without a bitmap nothing is drawn and nothing raised; a preview then shows an empty page
    // with its margins.
    if (!target) return;
    // An image control's picture is drawn as 1-bit or 24-bit only.
    if (FTarget.ImageControl() && target->GetPixelFormat() != Pixel1Bit && target->GetPixelFormat() != Pixel24RGB)
        target->SetPixelFormat(Pixel24RGB);
    IPxView* view = FTarget.View();
    // An attached view's resolution goes before that of Params. A 0 from either is replaced by the
    // screen's, since natural size would otherwise come out as nothing.
    double imageDpiX = view ? view->GetDpiX() : Params.FDpiX;
    double imageDpiY = view ? view->GetDpiY() : Params.FDpiY;
    if (imageDpiX == 0) imageDpiX = ScreenDpiX;
    if (imageDpiY == 0) imageDpiY = ScreenDpiY;
    TPxPageDevice device;
    device.DpiX = dpiX;
    device.DpiY = dpiY;
    // Dots back to inches, the unit of the margins: 2400 dots at 300 dpi are 8 inches.
    device.PageWidth = double(pageWidth) / dpiX;
    device.PageHeight = double(pageHeight) / dpiY;
    const TPxPagePlacement p =
        PageLayout(device, options, target->GetWidth(), target->GetHeight(), imageDpiX, imageDpiY);
    if (!p.Draws) return;
    // A filtered picture is resampled at its whole printed size first: a
    // rectangle the image limit refuses raises here, not as a failed allocation.
    codec::CheckImageSize(p.DotsWidth, p.DotsHeight, 24, "Printed");
    // Only what falls on the page is drawn: at natural size a small
    // resolution makes a picture many pages wide.
    RenderBitmapInBands(*target, p.Left, p.Top, p.DotsWidth, p.DotsHeight, TPxDotClip{0, 0, pageWidth, pageHeight},
                        p.Filter, gamma, sink);
}

void TImagingIO::PrintImage(const TPxPrintSurface& surface, uint8_t verticalPosition, double leftMargin,
                            double topMargin, double rightMargin, double bottomMargin, uint8_t horizontalPosition,
                            uint8_t sizeMode, double width, double height, double gamma) {
    // An empty Draw is refused here as well, because the bands would have nowhere to go. The
    // preview leaves that test out, as it brings its own sink.
    if (surface.DpiX <= 0 || surface.DpiY <= 0 || surface.PageWidth <= 0 || surface.PageHeight <= 0 || !surface.Draw)
        throw EInvalidOperation("No printer to print on: the printer gives no resolution or page size");
    const TPxPageOptions options = PageOptions(leftMargin, topMargin, rightMargin, bottomMargin, verticalPosition,
                                               horizontalPosition, sizeMode, width, height);
    DrawOnPage(surface.DpiX, surface.DpiY, surface.PageWidth, surface.PageHeight, options, gamma, surface.Draw);
}

// Draws the page as if on a printer of lower resolution, so margins and sizes in inches need no
// conversion. A page of 2000 x 4000 dots at 400 dpi shown in 505 x 505 is scaled to 12.5 per cent:
// 250 x 500 pixels at 50 dpi, where a margin of one inch takes 50 pixels.
void TImagingIO::PreviewPrintImage(TPxBitmap& preview, int maxWidth, int maxHeight, const TPxPrintSurface& printer,
                                   double leftMargin, double topMargin, double rightMargin, double bottomMargin,
                                   uint8_t verticalPosition, uint8_t horizontalPosition, uint8_t sizeMode,
                                   double width, double height, double gamma) {
    if (printer.DpiX <= 0 || printer.DpiY <= 0 || printer.PageWidth <= 0 || printer.PageHeight <= 0)
        throw EInvalidOperation("No printer to preview: the printer gives no resolution or page size");
    const TPxPreviewScale scale =
        PreviewScale(printer.PageWidth, printer.PageHeight, printer.DpiX, printer.DpiY, maxWidth, maxHeight);
    // Done before the test below, so a scale of nothing leaves the caller an empty bitmap rather
    // than its earlier picture.
    preview.Allocate(std::max(scale.Width, 0), std::max(scale.Height, 0), Pixel24RGB);
    preview.RemoveAlphaChannel();
    // A preview too small to hold one dot per inch shows nothing.
    if (scale.Width <= 0 || scale.Height <= 0 || scale.DpiX <= 0 || scale.DpiY <= 0) return;
    // White stands for the paper; the bands cover only the picture's part of it.
    preview.Fill(0xFFFFFF);
    const TPxPageOptions options = PageOptions(leftMargin, topMargin, rightMargin, bottomMargin, verticalPosition,
                                               horizontalPosition, sizeMode, width, height);
    // One page dot is one preview pixel here, so the band's position is used as it comes.
    DrawOnPage(scale.DpiX, scale.DpiY, scale.Width, scale.Height, options, gamma,
               [&](const TPxBitmap& band, int x, int y) { CopyBand(band, x, y, preview); });
    // Comes after the picture, whose bands would otherwise cover the outline. The right and bottom
    // margins are measured back from the scaled page's far edges.
    InvertDashedRect(preview, TruncDots(leftMargin * scale.DpiX), TruncDots(topMargin * scale.DpiY),
                     TruncDots(scale.Width - rightMargin * scale.DpiX),
                     TruncDots(scale.Height - bottomMargin * scale.DpiY));
}

void TImagingIO::AdjustDPI() {
    FTarget.Rewrap();
    if (TPxBitmap* target = FTarget.Bitmap()) AdjustDPIOf(*target);
}

// Turns a refused size into the component's own error state, Aborting and FLastError, instead of
// an exception.
void TImagingIO::AdjustDPIOf(TPxBitmap& target) {
    std::string error;
    if (!AdjustDPIBitmap(target, Params, FilteredAdjustDPI, error)) {
        Aborting = true;
        FLastError = error;
    }
}

// Makes both resolutions equal by changing the smaller side (the width if the sides are equal)
// while its length in inches stays, up to truncation. True also means there was nothing to do:
// equal or unset resolutions, or an empty bitmap.
bool AdjustDPIBitmap(TPxBitmap& target, TIOParamsVals& params, bool filtered, std::string& error) {
    const int dx = params.FDpiX, dy = params.FDpiY;
    if (dx == dy || dx <= 0 || dy <= 0) return true;
    if (target.GetWidth() <= 0 || target.GetHeight() <= 0 || target.GetPixelFormat() == PixelNone) return true;
    // The new size is worked out from params, not from the bitmap, so the two must agree on entry.
    int64_t w = params.FWidth, h = params.FHeight;
    const bool wide = h < w;
    // 200 x 100 pixels at 200 x 100 dpi become 200 x 200 at 200 dpi: still one inch high. With the
    // resolutions the other way round, 100 x 200 dpi, the height shrinks to 50.
    if (wide) h = TruncDots(double(h) / dy * dx);
    else w = TruncDots(double(w) / dx * dy);
    try {
        // Checked before params or target is touched, so a refusal leaves both as they were.
        codec::CheckImageSize(w, h, 24, "Resized");
    } catch (const EPxImageError& e) {
        error = "The resolutions " + std::to_string(dx) + " x " + std::to_string(dy) +
                " dpi were not made equal: " + e.Message();
        return false;
    }
    if (wide) params.FDpiY = dx;
    else params.FDpiX = dy;
    params.FWidth = static_cast<int>(w);
    params.FHeight = static_cast<int>(h);

    // Put aside because the Assign below replaces the target's contents; the copy is then
    // stretched into the channel of the new size.
    std::unique_ptr<TPxBitmap> alpha;
    if (target.HasAlphaChannel()) {
        alpha = std::make_unique<TPxBitmap>();
        alpha->Assign(*target.GetAlphaChannel());
    }
    TPxBitmap resized;
    // Set before Allocate, so that it is in place when the memory is requested.
    resized.SetMemoryThreshold(target.GetMemoryThreshold());
    // The filter works on 24-bit pixels, so this way the target ends up 24-bit whatever it was.
    // The plain stretch keeps the pixel format and therefore needs the palette carried over too.
    if (filtered) {
        resized.Allocate(int(w), int(h), Pixel24RGB);
        target.SetPixelFormat(Pixel24RGB);
        ResampleBitmap(target, resized, rfFastLinear);
    } else {
        resized.Allocate(int(w), int(h), target.GetPixelFormat());
        if (target.GetPalette() && resized.GetPalette())
            std::copy_n(target.GetPalette(), std::min(target.GetPaletteCount(), resized.GetPaletteCount()),
                        resized.GetPalette());
        StretchBitmap(target, resized);
    }
    resized.FBWConversion = target.FBWConversion;
    target.Assign(resized);
    if (alpha) {
        TPxBitmap* channel = target.GetAlphaChannel();
        StretchBitmap(*alpha, *channel);
        // The flag is not part of the pixels the stretch copies, so it is taken over separately.
        channel->SetFull(alpha->GetFull());
    }
    return true;
}

void TImagingIO::AutoAdjustAfterLoad(TPxBitmap& target) {
    // After a failed load the adjustment is skipped, which also keeps the load's message in
    // FLastError from being replaced.
    if (AutoAdjustDPI && !Aborting) AdjustDPIOf(target);
}

} // namespace sx
