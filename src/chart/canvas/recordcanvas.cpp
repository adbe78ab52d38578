/*
 * Records device calls as a list of commands and plays them back, scaled into a rectangle, on
 * another device. TRecordCanvas keeps its own copy of the drawing state, and a small TQtDevice,
 * the shadow, works out what needs real geometry: text sizes, arc ends and path areas. Finish
 * hands over the list and begins another from the state reached so far. On playback a
 * TRecordingPlayer saves the target's state, sets up the recording's first state, visits the
 * commands in order and restores the target. Drawing coordinates are replayed unchanged under a
 * composed mapping, while clip shapes are in device units and are converted one by one.
 */
#include "chart/canvas/recordcanvas.h"

#include "chart/canvas/qpdevice.h"

#include <QImage>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <variant>

namespace sx {

// The commands, and the arithmetic of playback, of this file only.
namespace rec {

// Calls that carry the same operands share one command type and are told apart by an op from these
// enums.
enum class TValueOp : uint8_t { TextColor, TextAlign, CharExtra, BkMode, BkColor, Rop2, MapMode };
enum class TPointOp : uint8_t { WindowOrg, WindowExt, ViewportOrg, ViewportExt, MoveTo, LineTo };
enum class TBoxOp : uint8_t { Rectangle, RoundRect, Ellipse, PatBlt };
enum class TArcOp : uint8_t { Arc, Pie, ArcTo };
enum class TPathOp : uint8_t { Begin, End, Stroke, Fill, StrokeAndFill, Widen, Clip };

struct CPen {
    TDevicePen Pen;
};
struct CBrush {
    TDeviceBrush Brush;
};
struct CFont {
    TDeviceFont Font;
};
// 64 bits hold both an unsigned flag word and a negative int unchanged, so one field serves all
// these setters.
struct CValue {
    TValueOp Op;
    int64_t Value;
};
struct CPoint {
    TPointOp Op;
    TPoint P;
};
struct CClipRegion {
    std::optional<TDeviceRegion> Region;
};
struct CIntersectClip {
    TClipShape Shape;
};
// Owns its points, since the span passed to the recorder may not outlive the call. Closed tells a
// polygon from a polyline.
struct CPoly {
    bool Closed;
    std::vector<TPoint> Points;
};
struct CBox {
    TBoxOp Op;
    TRect R;
    int CornerW = 0, CornerH = 0;
};
struct CArc {
    TArcOp Op;
    TRect R;
    TPoint Start, End;
    // Only ArcTo uses the direction; Arc and Pie leave the default.
    TArcDirection Direction = TArcDirection::CounterClockwise;
};
struct CPixel {
    TPoint P;
    TColor Colour;
};
struct CText {
    TPoint P;
    std::string Text;
};
struct CImage {
    TRect R;
    std::shared_ptr<const TDeviceImage> Image;
};
// Many of these commands can point to one image, which StretchImageToQuad arranges.
struct CImageQuad {
    TQuad Quad;
    TRect Source;
    std::shared_ptr<const TDeviceImage> Image;
};
struct CPath {
    TPathOp Op;
};

} // namespace rec

using namespace rec;

// A struct derived from the variant, not an alias, because a nested class can be declared in the
// header and completed here. A type added to the list also needs an operator() in
// TRecordingPlayer, or std::visit will not compile.
struct TRecording::TCommand
    : std::variant<CPen, CBrush, CFont, CValue, CPoint, CClipRegion, CIntersectClip, CPoly, CBox, CArc, CPixel, CText,
                   CImage, CImageQuad, CPath> {
    using variant::variant;
};

TRecording::TRecording(const TRect& bounds) : FBounds(bounds) {}
// Defined here because destroying the commands needs the complete TCommand.
TRecording::~TRecording() = default;
size_t TRecording::CommandCount() const { return FCommands.size(); }

// ---- Playback

namespace rec {

// p / q as a fraction of ints, reduced, approximated when it does not fit.
void Fraction(__int128 p, __int128 q, int& num, int& den) {
    // Moves the sign to the numerator, so the denominator ends up positive. q must not be zero.
    if (q < 0) p = -p, q = -q;
    __int128 a = p < 0 ? -p : p, b = q;
    // Euclid's algorithm leaves the greatest common divisor in a: 150 / 100 has 50 and reduces to
    // 3 / 2, and a zero p reduces to 0 / 1.
    while (b != 0) {
        const __int128 t = a % b;
        a = b;
        b = t;
    }
    if (a > 1) p /= a, q /= a;
    const __int128 big = std::max(p < 0 ? -p : p, q);
    // Both parts are divided by the same factor, so the larger one comes down to about INT_MAX and
    // the ratio changes only by rounding. The denominator is held at 1 or more, as it may round to
    // 0.
    if (big > INT_MAX) {
        const double f = double(big) / INT_MAX;
        p = __int128(Round(double(p) / f));
        q = std::max<__int128>(1, __int128(Round(double(q) / f)));
    }
    num = int(p);
    den = int(q);
}

// One axis of a device's mapping.
struct TAxis {
    // Maps a logical coordinate to a device one: with Org 0, Ext 2, VpOrg 5 and VpExt 1, 20
    // becomes 20 * 0.5 + 5 = 15. Extents count only when Scaled is set, and a zero Ext means scale
    // 1, the same rules as in TQtDevice::ApplyMapping.
    int Org = 0, Ext = 1, VpOrg = 0, VpExt = 1;
    bool Scaled = false;
    double K() const { return Scaled && Ext != 0 ? double(VpExt) / Ext : 1.0; }
    double Map(double v) const { return (v - Org) * K() + VpOrg; }
};

TAxis XAxis(int mode, TPoint wo, TPoint we, TPoint vo, TPoint ve) {
    return {wo.X, we.X, vo.X, ve.X, mode == gdi::MM_ANISOTROPIC};
}
TAxis YAxis(int mode, TPoint wo, TPoint we, TPoint vo, TPoint ve) {
    return {wo.Y, we.Y, vo.Y, ve.Y, mode == gdi::MM_ANISOTROPIC};
}

} // namespace rec

// Plays a recording onto a target: the recorder's device units are mapped
// onto the target's logical units by the frame and the destination, and the
// recorded mapping is composed with both into the target's mapping.
class TRecordingPlayer {
public:
    TRecordingPlayer(const TRecording& recording, TPlotDevice& target, const TRect& dest)
        : R(recording), T(target), FSaved(target.SaveState()) {
        const TRect& b = recording.FBounds;
        // The scale is kept twice: as whole numbers for the exact extents in ApplyMapping, and as
        // a double for moving points. Subtracting in 64 bits avoids int overflow, and a mirrored
        // destination gives a negative numerator. Bounds 0 to 200 played into 50 to 150 give 100 /
        // 200, FSx = 0.5 and FDx = 50, so recorder unit 100 lands on 100.
        FNumX = int64_t(dest.Right) - dest.Left, FDenX = std::max<int64_t>(1, int64_t(b.Right) - b.Left);
        FNumY = int64_t(dest.Bottom) - dest.Top, FDenY = std::max<int64_t>(1, int64_t(b.Bottom) - b.Top);
        FSx = double(FNumX) / FDenX, FSy = double(FNumY) / FDenY;
        FDx = dest.Left - b.Left * FSx, FDy = dest.Top - b.Top * FSy;
        // dest is in the logical units that the target had when playback began, so its mapping of
        // that moment is kept for the whole run, even though the target's current one changes with
        // each recorded mapping call.
        FTx = XAxis(FSaved.MapMode, FSaved.WinOrg, FSaved.WinExt, FSaved.VpOrg, FSaved.VpExt);
        FTy = YAxis(FSaved.MapMode, FSaved.WinOrg, FSaved.WinExt, FSaved.VpOrg, FSaved.VpExt);
    }

