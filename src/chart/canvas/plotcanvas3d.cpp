/*
 * Draws the chart on whichever device is attached, clamping coordinates, resolving colours and
 * turning the chart's pens, brushes and fonts into device objects on the way. A drawing begins
 * with BeginDrawing, which takes zoom and angles from the view options and attaches either the
 * buffer or the destination. InitProjection has to follow it, because the perspective is worked
 * out from the zoom set there. The projection methods then turn points with a depth into pixels
 * from that shared state, and EndDrawing copies the buffer out and attaches the device to go on
 * with.
 */
#include "chart/canvas/plotcanvas3d.h"

#include "chart/canvas/pixelvalues.h"
#include "chart/canvas/qpdevice.h"
#include "core/pxhelpers.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace sx {

namespace {

// The mix mode of each pen mode, in the order of TPenMode.
constexpr int RopOfMode[] = {gdi::R2_BLACK,       gdi::R2_WHITE,       gdi::R2_NOP,         gdi::R2_NOT,
                             gdi::R2_COPYPEN,     gdi::R2_NOTCOPYPEN,  gdi::R2_MERGEPENNOT, gdi::R2_MASKPENNOT,
                             gdi::R2_MERGENOTPEN, gdi::R2_MASKNOTPEN,  gdi::R2_MERGEPEN,    gdi::R2_NOTMERGEPEN,
                             gdi::R2_MASKPEN,     gdi::R2_NOTMASKPEN,  gdi::R2_XORPEN,      gdi::R2_NOTXORPEN};


// A brush's pattern picture as the device paints it. A picture of black ink
// on white (or on nothing, as the brush dialog's patterns are) is a
// two-colour pattern: ink in the brush colour, the rest in the back colour,
// as a monochrome pattern bitmap paints. Other pictures keep their colours;
// their see-through pixels show the back colour.
TDeviceImage PatternInBrushColours(const QImage& picture, TColor ink, TColor back) {
    // One fixed layout, with colours not premultiplied by alpha, lets the rows be read as QRgb
    // whatever format the picture came in.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    bool twoColour = true;
    for (int y = 0; y < argb.height() && twoColour; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = row[x] & 0xFFFFFFu;
            // Pixels with alpha below 128 count as see-through and have no say. A single opaque
            // pixel that is neither pure black nor pure white makes the whole picture a coloured
            // one, so ink with grey smoothed edges is not recoloured.
            if (qAlpha(row[x]) >= 128 && p != 0 && p != 0xFFFFFFu) {
                twoColour = false;
                break;
            }
        }
    }
    // Device images hold 0x00RRGGBB; the chart's colours are 0x00BBGGRR.
    const auto rgb = [](TColor c) { return uint32_t((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF)); };
    // Pure red is 0x0000FF as a chart colour and 0xFF0000 in the device image.
    const uint32_t inkRgb = rgb(ink), backRgb = rgb(back);
    TDeviceImage out;
    out.Width = argb.width();
    out.Height = argb.height();
    out.Pixels.resize(size_t(out.Width) * size_t(out.Height));
    for (int y = 0; y < out.Height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < out.Width; ++x) {
            const QRgb p = row[x];
            uint32_t c = backRgb;
            if (qAlpha(p) >= 128) c = twoColour ? ((p & 0xFFFFFFu) == 0 ? inkRgb : backRgb) : (p & 0xFFFFFFu);
            out.Pixels[size_t(y) * size_t(out.Width) + size_t(x)] = c;
        }
    }
    return out;
}

constexpr double kRadPerDegree = std::numbers::pi / 180;
constexpr long double kRadPerDegreeL = std::numbers::pi_v<long double> / 180;

} // namespace

TPlotCanvas3D::TPlotCanvas3D() = default;
TPlotCanvas3D::~TPlotCanvas3D() = default;

// Takes 64 bits so that callers can add or subtract two ints first and have the true result
// clamped, not a wrapped one.
int TPlotCanvas3D::Px(int64_t v) { return int(std::clamp<int64_t>(v, -kMaxPixel, kMaxPixel)); }

// Only the pointer changes. Pen, brush and font live in the device, so what was selected on the
// one attached before does not come along.
TPlotDevice* TPlotCanvas3D::AttachDevice(TPlotDevice* device) {
    FDevice = device;
    return device;
}

