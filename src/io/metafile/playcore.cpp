/*
 * Turns drawing calls in logical units into operations in raster pixels, appended to a picture. A
 * shape method maps its points through Dev, builds a path and hands it to Emit, which either adds
 * it to the open path or stores an operation with a snapshot of pen, brush and clipping. The state
 * Dc holds the mapping fields, so whoever changes them must call MappingChanged before the next
 * point is mapped. Clipping states and images live in the picture's own lists, and operations
 * refer to them by index. Totals of points, image bytes and operations run on over the whole
 * playing, and passing a limit throws.
 */
#include "io/metafile/playcore.h"

#include "core/dib/dibread.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace sx::metafile {

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double CoordLimit = 1e6; // pixels; past it a point is pulled in
constexpr int64_t MaxClipStepsTotal = 2'000'000;

// Segs and Points run side by side: Move and Line own one point, Cubic three and Close none. A
// segment added without its points would shift those of the segments after it.
void Add(TMfPath& path, TMfSeg seg, TMfPoint p) {
    path.Segs.push_back(seg);
    path.Points.push_back(p);
}

void AddCubic(TMfPath& path, TMfPoint c1, TMfPoint c2, TMfPoint end) {
    path.Segs.push_back(TMfSeg::Cubic);
    path.Points.insert(path.Points.end(), {c1, c2, end});
}

// A second Close in a row is dropped, and an empty path stays empty, so callers may close without
// looking first.
void Close(TMfPath& path) {
    if (!path.Empty() && path.Segs.back() != TMfSeg::Close) path.Segs.push_back(TMfSeg::Close);
}

void Append(TMfPath& to, const TMfPath& from) {
    to.Segs.insert(to.Segs.end(), from.Segs.begin(), from.Segs.end());
    to.Points.insert(to.Points.end(), from.Points.begin(), from.Points.end());
}

// Puts the edges in ascending order. The shape methods rely on it when they take widths and radii
// as Right - Left and Bottom - Top, which then can't be negative.
TRect Normal(TRect r) {
    if (r.Left > r.Right) std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
    return r;
}

TMfClipMode ModeOf(uint32_t mode) {
    switch (mode) {
    case RGN_AND: return TMfClipMode::Intersect;
    case RGN_OR: return TMfClipMode::Unite;
    case RGN_XOR: return TMfClipMode::Xor;
    case RGN_DIFF: return TMfClipMode::Exclude;
    case RGN_COPY: return TMfClipMode::Copy;
    default: Fail("unknown clipping mode " + std::to_string(mode));
    }
}

// The lead byte takes the top bits and each following byte six more. U+20AC falls in the
// three-byte range and gives E2 82 AC.
void PutUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

void Fail(const std::string& message) { throw EPxImageError("Metafile: " + message); }

// The four bytes are copied into the float, as reading them through a cast pointer would break the
// aliasing rules. NaN and infinity are refused here, so the value handed on is finite.
double TRecord::F32(size_t offset) const {
    const uint32_t bits = U32(offset);
    float f;
    std::memcpy(&f, &bits, 4);
    if (!std::isfinite(f)) Fail(FName + " has a number out of range");
    return f;
}

// Mapping by the result equals mapping by a and then by b, so the order matters. With a doubling
// and b shifting x by 10, x = 3 gives 16; the other way round it would give 26.
TXform Compose(const TXform& a, const TXform& b) {
    return TXform{a.M11 * b.M11 + a.M12 * b.M21, a.M11 * b.M12 + a.M12 * b.M22,
                  a.M21 * b.M11 + a.M22 * b.M21, a.M21 * b.M12 + a.M22 * b.M22,
                  a.Dx * b.M11 + a.Dy * b.M21 + b.Dx, a.Dx * b.M12 + a.Dy * b.M22 + b.Dy};
}