    void Run() {
        // An empty destination shows nothing and would give a zero scale. Returning before the
        // target is touched means there is nothing to restore.
        if (FNumX == 0 || FNumY == 0) return;
        const TDeviceState& first = R.FFirst;
        // Only the state that does not depend on coordinates is taken over directly. The target's
        // own mapping and clip stay in start, because the recorded ones have to be combined with
        // them first.
        TDeviceState start = T.SaveState();
        start.Pen = first.Pen, start.Brush = first.Brush, start.Font = first.Font;
        start.TextColor = first.TextColor, start.TextAlign = first.TextAlign, start.CharExtra = first.CharExtra;
        start.BkMode = first.BkMode, start.BkColor = first.BkColor, start.Rop2 = first.Rop2;
        T.RestoreState(start);
        FMode = first.MapMode, FWinOrg = first.WinOrg, FWinExt = first.WinExt, FVpOrg = first.VpOrg,
        FVpExt = first.VpExt;
        ApplyMapping();
        // Without a first clip the target's own clip is already in force.
        if (first.Clip) SelectClip(first.Clip);
        if (!(T.CurrentPosition() == first.Pos)) T.MoveTo(first.Pos.X, first.Pos.Y);
        // The cast gives std::visit the variant itself rather than the struct derived from it.
        for (const TRecording::TCommand& c : R.FCommands) std::visit(*this, static_cast<const TRecording::TCommand::variant&>(c));
        // Undoes everything the commands selected, including mapping and clip, so the caller finds
        // the target as it was.
        T.RestoreState(FSaved);
    }

