/*
 * Holds the parts of TPlotDevice that need no knowledge of the actual device, built on its virtual
 * calls: drawing an image into a quadrilateral as one polygon per pixel, mapping logical points to
 * device units, and saving and restoring the state. Each compares a wanted value with the
 * protected fields and calls a setter only on a difference. This relies on the device classes
 * keeping those fields current in their setters.
 */
#include "chart/canvas/device.h"

#include <algorithm>
#include <vector>

namespace sx {

namespace {

// Where a point (u, v) of the unit square lands in a quadrilateral whose
// corners are where (0, 0), (1, 0), (1, 1) and (0, 1) go: by the projective
// map between them when the quadrilateral is convex, else bilinearly.
class TUnitSquareToQuad {
public:
    // Solves for the eight coefficients from the corners; At uses them only once FProjective is
    // set, so either early return leaves the bilinear way. A parallelogram has sx = sy = 0, hence
    // FG = FH = 0 and a plain affine map.
    explicit TUnitSquareToQuad(const TQuad& q) : FQuad(q) {
        if (!IsConvexQuad(q)) return;
        const double x0 = q[0].X, y0 = q[0].Y, x1 = q[1].X, y1 = q[1].Y, x2 = q[2].X, y2 = q[2].Y, x3 = q[3].X,
                     y3 = q[3].Y;
        const double dx1 = x1 - x2, dx2 = x3 - x2, sx = x0 - x1 + x2 - x3;
        const double dy1 = y1 - y2, dy2 = y3 - y2, sy = y0 - y1 + y2 - y3;
        const double det = dx1 * dy2 - dx2 * dy1;
        if (det == 0) return;
        FG = (sx * dy2 - dx2 * sy) / det;
        FH = (dx1 * sy - sx * dy1) / det;
        FA = x1 - x0 + FG * x1, FB = x3 - x0 + FH * x3, FC = x0;
        FD = y1 - y0 + FG * y1, FE = y3 - y0 + FH * y3, FF = y0;
        FProjective = true;
    }

