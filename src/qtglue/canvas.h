#pragma once
// A GDI-style canvas over QPainter: pen, brush and font state, a current
// position for MoveTo/LineTo, and the usual shape and text calls, drawn by
// GDI's pixel rules with antialiasing off. The chart's drawing device adds
// pen styles, caps and joins, hatched and pattern brushes, the background
// mode, mix modes, a mapping, clip regions, arcs, pies, polygons, rotated
// text and paths.
#include "core/pxtypes.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QRegion>
#include <QTransform>
#include <optional>
#include <string>

namespace sx {

// A platform colour as a QColor, system colours resolved.
QColor QColorOf(TColor colour);

// Pen styles in GDI's order; Alternate sets every other pixel.
enum class TCanvasPenStyle : uint8_t { Solid, Dash, Dot, DashDot, DashDotDot, Clear, InsideFrame, Alternate };

// A whole pen. A cosmetic pen of width 0 or 1 is one device pixel wide and
// drawn pixel by pixel (styles as GDI's screen patterns); a wider cosmetic
// pen is solid. A geometric pen scales with the mapping and dashes by its
// width.
struct TCanvasPen {
    QColor Color = Qt::black;
    int Width = 1;
    TCanvasPenStyle Style = TCanvasPenStyle::Solid;
    bool Geometric = false;
    Qt::PenCapStyle Cap = Qt::SquareCap;
    Qt::PenJoinStyle Join = Qt::BevelJoin;
};

class TCanvas {
public:
    explicit TCanvas(QPaintDevice* device);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    QPainter& Painter() { return FPainter; }

    // ---- Pen, brush, font
    void SetPen(const TCanvasPen& pen);
    const TCanvasPen& Pen() const { return FGdiPen; }
    void SetPenColor(QColor c);
    void SetPenWidth(int w);
    void SetBrushColor(QColor c);
    void SetBrushClear();
    // Lines of the hatch in c; the gaps show the background colour while
    // the background is opaque.
    void SetBrushHatch(QColor c, Qt::BrushStyle hatch);
    // The image tiled from the device origin.
    void SetBrushPattern(const QImage& pattern);
    void SetFont(const QFont& f);

    // ---- Text and background state
    // An invalid colour (the default) draws text in the pen's colour.
    void SetTextColor(QColor c) { FTextColor = c; }
    // GDI's alignment flags: left 0, right 2, centre 6; top 0, bottom 8,
    // baseline 24.
    void SetTextAlign(unsigned flags) { FTextAlign = flags; }
    // Extra pixels after each character.
    void SetTextCharExtra(int extra);
    // Counter-clockwise, in degrees, about the text's reference point.
    void SetTextAngle(double degrees) { FTextAngle = degrees; }
    void SetBkOpaque(bool opaque) { FBkOpaque = opaque; }
    void SetBkColor(QColor c) { FBkColor = c; }
    // GDI's binary raster operation (1..16, 13 copies) for lines and fills.
    void SetRop2(int code) { FRop2 = code; }

    // ---- Mapping from logical units to device pixels
    void SetTransform(const QTransform& t);
    const QTransform& Transform() const { return FTransform; }

    // ---- Clipping, in device pixels
    void SetClip(const std::optional<QRegion>& region);
    void IntersectClip(const QRegion& region);
    const std::optional<QRegion>& Clip() const { return FClip; }