    void operator()(const CPen& c) { T.SelectPen(c.Pen); }
    void operator()(const CBrush& c) { T.SelectBrush(c.Brush); }
    void operator()(const CFont& c) { T.SelectFont(c.Font); }

    void operator()(const CValue& c) {
        const int v = int(c.Value);
        switch (c.Op) {
        case TValueOp::TextColor: T.SetTextColor(TColor(v)); break;
        case TValueOp::TextAlign: T.SetTextAlign(uint32_t(c.Value)); break;
        case TValueOp::CharExtra: T.SetTextCharExtra(v); break;
        case TValueOp::BkMode: T.SetBkMode(v); break;
        case TValueOp::BkColor: T.SetBkColor(TColor(v)); break;
        case TValueOp::Rop2: T.SetROP2(v); break;
        case TValueOp::MapMode:
            // The recorded mode is never passed to the target as it is; it only updates the
            // player's copy, from which the combined mapping is rebuilt. The reset under MM_TEXT
            // has to match SetMapMode in the devices, or playback would drift from what was
            // recorded.
            FMode = v;
            if (v == gdi::MM_TEXT) FWinOrg = {}, FWinExt = {1, 1}, FVpOrg = {}, FVpExt = {1, 1};
            ApplyMapping();
            break;
        }
    }

    void operator()(const CPoint& c) {
        switch (c.Op) {
        // Moves and lines return early, because the target's mapping already covers their
        // coordinates; the remaining ops change that mapping and go on to ApplyMapping.
        case TPointOp::MoveTo: T.MoveTo(c.P.X, c.P.Y); return;
        case TPointOp::LineTo: T.LineTo(c.P.X, c.P.Y); return;
        case TPointOp::WindowOrg: FWinOrg = c.P; break;
        case TPointOp::ViewportOrg: FVpOrg = c.P; break;
        case TPointOp::WindowExt:
            // The recorder stores an extent call in any mode, so it is ignored here under the same
            // condition as when it was recorded.
            if (FMode == gdi::MM_ANISOTROPIC) FWinExt = c.P;
            break;
        case TPointOp::ViewportExt:
            if (FMode == gdi::MM_ANISOTROPIC) FVpExt = c.P;
            break;
        }
        ApplyMapping();
    }

    void operator()(const CClipRegion& c) { SelectClip(c.Region); }
    // Clip shapes are not subject to the target's mapping, so they are converted here.
    void operator()(const CIntersectClip& c) { T.IntersectClip(Mapped(c.Shape)); }

