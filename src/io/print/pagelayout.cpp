/*
 * Places a picture on a page in inches and turns the result into device dots only at the end.
 * PageLayout first settles the size by the size mode, then the position from that size, so a
 * centred or right-aligned picture depends on both. PreviewScale shrinks a page and its resolution
 * by one factor, so the same layout in inches serves the smaller page.
 */
#include "io/print/pagelayout.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace sx {

int TruncDots(double value) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

TPxPagePlacement PageLayout(const TPxPageDevice& device, const TPxPageOptions& o, int imageWidth, int imageHeight,
                            double imageDpiX, double imageDpiY) {
    TPxPagePlacement p;
    const double aw = device.PageWidth - (o.LeftMargin + o.RightMargin);
    const double ah = device.PageHeight - (o.TopMargin + o.BottomMargin);
    // No area or no image: nothing to place (and no division by zero below).
    if (!(aw > 0) || !(ah > 0) || imageWidth <= 0 || imageHeight <= 0 || !(device.DpiX > 0) || !(device.DpiY > 0))
        return p;

    double w = 0, h = 0;
    switch (o.SizeMode) {
    case psmNatural:
        // Without a resolution the size stays 0 and the placement ends with Draws false.
        if (imageDpiX > 0 && imageDpiY > 0) {
            w = imageWidth / imageDpiX;
            h = imageHeight / imageDpiY;
        }
        break;
    case psmFit: {
        const double w0 = imageWidth / device.DpiX, h0 = imageHeight / device.DpiY;
        // A 600 x 300 image at 300 dpi is 2 x 1 inches; in an area 6 wide and 9 high the factor is
        // min(9, 3) = 3, giving 6 x 3.
        const double f = std::min(ah / h0, aw / w0);
        w = w0 * f;
        h = h0 * f;
        break;
    }
    case psmStretch:
        w = aw;
        h = ah;
        break;
    case psmGiven:
        w = o.Width;
        h = o.Height;
        break;
    default:
        break;
    }

    double x = 0, y = 0;
    switch (o.HorizontalPosition) {
    case 0: x = o.LeftMargin; break;
    case 1: x = o.LeftMargin + (aw - w) / 2; break;
    case 2: x = o.LeftMargin + aw - w; break;
    default: break;
    }
    switch (o.VerticalPosition) {
    case 0: y = o.TopMargin; break;
    case 1: y = o.TopMargin + (ah - h) / 2; break;
    case 2: y = o.TopMargin + ah - h; break;
    default: break;
    }

    p.X = x;
    p.Y = y;
    p.Width = w;
    p.Height = h;
    p.Left = TruncDots(device.DpiX * x);
    p.Top = TruncDots(device.DpiY * y);
    p.DotsWidth = TruncDots(device.DpiX * w);
    p.DotsHeight = TruncDots(device.DpiY * h);
    p.Filter = p.DotsWidth < imageWidth ? rfFastLinear : rfNone;
    p.Draws = p.DotsWidth > 0 && p.DotsHeight > 0;
    return p;
}

TPxPreviewScale PreviewScale(int pageWidth, int pageHeight, int dpiX, int dpiY, int maxWidth, int maxHeight) {
    TPxPreviewScale s;
    if (pageWidth <= 0 || pageHeight <= 0) return s;
    // A 1000 x 2000 page in 505 x 505 gives min(50, 25) = 25 per cent: 250 x 500 pixels, and 300
    // dpi becomes 75. A limit of 5 or less leaves every field 0.
    s.Zoom = std::min((maxWidth - 5) / (pageWidth / 100.0), (maxHeight - 5) / (pageHeight / 100.0));
    if (!(s.Zoom > 0)) {
        s.Zoom = 0;
        return s;
    }
    const double k = s.Zoom / 100;
    s.Width = TruncDots(pageWidth * k);
    s.Height = TruncDots(pageHeight * k);
    s.DpiX = TruncDots(dpiX * k);
    s.DpiY = TruncDots(dpiY * k);
    return s;
}

} // namespace sx