void TPlotCanvas3D::SetDeviceBrush(const TDeviceBrush& brush) {
    if (!(brush == FDevice->Brush())) FDevice->SelectBrush(brush);
}

void TPlotCanvas3D::ClearBrush() {
    TDeviceBrush b = FDevice->Brush();
    b.Style = gdi::BS_NULL;
    b.Pattern.reset();
    SetDeviceBrush(b);
}

int TPlotCanvas3D::FontPpi() const { return FontPixelsPerInch > 0 ? FontPixelsPerInch : FDevice->PixelsPerInch(); }

int TPlotCanvas3D::FontSize() const {
    const int ppi = FontPpi();
    // Undoes the height AssignFont computes, which is negative, hence the absolute value: 12
    // points at 96 pixels per inch are a height of -16, and 16 * 72 / 96 gives 12 again.
    return MulDiv(std::abs(FDevice->Font().Height), 72, ppi > 0 ? ppi : 96);
}

void TPlotCanvas3D::SetBkColor(TColor colour) { FDevice->SetBkColor(ResolvedRgb(colour)); }

void TPlotCanvas3D::SetPixel(int x, int y, TColor colour) { FDevice->SetPixel(Px(x), Px(y), ResolvedRgb(colour)); }

void TPlotCanvas3D::SetMonochrome(bool value) {
    if (FMonochrome == value) return;
    FMonochrome = value;
    FNeedsRedraw = true;
    if (FView3DOptions) FView3DOptions->Changed();
}

void TPlotCanvas3D::SetBufferedDisplay(bool value) {
    if (FBufferedDisplay == value) return;
    FBufferedDisplay = value;
    if (!value && FBuffer) {
        FreeBuffer();
        FNeedsRedraw = true;
    } else if (value && FBuffer) {
        AttachDevice(FBuffer.get());
    }
}

void TPlotCanvas3D::ResetDefaults() {
    FDevice->SelectPen(TDevicePen{});
    SetDeviceBrush(TDeviceBrush{});
    // Starts from the selected font, so its name, weight and style stay; only the height is set,
    // to -13 at 96 pixels per inch.
    TDeviceFont font = FDevice->Font();
    font.Height = -MulDiv(10, FontPpi(), 72);
    FDevice->SelectFont(font);
    FFontColor = clBlack;
    FDevice->SetBkColor(clWhite);
    FDevice->SetBkMode(gdi::TRANSPARENT);
    FDevice->SetTextAlign(0);
}

void TPlotCanvas3D::AssignBrush(const TChartBrush& brush, TColor colour) {
    AssignBrushColor(brush, colour, brush.Color());
}

void TPlotCanvas3D::AssignBrushColor(const TChartBrush& brush, TColor colour, TColor back) {
    // Monochrome drawings fill with white and draw lines and text in black (SelectPenColor,
    // AssignFont). The back colour is not changed by it.
    if (FMonochrome) colour = clWhite;
    const TPicture* picture = brush.ImageIfAny();
    if (picture && picture->HasGraphic()) {
        ClearBrush();
        TDeviceBrush b;
        b.Style = gdi::BS_PATTERN;
        b.Color = ResolvedRgb(colour);
        // The pixels are copied into the brush, so the picture may change or go away while the
        // brush is still selected.
        b.Pattern = std::make_shared<TDeviceImage>(PatternInBrushColours(picture->Image(), ResolvedRgb(colour),
                                                                         ResolvedRgb(back)));
        FDevice->SelectBrush(b);
        FDevice->SetTextColor(ResolvedRgb(colour));
        FDevice->SetBkMode(gdi::OPAQUE);
        FDevice->SetBkColor(ResolvedRgb(back));
        return;
    }
    TDeviceBrush b = FDevice->Brush();
    b.Pattern.reset();
    b.Color = ResolvedRgb(colour);
    const TBrushStyle style = brush.Style();
    b.Style = style == bsSolid ? gdi::BS_SOLID : style == bsClear ? gdi::BS_NULL : gdi::BS_HATCHED;
    // Every style that is neither solid nor clear comes here. Hatches are numbered from
    // bsHorizontal, so that style gives 0 and the one after it 1.
    if (b.Style == gdi::BS_HATCHED) b.Hatch = uint32_t(style - bsHorizontal);
    SetDeviceBrush(b);
    if (back == clNone) {
        FDevice->SetBkMode(gdi::TRANSPARENT);
    } else {
        FDevice->SetBkMode(gdi::OPAQUE);
        FDevice->SetBkColor(ResolvedRgb(back));
    }
}

