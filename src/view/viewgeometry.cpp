/*
 * Maps between a zoomed, scrolled image and the screen area showing it. ComputeDrawArea derives
 * the zoomed size, the drawn size and the centring offset; ComputeVisibleArea turns these and the
 * scroll position into a source rectangle and builds lookup tables per axis. The conversion
 * methods read the tables and fall back to zoom arithmetic outside them. Call SetZoomValue,
 * ComputeDrawArea and ComputeVisibleArea in that order, since each uses fields set before it.
 */
#include "view/viewgeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sx {

int ScreenEdgeWidth = 2;
int ScreenEdgeHeight = 2;

namespace {
// Converting an out-of-range double to int is undefined in C++, so infinities and large values go
// to the int limits and NaN to 0.
int Saturate(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

constexpr double kZoomSteps[] = {2, 5, 10, 25, 33, 50, 75, 100};
constexpr int kFixShift = 14;
constexpr double kFixOne = 16384.0;

// Screen-to-bitmap table of one axis: destination position -> source index.
void BuildAxis(int src, int srcLen, int destLen, std::vector<int>& s2b, std::vector<int>& b2s) {
    // Source pixels per screen pixel with 14 fraction bits. For 50 source and 100 screen pixels
    // the step is 8192, and screen position 5 gives 40960 >> 14 = 2. destLen must not be 0, which
    // BuildCoordinateTables checks.
    const int64_t step = TruncInt(static_cast<double>(srcLen) / destLen * kFixOne);
    s2b.resize(static_cast<size_t>(destLen) + 1);
    for (int i = 0; i <= destLen; ++i) s2b[i] = static_cast<int>((step * i) >> kFixShift) + src;
    // Taken from the same product as the last entry of s2b, so each s2b[i] - src is a valid index
    // and the last slot gets filled.
    const int64_t b2sLen = ((step * destLen) >> kFixShift) + 1;
    b2s.assign(static_cast<size_t>(b2sLen), -1);
    // Walking from the right keeps, for each column, the first screen pixel showing it.
    for (int i = destLen; i >= 0; --i) b2s[static_cast<size_t>(s2b[i] - src)] = i;
    // Columns skipped when shrinking take the next shown column's position.
    int next = b2s.back();
    // With 4 source and 2 screen pixels s2b is 0, 2, 4, and b2s goes from 0, -1, 1, -1, 2 to 0, 1,
    // 1, 2, 2.
    for (size_t k = b2s.size(); k-- > 0;) {
        if (b2s[k] < 0) b2s[k] = next;
        else next = b2s[k];
    }
}
} // namespace

int RoundEven(double v) { return Saturate(std::nearbyint(v)); }
int TruncInt(double v) { return Saturate(std::trunc(v)); }

double ZoomInStep(double zoom) {
    // Below 100 the next larger table entry is taken, so 60 gives 75; from 100 on the steps are
    // 100 wide.
    if (zoom >= 100) return zoom + 100;
    for (double s : kZoomSteps)
        if (s > zoom) return s;
    return 100;
}

double ZoomOutStep(double zoom) {
    // Between 100 and 200 the table is used, so 150 goes to 100 and not to 50. The lowest result
    // is 2.
    if (zoom >= 200) return zoom - 100;
    for (int i = static_cast<int>(std::size(kZoomSteps)) - 1; i >= 0; --i)
        if (kZoomSteps[i] < zoom) return kZoomSteps[i];
    return 2;
}

void AutoZoomMargins(TPxBackgroundStyle style, int& mx, int& my) {
    if (style == pxbsCropped) {
        mx = ScreenEdgeWidth;
        my = ScreenEdgeHeight;
    } else if (style == pxbsCropShadow) {
        mx = my = 5;
    } else {
        mx = my = 0;
    }
}

void TViewGeometry::SetZoomValue(double z) {
    // z is a percentage and must not be 0, because the inverse factor divides by it.
    Zoom = z;
    ZoomFactor = z / 100;
    InvZoomFactor = 100 / z;
}

void TViewGeometry::ComputeDrawArea(bool designing) {
    ZoomedWidth = RoundEven(ViewImageWidth * Zoom / 100);
    ZoomedHeight = RoundEven(ViewImageHeight * Zoom / 100);
    ImageOffsetX = ImageOffsetY = 0;
    // In design mode the limit is the control's size instead of the client's, and the image is not
    // centred.
    if (designing) {
        DrawWidth = std::min(ZoomedWidth, ControlWidth);
        DrawHeight = std::min(ZoomedHeight, ControlHeight);
        return;
    }
    DrawWidth = std::min(ZoomedWidth, ClientWidth);
    DrawHeight = std::min(ZoomedHeight, ClientHeight);
    if (Center) {
        if (DrawWidth < ClientWidth) ImageOffsetX = (ClientWidth - DrawWidth) >> 1;
        if (DrawHeight < ClientHeight) ImageOffsetY = (ClientHeight - DrawHeight) >> 1;
    }
}

void TViewGeometry::ComputeVisibleArea() {
    SourceX = SourceY = SourceWidth = SourceHeight = 0;
    if (ZoomedWidth > 0) {
        // A 200-pixel image at 50 % is 100 wide, so ViewX = 30 starts at source column 60, and a
        // DrawWidth of 40 covers 80 columns.
        SourceX = RoundEven(static_cast<double>(ViewX) * ViewImageWidth / ZoomedWidth);
        SourceWidth = RoundEven(static_cast<double>(ViewImageWidth) / ZoomedWidth * DrawWidth);
        // Start and width are rounded separately and can together pass the image's edge by one.
        if (SourceX + SourceWidth > ViewImageWidth) --SourceWidth;
    }
    if (ZoomedHeight > 0) {
        SourceY = RoundEven(static_cast<double>(ViewY) * ViewImageHeight / ZoomedHeight);
        SourceHeight = RoundEven(static_cast<double>(ViewImageHeight) / ZoomedHeight * DrawHeight);
        if (SourceY + SourceHeight > ViewImageHeight) --SourceHeight;
    }
    if (Zoom > 100) {
        // Grow by one source pixel so that a partly visible last column (row) is drawn.
        DestWidth = TruncInt(SourceWidth * Zoom / 100);
        // At 300 % with DrawWidth = 100, 33 columns fill 99 pixels, so a 34th is added and
        // DestWidth becomes 102, more than DrawWidth.
        if (DestWidth < DrawWidth && SourceX + SourceWidth < ViewImageWidth) {
            ++SourceWidth;
            DestWidth = TruncInt(SourceWidth * Zoom / 100);
        }
        DestHeight = TruncInt(SourceHeight * Zoom / 100);
        if (DestHeight < DrawHeight && SourceY + SourceHeight < ViewImageHeight) {
            ++SourceHeight;
            DestHeight = TruncInt(SourceHeight * Zoom / 100);
        }
    } else {
        DestWidth = DrawWidth;
        DestHeight = DrawHeight;
    }
    BuildCoordinateTables();
}

void TViewGeometry::BuildCoordinateTables() {
    ScreenToBitmapXTable.clear();
    ScreenToBitmapYTable.clear();
    BitmapToScreenXTable.clear();
    BitmapToScreenYTable.clear();
    // The tables stay empty when either axis has no extent, which sends the conversion methods to
    // their formulas.
    if (DestWidth <= 0 || DestHeight <= 0 || SourceWidth <= 0 || SourceHeight <= 0) return;
    BuildAxis(SourceX, SourceWidth, DestWidth, ScreenToBitmapXTable, BitmapToScreenXTable);
    BuildAxis(SourceY, SourceHeight, DestHeight, ScreenToBitmapYTable, BitmapToScreenYTable);
}

void TViewGeometry::GetMaxViewXY(int& maxX, int& maxY) const {
    const int a = TruncInt((ViewImageWidth + 0.5) * Zoom / 100);
    const int b = TruncInt((ViewImageHeight + 0.5) * Zoom / 100);
    if (a <= 0 || b <= 0) {
        maxX = maxY = 0;
        return;
    }
    maxX = a - ClientWidth;
    maxY = b - ClientHeight;
    // A limit that still falls on source column 0 counts as no scrolling. The lookup goes through
    // the current tables.
    if (maxX < 0 || ScreenToBitmapX(maxX) == 0) maxX = 0;
    if (maxY < 0 || ScreenToBitmapY(maxY) == 0) maxY = 0;
    // Measured against the whole control, not the client area: an image that fits there both ways
    // gets no scroll range.
    if (a <= ControlWidth && b <= ControlHeight) maxX = maxY = 0;
}

double TViewGeometry::GetOptimalZoom(int marginX, int marginY) const {
    // The smaller of the two fits wins: a 400 x 200 image in a 200 x 200 control without margins
    // gives 50, not 100.
    return std::min((ControlHeight - 2.0 * marginY) / (ViewImageHeight / 100.0),
                    (ControlWidth - 2.0 * marginX) / (ViewImageWidth / 100.0));
}

double TViewGeometry::ComputeAutoZoom(int imageWidth, int imageHeight, int availWidth, int availHeight,
                                      bool stretchAllowed, bool shrinkAllowed, int marginX, int marginY) const {
    if (imageWidth == 0 || imageHeight == 0 || availWidth == 0 || availHeight == 0) return 100;
    const double rw = static_cast<double>(imageWidth) / availWidth;
    const double rh = static_cast<double>(imageHeight) / availHeight;
    // The axis with the larger image-to-space ratio decides: 300 x 100 in 200 x 200 counts as
    // shrinking. If that direction is not allowed, the zoom stays at 100.
    const bool shrink = rw > rh ? imageWidth > availWidth : imageHeight > availHeight;
    if (shrink ? !shrinkAllowed : !stretchAllowed) return 100;
    // The size arguments only decide whether to fit; the zoom itself comes from the stored control
    // and view image sizes. A zero stored size makes it non-finite, hence the check.
    const double z = GetOptimalZoom(marginX, marginY);
    return std::isfinite(z) ? z : 100;
}

int TViewGeometry::ScreenToBitmapX(int x) const {
    const int d = x - ImageOffsetX;
    if (d >= 0 && d < static_cast<int>(ScreenToBitmapXTable.size())) return ScreenToBitmapXTable[d];
    // Positions outside the drawn area are extrapolated from SourceX: at 200 % with SourceX = 10,
    // d = -4 gives column 8.
    return TruncInt(d * 100.0 / Zoom + SourceX);
}

int TViewGeometry::ScreenToBitmapY(int y) const {
    const int d = y - ImageOffsetY;
    if (d >= 0 && d < static_cast<int>(ScreenToBitmapYTable.size())) return ScreenToBitmapYTable[d];
    return TruncInt(d * 100.0 / Zoom + SourceY);
}

int TViewGeometry::BitmapToScreenX(int x) const {
    const int d = x - SourceX;
    // Table positions are relative to the drawn area, so the centring offset is added back.
    if (d >= 0 && d < static_cast<int>(BitmapToScreenXTable.size())) return BitmapToScreenXTable[d] + ImageOffsetX;
    // Outside the table the scroll position is first turned into source pixels: at 200 % with
    // ViewX = 20, column 5 lands at -10 plus the offset.
    return RoundEven((x + RoundEven(-ViewX * 100.0 / Zoom)) * Zoom / 100 + ImageOffsetX);
}

int TViewGeometry::BitmapToScreenY(int y) const {
    const int d = y - SourceY;
    if (d >= 0 && d < static_cast<int>(BitmapToScreenYTable.size())) return BitmapToScreenYTable[d] + ImageOffsetY;
    return RoundEven((y + RoundEven(-ViewY * 100.0 / Zoom)) * Zoom / 100 + ImageOffsetY);
}

} // namespace sx