    void operator()(const CPoly& c) {
        if (c.Closed) T.Polygon(c.Points);
        else T.Polyline(c.Points);
    }

    void operator()(const CBox& c) {
        switch (c.Op) {
        case TBoxOp::Rectangle: T.Rectangle(c.R); break;
        case TBoxOp::RoundRect: T.RoundRect(c.R, c.CornerW, c.CornerH); break;
        case TBoxOp::Ellipse: T.Ellipse(c.R); break;
        case TBoxOp::PatBlt: T.PatBlt(c.R); break;
        }
    }

    void operator()(const CArc& c) {
        switch (c.Op) {
        case TArcOp::Arc: T.Arc(c.R, c.Start, c.End); break;
        case TArcOp::Pie: T.Pie(c.R, c.Start, c.End); break;
        case TArcOp::ArcTo: T.ArcTo(c.R, c.Start, c.End, c.Direction); break;
        }
    }

    void operator()(const CPixel& c) { T.SetPixel(c.P.X, c.P.Y, c.Colour); }
    void operator()(const CText& c) { T.TextOut(c.P.X, c.P.Y, c.Text); }
    void operator()(const CImage& c) { T.StretchImage(c.R, *c.Image); }
    void operator()(const CImageQuad& c) { T.StretchImageToQuad(c.Quad, *c.Image, c.Source); }

    void operator()(const CPath& c) {
        switch (c.Op) {
        case TPathOp::Begin: T.BeginPath(); break;
        case TPathOp::End: T.EndPath(); break;
        case TPathOp::Stroke: T.StrokePath(); break;
        case TPathOp::Fill: T.FillPath(); break;
        case TPathOp::StrokeAndFill: T.StrokeAndFillPath(); break;
        case TPathOp::Widen: T.WidenPath(); break;
        // The target has built this path itself through the combined mapping, so its area needs no
        // conversion by Mapped.
        case TPathOp::Clip: T.SelectClipPath(); break;
        }
    }

private:
    // Recorder device units to the target's device units.
    double MapX(double x) const { return FTx.Map(x * FSx + FDx); }
    double MapY(double y) const { return FTy.Map(y * FSy + FDy); }

    // Takes a shape from the recorder's device units through the target's logical units to its
    // device units. If dest doubles the size and the target's own mapping triples it, a box 10
    // wide becomes 60 wide.
    TClipShape Mapped(const TClipShape& s) const {
        TClipShape out = s;
        out.Box = {ClampPixel(MapX(s.Box.Left)), ClampPixel(MapY(s.Box.Top)), ClampPixel(MapX(s.Box.Right)),
                   ClampPixel(MapY(s.Box.Bottom))};
        // Corner sizes are lengths, so they are scaled but not shifted, and the sign of a mirrored
        // axis is dropped.
        out.CornerW = ClampPixel(s.CornerW * std::fabs(FSx * FTx.K()));
        out.CornerH = ClampPixel(s.CornerH * std::fabs(FSy * FTy.K()));
        for (auto& poly : out.Polygons)
            for (TPoint& p : poly) p = {ClampPixel(MapX(p.X)), ClampPixel(MapY(p.Y))};
        return out;
    }

    // Recorded clipping stays within the target's own.
    void SelectClip(const std::optional<TDeviceRegion>& region) {
        // No recorded clip means no limit beyond the target's own, so its saved clip comes back
        // instead of none at all.
        if (!region) {
            T.SelectClipRegion(FSaved.Clip);
            return;
        }
        // Starts from the saved clip, not the current one, so that a new recorded region replaces
        // the previous recorded one instead of narrowing it further. An unset saved clip counts as
        // an empty list, which limits nothing.
        TDeviceRegion out = FSaved.Clip.value_or(TDeviceRegion{});
        for (const TClipShape& s : region->Shapes) out.Shapes.push_back(Mapped(s));
        T.SelectClipRegion(out);
    }

