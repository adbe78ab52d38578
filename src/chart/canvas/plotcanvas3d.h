#pragma once
// The chart's drawing canvas: selects the chart's pens, brushes and fonts
// into a drawing device, keeps an off-screen buffer so that a repaint after
// no change only copies the last picture, and takes every chart coordinate
// with a depth. Operations at a depth pass their points through ProjectXYZ:
// unchanged in a flat drawing, by an oblique projection (the default 3D
// view), or rotated about the centre with an optional perspective. The
// solids (solids.cpp) are filled faces of projected points.
//
// Every coordinate reaching the device is clamped to +-kMaxPixel; computed
// positions go through ClampPixel (NaN gives 0).
#include "chart/base/drawsettings.h"
#include "chart/canvas/blend.h"
#include "chart/canvas/device.h"

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sx {

struct TPoint3D {
    int X = 0, Y = 0, Z = 0;
};

// How much the solids darken their faces: the sides of cubes (and the later
// faces of vertical pyramids), their tops and bottoms (and cone caps), the
// walls of 3D pie slices, and each step round a cone or cylinder.
constexpr int kDarkSide = 128;
constexpr int kDarkTopBottom = 64;
constexpr int kDarkPieWall = 32;
constexpr int kDarkConeStep = 16;
// The cone percent taken for 0.
constexpr int kDefaultConePercent = 0;


class TPlotCanvas3D {
public:
    TPlotCanvas3D();
    ~TPlotCanvas3D();
    TPlotCanvas3D(const TPlotCanvas3D&) = delete;
    TPlotCanvas3D& operator=(const TPlotCanvas3D&) = delete;

    // ---- The device drawn on (not owned)
    TPlotDevice* AttachDevice(TPlotDevice* device);
    TPlotDevice* Device() const { return FDevice; }
    // The device's selected objects.
    const TDevicePen& Pen() const { return FDevice->Pen(); }
    const TDeviceBrush& Brush() const { return FDevice->Brush(); }
    const TDeviceFont& Font() const { return FDevice->Font(); }
    void SetDevicePen(const TDevicePen& pen) { FDevice->SelectPen(pen); }
    void SetDeviceBrush(const TDeviceBrush& brush);
    void SetDeviceFont(const TDeviceFont& font) { FDevice->SelectFont(font); }
    // The brush made clear, its colour kept.
    void ClearBrush();
    // The device font's size in points.
    int FontSize() const;
    // The pixels per inch fonts are sized with: FontPixelsPerInch, else the
    // device's.
    int FontPpi() const;

    // True while the panel draws into a metafile or onto a printer.
    bool OffScreen = false;
    // Percent applied to font sizes by AssignFont.
    double FontZoom = 100;
    // Pixels per inch of the fonts' sizes; 0: the device's. A drawing mapped
    // onto a device of other pixels (a printer page) sets the panel's, so
    // that text scales with the mapping as everything else does.
    int FontPixelsPerInch = 0;
    const TPlotFont* LastFont() const { return FLastFont; }

    // ---- Device state
    TColor GetBkColor() const { return FDevice->BkColor(); }
    int GetBkMode() const { return FDevice->BkMode(); }
    // System colours are resolved.
    void SetBkColor(TColor colour);
    void SetBkMode(int mode) { FDevice->SetBkMode(mode); }
    uint32_t GetTextAlign() const { return FDevice->TextAlign(); }
    void SetTextAlign(uint32_t flags) { FDevice->SetTextAlign(flags); }
    TColor GetPixel(int x, int y) { return FDevice->GetPixel(Px(x), Px(y)); }
    void SetPixel(int x, int y, TColor colour);

    bool Monochrome() const { return FMonochrome; }
    // A change marks the buffer stale and repaints the panel through the
    // view options.
    void SetMonochrome(bool value);
    bool BufferedDisplay() const { return FBufferedDisplay; }
    // Off frees the buffer and marks a redraw; on attaches a buffer there is.
    void SetBufferedDisplay(bool value);
    bool ZoomText() const { return FZoomText; }
    // The rectangle of the last BeginDrawing.
    const TRect& DrawBounds() const { return FDrawBounds; }

    // ---- The chart's settings on the device
    // Pen black, width 1, solid; brush white, solid; font black, size 10;
    // background white and transparent; text alignment 0.
    void ResetDefaults();
    void AssignBrush(const TChartBrush& brush, TColor colour);
    // back: the background of hatches and patterns; clNone leaves it
    // transparent.
    void AssignBrushColor(const TChartBrush& brush, TColor colour, TColor back);
    void SelectPen(const TPen& pen);
    void SelectPenColor(const TPen& pen, TColor colour);
    // The font takes the device's pixels per inch and becomes the last
    // chart font, which TextOut and the text sizes read.
    void AssignFont(TPlotFont& font);
    // Text sizes in the device font with the last chart font's shadow.
    int TextWidth(const std::string& text);
    int TextHeight(const std::string& text);
    int FontHeight() { return TextHeight("W"); }

    static TColor DarkenColor(TColor colour, int amount);
    static TColor LightenColor(TColor colour, int amount);
    // The darkened colour goes to the background of a hatched (not solid)
    // brush, else to the brush.
    void ApplyDarkBrush(TColor colour, int amount);

    // ---- Device shapes
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Ellipse(int left, int top, int right, int bottom);
    void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
    void Rectangle(int left, int top, int right, int bottom);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void RoundRect(int left, int top, int right, int bottom, int cornerW, int cornerH);
    // Filled with the brush, no outline.
    void FillRect(const TRect& r);
    void FillRectangle(const TRect& r) { FillRect(r); }
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void HorizontalLine(int x0, int x1, int y);
    void VerticalLine(int x, int y0, int y1);
    void DrawLine(int x0, int y0, int x1, int y1);
    void DrawLine(TPoint a, TPoint b) { DrawLine(a.X, a.Y, b.X, b.Y); }
    void Polyline(std::span<const TPoint> points);
    void Polygon(std::span<const TPoint> points);
    // Unless the picture is missing or empty; a metafile plays back
    // stretched into the rectangle.
    void DrawGraphic(int x, int y, const TPicture* graphic);
    void StretchDrawGraphic(const TRect& r, const TPicture* graphic);

    // ---- Text
    // With the last chart font's shadow (transparent when it says so),
    // outline and glyph gradient.
    void TextOut(int x, int y, const std::string& text);
    // Turned by angle degrees (above 360 loses 360 once).
    void RotatedTextOut(int x, int y, const std::string& text, double angle);

    // ---- Gradients and transparency
    // Bands of colour from start to end across r (at most 256), in one of
    // the eight directions; balance 50 gives a linear ramp.
    void GradientFill(const TRect& r, TColor start, TColor end, TGradientDirection direction, int balance);
    // Starts a transparent drawing over r: the pixels under it are kept and
    // mixed back by EndBlending, transparency (percent, masked to 7 bits)
    // of them. On a device that cannot be read back the element stays
    // opaque.
    std::unique_ptr<TPlotBlend> BeginBlending(const TRect& r, int transparency);
    void EndBlending(std::unique_ptr<TPlotBlend> blend);
    // The transparency of the last transparent drawing begun.
    int BlendTransparency() const { return FBlendTransparency; }

    // ---- Flat shapes of the chart
    // width times a line round r, top-left then bottom-right; r shrinks by
    // width on every side.
    void BevelFrame(TRect& r, TColor topLeft, TColor bottomRight, int width);
    // Angles in radians, the hole in percent of the radii.
    void DonutSlice(int xc, int yc, int xRadius, int yRadius, double startAngle, double endAngle,
                    double holePercent);
    void Arrow(bool filled, TPoint from, TPoint to, int headWidth, int headHeight, int z);

    // ---- Clipping. A clip intersects the clipping in force after saving
    // it in one process-wide region; RemoveClip selects that region back
    // (or none). Clips do not nest: a second one overwrites the saved region.
    void ClipToRect(const TRect& r);
    void ClipEllipse(const TRect& r);
    void ClipRoundRect(const TRect& r, int cornerSize);
    // Winding fill.
    void ClipPolygon(std::span<const TPoint> points);
    void ClipCube(const TRect& r, int z0, int z1);
    void RemoveClip();

    // ---- Drawing and the buffer
    // Starts a drawing on destination: with buffering into the buffer
    // (made or resized to rect) and returns (0, 0, width, height), else on
    // destination and returns rect.
    TRect BeginDrawing(TPlotDevice& destination, TView3DOptions* viewOptions, TColor backColour, bool is3D,
                       const TRect& rect);
    // The centre of the projection: the chart rectangle's middle, half the
    // depth, moved by the view offsets.
    void InitProjection(int depth, const TRect& rect);
    // Copies a buffer to destination at rect's corner, then attaches restore.
    void EndDrawing(TPlotDevice& destination, TPlotDevice& restore, const TRect& rect);
    // Copies the buffer when nothing changed since; false otherwise.
    bool RepaintFromBuffer();
    void MarkForRedraw() { FNeedsRedraw = true; }
    bool NeedsRedraw() const { return FNeedsRedraw; }
    TPlotDevice* Buffer() const { return FBuffer.get(); }
    void FreeBuffer();
    void CopyBufferTo(int x, int y, TPlotDevice& device);
    // Copies the other canvas's Monochrome.
    void AssignSettings(const TPlotCanvas3D& other) { SetMonochrome(other.FMonochrome); }

    // ---- Depth
    bool SupportsSolid3D() const { return false; }
    bool SupportsFullRotation() const { return false; }
    void SuspendProjection();
    void ResumeProjection();
    bool Is3D() const { return FIs3D; }
    int XCenter() const { return FXCenter; }
    int YCenter() const { return FYCenter; }
    int ZCenter() const { return FZCenter; }
    int XOrigin() const { return FXOrigin; }
    int YOrigin() const { return FYOrigin; }
    double ZoomFactor() const { return FZoomFactor; }
    bool IsOrthogonal() const { return FIsOrthogonal; }
    bool IsPerspective() const { return FIsPerspective; }
    double OrthoX() const { return FOrthoX; }
    double OrthoY() const { return FOrthoY; }
    double PerspectiveFactor() const { return FPerspectiveFactor; }
    TView3DOptions* View3DOptions() const { return FView3DOptions; }
    // The rotated projection's coefficients (A..G, the perspective terms P1
    // and P2, the sine of the elevation).
    struct TCoefficients {
        double A = 1, B = 0, C = 0, D = 0, F = 0, G = 1, P1 = 0, P2 = 0, SinE = 0;
    };
    const TCoefficients& Coefficients() const { return FCoef; }
    void ProjectXYZ(int& x, int& y, int z) const;
    TPoint ProjectPoint(int x, int y, int z) const;
    // Inverse of the projection at depth z (the perspective stays); nothing
    // at zoom 0.
    void ScreenTo3D(int& x, int& y, int z) const;
    // Both corners at depth z.
    TRect ProjectRect(const TRect& r, int z) const;
    // The four corners at depth z: top-left, top-right, bottom-right,
    // bottom-left.
    std::array<TPoint, 4> ProjectRectCorners(const TRect& r, int z) const;
    // The bounds of the four projected corners, right and bottom plus one.
    TRect ProjectedRectBounds(const TRect& r, int z) const;
    // True when p0, p1, p2 turn clockwise on the device (a face seen from
    // behind).
    static bool IsBackFace(TPoint p0, TPoint p1, TPoint p2);

    TColor GetPixelAtDepth(int x, int y, int z);
    void PixelAtDepth(int x, int y, int z, TColor colour);
    void MoveToAtDepth(int x, int y, int z);
    void LineToAtDepth(int x, int y, int z);
    void LineAtDepth(int x0, int y0, int x1, int y1, int z);
    void HorizLineAtDepth(int x0, int x1, int y, int z);
    void VertLineAtDepth(int x, int y0, int y1, int z);
    void DepthLine(int x, int y, int z0, int z1);
    void EllipseAtDepth(int left, int top, int right, int bottom, int z);
    void SolidCircle(int x, int y, int z, double radius);
    void RectangleAtDepth(const TRect& r, int z);
    void RectangleXZ(int left, int y, int right, int z0, int z1);
    void RectangleYZ(int x, int top, int bottom, int z0, int z1);
    void PlaneBetweenDepths(TPoint p0, TPoint p1, int z0, int z1);
    void PlaneFourPoints(TPoint p0, TPoint p1, TPoint p2, TPoint p3, int z);
    void QuadAcrossDepths(const std::array<TPoint, 4>& points, int z0, int z1);
    void PolygonAtDepth(std::span<const TPoint> points, int z);
    void PolylineAtDepth(std::span<const TPoint> points, int z);
    void TriangleAtDepth(TPoint p0, TPoint p1, TPoint p2, int z);
    // Each point at its own depth; the brush takes the first colour unless
    // it is clear.
    void Triangle3D(const std::array<TPoint3D, 3>& points, const std::array<TColor, 3>& colours);
    void TextOutAtDepth(int x, int y, int z, const std::string& text);
    void RotatedTextAtDepth(int x, int y, int z, const std::string& text, double angle);
    // The polygon of the four-point buffer.
    void PolygonFour();

    // ---- Solids. darkSides shades the side faces darker than the front.
    void BoxAtDepth(int left, int right, int top, int bottom, int z0, int z1, bool darkSides);
    void CubeFromRect(const TRect& r, int z0, int z1, bool darkSides) {
        BoxAtDepth(r.Left, r.Right, r.Top, r.Bottom, z0, z1, darkSides);
    }
    // Narrow end conePercent of the wide one (0 takes kDefaultConePercent).
    void Cone(bool vertical, int left, int top, int right, int bottom, int z0, int z1, bool darkSides,
              int conePercent);
    void Cylinder(bool vertical, int left, int top, int right, int bottom, int z0, int z1, bool darkSides) {
        Cone(vertical, left, top, right, bottom, z0, z1, darkSides, 100);
    }
    void Pyramid(bool vertical, int left, int top, int right, int bottom, int z0, int z1, bool darkSides);
    // Top face truncX by truncZ about the middle (none when truncX is 0).
    void PyramidTrunc(const TRect& r, int startZ, int endZ, int truncX, int truncZ);
    // Angles in radians; a ring with donutPercent above 0.
    void PieSlice3D(int xc, int yc, int xRadius, int yRadius, int z0, int z1, double startAngle, double endAngle,
                    bool darkSides, bool drawSides, int donutPercent);
    // The picture drawn into the rectangle at depth z, reduced first to at
    // most the device pixels it covers there, as the device draws an image
    // into a quadrilateral (one per tile where perspective bends the
    // picture; PictureTiles tiles per side).
    void StretchDrawAtDepth(const TRect& r, const TPicture* graphic, int z);
    int PictureTiles(const TRect& r, int z) const;

    // How many times this canvas reduced a picture (or played a metafile
    // into pixels) to draw it: a picture drawn again at the same size is
    // not reduced again.
    int PictureReductions() const { return FPictureReductions; }

private:
    // The picture's pixels at most width x height: reduced when it is
    // larger (a metafile played into a raster of that size), drawn without
    // its bottom-left pixel's colour when transparent. The last few are
    // kept while their picture and size stay the same, so that a large
    // back image costs its reduction once, not at every drawing.
    const TDeviceImage& ReducedPicture(const TPicture& graphic, int width, int height, bool transparent);
    static int Px(int64_t v);
    static TPoint Px(TPoint p) { return {Px(p.X), Px(p.Y)}; }
    static TRect Px(const TRect& r) { return {Px(r.Left), Px(r.Top), Px(r.Right), Px(r.Bottom)}; }
    void Clip(const TClipShape& shape);
    // Intersects the clipping with the device's path, saved like any clip.
    void ClipPath();
    // Where text at (x, y) lands by the device's alignment.
    TRect TextBounds(int x, int y, const std::string& text);
    // The glyphs as a path filled by the font's gradient, outlined by its
    // outline pen.
    void FancyTextOut(int x, int y, const std::string& text, const TChartHiddenPen* outline,
                      const TPlotFontGradient* gradient);
    void SetFourPoint(int i, int x, int y, int z);
    // Where (x, y, z) lands in 3D, from the projection's origin, before
    // rounding.
    std::array<double, 2> ProjectedOffset(double x, double y, double z) const;
    // origin + v rounded, clamped.
    static int Projected(double v, int origin);
    void InitCoefficients(int rotation, int elevation, int tilt);
    // The brush colour of a solid brush, else the background colour.
    TColor FaceColor() const;
    void Triangle(TPoint p0, TPoint p1, TPoint p2);

    TPlotDevice* FDevice = nullptr;
    std::unique_ptr<TPlotDevice> FBuffer;
    int FBufferWidth = 0, FBufferHeight = 0;
    const TPlotFont* FLastFont = nullptr;
    TColor FFontColor = clBlack;
    TView3DOptions* FView3DOptions = nullptr;
    bool FIs3D = false, FSavedIs3D = false;
    bool FMonochrome = false;
    bool FNeedsRedraw = true;
    bool FZoomText = true;
    bool FBufferedDisplay = true;
    TRect FDrawBounds;
    bool FIsOrthogonal = false, FIsPerspective = false;
    double FOrthoX = 1, FOrthoY = 1, FPerspectiveFactor = 0;
    TCoefficients FCoef;
    int FXCenter = 0, FYCenter = 0, FZCenter = 0, FXOrigin = 0, FYOrigin = 0;
    double FZoomFactor = 1.0;
    int FBlendTransparency = 0;
    std::array<TPoint, 4> FFour;
    struct TReducedPicture {
        int64_t ImageKey = 0;
        TMetafile Metafile;
        bool Transparent = false;
        int Width = 0, Height = 0;
        TDeviceImage Pixels;
    };
    std::vector<TReducedPicture> FReduced; // the last used at the back
    int FPictureReductions = 0;
};

} // namespace sx