void TPlotCanvas3D::SelectPen(const TPen& pen) { SelectPenColor(pen, pen.Color()); }

void TPlotCanvas3D::SelectPenColor(const TPen& pen, TColor colour) {
    if (FMonochrome) colour = clBlack;
    TDevicePen p;
    p.Color = ResolvedRgb(colour);
    p.Style = uint32_t(pen.Style());
    p.Width = pen.Width();
    // Only a TChartPen is asked for visibility, small dots and end style. A plain TPen passes with
    // its own style and width, and Geometric is not set for it.
    const auto* chartPen = dynamic_cast<const TChartPen*>(&pen);
    if (chartPen && !chartPen->Visible()) {
        // An invisible pen changes nothing but the style: the device pen keeps its colour and
        // width, and the return leaves the mix mode as it was.
        TDevicePen clear = FDevice->Pen();
        clear.Style = gdi::PS_NULL;
        FDevice->SelectPen(clear);
        return;
    }
    if (chartPen) {
        if (chartPen->SmallDots()) {
            // Small dots win over the width: PS_ALTERNATE is a cosmetic style, and cosmetic pens
            // are one pixel wide.
            p.Style = gdi::PS_ALTERNATE;
            p.Width = 1;
        } else if (pen.Width() >= 2) {
            // Caps and joins apply to geometric pens only, so the end style has no effect on a pen
            // of width 1.
            p.Geometric = true;
            switch (chartPen->EndStyle()) {
            case esRound: p.Cap = gdi::PS_ENDCAP_ROUND, p.Join = gdi::PS_JOIN_ROUND; break;
            case esSquare: p.Cap = gdi::PS_ENDCAP_SQUARE, p.Join = gdi::PS_JOIN_BEVEL; break;
            case esFlat: p.Cap = gdi::PS_ENDCAP_FLAT, p.Join = gdi::PS_JOIN_MITER; break;
            }
        }
    }
    FDevice->SelectPen(p);
    // The table has 16 entries, so the cap keeps a larger mode value from reading past its end.
    FDevice->SetROP2(RopOfMode[std::min<int>(pen.Mode(), 15)]);
}

void TPlotCanvas3D::AssignFont(TPlotFont& font) {
    const int ppi = FontPpi();
    font.SetPixelsPerInch(ppi);
    TDeviceFont f;
    f.Name = font.Name();
    // The zoom applies to the points, before they become pixels: 10 points at FontZoom 150 are 15,
    // which at 96 pixels per inch make a height of -20. The clamp comes before the cast, so a huge
    // zoom cannot overflow the int.
    const int size = int(std::clamp<int64_t>(Round(font.Size() * FontZoom / 100), -32767, 32767));
    f.Height = -MulDiv(size, ppi, 72);
    f.Weight = font.Style().Contains(fsBold) ? 700 : 400;
    f.Italic = font.Style().Contains(fsItalic);
    f.Underline = font.Style().Contains(fsUnderline);
    f.StrikeOut = font.Style().Contains(fsStrikeOut);
    f.Charset = font.Charset();
    FDevice->SelectFont(f);
    FFontColor = FMonochrome ? clBlack : font.Color();
    // Spacing beyond a font's largest size shows nothing more.
    const int extra = std::clamp(font.InterCharSize(), -32767, 32767);
    if (FDevice->TextCharExtra() != extra) FDevice->SetTextCharExtra(extra);
    // Kept as a bare pointer: TextWidth and TextHeight read the shadow through it, so the font
    // must live until another one is assigned or no text is measured any more.
    FLastFont = &font;
}

