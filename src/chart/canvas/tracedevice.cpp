/*
 * Turns device calls into lines of text in a log and draws nothing, so a drawing can be checked by
 * reading what it asked for. Calls that set state also store the value in the device's fields,
 * because drawing code reads its pen, brush, colours and clipping back while it works. Text is
 * measured by plain arithmetic instead of a real font, which keeps the logged coordinates the same
 * on any machine. Buffers made from a device write into the same log under a prefix, so the lines
 * of both stay in the order of the calls.
 */
#include "chart/canvas/tracedevice.h"

#include <cstdio>
#include <cstdlib>

namespace sx {

namespace {

std::string Str(const TRect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom);
}

std::string Str(TPoint p) { return std::to_string(p.X) + "," + std::to_string(p.Y); }

// Two points give "(1,2),(3,4)"; an empty span gives an empty string, so the call around it reads
// "Polygon()".
std::string Points(std::span<const TPoint> points) {
    std::string s;
    for (TPoint p : points) s += (s.empty() ? "(" : ",(") + Str(p) + ")";
    return s;
}

// The table is indexed by the style's value, so its order must follow the numeric order of the gdi
// pen styles. The alternate style is compared by itself first because it has no entry in the
// table; other values past the end give "?" instead of reading beyond it.
const char* PenStyleName(uint32_t style) {
    static const char* const Names[] = {"solid", "dash", "dot", "dashdot", "dashdotdot", "null", "insideframe"};
    if (style == gdi::PS_ALTERNATE) return "alternate";
    return style < 7 ? Names[style] : "?";
}

std::string ShapeText(const TClipShape& s) {
    switch (s.Kind) {
    case TClipShape::Rect: return "rect(" + Str(s.Box) + ")";
    case TClipShape::Ellipse: return "ellipse(" + Str(s.Box) + ")";
    case TClipShape::RoundRect:
        return "roundrect(" + Str(s.Box) + "," + std::to_string(s.CornerW) + "," + std::to_string(s.CornerH) + ")";
    case TClipShape::PolygonSet: {
        std::string text = s.Winding ? "winding(" : "alternate(";
        // A semicolon parts the polygons of one set, since commas already part the points:
        // "alternate((0,0),(9,0),(9,9);(2,1),(5,1),(5,4))".
        for (size_t i = 0; i < s.Polygons.size(); ++i) text += (i ? ";" : "") + Points(s.Polygons[i]);
        return text + ")";
    }
    }
    return "?";
}

} // namespace

std::string TraceColor(TColor c) {
    char buf[16];
    // The mask drops the top byte, so the text has a fixed six digits and colours that differ only
    // in that byte read the same. With the sign and the terminator it takes 8 of the 16 bytes.
    std::snprintf(buf, sizeof buf, "$%06X", unsigned(c) & 0xFFFFFFu);
    return buf;
}

// Keeps two cases apart: "none" is the absence of a clip region, "all" is a region that holds no
// shapes. Several shapes are parted by spaces, in the order they were added.
std::string TraceRegion(const std::optional<TDeviceRegion>& region) {
    if (!region) return "none";
    std::string text;
    for (const TClipShape& s : region->Shapes) {
        if (!text.empty()) text += ' ';
        text += ShapeText(s);
    }
    return text.empty() ? "all" : text;
}

TTraceDevice::TTraceDevice() : FLog(std::make_shared<std::vector<std::string>>()) {}

TTraceDevice::TTraceDevice(std::shared_ptr<std::vector<std::string>> log, std::string prefix, int width, int height)
    : FLog(std::move(log)), FPrefix(std::move(prefix)), FWidth(width), FHeight(height) {}

void TTraceDevice::Add(const std::string& line) { FLog->push_back(FPrefix + line); }

// The opening parenthesis is part of the match, so asking for "Arc" doesn't return "ArcTo(" lines.
// Calls logged without arguments, such as "BeginPath", match by equality. Lines of a buffer start
// with its prefix, so they are found only when the name includes it, as in "buffer: LineTo".
std::vector<std::string> TTraceDevice::Calls(std::string_view name) const {
    std::vector<std::string> out;
    const std::string head = std::string(name) + "(";
    for (const std::string& line : *FLog)
        if (line.starts_with(head) || line == name) out.push_back(line);
    return out;
}

std::unique_ptr<TPlotDevice> TTraceDevice::CreateCompatible(int width, int height) {
    Add("CreateCompatible(" + std::to_string(width) + "," + std::to_string(height) + ")");
    // The buffer shares ownership of the log, so its lines remain valid whichever device is
    // destroyed first. The prefix is not nested: a buffer made from a buffer carries the same one.
    return std::unique_ptr<TPlotDevice>(new TTraceDevice(FLog, "buffer: ", width, height));
}