    // The recorded mapping, then the frame onto the destination, then the
    // target's own mapping, as one mapping of the target.
    void ApplyMapping() {
        const TAxis rx = XAxis(FMode, FWinOrg, FWinExt, FVpOrg, FVpExt);
        const TAxis ry = YAxis(FMode, FWinOrg, FWinExt, FVpOrg, FVpExt);
        int numX, denX, numY, denY;
        // Follows TAxis::K: an axis that is not scaled, or has a zero Ext, contributes 1 / 1.
        auto ext = [](const TAxis& a, bool vp) { return a.Scaled && a.Ext != 0 ? (vp ? a.VpExt : a.Ext) : 1; };
        // Multiplies three ratios: a recorded 1 / 2, a frame of 100 / 200 and a target of 3 / 1
        // make 300 / 400, reduced to 3 / 4. The products of three such factors can pass 64 bits,
        // hence __int128.
        Fraction(__int128(ext(rx, true)) * FNumX * ext(FTx, true), __int128(ext(rx, false)) * FDenX * ext(FTx, false),
                 numX, denX);
        Fraction(__int128(ext(ry, true)) * FNumY * ext(FTy, true), __int128(ext(ry, false)) * FDenY * ext(FTy, false),
                 numY, denY);
        // The window origin stays the recorded one, and the viewport origin becomes the place
        // where the recorded viewport origin ends up on the target. A point equal to the window
        // origin thus lands exactly there, and the scale applies to the distance from it.
        const TPoint winOrg{rx.Org, ry.Org};
        const TPoint vpOrg{ClampPixel(FTx.Map(rx.VpOrg * FSx + FDx)), ClampPixel(FTy.Map(ry.VpOrg * FSy + FDy))};
        // With equal parts on both axes the scale is 1, so MM_TEXT with the two origins is enough.
        if (numX == denX && numY == denY)
            T.SetMapping(gdi::MM_TEXT, winOrg, {1, 1}, vpOrg, {1, 1});
        else
            T.SetMapping(gdi::MM_ANISOTROPIC, winOrg, {denX, denY}, vpOrg, {numX, numY});
    }