// Text sizes are pixel sizes: whatever the font's shadow or spacing, callers
// can add a few of them to positions without leaving 32 bits.
int TPlotCanvas3D::TextWidth(const std::string& text) {
    int64_t w = FDevice->TextExtent(text).Cx;
    // A shadow to the left takes as much room as one to the right: an extent of 40 with a shadow
    // of -3 gives 43.
    if (FLastFont && FLastFont->ShadowIfAny()) w += std::abs(FLastFont->ShadowIfAny()->HorizPixels());
    return ClampPixelInt(w);
}

int TPlotCanvas3D::TextHeight(const std::string& text) {
    int64_t h = FDevice->TextExtent(text).Cy;
    if (FLastFont && FLastFont->ShadowIfAny()) h += std::abs(FLastFont->ShadowIfAny()->VertPixels());
    return ClampPixelInt(h);
}

TColor TPlotCanvas3D::DarkenColor(TColor colour, int amount) {
    const TColor c = ResolvedRgb(colour);
    // Each channel stops at 0 by itself, so a negative value cannot spill into its neighbours when
    // they are packed. Darkened by 128, a channel of 200 becomes 72 and one of 100 becomes 0.
    const int r = std::max((c & 0xFF) - amount, 0), g = std::max(((c >> 8) & 0xFF) - amount, 0),
              b = std::max(((c >> 16) & 0xFF) - amount, 0);
    return TColor(r | g << 8 | b << 16);
}

TColor TPlotCanvas3D::LightenColor(TColor colour, int amount) {
    const TColor c = ResolvedRgb(colour);
    // The cap keeps a channel from carrying into the next one: 200 lightened by 100 stays at 255.
    const int r = std::min((c & 0xFF) + amount, 255), g = std::min(((c >> 8) & 0xFF) + amount, 255),
              b = std::min(((c >> 16) & 0xFF) + amount, 255);
    return TColor(r | g << 8 | b << 16);
}

void TPlotCanvas3D::ApplyDarkBrush(TColor colour, int amount) {
    const TColor dark = DarkenColor(colour, amount);
    // Pattern and clear brushes go this way too. A pattern's stored pixels were coloured in
    // AssignBrushColor and are not made again here.
    if (FDevice->Brush().Style != gdi::BS_SOLID) {
        FDevice->SetBkColor(dark);
    } else {
        TDeviceBrush b = FDevice->Brush();
        b.Color = dark;
        SetDeviceBrush(b);
    }
}

// ---- Device shapes

void TPlotCanvas3D::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    FDevice->Arc(Px(TRect{x1, y1, x2, y2}), Px(TPoint{x3, y3}), Px(TPoint{x4, y4}));
}

void TPlotCanvas3D::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    FDevice->Pie(Px(TRect{x1, y1, x2, y2}), Px(TPoint{x3, y3}), Px(TPoint{x4, y4}));
}

void TPlotCanvas3D::Ellipse(int left, int top, int right, int bottom) {
    FDevice->Ellipse(Px(TRect{left, top, right, bottom}));
}

void TPlotCanvas3D::Rectangle(int left, int top, int right, int bottom) {
    FDevice->Rectangle(Px(TRect{left, top, right, bottom}));
}

void TPlotCanvas3D::RoundRect(int left, int top, int right, int bottom, int cornerW, int cornerH) {
    FDevice->RoundRect(Px(TRect{left, top, right, bottom}), Px(cornerW), Px(cornerH));
}

void TPlotCanvas3D::FillRect(const TRect& r) { FDevice->PatBlt(Px(r)); }
void TPlotCanvas3D::MoveTo(int x, int y) { FDevice->MoveTo(Px(x), Px(y)); }
void TPlotCanvas3D::LineTo(int x, int y) { FDevice->LineTo(Px(x), Px(y)); }
void TPlotCanvas3D::HorizontalLine(int x0, int x1, int y) { DrawLine(x0, y, x1, y); }
void TPlotCanvas3D::VerticalLine(int x, int y0, int y1) { DrawLine(x, y0, x, y1); }

void TPlotCanvas3D::DrawLine(int x0, int y0, int x1, int y1) {
    MoveTo(x0, y0);
    LineTo(x1, y1);
}

