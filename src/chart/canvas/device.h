#pragma once
// The chart's drawing device: one GDI-style interface, so that a window, an
// image, a trace of calls or a metafile recorder take the same calls.
//
// What a caller may rely on:
// - Like a GDI device context it holds state: one pen, brush and font
//   selected (value records; selecting one replaces the last), text colour,
//   alignment and character extra, background mode and colour, the mix mode,
//   the clip region, the mapping and a current position.
// - Coordinates are logical units (pixels while the mapping is MM_TEXT).
// - Colours are RGB values 0x00BBGGRR (system colours already resolved);
//   only the low 24 bits count.
// - Pixel rules of GDI: LineTo leaves out its end pixel; Rectangle, Ellipse,
//   RoundRect, Arc and Pie exclude the right and bottom edge of their box;
//   arcs and pies run counter-clockwise from the ray through the start point
//   to the ray through the end point.
// - Clip regions are descriptions in device units: the intersection of
//   their shapes. GetClipRegion gives what is in force, SelectClipRegion
//   replaces it.
// - Drawing calls between BeginPath and EndPath build the path instead of
//   drawing; the path calls then stroke, fill, widen or clip with it.
#include "chart/base/chartmath.h"
#include "core/pxtypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sx {

// GDI's numbers for the device state, kept so that a metafile device writes
// them unchanged.
namespace gdi {
// Pen styles; PS_ALTERNATE (cosmetic only) sets every other pixel.
inline constexpr uint32_t PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
                          PS_INSIDEFRAME = 6, PS_ALTERNATE = 8;
inline constexpr uint32_t PS_ENDCAP_ROUND = 0x000, PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200;
inline constexpr uint32_t PS_JOIN_ROUND = 0x0000, PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000;
inline constexpr uint32_t BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2, BS_PATTERN = 3;
inline constexpr uint32_t HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4,
                          HS_DIAGCROSS = 5;
// Text alignment: left 0, right 2, centre 6; top 0, bottom 8, baseline 24.
inline constexpr uint32_t TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24;
inline constexpr uint32_t TA_HORZ_MASK = 6, TA_VERT_MASK = 24;
inline constexpr int TRANSPARENT = 1, OPAQUE = 2;
// Binary raster operations (mix modes).
inline constexpr int R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4, R2_MASKPENNOT = 5,
                     R2_NOT = 6, R2_XORPEN = 7, R2_NOTMASKPEN = 8, R2_MASKPEN = 9, R2_NOTXORPEN = 10, R2_NOP = 11,
                     R2_MERGENOTPEN = 12, R2_COPYPEN = 13, R2_MERGEPENNOT = 14, R2_MERGEPEN = 15, R2_WHITE = 16;
inline constexpr int MM_TEXT = 1, MM_ANISOTROPIC = 8;
// Font output quality and precision as a font record carries them.
inline constexpr uint8_t OUT_TT_ONLY_PRECIS = 7;
inline constexpr uint8_t DEFAULT_QUALITY = 0, ANTIALIASED_QUALITY = 4;
} // namespace gdi

// A pen. A cosmetic pen of width 0 or 1 is one device pixel wide; a wider
// cosmetic pen draws solid with round ends. A geometric pen has its width in
// logical units, its dash style scaled by it, and its own caps and joins.
struct TDevicePen {
    uint32_t Style = gdi::PS_SOLID;
    int Width = 1;
    TColor Color = clBlack;
    bool Geometric = false;
    uint32_t Cap = gdi::PS_ENDCAP_ROUND;
    uint32_t Join = gdi::PS_JOIN_ROUND;
    friend bool operator==(const TDevicePen&, const TDevicePen&) = default;
};

// An image handed to the device: rows top-down, each pixel 0x00RRGGBB. A
// transparent image leaves the pixels of its bottom-left pixel's colour out.
struct TDeviceImage {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;
    bool Transparent = false;
    bool Empty() const { return Width <= 0 || Height <= 0; }
    friend bool operator==(const TDeviceImage&, const TDeviceImage&) = default;
};

// A brush: solid, none, hatched (lines in Color, the gaps in the background
// colour when the background is opaque) or a pattern image tiled from the
// device origin.
struct TDeviceBrush {
    uint32_t Style = gdi::BS_SOLID;
    TColor Color = clWhite;
    uint32_t Hatch = gdi::HS_HORIZONTAL;
    std::shared_ptr<const TDeviceImage> Pattern{};
    friend bool operator==(const TDeviceBrush&, const TDeviceBrush&) = default;
};