void TTraceDevice::SelectPen(const TDevicePen& pen) {
    FPen = pen;
    std::string text = "SelectPen(" + std::string(PenStyleName(pen.Style)) + "," + std::to_string(pen.Width) + "," +
                       TraceColor(pen.Color);
    // Cap and join are written for geometric pens only; values other than the two tested for each
    // read as "round".
    if (pen.Geometric) {
        text += pen.Cap == gdi::PS_ENDCAP_FLAT ? ",flat" : pen.Cap == gdi::PS_ENDCAP_SQUARE ? ",square" : ",round";
        text += pen.Join == gdi::PS_JOIN_MITER ? ",miter" : pen.Join == gdi::PS_JOIN_BEVEL ? ",bevel" : ",round";
    }
    Add(text + ")");
}

void TTraceDevice::SelectBrush(const TDeviceBrush& brush) {
    FBrush = brush;
    static const char* const Hatches[] = {"horizontal", "vertical", "fdiagonal", "bdiagonal", "cross", "diagcross"};
    switch (brush.Style) {
    case gdi::BS_NULL: Add("SelectBrush(null)"); break;
    case gdi::BS_HATCHED:
        // The hatch is capped at 5, the last entry, so a larger value reads as "diagcross" and
        // can't index past the table.
        Add("SelectBrush(hatched," + TraceColor(brush.Color) + "," + Hatches[std::min<uint32_t>(brush.Hatch, 5)] + ")");
        break;
    case gdi::BS_PATTERN: {
        const int w = brush.Pattern ? brush.Pattern->Width : 0, h = brush.Pattern ? brush.Pattern->Height : 0;
        Add("SelectBrush(pattern," + std::to_string(w) + "x" + std::to_string(h) + ")");
        break;
    }
    default: Add("SelectBrush(solid," + TraceColor(brush.Color) + ")"); break;
    }
}

void TTraceDevice::SelectFont(const TDeviceFont& font) {
    FFont = font;
    std::string text = "SelectFont(" + font.Name + "," + std::to_string(font.Height) + "," + std::to_string(font.Weight);
    if (font.Italic) text += ",italic";
    if (font.Underline) text += ",underline";
    if (font.StrikeOut) text += ",strikeout";
    if (font.Escapement) text += ",esc=" + std::to_string(font.Escapement);
    Add(text + ")");
}

void TTraceDevice::SetTextColor(TColor colour) { FTextColor = colour, Add("SetTextColor(" + TraceColor(colour) + ")"); }
void TTraceDevice::SetTextAlign(uint32_t flags) { FTextAlign = flags, Add("SetTextAlign(" + std::to_string(flags) + ")"); }
void TTraceDevice::SetTextCharExtra(int extra) {
    FCharExtra = extra, Add("SetTextCharExtra(" + std::to_string(extra) + ")");
}
void TTraceDevice::SetBkMode(int mode) { FBkMode = mode, Add("SetBkMode(" + std::to_string(mode) + ")"); }
void TTraceDevice::SetBkColor(TColor colour) { FBkColor = colour, Add("SetBkColor(" + TraceColor(colour) + ")"); }
void TTraceDevice::SetROP2(int mode) { FRop2 = mode, Add("SetROP2(" + std::to_string(mode) + ")"); }

void TTraceDevice::SetMapMode(int mode) {
    FMapMode = mode;
    // Text mode resets both origins to zero and both extents to 1, a one-to-one mapping. Other
    // modes keep the values set before.
    if (mode == gdi::MM_TEXT) FWinOrg = {}, FWinExt = {1, 1}, FVpOrg = {}, FVpExt = {1, 1};
    Add("SetMapMode(" + std::to_string(mode) + ")");
}
void TTraceDevice::SetWindowOrg(int x, int y) { FWinOrg = {x, y}, Add("SetWindowOrg(" + Str(FWinOrg) + ")"); }
void TTraceDevice::SetViewportOrg(int x, int y) { FVpOrg = {x, y}, Add("SetViewportOrg(" + Str(FVpOrg) + ")"); }
void TTraceDevice::SetWindowExt(int cx, int cy) {
    // Extents are stored only while the mode is anisotropic, so SetMapMode has to come first. In
    // other modes the call still appears in the log but the mapping stays as it was.
    if (FMapMode == gdi::MM_ANISOTROPIC) FWinExt = {cx, cy};
    Add("SetWindowExt(" + Str(TPoint{cx, cy}) + ")");
}
void TTraceDevice::SetViewportExt(int cx, int cy) {
    if (FMapMode == gdi::MM_ANISOTROPIC) FVpExt = {cx, cy};
    Add("SetViewportExt(" + Str(TPoint{cx, cy}) + ")");
}

void TTraceDevice::SelectClipRegion(const std::optional<TDeviceRegion>& region) {
    FClip = region;
    Add("SelectClipRegion(" + TraceRegion(region) + ")");
}

void TTraceDevice::IntersectClip(const TClipShape& shape) {
    // Without a clip there is no list to add to, so an empty region is created first; the new
    // shape is then its only one. Later shapes are appended, and the list stands for their
    // intersection.
    if (!FClip) FClip.emplace();
    FClip->Shapes.push_back(shape);
    Add("IntersectClip(" + ShapeText(shape) + ")");
}