void TPlotCanvas3D::Polyline(std::span<const TPoint> points) {
    // Points already inside the device's range (a chart line's, clamped by
    // its axes) go through without a copy.
    if (std::all_of(points.begin(), points.end(), [](TPoint q) { return Px(q) == q; })) {
        FDevice->Polyline(points);
        return;
    }
    std::vector<TPoint> p(points.begin(), points.end());
    for (TPoint& q : p) q = Px(q);
    FDevice->Polyline(p);
}

void TPlotCanvas3D::Polygon(std::span<const TPoint> points) {
    std::vector<TPoint> p(points.begin(), points.end());
    for (TPoint& q : p) q = Px(q);
    FDevice->Polygon(p);
}

void TPlotCanvas3D::DrawGraphic(int x, int y, const TPicture* graphic) {
    if (!graphic || !graphic->HasGraphic()) return;
    // The far corner is summed in 64 bits, so a picture placed near the limit is cut at kMaxPixel
    // instead of wrapping to a negative position.
    StretchDrawGraphic(TRect{x, y, int(Px(int64_t(x) + graphic->Width())), int(Px(int64_t(y) + graphic->Height()))},
                       graphic);
}

void TPlotCanvas3D::StretchDrawGraphic(const TRect& r, const TPicture* graphic) {
    if (!graphic || !graphic->HasGraphic()) return;
    const TRect to = Px(r);
    if (const TMetafile* metafile = graphic->Metafile()) {
        metafile->Draw(*FDevice, to);
        return;
    }
    // A picture larger than its place goes to the device at the place's
    // size, reduced once and kept (a device would scale every pixel of it
    // at every drawing).
    const QImage& source = graphic->Image();
    // The rectangle may have its corners swapped. The sizes are therefore absolute, while the
    // device gets the rectangle as it was given.
    const int64_t w = std::abs(int64_t(to.Right) - to.Left), h = std::abs(int64_t(to.Bottom) - to.Top);
    if (w > 0 && h > 0 && (source.width() > w || source.height() > h)) {
        // Each side is reduced by itself and never enlarged: a picture of 1000 x 50 for a place of
        // 200 x 100 is reduced to 200 x 50, and the device stretches the height.
        FDevice->StretchImage(to, ReducedPicture(*graphic, int(std::min<int64_t>(source.width(), w)),
                                                 int(std::min<int64_t>(source.height(), h)), graphic->Transparent()));
        return;
    }
    TDeviceImage image = DeviceImageOf(source);
    image.Transparent = graphic->Transparent();
    FDevice->StretchImage(to, image);
}

// The reference returned holds only until the next call, which may move or erase the kept entries.
const TDeviceImage& TPlotCanvas3D::ReducedPicture(const TPicture& graphic, int width, int height, bool transparent) {
    const TMetafile* metafile = graphic.Metafile();
    // QImage's cache key changes when the image is modified, so an edited picture is not mistaken
    // for its old reduction. Key 0 marks the entries of metafiles, which are told apart by
    // comparing the metafiles themselves.
    const int64_t imageKey = metafile ? 0 : graphic.Image().cacheKey();
    const auto same = [&](const TReducedPicture& k) {
        return k.Width == width && k.Height == height && k.Transparent == transparent &&
               (metafile ? k.ImageKey == 0 && k.Metafile == *metafile : k.ImageKey == imageKey);
    };
    if (const auto at = std::find_if(FReduced.begin(), FReduced.end(), same); at != FReduced.end()) {
        // Moves the entry found to the back and keeps the others in order: a hit on B in A B C D
        // leaves A C D B.
        std::rotate(at, at + 1, FReduced.end());
        return FReduced.back().Pixels;
    }
    TReducedPicture made{imageKey, metafile ? *metafile : TMetafile(), transparent, width, height, {}};
    if (metafile) {
        TQtDevice device(width, height);
        metafile->Draw(device, TRect{0, 0, width, height});
        made.Pixels = DeviceImageOf(*device.Image());
    } else {
        const QImage& image = graphic.Image();
        // A transparent picture keeps its exact colours: the one it leaves
        // out must stay one colour.
        made.Pixels = image.width() > width || image.height() > height
                          ? DeviceImageOf(image.scaled(width, height, Qt::IgnoreAspectRatio,
                                                       transparent ? Qt::FastTransformation
                                                                   : Qt::SmoothTransformation))
                          : DeviceImageOf(image);
    }
    made.Pixels.Transparent = transparent;
    ++FPictureReductions;
    constexpr size_t kept = 4;
    // Hits move to the back, so the front entry is the one unused for longest. Dropping it before
    // the push keeps the list at four.
    if (FReduced.size() == kept) FReduced.erase(FReduced.begin());
    FReduced.push_back(std::move(made));
    return FReduced.back().Pixels;
}