// A font as GDI's logical font: Height in logical units, negative for the
// character height (the em), positive for the cell; escapement and
// orientation in tenths of a degree, counter-clockwise.
struct TDeviceFont {
    std::string Name;
    int Height = -13;
    int Weight = 400;
    bool Italic = false, Underline = false, StrikeOut = false;
    uint8_t Charset = 1;
    int Escapement = 0, Orientation = 0;
    uint8_t OutPrecision = 0, Quality = gdi::DEFAULT_QUALITY;
    friend bool operator==(const TDeviceFont&, const TDeviceFont&) = default;
};

struct TSize {
    int Cx = 0, Cy = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

// One shape of a clip region, in device units. A box excludes its right and
// bottom edge; a round rectangle has corner ellipses of CornerW x CornerH;
// polygons fill by winding or alternately.
struct TClipShape {
    enum TKind : uint8_t { Rect, Ellipse, RoundRect, PolygonSet };
    TKind Kind = Rect;
    TRect Box;
    int CornerW = 0, CornerH = 0;
    std::vector<std::vector<TPoint>> Polygons{};
    bool Winding = false;
    friend bool operator==(const TClipShape&, const TClipShape&) = default;
};

// A clip region: the intersection of its shapes (no shape: the whole device).
struct TDeviceRegion {
    std::vector<TClipShape> Shapes;
    friend bool operator==(const TDeviceRegion&, const TDeviceRegion&) = default;
};

enum class TArcDirection : uint8_t { CounterClockwise, Clockwise };

// Four corners of a quadrilateral in drawing order.
using TQuad = std::array<TPoint, 4>;

// True when the corners turn the same way at every corner, none straight.
bool IsConvexQuad(const TQuad& quad);

// The part source of the image cut to the image; none when nothing is left
// or the image holds fewer pixels than its size says.
std::optional<TRect> ImagePart(const TDeviceImage& image, const TRect& source);

// A device's whole state, as a player of a recording saves and restores it.
struct TDeviceState {
    TDevicePen Pen;
    TDeviceBrush Brush;
    TDeviceFont Font;
    TColor TextColor = clBlack;
    uint32_t TextAlign = gdi::TA_LEFT;
    int CharExtra = 0;
    int BkMode = gdi::OPAQUE;
    TColor BkColor = clWhite;
    int Rop2 = gdi::R2_COPYPEN;
    int MapMode = gdi::MM_TEXT;
    TPoint WinOrg, WinExt{1, 1}, VpOrg, VpExt{1, 1};
    std::optional<TDeviceRegion> Clip;
    TPoint Pos;
};

class TPlotDevice {
public:
    virtual ~TPlotDevice() = default;
    TPlotDevice(const TPlotDevice&) = delete;
    TPlotDevice& operator=(const TPlotDevice&) = delete;

    // ---- Capabilities
    // Logical pixels per inch (vertical), as fonts convert points.
    virtual int PixelsPerInch() const = 0;
    // An off-screen device of the same kind, width x height, white.
    virtual std::unique_ptr<TPlotDevice> CreateCompatible(int width, int height) = 0;

    // ---- Objects
    virtual void SelectPen(const TDevicePen& pen) = 0;
    virtual void SelectBrush(const TDeviceBrush& brush) = 0;
    virtual void SelectFont(const TDeviceFont& font) = 0;
    const TDevicePen& Pen() const { return FPen; }
    const TDeviceBrush& Brush() const { return FBrush; }
    const TDeviceFont& Font() const { return FFont; }

    // ---- Context state
    virtual void SetTextColor(TColor colour) = 0;
    virtual void SetTextAlign(uint32_t flags) = 0;
    virtual void SetTextCharExtra(int extra) = 0;
    virtual void SetBkMode(int mode) = 0;
    virtual void SetBkColor(TColor colour) = 0;
    virtual void SetROP2(int mode) = 0;
    TColor TextColor() const { return FTextColor; }
    uint32_t TextAlign() const { return FTextAlign; }
    int TextCharExtra() const { return FCharExtra; }
    int BkMode() const { return FBkMode; }
    TColor BkColor() const { return FBkColor; }
    int ROP2() const { return FRop2; }

    // ---- Mapping: MM_TEXT (identity) or MM_ANISOTROPIC, device =
    // (logical - window origin) x viewport extent / window extent + viewport
    // origin. Setting MM_TEXT resets origins and extents.
    virtual void SetMapMode(int mode) = 0;
    virtual void SetWindowOrg(int x, int y) = 0;
    virtual void SetWindowExt(int cx, int cy) = 0;
    virtual void SetViewportOrg(int x, int y) = 0;
    virtual void SetViewportExt(int cx, int cy) = 0;
    int MapMode() const { return FMapMode; }
    TPoint WindowOrg() const { return FWinOrg; }
    TPoint WindowExt() const { return FWinExt; }
    TPoint ViewportOrg() const { return FVpOrg; }
    TPoint ViewportExt() const { return FVpExt; }
    // The origins count in every mode, the extents in MM_ANISOTROPIC.
    TPoint LogicalToDevice(TPoint p) const;
    // Sets what differs of the mode, origins and extents.
    void SetMapping(int mode, TPoint winOrg, TPoint winExt, TPoint vpOrg, TPoint vpExt);