    const TRecording& R;
    TPlotDevice& T;
    const TDeviceState FSaved;
    int64_t FNumX = 1, FDenX = 1, FNumY = 1, FDenY = 1;
    double FSx = 1, FSy = 1, FDx = 0, FDy = 0;
    TAxis FTx, FTy;
    // The recording's mapping as of the command being played; the target only ever holds the
    // combined one.
    int FMode = gdi::MM_TEXT;
    TPoint FWinOrg, FWinExt{1, 1}, FVpOrg, FVpExt{1, 1};
};

// A new player is made for each playback and the recording stays unchanged, so it can be played
// repeatedly.
void TRecording::PlayBack(TPlotDevice& target, const TRect& dest) const { TRecordingPlayer(*this, target, dest).Run(); }

// ---- The recorder

TClipShape TakePathShape(TQtDevice& device) {
    // Clearing the clip first leaves the path's shape as the only entry. SelectClipPath ends in
    // IntersectClip, which creates the list and appends the shape, so there is a last entry to
    // read. The second clearing keeps the shadow free of clips.
    device.SelectClipRegion(std::nullopt);
    device.SelectClipPath();
    TClipShape shape = device.GetClipRegion()->Shapes.back();
    device.SelectClipRegion(std::nullopt);
    return shape;
}

TRecordCanvas::TRecordCanvas(const TRect& bounds, bool white)
    : FShadow(std::make_unique<TQtDevice>(1, 1)) {
    TRect b = bounds;
    // Bounds with no width or height, or reversed ones, grow to one unit, so a recording always
    // has a size.
    if (b.Right <= b.Left) b.Right = b.Left + 1;
    if (b.Bottom <= b.Top) b.Bottom = b.Top + 1;
    FRecording.reset(new TRecording(b));
    // Must be taken before the first command, as playback starts from this state.
    FRecording->FFirst = SaveState();
    if (white) PatBlt(b); // the default brush is solid white
}

TRecordCanvas::~TRecordCanvas() = default;

std::shared_ptr<const TRecording> TRecordCanvas::Finish() {
    // The bounds are read from done afterwards, because the move has emptied FRecording. The new
    // recording starts from the current state, so a pen selected before Finish still applies in
    // the next one without being selected again. No white background is added to it.
    std::shared_ptr<const TRecording> done = std::move(FRecording);
    FRecording.reset(new TRecording(done->FBounds));
    FRecording->FFirst = SaveState();
    return done;
}

// Builds the variant in place from the command struct, through the constructors that TCommand
// inherits.
template <typename C> void TRecordCanvas::Add(C&& command) { FRecording->FCommands.emplace_back(std::forward<C>(command)); }

std::unique_ptr<TPlotDevice> TRecordCanvas::CreateCompatible(int width, int height) {
    return std::make_unique<TRecordCanvas>(TRect{0, 0, std::max(width, 1), std::max(height, 1)}, true);
}

void TRecordCanvas::SelectPen(const TDevicePen& pen) {
    FPen = pen;
    FShadow->SelectPen(pen); // a path is widened with it
    Add(CPen{pen});
}

void TRecordCanvas::SelectBrush(const TDeviceBrush& brush) {
    // The shadow is not told of the brush, since text sizes, arc ends and path areas do not depend
    // on it. The same goes for colours, background and raster mode.
    FBrush = brush;
    Add(CBrush{brush});
}

void TRecordCanvas::SelectFont(const TDeviceFont& font) {
    FFont = font;
    // TextExtent measures on the shadow, so it needs each font that is selected here.
    FShadow->SelectFont(font);
    Add(CFont{font});
}

void TRecordCanvas::SetTextColor(TColor colour) { FTextColor = colour, Add(CValue{TValueOp::TextColor, colour}); }
void TRecordCanvas::SetTextAlign(uint32_t flags) {
    FTextAlign = flags;
    // Text added to a path is placed by its alignment, so the shadow has to know it.
    FShadow->SetTextAlign(flags);
    Add(CValue{TValueOp::TextAlign, flags});
}
void TRecordCanvas::SetTextCharExtra(int extra) {
    FCharExtra = extra;
    // The extra spacing changes text widths, which the shadow measures.
    FShadow->SetTextCharExtra(extra);
    Add(CValue{TValueOp::CharExtra, extra});
}
void TRecordCanvas::SetBkMode(int mode) { FBkMode = mode, Add(CValue{TValueOp::BkMode, mode}); }
void TRecordCanvas::SetBkColor(TColor colour) { FBkColor = colour, Add(CValue{TValueOp::BkColor, colour}); }
void TRecordCanvas::SetROP2(int mode) { FRop2 = mode, Add(CValue{TValueOp::Rop2, mode}); }

void TRecordCanvas::SetMapMode(int mode) {
    FMapMode = mode;
    if (mode == gdi::MM_TEXT) FWinOrg = {}, FWinExt = {1, 1}, FVpOrg = {}, FVpExt = {1, 1};
    // The shadow follows every mapping call, so that its paths and arc ends are worked out under
    // the recorder's current mapping.
    FShadow->SetMapMode(mode);
    Add(CValue{TValueOp::MapMode, mode});
}
void TRecordCanvas::SetWindowOrg(int x, int y) {
    FWinOrg = {x, y};
    FShadow->SetWindowOrg(x, y);
    Add(CPoint{TPointOp::WindowOrg, {x, y}});
}
void TRecordCanvas::SetViewportOrg(int x, int y) {
    FVpOrg = {x, y};
    FShadow->SetViewportOrg(x, y);
    Add(CPoint{TPointOp::ViewportOrg, {x, y}});
}
void TRecordCanvas::SetWindowExt(int cx, int cy) {
    // The field changes only under MM_ANISOTROPIC, and the shadow makes the same test itself. The
    // command is stored regardless, because the player repeats the test.
    if (FMapMode == gdi::MM_ANISOTROPIC) FWinExt = {cx, cy};
    FShadow->SetWindowExt(cx, cy);
    Add(CPoint{TPointOp::WindowExt, {cx, cy}});
}
void TRecordCanvas::SetViewportExt(int cx, int cy) {
    if (FMapMode == gdi::MM_ANISOTROPIC) FVpExt = {cx, cy};
    FShadow->SetViewportExt(cx, cy);
    Add(CPoint{TPointOp::ViewportExt, {cx, cy}});
}

void TRecordCanvas::SelectClipRegion(const std::optional<TDeviceRegion>& region) {
    // The clip is not passed to the shadow, which has to stay unclipped for TakePathShape.
    FClip = region;
    Add(CClipRegion{region});
}

void TRecordCanvas::IntersectClip(const TClipShape& shape) {
    if (!FClip) FClip.emplace();
    FClip->Shapes.push_back(shape);
    Add(CIntersectClip{shape});
}

void TRecordCanvas::MoveTo(int x, int y) {
    FPos = {x, y};
    FShadow->MoveTo(x, y);
    Add(CPoint{TPointOp::MoveTo, {x, y}});
}

void TRecordCanvas::LineTo(int x, int y) {
    FPos = {x, y};
    // Inside a path the shadow has to gain the segment; outside, moving it is enough to keep its
    // position equal to FPos.
    if (FInPath) FShadow->LineTo(x, y);
    else FShadow->MoveTo(x, y);
    Add(CPoint{TPointOp::LineTo, {x, y}});
}

void TRecordCanvas::Polyline(std::span<const TPoint> points) {
    // Outside a path the shadow has no use for figures, so they are only stored. The other figure
    // calls follow the same pattern.
    if (FInPath) FShadow->Polyline(points);
    Add(CPoly{false, std::vector<TPoint>(points.begin(), points.end())});
}

void TRecordCanvas::Polygon(std::span<const TPoint> points) {
    if (FInPath) FShadow->Polygon(points);
    Add(CPoly{true, std::vector<TPoint>(points.begin(), points.end())});
}

void TRecordCanvas::Rectangle(const TRect& r) {
    if (FInPath) FShadow->Rectangle(r);
    Add(CBox{TBoxOp::Rectangle, r});
}

void TRecordCanvas::RoundRect(const TRect& r, int cornerW, int cornerH) {
    if (FInPath) FShadow->RoundRect(r, cornerW, cornerH);
    Add(CBox{TBoxOp::RoundRect, r, cornerW, cornerH});
}

void TRecordCanvas::Ellipse(const TRect& r) {
    if (FInPath) FShadow->Ellipse(r);
    Add(CBox{TBoxOp::Ellipse, r});
}

void TRecordCanvas::Arc(const TRect& r, TPoint start, TPoint end) {
    if (FInPath) FShadow->Arc(r, start, end);
    Add(CArc{TArcOp::Arc, r, start, end});
}

void TRecordCanvas::Pie(const TRect& r, TPoint start, TPoint end) {
    if (FInPath) FShadow->Pie(r, start, end);
    Add(CArc{TArcOp::Pie, r, start, end});
}

void TRecordCanvas::ArcTo(const TRect& r, TPoint start, TPoint end, TArcDirection direction) {
    // The shadow finds where the arc ends, as the Qt device does.
    FShadow->MoveTo(FPos.X, FPos.Y);
    FShadow->ArcTo(r, start, end, direction);
    // The shadow has the same mapping, so its position can be taken over in logical units. This is
    // needed outside a path too, which is why FInPath is not tested here.
    FPos = FShadow->CurrentPosition();
    Add(CArc{TArcOp::ArcTo, r, start, end, direction});
}

void TRecordCanvas::PatBlt(const TRect& r) { Add(CBox{TBoxOp::PatBlt, r}); }

void TRecordCanvas::SetPixel(int x, int y, TColor colour) { Add(CPixel{{x, y}, colour}); }

void TRecordCanvas::TextOut(int x, int y, std::string_view utf8) {
    if (FInPath) FShadow->TextOut(x, y, utf8);
    Add(CText{{x, y}, std::string(utf8)});
}

TSize TRecordCanvas::TextExtent(std::string_view utf8) { return FShadow->TextExtent(utf8); }

void TRecordCanvas::StretchImage(const TRect& r, const TDeviceImage& image) {
    if (image.Empty()) return;
    // The image is copied, so the caller may change or free its own after the call.
    Add(CImage{r, std::make_shared<const TDeviceImage>(image)});
}

void TRecordCanvas::StretchImageToQuad(const TQuad& quad, const TDeviceImage& image, const TRect& source) {
    if (image.Empty()) return;
    // Keeps the last image, so that a picture drawn as 100 quadrilaterals is stored once and not
    // 100 times. A different image replaces it here, while earlier commands hold on to theirs
    // through their shared pointers.
    if (!FQuadImage || !(*FQuadImage == image)) FQuadImage = std::make_shared<const TDeviceImage>(image);
    Add(CImageQuad{quad, source, FQuadImage});
}

void TRecordCanvas::CopyFrom(int x, int y, TPlotDevice& source) {
    // Playing a recorder into itself would append to the command list while it is being walked.
    if (&source == this) return;
    if (auto* recorder = dynamic_cast<TRecordCanvas*>(&source)) {
        const TRecording& r = recorder->Recording();
        // The source's commands are played into this recorder and stored as commands again, so
        // they still scale when this recording is played.
        r.PlayBack(*this, {x, y, int(ClampPixel(double(x) + r.Width())), int(ClampPixel(double(y) + r.Height()))});
        return;
    }
    // Only a Qt device with its own image can be copied, and it is stored as pixels; other sources
    // add nothing.
    if (auto* qt = dynamic_cast<TQtDevice*>(&source); qt && qt->Image()) {
        const QImage& image = *qt->Image();
        StretchImage({x, y, ClampPixel(double(x) + image.width()), ClampPixel(double(y) + image.height())},
                     DeviceImageOf(image));
    }
}

void TRecordCanvas::BeginPath() {
    FInPath = true;
    // The shadow is moved first, so that its path starts from the recorder's current position.
    FShadow->MoveTo(FPos.X, FPos.Y);
    FShadow->BeginPath();
    Add(CPath{TPathOp::Begin});
}

void TRecordCanvas::EndPath() {
    FInPath = false;
    // The shadow keeps the finished path, since WidenPath or SelectClipPath may still follow.
    FShadow->EndPath();
    Add(CPath{TPathOp::End});
}

void TRecordCanvas::StrokePath() {
    FInPath = false;
    // An empty path replaces the one the shadow holds without painting anything, so a later
    // SelectClipPath cannot pick up the old outline.
    FShadow->BeginPath(); // the path is spent
    FShadow->EndPath();
    Add(CPath{TPathOp::Stroke});
}

void TRecordCanvas::FillPath() {
    FInPath = false;
    FShadow->BeginPath();
    FShadow->EndPath();
    Add(CPath{TPathOp::Fill});
}

void TRecordCanvas::StrokeAndFillPath() {
    FInPath = false;
    FShadow->BeginPath();
    FShadow->EndPath();
    Add(CPath{TPathOp::StrokeAndFill});
}

void TRecordCanvas::WidenPath() {
    // The shadow widens with the pen that SelectPen passed to it, so the clip area taken later
    // matches the widened path.
    FShadow->WidenPath();
    Add(CPath{TPathOp::Widen});
}

void TRecordCanvas::SelectClipPath() {
    FInPath = false;
    // The area is worked out now to keep FClip current, but the command carries only the op: on
    // playback the target takes the clip from the path it has built itself.
    const TClipShape shape = TakePathShape(*FShadow);
    if (!FClip) FClip.emplace();
    FClip->Shapes.push_back(shape);
    Add(CPath{TPathOp::Clip});
}

} // namespace sx