// ---- Drawing and the buffer

TRect TPlotCanvas3D::BeginDrawing(TPlotDevice& destination, TView3DOptions* viewOptions, TColor, bool is3D,
                                  const TRect& rect) {
    FDrawBounds = rect;
    FView3DOptions = viewOptions;
    FIs3D = is3D;
    // Reset before the options are read, so that a flat drawing, or one without options, does not
    // inherit the zoom and oblique view of the drawing before it.
    FIsOrthogonal = false;
    FZoomFactor = 1.0;
    if (is3D && viewOptions) {
        FIsOrthogonal = viewOptions->Orthogonal();
        if (FIsOrthogonal) {
            double a = viewOptions->OrthoAngle();
            // An angle above 90 is the mirror image of one below: 135 becomes 45 with FOrthoX -1,
            // so the depth runs to the left with the same slope.
            if (a > 90) {
                FOrthoX = -1;
                a = 180 - a;
            } else {
                FOrthoX = 1;
            }
            const double s = std::sin(a * kRadPerDegree), c = std::cos(a * kRadPerDegree);
            // Near 90 degrees the depth runs straight up.
            FOrthoY = c < 0.01 ? 1 : s / c;
        }
        FZoomFactor = viewOptions->Zoom() * 0.01;
        FZoomText = viewOptions->ZoomText();
    }
    if (is3D && !FIsOrthogonal) {
        const bool v = viewOptions != nullptr;
        // Without view options all angles are 0: A and G become 1, B, C, D and F become 0, and
        // points keep their x and y.
        InitCoefficients(v ? viewOptions->Rotation() : 0, v ? viewOptions->Elevation() : 0,
                         v ? viewOptions->Tilt() : 0);
    }
    if (!FBufferedDisplay) {
        AttachDevice(&destination);
        return rect;
    }
    const int w = Px(int64_t(rect.Right) - rect.Left), h = Px(int64_t(rect.Bottom) - rect.Top);
    // A buffer of unchanged size is used again with the pixels and selected objects the last
    // drawing left in it, so a drawing has to set what it relies on.
    if (!FBuffer || w != FBufferWidth || h != FBufferHeight) {
        FBuffer = destination.CreateCompatible(w, h);
        FBufferWidth = w;
        FBufferHeight = h;
    }
    AttachDevice(FBuffer.get());
    // The caller must draw inside this rectangle, not the one it passed in. EndDrawing puts the
    // picture in its place by copying it to the corner of its own rect.
    return TRect{0, 0, w, h};
}

void TPlotCanvas3D::InitProjection(int depth, const TRect& rect) {
    FXCenter = int((int64_t(rect.Left) + rect.Right) / 2);
    FYCenter = int((int64_t(rect.Top) + rect.Bottom) / 2);
    FZCenter = Px(Round(depth * 0.5));
    // Points are measured from the centre but land about the origin, so an offset moves the
    // finished picture without changing how it is turned. With the centre at 200 and HorizOffset
    // 30, the centre point lands at 230.
    FXOrigin = FXCenter;
    FYOrigin = FYCenter;
    if (FView3DOptions) {
        FXOrigin = Px(int64_t(FXOrigin) + FView3DOptions->HorizOffset());
        FYOrigin = Px(int64_t(FYOrigin) + FView3DOptions->VertOffset());
        FIsPerspective = FView3DOptions->Perspective() > 0;
        if (FIsPerspective) {
            // A rectangle of no width has no perspective to speak of (and
            // no division by zero).
            const double width = double(rect.Right) - rect.Left;
            // Dividing by the width makes the perspective look alike at every chart size, and
            // multiplying by the zoom keeps its share of the scale constant. A Perspective of 30
            // at zoom 1 and width 200 gives 0.001.
            FPerspectiveFactor = width == 0 ? 0 : FView3DOptions->Perspective() * FZoomFactor / 150 / width;
        }
    }
}