void TTraceDevice::MoveTo(int x, int y) { FPos = {x, y}, Add("MoveTo(" + Str(FPos) + ")"); }
void TTraceDevice::LineTo(int x, int y) { FPos = {x, y}, Add("LineTo(" + Str(FPos) + ")"); }
void TTraceDevice::Polyline(std::span<const TPoint> points) { Add("Polyline(" + Points(points) + ")"); }
void TTraceDevice::Polygon(std::span<const TPoint> points) { Add("Polygon(" + Points(points) + ")"); }
void TTraceDevice::Rectangle(const TRect& r) { Add("Rectangle(" + Str(r) + ")"); }
void TTraceDevice::RoundRect(const TRect& r, int cornerW, int cornerH) {
    Add("RoundRect(" + Str(r) + "," + std::to_string(cornerW) + "," + std::to_string(cornerH) + ")");
}
void TTraceDevice::Ellipse(const TRect& r) { Add("Ellipse(" + Str(r) + ")"); }
void TTraceDevice::Arc(const TRect& r, TPoint start, TPoint end) {
    Add("Arc(" + Str(r) + "," + Str(start) + "," + Str(end) + ")");
}
void TTraceDevice::Pie(const TRect& r, TPoint start, TPoint end) {
    Add("Pie(" + Str(r) + "," + Str(start) + "," + Str(end) + ")");
}
void TTraceDevice::ArcTo(const TRect& r, TPoint start, TPoint end, TArcDirection direction) {
    // The position becomes the end point as passed in; it is not worked out on the ellipse.
    FPos = end;
    Add("ArcTo(" + Str(r) + "," + Str(start) + "," + Str(end) +
        (direction == TArcDirection::Clockwise ? ",cw)" : ",ccw)"));
}
void TTraceDevice::PatBlt(const TRect& r) { Add("PatBlt(" + Str(r) + ")"); }

void TTraceDevice::SetPixel(int x, int y, TColor colour) {
    FPixels[{x, y}] = colour;
    Add("SetPixel(" + Str(TPoint{x, y}) + "," + TraceColor(colour) + ")");
}

TColor TTraceDevice::GetPixel(int x, int y) {
    const auto it = FPixels.find({x, y});
    // Only SetPixel fills the map, so a point covered by other drawing calls still answers white,
    // as an untouched one does. The query itself is not logged.
    return it == FPixels.end() ? clWhite : it->second;
}

void TTraceDevice::TextOut(int x, int y, std::string_view utf8) {
    Add("TextOut(" + Str(TPoint{x, y}) + ",\"" + std::string(utf8) + "\")");
}

// Counts characters by skipping UTF-8 continuation bytes, so a two-byte letter counts once. A
// character is half the font height wide, at least 1, plus the extra spacing: "abc" at height -12
// with an extra of 1 gives 3 * (6 + 1) = 21 by 12. Height 0 counts as 16. The sums run in 64 bits
// and are clamped at the end, so extreme heights don't overflow.
TSize TTraceDevice::TextExtent(std::string_view utf8) {
    int chars = 0;
    for (unsigned char c : utf8) chars += (c & 0xC0) != 0x80;
    const int64_t h = FFont.Height == 0 ? 16 : std::abs(int64_t(FFont.Height));
    return {ClampPixelInt(chars * (std::max<int64_t>(1, h / 2) + FCharExtra)), ClampPixelInt(h)};
}

void TTraceDevice::StretchImage(const TRect& r, const TDeviceImage& image) {
    Add("StretchImage(" + Str(r) + "," + std::to_string(image.Width) + "x" + std::to_string(image.Height) +
        (image.Transparent ? ",transparent)" : ")"));
}

void TTraceDevice::StretchImageToQuad(const TQuad& quad, const TDeviceImage& image, const TRect& source) {
    // With this switch on, the base class's version runs on this device, and the calls it makes
    // are logged in place of the single line below.
    if (ImageQuadsAsPolygons) {
        TPlotDevice::StretchImageToQuad(quad, image, source);
        return;
    }
    Add("StretchImageToQuad(" + Points(quad) + "," + Str(source) + "," + std::to_string(image.Width) + "x" +
        std::to_string(image.Height) + (image.Transparent ? ",transparent)" : ")"));
}

void TTraceDevice::CopyFrom(int x, int y, TPlotDevice& source) {
    // A source of another device type makes the cast null and is logged as 0x0. Only the size is
    // noted; the source's stored pixels are not taken over, so GetPixel here is unaffected.
    const auto* other = dynamic_cast<TTraceDevice*>(&source);
    const int w = other ? other->Width() : 0, h = other ? other->Height() : 0;
    Add("CopyFrom(" + Str(TPoint{x, y}) + "," + std::to_string(w) + "x" + std::to_string(h) + ")");
}

void TTraceDevice::BeginPath() { Add("BeginPath"); }
void TTraceDevice::EndPath() { Add("EndPath"); }
void TTraceDevice::StrokePath() { Add("StrokePath"); }
void TTraceDevice::FillPath() { Add("FillPath"); }
void TTraceDevice::StrokeAndFillPath() { Add("StrokeAndFillPath"); }
void TTraceDevice::WidenPath() { Add("WidenPath"); }
void TTraceDevice::SelectClipPath() { Add("SelectClipPath"); }

} // namespace sx