    TPoint At(double u, double v) const {
        if (FProjective) {
            // Positive on the whole square of a convex quadrilateral.
            const double w = FG * u + FH * v + 1;
            // For corners (0, 0), (12, 0), (9, 6), (3, 6) FG is 0 and FH is 1, so the centre (0.5,
            // 0.5) has w = 1.5 and lands on (6, 4); bilinearly it would be (6, 3).
            return {ClampPixel((FA * u + FB * v + FC) / w), ClampPixel((FD * u + FE * v + FF) / w)};
        }
        auto lerp = [](double a, double b, double t) { return a + (b - a) * t; };
        const TQuad& q = FQuad;
        const double topX = lerp(q[0].X, q[1].X, u), topY = lerp(q[0].Y, q[1].Y, u);
        const double bottomX = lerp(q[3].X, q[2].X, u), bottomY = lerp(q[3].Y, q[2].Y, u);
        return {ClampPixel(lerp(topX, bottomX, v)), ClampPixel(lerp(topY, bottomY, v))};
    }

private:
    TQuad FQuad;
    bool FProjective = false;
    double FA = 0, FB = 0, FC = 0, FD = 0, FE = 0, FF = 0, FG = 0, FH = 0;
};

} // namespace

bool IsConvexQuad(const TQuad& q) {
    int sign = 0;
    for (size_t i = 0; i < 4; ++i) {
        const TPoint a = q[i], b = q[(i + 1) % 4], c = q[(i + 2) % 4];
        // The cross product of two successive edges, whose sign is the direction of the turn. It
        // is 0 when corners coincide or three lie on a line, and a crossed quadrilateral gives
        // both signs; both cases fail.
        const int64_t turn = (int64_t(b.X) - a.X) * (int64_t(c.Y) - b.Y) - (int64_t(b.Y) - a.Y) * (int64_t(c.X) - b.X);
        const int s = turn > 0 ? 1 : turn < 0 ? -1 : 0;
        if (s == 0 || (sign != 0 && s != sign)) return false;
        sign = s;
    }
    return true;
}

std::optional<TRect> ImagePart(const TDeviceImage& image, const TRect& source) {
    // std::clamp needs its upper limit not below 0, so a negative size counts as 0 and ends in no
    // part.
    const int w = std::max(image.Width, 0), h = std::max(image.Height, 0);
    const TRect part{std::clamp(source.Left, 0, w), std::clamp(source.Top, 0, h), std::clamp(source.Right, 0, w),
                     std::clamp(source.Bottom, 0, h)};
    // A reversed source is refused, not swapped. The pixel count is checked here because
    // StretchImageToQuad indexes Pixels without a test of its own. In a 4 x 4 image (-2, 1, 3, 9)
    // is cut to (0, 1, 3, 4).
    if (part.Right <= part.Left || part.Bottom <= part.Top || image.Pixels.size() < size_t(w) * size_t(h))
        return std::nullopt;
    return part;
}

void TPlotDevice::StretchImageToQuad(const TQuad& quad, const TDeviceImage& image, const TRect& source) {
    const std::optional<TRect> part = ImagePart(image, source);
    if (!part) return;
    const int left = part->Left, top = part->Top, right = part->Right, bottom = part->Bottom;
    // Copies, not references: the selections below change FPen and FBrush, and the old values are
    // needed at the end.
    const TDevicePen pen = FPen;
    const TDeviceBrush brush = FBrush;
    if (pen.Style != gdi::PS_NULL) {
        TDevicePen clear = pen;
        clear.Style = gdi::PS_NULL;
        SelectPen(clear);
    }
    const TUnitSquareToQuad map(quad);
    const int w = right - left, h = bottom - top;
    // A transparent image leaves out its bottom-left pixel's colour.
    const uint64_t clear =
        image.Transparent ? image.Pixels[size_t(image.Height - 1) * size_t(image.Width)] & 0xFFFFFFu : uint64_t(1) << 32;
    std::vector<TPoint> upper(size_t(w) + 1), lower(size_t(w) + 1);
    auto edge = [&](int row, std::vector<TPoint>& out) {
        // w pixels have w + 1 corners in a row, and neighbouring cells share theirs, so rounding
        // opens no gaps between them.
        for (int i = 0; i <= w; ++i) out[size_t(i)] = map.At(double(i) / w, double(row) / h);
    };
    edge(0, upper);
    TDeviceBrush cell;
    for (int row = 0; row < h; ++row) {
        edge(row + 1, lower);
        const uint32_t* pixels = image.Pixels.data() + size_t(top + row) * size_t(image.Width) + size_t(left);
        for (int i = 0; i < w; ++i) {
            const uint32_t p = pixels[i] & 0xFFFFFFu;
            if (p == clear) continue;
            // Swaps red and blue from the image's order to the device's: 0x112233 becomes
            // 0x332211.
            const TColor colour = TColor((p >> 16) | (p & 0xFF00u) | (p & 0xFFu) << 16);
            // A run of equal pixels selects its brush once; a hatched or patterned brush of the
            // caller is replaced even if its colour matches.
            if (FBrush.Style != gdi::BS_SOLID || FBrush.Color != colour || FBrush.Pattern) {
                cell.Color = colour;
                SelectBrush(cell);
            }
            const TPoint face[] = {upper[size_t(i)], upper[size_t(i) + 1], lower[size_t(i) + 1], lower[size_t(i)]};
            Polygon(face);
        }
        // The lower corners of this row are the upper ones of the next, so each line of corners is
        // mapped once.
        std::swap(upper, lower);
    }
    if (!(FBrush == brush)) SelectBrush(brush);
    if (!(FPen == pen)) SelectPen(pen);
}

TPoint TPlotDevice::LogicalToDevice(TPoint p) const {
    const bool scaled = FMapMode == gdi::MM_ANISOTROPIC;
    auto axis = [scaled](int v, int winOrg, int winExt, int vpOrg, int vpExt) {
        if (!scaled) return ClampPixel(double(v) - winOrg + vpOrg);
        // Avoids a division by zero: with no window extent every point falls on the viewport
        // origin.
        if (winExt == 0) return vpOrg;
        // Worked in double, so the product cannot overflow an int: v = 30 with window origin 10,
        // extents 200 over 100 and viewport origin 5 gives 20 x 200 / 100 + 5 = 45.
        return ClampPixel((double(v) - winOrg) * vpExt / winExt + vpOrg);
    };
    return {axis(p.X, FWinOrg.X, FWinExt.X, FVpOrg.X, FVpExt.X), axis(p.Y, FWinOrg.Y, FWinExt.Y, FVpOrg.Y, FVpExt.Y)};
}

void TPlotDevice::SetMapping(int mode, TPoint winOrg, TPoint winExt, TPoint vpOrg, TPoint vpExt) {
    // The mode goes first because setting MM_TEXT resets origins and extents; the comparisons
    // below then see the reset values.
    if (mode != FMapMode) SetMapMode(mode);
    if (!(winOrg == FWinOrg)) SetWindowOrg(winOrg.X, winOrg.Y);
    if (!(vpOrg == FVpOrg)) SetViewportOrg(vpOrg.X, vpOrg.Y);
    if (mode != gdi::MM_ANISOTROPIC) return;
    if (!(winExt == FWinExt)) SetWindowExt(winExt.X, winExt.Y);
    if (!(vpExt == FVpExt)) SetViewportExt(vpExt.X, vpExt.Y);
}

TDeviceState TPlotDevice::SaveState() const {
    // Filled by position, so the order must follow the members of TDeviceState. A path under
    // construction is not part of it.
    return {FPen,     FBrush,  FFont,   FTextColor, FTextAlign, FCharExtra, FBkMode, FBkColor,
            FRop2,    FMapMode, FWinOrg, FWinExt,    FVpOrg,     FVpExt,     FClip,   FPos};
}

void TPlotDevice::RestoreState(const TDeviceState& s) {
    if (!(s.Pen == FPen)) SelectPen(s.Pen);
    if (!(s.Brush == FBrush)) SelectBrush(s.Brush);
    if (!(s.Font == FFont)) SelectFont(s.Font);
    if (s.TextColor != FTextColor) SetTextColor(s.TextColor);
    if (s.TextAlign != FTextAlign) SetTextAlign(s.TextAlign);
    if (s.CharExtra != FCharExtra) SetTextCharExtra(s.CharExtra);
    if (s.BkMode != FBkMode) SetBkMode(s.BkMode);
    if (s.BkColor != FBkColor) SetBkColor(s.BkColor);
    if (s.Rop2 != FRop2) SetROP2(s.Rop2);
    SetMapping(s.MapMode, s.WinOrg, s.WinExt, s.VpOrg, s.VpExt);
    if (!(s.Clip == FClip)) SelectClipRegion(s.Clip);
    // Comes after the mapping is restored, because the position is in logical units.
    if (!(s.Pos == FPos)) MoveTo(s.Pos.X, s.Pos.Y);
}

} // namespace sx