void TPlotCanvas3D::InitCoefficients(int rotation, int elevation, int tilt) {
    // The sines in extended precision, the coefficients as doubles.
    const long double r = rotation * kRadPerDegreeL, e = elevation * kRadPerDegreeL, t = tilt * kRadPerDegreeL;
    const long double sR = std::sin(r), cR = std::cos(r), sE = std::sin(e), cE = std::cos(e), sT = std::sin(t),
                      cT = std::cos(t);
    // Off until InitProjection decides from the options. Calling this after InitProjection would
    // therefore lose the perspective.
    FIsPerspective = false;
    FPerspectiveFactor = 0;
    // A and G are held above 0 because ScreenTo3D divides by them. Without the floor A would come
    // to about 0 at rotation 90 with no tilt, where the chart's plane is seen edge-on.
    FCoef.A = double(std::max(sR * sE * sT + cR * cT, 0.00001L));
    FCoef.B = double(cE * sT);
    FCoef.C = double(cR * sE * sT - cT * sR);
    FCoef.D = double(cT * sR * sE - cR * sT);
    FCoef.F = double(cR * cT * sE + sR * sT);
    FCoef.G = double(std::max(cE * cT, 0.00001L));
    FCoef.P1 = double(cE * sR);
    FCoef.P2 = double(cR * cE);
    FCoef.SinE = double(sE);
}

void TPlotCanvas3D::EndDrawing(TPlotDevice& destination, TPlotDevice& restore, const TRect& rect) {
    if (FBufferedDisplay && FBuffer) {
        destination.CopyFrom(Px(rect.Left), Px(rect.Top), *FBuffer);
        // Only a buffered drawing clears the mark: an unbuffered one leaves no picture that
        // RepaintFromBuffer could copy.
        FNeedsRedraw = false;
    }
    AttachDevice(&restore);
}

bool TPlotCanvas3D::RepaintFromBuffer() {
    if (FNeedsRedraw || !FBuffer || !FDevice) return false;
    // The target is the device attached now, which after EndDrawing is the one passed as restore,
    // and the copy goes to its corner (0, 0).
    FDevice->CopyFrom(0, 0, *FBuffer);
    return true;
}

void TPlotCanvas3D::FreeBuffer() {
    // The pointer is cleared before the buffer goes, so it never points at a destroyed device.
    // Nothing can then be drawn until AttachDevice or BeginDrawing gives another.
    if (FDevice == FBuffer.get()) FDevice = nullptr;
    FBuffer.reset();
    FBufferWidth = FBufferHeight = 0;
}

void TPlotCanvas3D::CopyBufferTo(int x, int y, TPlotDevice& device) {
    if (FBuffer) device.CopyFrom(Px(x), Px(y), *FBuffer);
}

// ---- Depth

void TPlotCanvas3D::SuspendProjection() {
    // There is room for one saved value, so calls must not nest: a second one before
    // ResumeProjection would save false and the drawing would stay flat.
    FSavedIs3D = FIs3D;
    FIs3D = false;
}

void TPlotCanvas3D::ResumeProjection() { FIs3D = FSavedIs3D; }

// Rounding before the origin is added keeps shapes alike wherever the origin lies: an offset of
// 2.5 gives 102 from origin 100 and 103 from 101, while rounding the sums would give 102 and 104.
int TPlotCanvas3D::Projected(double v, int origin) {
    // Round first (halves to even), then add the origin: both kept where
    // the sum cannot overflow.
    return Px(std::clamp<int64_t>(Round(v), -4 * int64_t(kMaxPixel), 4 * int64_t(kMaxPixel)) + origin);
}

void TPlotCanvas3D::ProjectXYZ(int& x, int& y, int z) const {
    // Flat also while the projection is suspended (the legend).
    if (!FIs3D) {
        x = Px(x);
        y = Px(y);
        return;
    }
    // Both offsets are computed before x is overwritten, since the vertical one depends on x as
    // well.
    const auto [px, py] = ProjectedOffset(x, y, z);
    x = Projected(px, FXOrigin);
    y = Projected(py, FYOrigin);
}