// Stops at n bytes or at the first zero byte, whichever comes first. From 0xA0 up a byte equals
// its Unicode number, so just the 32 codes below that need the table.
std::string AnsiToUtf8(const uint8_t* s, size_t n) {
    // The printable characters Windows-1252 puts at 0x80 - 0x9F.
    static constexpr uint16_t High[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                          0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    std::string out;
    for (size_t i = 0; i < n && s[i]; ++i) PutUtf8(out, s[i] >= 0x80 && s[i] < 0xA0 ? High[s[i] - 0x80] : s[i]);
    return out;
}

// Reads up to 2 * units bytes and stops early at a zero unit. Surrogates that don't form a pair
// become U+FFFD, so the output stays valid UTF-8.
std::string Utf16ToUtf8(const uint8_t* s, size_t units) {
    std::string out;
    for (size_t i = 0; i < units; ++i) {
        uint32_t c = codec::Le16(s + 2 * i);
        if (c == 0) break;
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
            const uint32_t lo = codec::Le16(s + 2 * i + 2);
            if (lo >= 0xDC00 && lo < 0xE000) {
                // Each half carries ten bits. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600,
                // and the extra step of i skips the low half.
                c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                ++i;
            } else {
                // i isn't advanced here, so the unit after the unpaired high half is read on its
                // own in the next round.
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c < 0xE000) {
            // Reached by a low half without a high one before it, and by a high half that is the
            // last unit.
            c = 0xFFFD;
        }
        PutUtf8(out, c);
    }
    return out;
}

// The picture is held by reference and must outlive the player. The table gets its full size here
// with every slot empty, and doesn't grow later.
TMfPlayer::TMfPlayer(TMfPicture& picture, const TMfDevice& device, size_t objectSlots)
    : FPicture(picture), FDevice(device), FObjects(objectSlots) {}

// Solid, null and hatched are the styles 0 to 2 and pass as they are. The colour keeps its low 24
// bits, and hatches 0 to 5 are kept.
TMfBrush LogBrush(uint32_t style, uint32_t colour, uint32_t hatch) {
    return TMfBrush{style > BS_HATCHED ? uint32_t(BS_SOLID) : style, colour & 0xFFFFFF, hatch > 5 ? 0 : hatch, -1};
}

// ---- Mapping

void TMfPlayer::SetExtent(bool window, TMfPoint extent) {
    if (extent.X == 0 || extent.Y == 0) return;
    (window ? Dc.WinExt : Dc.VpExt) = extent;
    MappingChanged();
}

void TMfPlayer::ScaleExtent(bool window, double xNum, double xDen, double yNum, double yDen) {
    if (xDen == 0 || yDen == 0 || xNum == 0 || yNum == 0) return;
    TMfPoint& e = window ? Dc.WinExt : Dc.VpExt;
    e.X = e.X * xNum / xDen;
    e.Y = e.Y * yNum / yDen;
    MappingChanged();
}

// Builds the whole way from logical units to pixels as one transform and caches it in FMap until
// MappingChanged. Points pass the world transform, then the window and viewport, then the stretch
// of the device frame over the raster.
void TMfPlayer::UpdateMap() {
    double sx = 1, sy = 1;
    switch (Dc.MapMode) {
    // For the fixed modes the factors are first millimetres per logical unit; y is negative
    // because these modes count upwards. They become device units further down: 100 units of
    // MM_LOENGLISH are 25.4 mm, or 96 units at the default 96 / 25.4 per mm.
    case MM_LOMETRIC: sx = 0.1, sy = -0.1; break;
    case MM_HIMETRIC: sx = 0.01, sy = -0.01; break;
    case MM_LOENGLISH: sx = 0.254, sy = -0.254; break;
    case MM_HIENGLISH: sx = 0.0254, sy = -0.0254; break;
    case MM_TWIPS: sx = 25.4 / 1440, sy = -25.4 / 1440; break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
        sx = Dc.VpExt.X / Dc.WinExt.X;
        sy = Dc.VpExt.Y / Dc.WinExt.Y;
        if (Dc.MapMode == MM_ISOTROPIC) {
            // The smaller scale serves both axes, and each axis keeps its own direction: factors 2
            // and -3 become 2 and -2.
            const double m = std::min(std::fabs(sx), std::fabs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        break;
    default: break; // MM_TEXT
    }
    if (Dc.MapMode >= MM_LOMETRIC && Dc.MapMode <= MM_TWIPS) {
        sx *= FDevice.UnitsPerMmX;
        sy *= FDevice.UnitsPerMmY;
    }
    // Works out as (x - WinOrg.X) * sx + VpOrg.X, and likewise for y.
    const TXform page{sx, 0, 0, sy, Dc.VpOrg.X - Dc.WinOrg.X * sx, Dc.VpOrg.Y - Dc.WinOrg.Y * sy};
    const double kx = FPicture.Width / FDevice.FrameWidth, ky = FPicture.Height / FDevice.FrameHeight;
    const TXform final{kx, 0, 0, ky, -FDevice.FrameLeft * kx, -FDevice.FrameTop * ky};
    FMap = Compose(Compose(Dc.World, page), final);
    // A frame of zero width or height makes the stretch infinite or NaN. Such a mapping is stopped
    // here before FMapValid is set.
    for (double v : {FMap.M11, FMap.M12, FMap.M21, FMap.M22, FMap.Dx, FMap.Dy})
        if (!std::isfinite(v)) Fail("the mapping of logical to device units is out of range");
    FMapValid = true;
}

TMfPoint TMfPlayer::ToRaster(TMfPoint p) {
    if (!FMapValid) UpdateMap();
    TMfPoint d = FMap.Map(p);
    // Tested before the clamp, which would turn an infinite value into an ordinary one at the
    // limit.
    if (!std::isfinite(d.X) || !std::isfinite(d.Y)) Fail("a coordinate is out of range");
    d.X = std::clamp(d.X, -CoordLimit, CoordLimit);
    d.Y = std::clamp(d.Y, -CoordLimit, CoordLimit);
    return d;
}

// The root of the area scale, so an uneven mapping gets the geometric mean: axis scales 2 and 8
// give 4. Taking the absolute value lets mirrored mappings through.
double TMfPlayer::ScaleOf() {
    if (!FMapValid) UpdateMap();
    return std::sqrt(std::fabs(FMap.Det()));
}

// Copies Dc alone. The open path and the object table are outside it, so Restore doesn't bring
// them back.
void TMfPlayer::Save() {
    if (FSaved.size() >= size_t(MaxSavedStates)) Fail("too many saved states");
    FSaved.push_back(Dc);
}

void TMfPlayer::Restore(int relative) {
    // Gives an index into FSaved. With three states saved, -1 and 3 both mean index 2, and -3 and
    // 1 mean index 0; 0 gives -1 and is ignored.
    const int64_t target = relative < 0 ? int64_t(FSaved.size()) + relative : int64_t(relative) - 1;
    if (target < 0 || target >= int64_t(FSaved.size())) return; // nothing saved there: the call fails quietly
    Dc = FSaved[size_t(target)];
    // The restored state leaves the stack together with those saved after it, so the same level
    // can't be restored twice without a new Save.
    FSaved.resize(size_t(target));
    MappingChanged();
}

// ---- Objects

TMfObject& TMfPlayer::ObjectAt(size_t index, const char* record) {
    if (index >= FObjects.size())
        Fail(std::string(record) + " names object " + std::to_string(index) + " of a table of " +
             std::to_string(FObjects.size()));
    return FObjects[index];
}

// Doesn't reserve the slot. The caller has to set its Kind before asking again, or it gets the
// same index.
size_t TMfPlayer::FreeSlot(const char* record) {
    for (size_t i = 0; i < FObjects.size(); ++i)
        if (FObjects[i].Kind == TMfObject::okNone) return i;
    Fail(std::string(record) + " finds the object table full");
}

// Pens, brushes and fonts are copied into Dc, so deleting or replacing the object afterwards
// doesn't change what is selected. A region replaces the clipping at once, mapped as it stands at
// this moment.
void TMfPlayer::Select(size_t index, const char* record) {
    TMfObject& o = ObjectAt(index, record);
    switch (o.Kind) {
    case TMfObject::okPen: Dc.Pen = o.Pen; break;
    case TMfObject::okBrush: Dc.Brush = o.Brush; break;
    case TMfObject::okFont: Dc.Font = o.Font; break;
    case TMfObject::okRegion: ClipRegion(o.Rects, RGN_COPY, false); break;
    case TMfObject::okOther: break;
    case TMfObject::okNone: Fail(std::string(record) + " selects object " + std::to_string(index) + ", which is empty");
    }
}

// A default object has the kind okNone, which is how FreeSlot finds the slot again. Deleting an
// empty slot changes nothing.
void TMfPlayer::Delete(size_t index, const char* record) { ObjectAt(index, record) = TMfObject{}; }

// A null bits pointer passes an empty TDibBits to the reader, for pixels that follow the header
// and colour table. Reader errors are thrown again as a metafile error that names the record.
int TMfPlayer::AddDib(const uint8_t* dib, size_t dibSize, const uint8_t* bits, size_t bitsSize, const char* record) {
    auto bitmap = std::make_shared<TPxBitmap>();
    try {
        ReadDIBToPxBitmap(dib, dibSize, *bitmap, bits ? TDibBits{bits, bitsSize} : TDibBits{});
    } catch (const EDibError& e) {
        Fail(std::string(record) + ": " + e.what());
    }
    // A running total over the bitmaps added here, at three bytes a pixel: 1000 x 1000 adds
    // 3,000,000. The width is widened first so that the product can't overflow an int.
    FImageBytes += int64_t(bitmap->GetWidth()) * bitmap->GetHeight() * 3;
    if (FImageBytes > IOMaxImageBytes) Fail(std::string(record) + ": the bitmaps pass the image size limit");
    FPicture.Images.push_back(std::move(bitmap));
    return int(FPicture.Images.size() - 1);
}

// ---- Shapes

void TMfPlayer::AddPoints(size_t n) {
    FPoints += int64_t(n);
    if (FPoints > MaxPathPoints) Fail("the drawing passes " + std::to_string(MaxPathPoints) + " points");
}

TMfPen TMfPlayer::PenOf(const TLogPen& pen) {
    TMfPen p;
    p.Colour = pen.Colour & 0xFFFFFF;
    p.Style = pen.Style & PS_STYLE_MASK;
    // Must come before the next test: PS_INSIDEFRAME is greater than PS_NULL and would otherwise
    // turn dotted.
    if (p.Style == PS_INSIDEFRAME) p.Style = PS_SOLID;
    if (p.Style > PS_NULL) p.Style = PS_DOT; // alternate and user styles: dotted
    p.Cap = pen.Style & PS_ENDCAP_MASK;
    p.Join = pen.Style & PS_JOIN_MASK;
    // Caps the width in pixels; a picture of 100 x 50 allows 600.
    const double limit = 4.0 * (FPicture.Width + FPicture.Height);
    p.Width = pen.Cosmetic ? 0 : std::min(std::fabs(pen.Width) * ScaleOf(), limit);
    return p;
}

// Copies what Dc holds now, so later changes of state don't touch operations already made. The
// clipping goes in as an index, which is why PushClip adds a new list instead of changing an old
// one.
TMfOp TMfPlayer::NewOp(TMfOpKind kind) const {
    TMfOp op;
    op.Kind = kind;
    op.Clip = Dc.Clip;
    op.Rop2 = Dc.Rop2;
    op.BkColour = Dc.BkColour & 0xFFFFFF;
    op.BkOpaque = Dc.BkMode == OPAQUE;
    return op;
}

void TMfPlayer::Push(TMfOp&& op) {
    if (FPicture.Ops.size() >= MaxOps) Fail("the drawing passes " + std::to_string(MaxOps) + " operations");
    FPicture.Ops.push_back(std::move(op));
}

// The common end of the shape methods; path is moved from. While a path is open, fill, stroke, pen
// and brush are ignored, since DrawPath decides on them later. Otherwise a null brush or null pen
// drops its half, and a shape left with neither is not stored or counted.
void TMfPlayer::Emit(TMfPath&& path, bool fill, bool stroke) {
    if (path.Empty()) return;
    if (FInPath) {
        AddPoints(path.Points.size());
        Append(FPath, path);
        return;
    }
    fill = fill && Dc.Brush.Style != BS_NULL;
    stroke = stroke && (Dc.Pen.Style & PS_STYLE_MASK) != PS_NULL;
    if (!fill && !stroke) return;
    AddPoints(path.Points.size());
    TMfOp op = NewOp(TMfOpKind::Shape);
    op.Path = std::move(path);
    op.Fill = fill;
    op.Stroke = stroke;
    op.Winding = Dc.PolyFill == WINDING;
    op.Pen = PenOf(Dc.Pen);
    op.Brush = Dc.Brush;
    op.Brush.Colour &= 0xFFFFFF;
    Push(std::move(op));
}

// The current position stays logical, while the path gets the point mapped now, so a later change
// of mapping moves the one and not the other.
void TMfPlayer::MoveTo(TMfPoint p) {
    Dc.Cur = p;
    if (FInPath) Add(FPath, TMfSeg::Move, Dev(p));
}

void TMfPlayer::LineTo(TMfPoint p) {
    TMfPath path;
    // A Move is needed unless the open path has an unfinished figure for the line to continue.
    // Another Move there would split the figure, and a fill or Close would then work on the
    // pieces.
    if (!FInPath || FPath.Empty() || FPath.Segs.back() == TMfSeg::Close) Add(path, TMfSeg::Move, Dev(Dc.Cur));
    Add(path, TMfSeg::Line, Dev(p));
    Dc.Cur = p;
    Emit(std::move(path), false, true);
}

void TMfPlayer::Poly(const std::vector<TMfPoint>& points, bool closed) {
    PolyPoly(points, {uint32_t(points.size())}, closed);
}

// All figures go into a single path, so the polygon fill mode applies across them and an inner one
// can cut a hole.
void TMfPlayer::PolyPoly(const std::vector<TMfPoint>& points, const std::vector<uint32_t>& counts, bool closed) {
    TMfPath path;
    size_t at = 0;
    for (uint32_t n : counts) {
        // at never passes points.size(), so the subtraction can't wrap round, whereas the sum at +
        // n would need a check of its own.
        if (n > points.size() - at) Fail("a polygon count passes its points");
        if (n >= 2) {
            Add(path, TMfSeg::Move, Dev(points[at]));
            for (size_t i = 1; i < n; ++i) Add(path, TMfSeg::Line, Dev(points[at + i]));
            if (closed) Close(path);
        }
        // Figures of fewer than two points draw nothing but still use up their points: with counts
        // 4, 1 and 3 the last figure starts at index 5.
        at += n;
    }
    Emit(std::move(path), closed, true);
}

void TMfPlayer::PolyBezier(const std::vector<TMfPoint>& points, bool to) {
    TMfPath path;
    size_t i = 0;
    if (to) {
        // Has to be taken before the loop, which moves Dc.Cur to the end of each curve.
        Add(path, TMfSeg::Move, Dev(Dc.Cur));
    } else {
        if (points.size() < 4) return;
        Add(path, TMfSeg::Move, Dev(points[0]));
        i = 1;
    }
    // Takes whole groups of three and leaves a remainder unused: six points without `to` give one
    // curve, and the last two are ignored.
    for (; i + 3 <= points.size(); i += 3) {
        AddCubic(path, Dev(points[i]), Dev(points[i + 1]), Dev(points[i + 2]));
        if (to) Dc.Cur = points[i + 2];
    }
    if (to && FInPath && !FPath.Empty() && FPath.Segs.back() != TMfSeg::Close) {
        path.Segs.erase(path.Segs.begin()); // continue the open figure
        path.Points.erase(path.Points.begin());
    }
    Emit(std::move(path), false, true);
}

void TMfPlayer::PolyLineTo(const std::vector<TMfPoint>& points) {
    if (points.empty()) return;
    TMfPath path;
    if (!FInPath || FPath.Empty() || FPath.Segs.back() == TMfSeg::Close) Add(path, TMfSeg::Move, Dev(Dc.Cur));
    for (const TMfPoint& p : points) Add(path, TMfSeg::Line, Dev(p));
    Dc.Cur = points.back();
    Emit(std::move(path), false, true);
}

void TMfPlayer::Rectangle(TRect r) {
    r = Normal(r);
    TMfPoint c[4] = {Dev({r.Left, r.Top}), Dev({r.Right, r.Top}), Dev({r.Right, r.Bottom}), Dev({r.Left, r.Bottom})};
    // Without a pen GDI fills one pixel less to the right and below (the
    // edge the pen would have covered); for a box the mapping keeps upright.
    if (!FInPath && (Dc.Pen.Style & PS_STYLE_MASK) == PS_NULL && c[0].Y == c[1].Y && c[0].X == c[3].X) {
        // The larger coordinate is looked up on the raster because a mirrored mapping can put the
        // logical left edge on the right.
        const double right = std::max(c[0].X, c[1].X), bottom = std::max(c[0].Y, c[3].Y);
        // A side of one pixel or less keeps its size, or the box would vanish: 10 x 1 becomes 9 x
        // 1.
        const bool wide = std::fabs(c[1].X - c[0].X) > 1, high = std::fabs(c[3].Y - c[0].Y) > 1;
        for (TMfPoint& p : c) {
            if (wide && p.X == right) p.X -= 1;
            if (high && p.Y == bottom) p.Y -= 1;
        }
    }
    TMfPath path;
    Add(path, TMfSeg::Move, c[0]);
    for (int i = 1; i < 4; ++i) Add(path, TMfSeg::Line, c[i]);
    Close(path);
    Emit(std::move(path), true, true);
}

void TMfPlayer::ArcSegs(TMfPath& path, TMfPoint c, double rx, double ry, double a0, double sweep) {
    // One piece for each quarter turn begun, so a full turn gets four. The small subtraction keeps
    // rounding from making two pieces of an exact quarter, and the minimum of one avoids dividing
    // by zero when sweep is 0.
    const int n = std::max(1, int(std::ceil(std::fabs(sweep) / (Pi / 2) - 1e-9)));
    // k is the length of the control arms relative to the radius, about 0.5523 for a quarter. For
    // a negative sweep d and k turn negative too, which points the arms the other way without a
    // separate case.
    const double d = sweep / n, k = 4.0 / 3.0 * std::tan(d / 4);
    auto at = [&](double a) { return TMfPoint{c.X + rx * std::cos(a), c.Y + ry * std::sin(a)}; };
    for (int i = 0; i < n; ++i) {
        const double a = a0 + d * i, b = a + d;
        const TMfPoint p0 = at(a), p3 = at(b);
        const TMfPoint p1{p0.X - k * rx * std::sin(a), p0.Y + k * ry * std::cos(a)};
        const TMfPoint p2{p3.X + k * rx * std::sin(b), p3.Y - k * ry * std::cos(b)};
        // The curve is worked out in logical units and its control points are mapped afterwards.
        // An affine mapping keeps Béziers exact, so rotated and skewed ellipses need nothing more.
        AddCubic(path, Dev(p1), Dev(p2), Dev(p3));
    }
}

void TMfPlayer::Ellipse(TRect r) {
    r = Normal(r);
    const TMfPoint c{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    const double rx = (r.Right - r.Left) / 2, ry = (r.Bottom - r.Top) / 2;
    TMfPath path;
    // The point at angle 0, where the full turn begins; ArcSegs adds no Move of its own.
    Add(path, TMfSeg::Move, Dev({c.X + rx, c.Y}));
    ArcSegs(path, c, rx, ry, 0, 2 * Pi);
    Close(path);
    Emit(std::move(path), true, true);
}

void TMfPlayer::RoundRect(TRect r, double cw, double ch) {
    r = Normal(r);
    // The corner ellipse is held to half the box, so opposite corners meet but don't overlap: a
    // 100 x 40 box with corners of 60 x 60 gets radii 30 and 20.
    const double rx = std::min(std::fabs(cw) / 2, (r.Right - r.Left) / 2);
    const double ry = std::min(std::fabs(ch) / 2, (r.Bottom - r.Top) / 2);
    TMfPath path;
    Add(path, TMfSeg::Move, Dev({r.Left + rx, r.Top}));
    Add(path, TMfSeg::Line, Dev({r.Right - rx, r.Top}));
    // The corners follow in order of rising angle, top right first, each sweeping a quarter from
    // where the edge before it ended. -Pi / 2 is the side of r.Top.
    ArcSegs(path, {r.Right - rx, r.Top + ry}, rx, ry, -Pi / 2, Pi / 2);
    Add(path, TMfSeg::Line, Dev({r.Right, r.Bottom - ry}));
    ArcSegs(path, {r.Right - rx, r.Bottom - ry}, rx, ry, 0, Pi / 2);
    Add(path, TMfSeg::Line, Dev({r.Left + rx, r.Bottom}));
    ArcSegs(path, {r.Left + rx, r.Bottom - ry}, rx, ry, Pi / 2, Pi / 2);
    Add(path, TMfSeg::Line, Dev({r.Left, r.Top + ry}));
    ArcSegs(path, {r.Left + rx, r.Top + ry}, rx, ry, Pi, Pi / 2);
    Close(path);
    Emit(std::move(path), true, true);
}

void TMfPlayer::Arc(TArcKind kind, TRect r, TMfPoint start, TMfPoint end) {
    r = Normal(r);
    const TMfPoint c{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    const double rx = (r.Right - r.Left) / 2, ry = (r.Bottom - r.Top) / 2;
    if (rx <= 0 || ry <= 0) return;
    // start and end need not lie on the ellipse; they give the direction from the centre. Crossing
    // in the radii turns that direction into the ellipse's parameter: with radii 2 and 1 the
    // offset (2, 1) gives atan2(2, 2), 45 degrees. The early return above keeps both radii above
    // zero.
    const double a0 = std::atan2((start.Y - c.Y) * rx, (start.X - c.X) * ry);
    const double a1 = std::atan2((end.Y - c.Y) * rx, (end.X - c.X) * ry);
    // Counter-clockwise as seen on the raster (y down): decreasing angles,
    // unless the mapping mirrors the picture.
    if (!FMapValid) UpdateMap();
    // Clockwise and a mirroring mapping each reverse the direction, and together they cancel out.
    const bool decreasing = !Dc.Clockwise != (FMap.Det() < 0);
    // Brought to the sign of the direction: from 0 to a quarter turn with decreasing angles
    // becomes minus three quarters. Equal start and end directions give the whole ellipse, not an
    // empty arc.
    double sweep = a1 - a0;
    if (decreasing) {
        while (sweep > 0) sweep -= 2 * Pi;
        if (sweep > -1e-12) sweep = -2 * Pi;
    } else {
        while (sweep < 0) sweep += 2 * Pi;
        if (sweep < 1e-12) sweep = 2 * Pi;
    }
    const TMfPoint from{c.X + rx * std::cos(a0), c.Y + ry * std::sin(a0)};
    TMfPath path;
    switch (kind) {
    case TArcKind::Arc:
        Add(path, TMfSeg::Move, Dev(from));
        break;
    case TArcKind::ArcTo:
        if (!FInPath || FPath.Empty() || FPath.Segs.back() == TMfSeg::Close) Add(path, TMfSeg::Move, Dev(Dc.Cur));
        Add(path, TMfSeg::Line, Dev(from));
        // The position moves to where the arc ends on the ellipse, not to the given end point, and
        // after the old one has served for the Move above.
        Dc.Cur = {c.X + rx * std::cos(a0 + sweep), c.Y + ry * std::sin(a0 + sweep)};
        break;
    case TArcKind::Pie:
        Add(path, TMfSeg::Move, Dev(c));
        Add(path, TMfSeg::Line, Dev(from));
        break;
    case TArcKind::Chord:
        Add(path, TMfSeg::Move, Dev(from));
        break;
    }
    ArcSegs(path, c, rx, ry, a0, sweep);
    const bool closed = kind == TArcKind::Pie || kind == TArcKind::Chord;
    if (closed) Close(path);
    Emit(std::move(path), closed, true);
}

void TMfPlayer::AngleArc(TMfPoint c, double radius, double startDeg, double sweepDeg) {
    if (!std::isfinite(startDeg) || !std::isfinite(sweepDeg)) Fail("EMR_ANGLEARC has an angle out of range");
    // Angles count counter-clockwise while y grows downwards, hence the minus signs. Around (0, 0)
    // with radius 10, start 0 and sweep 90, the arc runs from (10, 0) to (0, -10).
    const double a0 = -startDeg * Pi / 180;
    // Held to one full turn either way, so a huge sweep can't ask ArcSegs for a huge number of
    // pieces. A sweep of 0 leaves just the line to the start point.
    const double sweep = -std::clamp(sweepDeg, -360.0, 360.0) * Pi / 180;
    TMfPath path;
    if (!FInPath || FPath.Empty() || FPath.Segs.back() == TMfSeg::Close) Add(path, TMfSeg::Move, Dev(Dc.Cur));
    Add(path, TMfSeg::Line, Dev({c.X + radius * std::cos(a0), c.Y + radius * std::sin(a0)}));
    if (sweep != 0) ArcSegs(path, c, radius, radius, a0, sweep);
    Dc.Cur = {c.X + radius * std::cos(a0 + sweep), c.Y + radius * std::sin(a0 + sweep)};
    Emit(std::move(path), false, true);
}

// Makes one closed figure per rectangle, all in one path. Device units skip the world, window and
// viewport mapping and get just the stretch of the frame that UpdateMap applies last.
TMfPath TMfPlayer::RectsPath(const TRegion& rects, bool deviceUnits) {
    TMfPath path;
    const double kx = FPicture.Width / FDevice.FrameWidth, ky = FPicture.Height / FDevice.FrameHeight;
    auto map = [&](double x, double y) {
        if (!deviceUnits) return Dev({x, y});
        return TMfPoint{std::clamp((x - FDevice.FrameLeft) * kx, -CoordLimit, CoordLimit),
                        std::clamp((y - FDevice.FrameTop) * ky, -CoordLimit, CoordLimit)};
    };
    for (TRect r : rects) {
        r = Normal(r);
        Add(path, TMfSeg::Move, map(r.Left, r.Top));
        Add(path, TMfSeg::Line, map(r.Right, r.Top));
        Add(path, TMfSeg::Line, map(r.Right, r.Bottom));
        Add(path, TMfSeg::Line, map(r.Left, r.Bottom));
        Close(path);
    }
    return path;
}

// Does nothing while a path is open, since Emit would add the rectangles to that path. Emit reads
// the brush from Dc, so the given one is put there for the call and the old one restored.
void TMfPlayer::FillRects(const TRegion& rects, const TMfBrush& brush, bool deviceUnits) {
    if (FInPath) return;
    const TMfBrush keptBrush = Dc.Brush;
    const TLogPen keptPen = Dc.Pen;
    Dc.Brush = brush;
    Dc.Pen.Style = PS_NULL;
    Emit(RectsPath(rects, deviceUnits), true, false);
    Dc.Brush = keptBrush;
    Dc.Pen = keptPen;
}

// Fills the one raster pixel that holds the point, whatever the scale: (3.7, 5.2) covers x 3 to 4
// and y 5 to 6. It goes past Emit, so the selected brush and pen don't matter, and has to count
// its points itself.
void TMfPlayer::Pixel(TMfPoint p, uint32_t colour) {
    if (FInPath) return;
    const TMfPoint d = Dev(p);
    const double x = std::floor(d.X), y = std::floor(d.Y);
    TMfPath path;
    Add(path, TMfSeg::Move, {x, y});
    Add(path, TMfSeg::Line, {x + 1, y});
    Add(path, TMfSeg::Line, {x + 1, y + 1});
    Add(path, TMfSeg::Line, {x, y + 1});
    Close(path);
    AddPoints(path.Points.size());
    TMfOp op = NewOp(TMfOpKind::Shape);
    op.Path = std::move(path);
    op.Fill = true;
    op.Brush = TMfBrush{BS_SOLID, colour & 0xFFFFFF, 0, -1};
    Push(std::move(op));
}

// ---- Open path

void TMfPlayer::BeginPath() {
    FInPath = true;
    FPath.Clear();
}

void TMfPlayer::AbortPath() {
    FInPath = false;
    FPath.Clear();
}

void TMfPlayer::CloseFigure() {
    if (FInPath) Close(FPath);
}

void TMfPlayer::DrawPath(bool fill, bool stroke) {
    // Cleared first, or Emit would append the path to FPath again instead of drawing it.
    FInPath = false;
    TMfPath path = std::move(FPath);
    FPath.Clear();
    FPoints -= int64_t(path.Points.size()); // counted when they were added
    Emit(std::move(path), fill, stroke);
}

void TMfPlayer::ClipToPath(uint32_t mode) {
    FInPath = false;
    TMfClipStep step{ModeOf(mode), std::move(FPath)};
    FPath.Clear();
    PushClip(std::move(step));
}

// ---- Clipping

void TMfPlayer::PushClip(TMfClipStep step) {
    std::vector<TMfClipStep> steps;
    if (step.Mode == TMfClipMode::Copy) {
        // Copy with an empty area removes the clipping; -1 stands for having none.
        if (step.Area.Empty()) {
            Dc.Clip = -1;
            return;
        }
        // Copy starts from an empty list, and intersecting an unclipped drawing with the area
        // leaves just that area.
        step.Mode = TMfClipMode::Intersect;
    } else if (Dc.Clip >= 0) {
        steps = FPicture.Clips[size_t(Dc.Clip)];
    }
    if (steps.size() >= MaxClipSteps) Fail("the clipping changes " + std::to_string(MaxClipSteps) + " times over");
    steps.push_back(std::move(step));
    int64_t total = 0;
    // Earlier steps are copied into each new list, so they are counted again each time. Two
    // rectangles cost (4 + 1) + (4 + 1) = 10; the extra one makes steps without points count too.
    for (const auto& s : steps) total += int64_t(s.Area.Points.size()) + 1;
    AddPoints(size_t(total));
    if (FPicture.Clips.size() >= size_t(MaxClipStepsTotal)) Fail("too many clipping changes");
    FPicture.Clips.push_back(std::move(steps));
    Dc.Clip = int(FPicture.Clips.size() - 1);
}

void TMfPlayer::ClipRect(TRect r, bool exclude) {
    PushClip({exclude ? TMfClipMode::Exclude : TMfClipMode::Intersect, RectsPath({r}, false)});
}

void TMfPlayer::ClipRegion(const TRegion& rects, uint32_t mode, bool deviceUnits) {
    PushClip({ModeOf(mode), RectsPath(rects, deviceUnits)});
}

void TMfPlayer::OffsetClip(double dx, double dy) {
    if (Dc.Clip < 0) return;
    // Subtracting the mapped origin cancels the shift in the mapping, so dx and dy are just scaled
    // and turned like any logical distance.
    const TMfPoint o = Dev({0, 0}), d = Dev({dx, dy});
    // A copy, because operations already drawn refer to the stored list, and PushClip appends to
    // Clips while the steps are being added again.
    std::vector<TMfClipStep> steps = FPicture.Clips[size_t(Dc.Clip)];
    for (auto& s : steps)
        for (auto& p : s.Area.Points) {
            p.X = std::clamp(p.X + d.X - o.X, -CoordLimit, CoordLimit);
            p.Y = std::clamp(p.Y + d.Y - o.Y, -CoordLimit, CoordLimit);
        }
    Dc.Clip = -1;
    if (steps.empty()) return;
    TMfClipStep first = std::move(steps.front());
    first.Mode = TMfClipMode::Copy;
    PushClip(std::move(first));
    for (size_t i = 1; i < steps.size(); ++i) PushClip(std::move(steps[i]));
}

// ---- Text and images

void TMfPlayer::Text(TMfPoint at, const std::string& utf8, uint32_t options, const TRect* opaque) {
    if (FInPath) return;
    if (opaque && (options & ETO_OPAQUE)) {
        const TMfBrush keptBrush = Dc.Brush;
        FillRects({*opaque}, TMfBrush{BS_SOLID, Dc.BkColour, 0, -1});
        Dc.Brush = keptBrush;
    }
    if (utf8.empty()) return;
    if (!FMapValid) UpdateMap();
    TMfOp op = NewOp(TMfOpKind::Text);
    op.Text = utf8;
    // With TA_UPDATECP the text starts at the current position and the given point is ignored.
    op.At = Dev(Dc.TextAlign & TA_UPDATECP ? Dc.Cur : at);
    op.Align = Dc.TextAlign;
    op.TextColour = Dc.TextColour & 0xFFFFFF;
    const TLogFont& f = Dc.Font;
    op.Font.Face = f.Face;
    // Scaled by the mapped length of a logical unit along y, with the sign kept: -12 at twice the
    // size gives -24, still an em height.
    op.Font.Height = std::clamp(f.Height * std::hypot(FMap.M21, FMap.M22), -CoordLimit, CoordLimit);
    op.Font.Weight = f.Weight;
    op.Font.Italic = f.Italic;
    op.Font.Underline = f.Underline;
    op.Font.StrikeOut = f.StrikeOut;
    // The escapement is in tenths of a degree, so 900 gives 90. The turn of the mapped x axis is
    // subtracted because its angle is measured with y downwards.
    op.Font.Angle = f.Escapement / 10.0 - std::atan2(FMap.M12, FMap.M11) * 180 / Pi;
    Push(std::move(op));
}

// image is an index as returned by AddDib. Raster operations other than SRCCOPY throw, even while
// a path is open; a plain copy is skipped then.
void TMfPlayer::Blit(int image, double srcX, double srcY, double srcW, double srcH, TRect dest, uint32_t rop,
                     const char* record) {
    if (rop != SRCCOPY) {
        char buf[80];
        std::snprintf(buf, sizeof buf, " with the raster operation 0x%08X is not drawn", rop);
        Fail(record + std::string(buf));
    }
    if (FInPath) return;
    TPxBitmap& src = *FPicture.Images[size_t(image)];
    // Mirrored sources flip the destination instead.
    if (srcW < 0) {
        // Moves the origin to the other end: srcX 10 with srcW -10 becomes 0 with 10, and the
        // swapped edges do the mirroring.
        srcX += srcW, srcW = -srcW;
        std::swap(dest.Left, dest.Right);
    }
    if (srcH < 0) {
        srcY += srcH, srcH = -srcH;
        std::swap(dest.Top, dest.Bottom);
    }
    // Widens the source rectangle to whole pixels, then cuts it to the bitmap. The sizes are
    // tested below before they are divided by.
    const int x0 = int(std::clamp(std::floor(srcX), 0.0, double(src.GetWidth())));
    const int y0 = int(std::clamp(std::floor(srcY), 0.0, double(src.GetHeight())));
    const int x1 = int(std::clamp(std::ceil(srcX + srcW), 0.0, double(src.GetWidth())));
    const int y1 = int(std::clamp(std::ceil(srcY + srcH), 0.0, double(src.GetHeight())));
    if (x1 <= x0 || y1 <= y0 || srcW <= 0 || srcH <= 0) return;
    // The destination of the part of the source that exists.
    const double fx = (dest.Right - dest.Left) / srcW, fy = (dest.Bottom - dest.Top) / srcH;
    // Cuts the destination in step with the source. With srcX -2, srcW 10 and a destination from 0
    // to 100, the pixels 0 to 8 are used, fx is 10, and they land on 20 to 100.
    const TRect d{dest.Left + (x0 - srcX) * fx, dest.Top + (y0 - srcY) * fy, dest.Left + (x1 - srcX) * fx,
                  dest.Top + (y1 - srcY) * fy};
    int index = image;
    if (x0 != 0 || y0 != 0 || x1 != src.GetWidth() || y1 != src.GetHeight()) {
        auto part = std::make_shared<TPxBitmap>();
        // The row copy below counts three bytes a pixel, so the source has to be in that format
        // first.
        src.SetPixelFormat(Pixel24RGB);
        part->Allocate(x1 - x0, y1 - y0, Pixel24RGB);
        for (int y = y0; y < y1; ++y)
            std::memcpy(part->Scanline(y - y0), src.Scanline<uint8_t>(y) + 3 * x0, size_t(x1 - x0) * 3);
        // src refers to the bitmap itself and not to its slot, so it survives the list growing.
        // The whole image stays in the list for other operations.
        FPicture.Images.push_back(std::move(part));
        index = int(FPicture.Images.size() - 1);
    }
    TMfOp op = NewOp(TMfOpKind::Image);
    op.Image = index;
    // Three corners are enough to describe a turned, skewed or mirrored image; the fourth follows
    // from them.
    op.Corners[0] = Dev({d.Left, d.Top});
    op.Corners[1] = Dev({d.Right, d.Top});
    op.Corners[2] = Dev({d.Left, d.Bottom});
    Push(std::move(op));
}

// Reduces the blit to a rectangle filled by FillRects, so the selected pen draws no outline. An
// unknown operation throws before FillRects gets to look for an open path.
void TMfPlayer::PatternBlit(TRect dest, uint32_t rop, const char* record) {
    TMfBrush brush;
    switch (rop) {
    case PATCOPY: brush = Dc.Brush; break;
    case BLACKNESS: brush = TMfBrush{BS_SOLID, 0, 0, -1}; break;
    case WHITENESS: brush = TMfBrush{BS_SOLID, 0xFFFFFF, 0, -1}; break;
    default: {
        char buf[80];
        std::snprintf(buf, sizeof buf, " with the raster operation 0x%08X is not drawn", rop);
        Fail(record + std::string(buf));
    }
    }
    FillRects({dest}, brush);
}

} // namespace sx::metafile