    // ---- Clipping (device units)
    std::optional<TDeviceRegion> GetClipRegion() const { return FClip; }
    // Nothing: no clipping.
    virtual void SelectClipRegion(const std::optional<TDeviceRegion>& region) = 0;
    // Intersects the clipping in force with the shape.
    virtual void IntersectClip(const TClipShape& shape) = 0;

    // ---- Drawing with the selected pen and brush
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
    TPoint CurrentPosition() const { return FPos; }
    virtual void Polyline(std::span<const TPoint> points) = 0;
    virtual void Polygon(std::span<const TPoint> points) = 0;
    virtual void Rectangle(const TRect& r) = 0;
    virtual void RoundRect(const TRect& r, int cornerW, int cornerH) = 0;
    virtual void Ellipse(const TRect& r) = 0;
    virtual void Arc(const TRect& r, TPoint start, TPoint end) = 0;
    virtual void Pie(const TRect& r, TPoint start, TPoint end) = 0;
    // A line from the current position to the arc's start, then the arc;
    // the arc's end becomes the current position.
    virtual void ArcTo(const TRect& r, TPoint start, TPoint end, TArcDirection direction) = 0;
    // The rectangle filled with the brush, no outline (a pattern blit).
    virtual void PatBlt(const TRect& r) = 0;
    virtual void SetPixel(int x, int y, TColor colour) = 0;
    virtual TColor GetPixel(int x, int y) = 0;
    // Text at (x, y) by the alignment, in the font, text colour and
    // background, turned by the font's escapement.
    virtual void TextOut(int x, int y, std::string_view utf8) = 0;
    // Width and height of the text's cell, the character extra included.
    virtual TSize TextExtent(std::string_view utf8) = 0;
    // The image stretched over r.
    virtual void StretchImage(const TRect& r, const TDeviceImage& image) = 0;
    // The part source of the image (its pixels; right and bottom edge
    // excluded; cut to the image) drawn into quad: source's top-left,
    // top-right, bottom-right and bottom-left corners land on quad's points
    // in that order, the pixels between by the projective map that takes
    // the rectangle to the quadrilateral (bilinearly when quad is not
    // convex). Neither pen nor brush is used, and both stay as they were.
    // By default every pixel is a polygon of its own filled with its colour
    // (a device that cannot transform images, a metafile, takes that), so a
    // caller keeps the image to about the pixels quad covers.
    virtual void StretchImageToQuad(const TQuad& quad, const TDeviceImage& image, const TRect& source);
    // The whole of source (a device made by CreateCompatible) copied to (x, y).
    virtual void CopyFrom(int x, int y, TPlotDevice& source) = 0;

    // ---- Reading back
    // The pixels of r (device units) as they are now, the parts beyond the
    // device white; nothing when the device cannot be read back (a window,
    // a printer, a metafile, a trace) or maps logical units.
    virtual std::optional<TDeviceImage> ReadPixels(const TRect& r) {
        (void)r;
        return std::nullopt;
    }

    // ---- Paths
    virtual void BeginPath() = 0;
    virtual void EndPath() = 0;
    virtual void StrokePath() = 0;
    virtual void FillPath() = 0;
    virtual void StrokeAndFillPath() = 0;
    // The path becomes the outline of its stroke with the selected pen.
    virtual void WidenPath() = 0;
    // Intersects the clipping with the path (then forgotten).
    virtual void SelectClipPath() = 0;

    // ---- The whole state
    TDeviceState SaveState() const;
    // Calls the setters of what differs (the position by MoveTo).
    void RestoreState(const TDeviceState& state);

protected:
    TPlotDevice() = default;

    TDevicePen FPen;
    TDeviceBrush FBrush;
    TDeviceFont FFont;
    TColor FTextColor = clBlack;
    uint32_t FTextAlign = gdi::TA_LEFT;
    int FCharExtra = 0;
    int FBkMode = gdi::OPAQUE;
    TColor FBkColor = clWhite;
    int FRop2 = gdi::R2_COPYPEN;
    int FMapMode = gdi::MM_TEXT;
    TPoint FWinOrg, FWinExt{1, 1}, FVpOrg, FVpExt{1, 1};
    std::optional<TDeviceRegion> FClip;
    TPoint FPos;
};

} // namespace sx