std::array<double, 2> TPlotCanvas3D::ProjectedOffset(double x, double y, double z) const {
    // Device y grows downwards, so depth is subtracted from it to go up: at zoom 1, with FOrthoX 1
    // and FOrthoY 0.5, a depth of 40 moves a point 40 to the right and 20 up.
    if (FIsOrthogonal) {
        // The depth enters as it is, not about ZCenter.
        return {(z * FOrthoX + (x - FXCenter)) * FZoomFactor, ((y - FYCenter) - z * FOrthoY) * FZoomFactor};
    }
    const double dx = x - FXCenter, dy = y - FYCenter, dz = z - FZCenter;
    const TCoefficients& k = FCoef;
    // The bracket is the point's depth after turning, and deeper points are drawn closer to the
    // origin. With all angles 0, zoom 1 and a factor of 0.001, a point 100 behind the centre gets
    // f = 0.9.
    const double f =
        FIsPerspective ? FZoomFactor - (dx * k.P1 - dy * k.SinE + dz * k.P2) * FPerspectiveFactor : FZoomFactor;
    return {(dx * k.A + dy * k.B + dz * k.C) * f, (dx * k.D + dy * k.G + dz * k.F) * f};
}

TPoint TPlotCanvas3D::ProjectPoint(int x, int y, int z) const {
    ProjectXYZ(x, y, z);
    return {x, y};
}

void TPlotCanvas3D::ScreenTo3D(int& x, int& y, int z) const {
    // A flat drawing and a zoom of 0 return the position as it came, not even clamped.
    if (FZoomFactor == 0 || !FIs3D) return;
    const double k = 1 / FZoomFactor;
    if (FIsOrthogonal) {
        // Undoes ProjectedOffset in reverse order, first the zoom and then the depth. With centre
        // and origin at 200, zoom 2 and FOrthoX 1, x = 100 at depth 10 is drawn at 20, and 0.5 *
        // (20 - 200) - 10 = -100 leads back to 100.
        x = Projected(k * (double(x) - FXOrigin) - z * FOrthoX, FXCenter);
        y = Projected(k * (double(y) - FYOrigin) + z * FOrthoY, FYCenter);
        return;
    }
    // The perspective is not undone.
    const double dz = double(z) - FZCenter, x0 = x, y0 = y;
    const TCoefficients& c = FCoef;
    x = Projected((k * (x0 - FXOrigin) - dz * c.C - (y0 - FYCenter) * c.B) / c.A, FXCenter);
    y = Projected((k * (y0 - FYOrigin) - dz * c.F - (x0 - FXCenter) * c.D) / c.G, FYCenter);
}

// Only two corners are projected, so in a rotated view the other two may lie outside the result,
// and left may exceed right. ProjectedRectBounds gives a rectangle that holds all four.
TRect TPlotCanvas3D::ProjectRect(const TRect& r, int z) const {
    const TPoint a = ProjectPoint(r.Left, r.Top, z), b = ProjectPoint(r.Right, r.Bottom, z);
    return {a.X, a.Y, b.X, b.Y};
}

std::array<TPoint, 4> TPlotCanvas3D::ProjectRectCorners(const TRect& r, int z) const {
    // The corners go round the outline, so joining them in this order gives the face without
    // crossing edges.
    return {ProjectPoint(r.Left, r.Top, z), ProjectPoint(r.Right, r.Top, z), ProjectPoint(r.Right, r.Bottom, z),
            ProjectPoint(r.Left, r.Bottom, z)};
}

TRect TPlotCanvas3D::ProjectedRectBounds(const TRect& r, int z) const {
    const auto c = ProjectRectCorners(r, z);
    TRect b{c[0].X, c[0].Y, c[0].X, c[0].Y};
    for (TPoint p : c) {
        b.Left = std::min(b.Left, p.X);
        b.Top = std::min(b.Top, p.Y);
        b.Right = std::max(b.Right, p.X);
        b.Bottom = std::max(b.Bottom, p.Y);
    }
    // One more makes the last pixel fall inside a rectangle whose right and bottom are exclusive:
    // corners all at x = 10 give 10 to 11, not an empty width.
    b.Right = Px(int64_t(b.Right) + 1);
    b.Bottom = Px(int64_t(b.Bottom) + 1);
    return b;
}

} // namespace sx