    // ---- Drawing
    void MoveTo(int x, int y);
    QPoint Position() const { return FPos; }
    // A line from the current position; as GDI draws it, a one-pixel pen
    // leaves out the end point, which becomes the current position.
    void LineTo(int x, int y);
    // Rectangles are given as left, top, right, bottom with right/bottom exclusive.
    void FillRect(int l, int t, int r, int b);
    void Rectangle(int l, int t, int r, int b);
    void RoundRect(int l, int t, int r, int b, int cornerW, int cornerH);
    void Ellipse(int l, int t, int r, int b);
    // Counter-clockwise on the ellipse of the box from the ray through
    // (x1, y1) to the ray through (x2, y2); equal rays give the whole ellipse.
    void Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2);
    void Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2);
    // A line to the arc's start, then the arc in the direction given.
    void ArcTo(int l, int t, int r, int b, int x1, int y1, int x2, int y2, bool clockwise);
    // Each segment as LineTo draws it.
    void Polyline(const QPolygon& points);
    // Filled alternately, outlined closed.
    void Polygon(const QPolygon& points);
    // Text at (x, y) placed by the alignment, in the text colour, turned by
    // the text angle, its cell filled with the background colour while the
    // background is opaque.
    void TextOut(int x, int y, const std::string& text);
    int TextWidth(const std::string& text) const;
    int TextHeight(const std::string& text) const;
    void SetPixel(int x, int y, QColor c);
    // A pixel of an image canvas (black elsewhere or outside).
    QColor Pixel(int x, int y) const;
    // The image stretched over the box, without smoothing.
    void StretchImage(int l, int t, int r, int b, const QImage& image);
    // The image drawn into the quadrilateral (logical units; the image's
    // top-left, top-right, bottom-right and bottom-left corners in order)
    // by the projective map between them, without smoothing; false, drawing
    // nothing, when no such map exists.
    bool StretchImageToQuad(const QPolygonF& quad, const QImage& image);

    // ---- Paths: drawing calls between BeginPath and EndPath add to the
    // path; stroking or filling it forgets it.
    void BeginPath();
    void EndPath() { FInPath = false; }
    void StrokePath();
    void FillPath();
    void StrokeAndFillPath();
    void WidenPath();
    // The path's area in device pixels (then forgotten).
    QPainterPath TakePathArea();

private:
    QPen QtPen() const;
    // A one-pixel cosmetic pen: lines drawn pixel by pixel.
    bool PixelPen() const;
    // The line's pixels without the end one, in device pixels; step is the
    // position in the style's pattern, carried from line to line.
    void PixelLine(QPoint from, QPoint to, int& step);
    // The same pixels added to on (and off, for the gaps of a styled pen),
    // so that a polyline draws all of its pixels in one call. A lone line
    // along a row or column (a rubber band's edge) may instead be filled at
    // once; a polyline's runs are not, or each would pay a fill's set-up.
    void CollectPixelLine(QPoint from, QPoint to, int& step, const std::vector<int>& pattern, int period,
                          QPolygon& on, QPolygon& off, bool fillRowsAndColumns = false);
    void DrawPixels(const QPolygon& on, const QPolygon& off);
    // Stores the pen colour straight into the image when that draws what the
    // painter would; false when it cannot.
    bool SetPixelsDirectly(const QPolygon& pixels);
    // Fills the area with the brush (the background first for an opaque
    // hatch) and strokes it with the pen, each only when set.
    void Shape(const QPainterPath& area, const QPainterPath& outline, bool fill, bool stroke);
    void FillArea(const QPainterPath& area, const QColor& forced);
    void StrokeOutline(const QPainterPath& outline, const QColor& forced);
    // Sets the composition for lines and fills; false: draw nothing.
    bool BeginRop(QColor& forced);
    void EndRop();
    QRectF Box(int l, int t, int r, int b) const;
    // Orders a box; false when it is empty. An inside-frame pen wider than
    // a pixel moves it in by half its width.
    bool Order(int& l, int& t, int& r, int& b, bool insideFrame) const;
    // Adds the shape to the path being built; false when none is.
    bool AddToPath(const QPainterPath& shape);
    QPainterPath ArcPath(int l, int t, int r, int b, int x1, int y1, int x2, int y2, bool clockwise,
                         bool pie) const;

    QPainter FPainter;
    TCanvasPen FGdiPen;
    QBrush FBrush;
    QFont FFont;
    QPoint FPos;
    QColor FTextColor;
    QColor FBkColor = Qt::white;
    unsigned FTextAlign = 0;
    int FCharExtra = 0;
    double FTextAngle = 0;
    bool FBkOpaque = false;
    int FRop2 = 13;
    QTransform FTransform;
    std::optional<QRegion> FClip;
    bool FInPath = false;
    QPainterPath FPath;
};

} // namespace sx
