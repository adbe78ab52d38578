// The EMF player: 32-bit records of (type, size in bytes, fields); offsets
// inside a record count from its first byte.
#include "io/metafile/playcore.h"
#include "io/metafile/players.h"

#include <cmath>

namespace sx::metafile {

namespace {

// Reads the fixed fields at their byte offsets. It checks the length but not the signature, so a
// caller that needs to know the data is an EMF asks IsEmf first.
TEmfHeader HeaderOf(const uint8_t* data, size_t size) {
    // This one length check stands for all the reads below, the last of which ends at byte 88.
    if (size < EmfHeaderMinSize) throw EPxImageError("Not an enhanced metafile");
    auto i32 = [&](size_t at) { return int32_t(codec::Le32(data + at)); };
    TEmfHeader h;
    h.Bounds = {i32(8), i32(12), i32(16), i32(20)};
    h.Frame = {i32(24), i32(28), i32(32), i32(36)};
    h.Signature = codec::Le32(data + 40);
    h.Version = codec::Le32(data + 44);
    h.Bytes = codec::Le32(data + 48);
    h.Records = codec::Le32(data + 52);
    h.Handles = codec::Le16(data + 56);
    h.DeviceCx = i32(72);
    h.DeviceCy = i32(76);
    h.MillimetersCx = i32(80);
    h.MillimetersCy = i32(84);
    return h;
}

// Coordinates become double before anyone subtracts or adds them, so a width such as right - left
// cannot overflow 32 bits.
TRect RectAt(const TRecord& r, size_t at) {
    return TRect{double(r.I32(at)), double(r.I32(at + 4)), double(r.I32(at + 8)), double(r.I32(at + 12))};
}

TMfPoint PointAt(const TRecord& r, size_t at) { return {double(r.I32(at)), double(r.I32(at + 4))}; }

// Reads n points starting at byte `at` of the record, as pairs of 16-bit or 32-bit signed
// coordinates.
std::vector<TMfPoint> Points(const TRecord& r, size_t at, uint32_t n, bool small) {
    const size_t each = small ? 4 : 8;
    // n comes from the file, so it is held against the bytes left before it sizes the vector. A
    // 44-byte record with 16-bit points at 28 has room for (44 - 28) / 4 = 4. The min keeps the
    // unsigned subtraction from wrapping when the record ends before `at`.
    if (n > (r.Size() - std::min(at, r.Size())) / each) Fail(r.Name() + " has more points than bytes");
    const uint8_t* p = r.Bytes(at, n * each);
    std::vector<TMfPoint> points(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* q = p + each * i;
        // The casts to signed types matter: the 16-bit value 0xFFFF is the coordinate -1, not
        // 65535.
        points[i] = small ? TMfPoint{double(int16_t(codec::Le16(q))), double(int16_t(codec::Le16(q + 2)))}
                          : TMfPoint{double(int32_t(codec::Le32(q))), double(int32_t(codec::Le32(q + 4)))};
    }
    return points;
}

// The rectangles of a region's data (a 32-byte header, then nCount RECTL).
TRegion RegionAt(const TRecord& r, size_t at, uint32_t bytes) {
    // A byte count of zero means an empty region, and nothing at `at` is read.
    if (bytes == 0) return {};
    r.Bytes(at, bytes);
    const uint32_t headerSize = r.U32(at), count = r.U32(at + 8);
    if (headerSize != 32 || count > (bytes - 32) / 16) Fail(r.Name() + " has a malformed region");
    TRegion rects(count);
    for (uint32_t i = 0; i < count; ++i) rects[i] = RectAt(r, at + 32 + 16 * size_t(i));
    return rects;
}

// Six floats, 24 bytes in all, which is why EMR_MODIFYWORLDTRANSFORM has its mode at 8 + 24 = 32.
TXform XformAt(const TRecord& r, size_t at) {
    return TXform{r.F32(at), r.F32(at + 4), r.F32(at + 8), r.F32(at + 12), r.F32(at + 16), r.F32(at + 20)};
}

// Turns each record into changes of P.Dc or calls on P. The drawing state, the object table and
// the images are all reached through P; this class adds only the knowledge of where each record
// keeps its fields.
class TEmfPlay {
public:
    TEmfPlay(TMfPicture& picture, const TMfDevice& device, size_t objects) : P(picture, device, objects) {}
    TMfPlayer P;

    void Record(const TRecord& r, uint32_t type);

private:
    // A packed DIB given by offset and size pairs inside the record.
    int Dib(const TRecord& r, size_t fields) {
        // Four consecutive fields: offset and size of the header, then offset and size of the
        // pixels. With fields = 48 they lie at 48, 52, 56 and 60. The result is the image number
        // that P.Blit and pattern brushes take.
        const uint32_t offBmi = r.U32(fields), cbBmi = r.U32(fields + 4);
        const uint32_t offBits = r.U32(fields + 8), cbBits = r.U32(fields + 12);
        return P.AddDib(r.Bytes(offBmi, cbBmi), cbBmi, r.Bytes(offBits, cbBits), cbBits, r.CName());
    }
    // Height of the DIB at the record's offset pair (positive: bottom-up).
    int32_t DibHeight(const TRecord& r, size_t fields) { return r.I32(r.U32(fields) + 8); }
    // The table index a creating record wants to fill, from 1 to ObjectSlots() - 1. Zero is
    // refused because that slot belongs to the metafile itself.
    size_t Slot(const TRecord& r) {
        const uint32_t index = r.U32(8);
        if (index == 0 || index >= P.ObjectSlots())
            Fail(r.Name() + " names object " + std::to_string(index) + " of a table of " +
                 std::to_string(P.ObjectSlots()));
        return index;
    }
    void SelectStock(uint32_t stock, const TRecord& r);
    void Text(const TRecord& r, bool wide);
    void Unsupported(const TRecord& r) { Fail(r.Name() + " is not drawn"); }
};

// Stock objects have no slot in the table: the chosen one is written straight into the current
// state. The caller has already removed EmfStockFlag from the number.
void TEmfPlay::SelectStock(uint32_t stock, const TRecord& r) {
    TDcState& dc = P.Dc;
    static constexpr uint32_t Greys[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    switch (stock) {
    case WHITE_BRUSH: case LTGRAY_BRUSH: case GRAY_BRUSH: case DKGRAY_BRUSH: case BLACK_BRUSH:
        // The stock number is itself the index, WHITE_BRUSH being 0 and BLACK_BRUSH 4, so the
        // order of Greys must stay: LTGRAY_BRUSH, 1, gives 0xC0C0C0.
        dc.Brush = TMfBrush{BS_SOLID, Greys[stock], 0, -1};
        break;
    // White is the colour GDI gives a DC brush until it is changed; in the same way DC_PEN below
    // shares the case of the black pen.
    case DC_BRUSH: dc.Brush = TMfBrush{BS_SOLID, 0xFFFFFF, 0, -1}; break;
    case NULL_BRUSH: dc.Brush = TMfBrush{BS_NULL, 0, 0, -1}; break;
    case WHITE_PEN: dc.Pen = TLogPen{PS_SOLID, 0, true, 0xFFFFFF}; break;
    case BLACK_PEN: case DC_PEN: dc.Pen = TLogPen{PS_SOLID, 0, true, 0}; break;
    case NULL_PEN: dc.Pen = TLogPen{PS_NULL, 0, true, 0}; break;
    // All stock fonts become the default TLogFont; what sets them apart in GDI is not kept.
    case OEM_FIXED_FONT: case ANSI_FIXED_FONT: case ANSI_VAR_FONT: case SYSTEM_FONT: case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT: case DEFAULT_GUI_FONT:
        dc.Font = TLogFont{};
        break;
    case DEFAULT_PALETTE: break;
    default: Fail(r.Name() + " selects the unknown stock object " + std::to_string(stock));
    }
}

// Plays one record. Field offsets start at 8, after the type and size. A record either changes the
// state, fills or selects an object, draws, or is passed over on purpose; a type without a case
// ends in Unsupported.
void TEmfPlay::Record(const TRecord& r, uint32_t type) {
    TDcState& dc = P.Dc;
    switch (type) {
    // State we do not draw with, comments, palettes and colour management.
    case EMR_SETBRUSHORGEX: case EMR_SETMAPPERFLAGS: case EMR_SETSTRETCHBLTMODE: case EMR_SETCOLORADJUSTMENT:
    case EMR_SETMETARGN: case EMR_SELECTPALETTE: case EMR_CREATEPALETTE: case EMR_SETPALETTEENTRIES:
    case EMR_RESIZEPALETTE: case EMR_REALIZEPALETTE: case EMR_SETMITERLIMIT: case EMR_FLATTENPATH:
    case EMR_GDICOMMENT: case EMR_SETICMMODE: case EMR_CREATECOLORSPACE: case EMR_SETCOLORSPACE:
    case EMR_DELETECOLORSPACE: case EMR_PIXELFORMAT: case EMR_FORCEUFIMAPPING: case EMR_COLORCORRECTPALETTE:
    case EMR_SETICMPROFILEA: case EMR_SETICMPROFILEW: case EMR_SETLAYOUT: case EMR_SETLINKEDUFIS:
    case EMR_SETTEXTJUSTIFICATION: case EMR_COLORMATCHTOTARGETW: case EMR_CREATECOLORSPACEW:
    // EMR_HEADER is in this group because PlayEmf walks the data from byte 0, so the header comes
    // through here as the first record.
    case EMR_EXTESCAPE: case EMR_NAMEDESCAPE: case EMR_HEADER:
        break;
    // Each case here that writes the map mode, an origin or the world transform straight into dc
    // must call MappingChanged afterwards, so that P learns of it.
    case EMR_SETMAPMODE: dc.MapMode = int(r.U32(8)); P.MappingChanged(); break;
    case EMR_SETBKMODE: dc.BkMode = int(r.U32(8)); break;
    case EMR_SETPOLYFILLMODE: dc.PolyFill = int(r.U32(8)); break;
    case EMR_SETROP2: dc.Rop2 = int(r.U32(8)); break;
    case EMR_SETTEXTALIGN: dc.TextAlign = r.U32(8); break;
    case EMR_SETTEXTCOLOR: dc.TextColour = r.U32(8); break;
    case EMR_SETBKCOLOR: dc.BkColour = r.U32(8); break;
    case EMR_SETARCDIRECTION: dc.Clockwise = r.U32(8) == AD_CLOCKWISE; break;
    case EMR_SETWINDOWORGEX: dc.WinOrg = PointAt(r, 8); P.MappingChanged(); break;
    case EMR_SETVIEWPORTORGEX: dc.VpOrg = PointAt(r, 8); P.MappingChanged(); break;
    case EMR_SETWINDOWEXTEX:
    case EMR_SETVIEWPORTEXTEX: P.SetExtent(type == EMR_SETWINDOWEXTEX, PointAt(r, 8)); break;
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX:
        // The fields are numerator and denominator for x, then the same for y.
        P.ScaleExtent(type == EMR_SCALEWINDOWEXTEX, r.I32(8), r.I32(12), r.I32(16), r.I32(20));
        break;
    case EMR_SETWORLDTRANSFORM: dc.World = XformAt(r, 8); P.MappingChanged(); break;
    case EMR_MODIFYWORLDTRANSFORM: {
        // GDI multiplies row vectors, so with MWT_LEFTMULTIPLY the record's matrix acts before the
        // present one and with MWT_RIGHTMULTIPLY after it. For a world that doubles and a record
        // that shifts by 10, the origin lands at 20 in the first case and at 10 in the second. The
        // arguments of Compose must not be swapped.
        const TXform x = XformAt(r, 8);
        switch (r.U32(32)) {
        case MWT_IDENTITY: dc.World = TXform{}; break;
        case MWT_LEFTMULTIPLY: dc.World = Compose(x, dc.World); break;
        case MWT_RIGHTMULTIPLY: dc.World = Compose(dc.World, x); break;
        case MWT_SET: dc.World = x; break;
        default: Fail(r.Name() + " has an unknown mode");
        }
        P.MappingChanged();
        break;
    }
    case EMR_SAVEDC: P.Save(); break;
    // Read as signed because GDI counts saved states backwards with negative numbers, -1 being the
    // latest.
    case EMR_RESTOREDC: P.Restore(r.I32(8)); break;
    case EMR_SELECTOBJECT: {
        const uint32_t index = r.U32(8);
        // The flag tells a stock number from a table index; with it cleared, the rest is the stock
        // number SelectStock expects.
        if (index & EmfStockFlag) SelectStock(index & ~EmfStockFlag, r);
        else P.Select(index, r.CName());
        break;
    }
    case EMR_DELETEOBJECT:
        // Stock objects cannot be deleted, so a request to do so is passed over.
        if (!(r.U32(8) & EmfStockFlag)) P.Delete(r.U32(8), r.CName());
        break;
    case EMR_CREATEPEN: {
        TMfObject& o = P.ObjectAt(Slot(r), r.CName());
        // Slots are reused after a delete, so the object is reset first and no field of an earlier
        // pen, brush or font survives.
        o = TMfObject{};
        o.Kind = TMfObject::okPen;
        // The width is a point of which only x, at 16, counts; the y at 20 is skipped and the
        // colour follows at 24.
        o.Pen = TLogPen{r.U32(12), double(r.I32(16)), false, r.U32(24)};
        break;
    }
    case EMR_EXTCREATEPEN: {
        TMfObject& o = P.ObjectAt(Slot(r), r.CName());
        o = TMfObject{};
        o.Kind = TMfObject::okPen;
        const uint32_t style = r.U32(28);
        // The third member is true for a cosmetic pen, that is one without PS_GEOMETRIC; the stock
        // pens set it too.
        o.Pen = TLogPen{style, double(r.U32(32)), !(style & PS_GEOMETRIC), r.U32(40)};
        // A pen whose brush is null paints nothing, so it is turned into a null pen whatever its
        // line style says.
        if (r.U32(36) == BS_NULL) o.Pen.Style = PS_NULL;
        break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
        TMfObject& o = P.ObjectAt(Slot(r), r.CName());
        o = TMfObject{};
        o.Kind = TMfObject::okBrush;
        o.Brush = LogBrush(r.U32(12), r.U32(16), r.U32(20));
        break;
    }
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_CREATEMONOBRUSH: {
        const size_t slot = Slot(r);
        // The image is added before the slot is touched, so a DIB that is refused leaves the old
        // object in place.
        const int image = Dib(r, 16);
        TMfObject& o = P.ObjectAt(slot, r.CName());
        o = TMfObject{};
        o.Kind = TMfObject::okBrush;
        o.Brush = TMfBrush{BS_PATTERN, 0, 0, image};
        break;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
        TMfObject& o = P.ObjectAt(Slot(r), r.CName());
        o = TMfObject{};
        o.Kind = TMfObject::okFont;
        // The font description starts at byte 12. Its width at 16 and orientation at 24 are
        // skipped, and the face name begins at 40.
        o.Font.Height = r.I32(12);
        o.Font.Escapement = r.I32(20);
        o.Font.Weight = r.I32(28);
        o.Font.Italic = r.U8(32);
        o.Font.Underline = r.U8(33);
        o.Font.StrikeOut = r.U8(34);
        // The name field holds at most 32 UTF-16 units, but a short record may end earlier: 60
        // bytes leave (60 - 40) / 2 = 10 units. Testing the size first keeps the subtraction from
        // wrapping.
        const size_t units = r.Size() > 40 ? std::min<size_t>((r.Size() - 40) / 2, 32) : 0;
        o.Font.Face = Utf16ToUtf8(r.Bytes(40, units * 2), units);
        break;
    }
    case EMR_MOVETOEX: P.MoveTo(PointAt(r, 8)); break;
    case EMR_LINETO: P.LineTo(PointAt(r, 8)); break;
    case EMR_SETPIXELV: P.Pixel(PointAt(r, 8), r.U32(16)); break;
    case EMR_RECTANGLE: P.Rectangle(RectAt(r, 8)); break;
    case EMR_ELLIPSE: P.Ellipse(RectAt(r, 8)); break;
    case EMR_ROUNDRECT: P.RoundRect(RectAt(r, 8), r.I32(24), r.I32(28)); break;
    case EMR_ARC: case EMR_ARCTO: case EMR_PIE: case EMR_CHORD: {
        const auto kind = type == EMR_ARC     ? TMfPlayer::TArcKind::Arc
                          : type == EMR_ARCTO ? TMfPlayer::TArcKind::ArcTo
                          : type == EMR_PIE   ? TMfPlayer::TArcKind::Pie
                                              : TMfPlayer::TArcKind::Chord;
        P.Arc(kind, RectAt(r, 8), PointAt(r, 24), PointAt(r, 32));
        break;
    }
    case EMR_ANGLEARC: P.AngleArc(PointAt(r, 8), r.U32(16), r.F32(20), r.F32(24)); break;
    case EMR_POLYGON: case EMR_POLYGON16: case EMR_POLYLINE: case EMR_POLYLINE16: case EMR_POLYBEZIER:
    case EMR_POLYBEZIER16: case EMR_POLYBEZIERTO: case EMR_POLYBEZIERTO16: case EMR_POLYLINETO:
    case EMR_POLYLINETO16: {
        // Among the types of this case, those with 16-bit points are numbered from
        // EMR_POLYBEZIER16 upwards and the 32-bit ones all lie below it.
        const bool small = type >= EMR_POLYBEZIER16;
        const auto points = Points(r, 28, r.U32(24), small);
        // Both runs of types have the same order, so a fixed shift maps a 16-bit type to its
        // 32-bit twin: EMR_POLYGON16 is 86, the shift is 85 - 2 = 83, and 86 - 83 = 3 is
        // EMR_POLYGON.
        switch (small ? type - (EMR_POLYBEZIER16 - EMR_POLYBEZIER) : type) {
        case EMR_POLYGON: P.Poly(points, true); break;
        case EMR_POLYLINE: P.Poly(points, false); break;
        case EMR_POLYBEZIER: P.PolyBezier(points, false); break;
        case EMR_POLYBEZIERTO: P.PolyBezier(points, true); break;
        default: P.PolyLineTo(points); break;
        }
        break;
    }
    case EMR_POLYPOLYLINE: case EMR_POLYPOLYGON: case EMR_POLYPOLYLINE16: case EMR_POLYPOLYGON16: {
        const bool small = type == EMR_POLYPOLYLINE16 || type == EMR_POLYPOLYGON16;
        const uint32_t polys = r.U32(24), total = r.U32(28);
        // A coarse limit, four bytes for each count, that keeps a huge number in the file from
        // sizing the vector below.
        if (polys > r.Size() / 4) Fail(r.Name() + " has more polygons than bytes");
        std::vector<uint32_t> counts(polys);
        for (size_t i = 0; i < polys; ++i) counts[i] = r.U32(32 + 4 * i);
        // The points follow the counts, so their place depends on how many there are: with three
        // polygons the counts lie at 32, 36 and 40 and the points start at 44.
        P.PolyPoly(Points(r, 32 + 4 * size_t(polys), total, small), counts,
                   type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16);
        break;
    }
    case EMR_BEGINPATH: P.BeginPath(); break;
    case EMR_ENDPATH: P.EndPath(); break;
    case EMR_ABORTPATH: P.AbortPath(); break;
    case EMR_CLOSEFIGURE: P.CloseFigure(); break;
    case EMR_FILLPATH: P.DrawPath(true, false); break;
    case EMR_STROKEPATH: P.DrawPath(false, true); break;
    case EMR_STROKEANDFILLPATH: P.DrawPath(true, true); break;
    case EMR_SELECTCLIPPATH: P.ClipToPath(r.U32(8)); break;
    case EMR_EXCLUDECLIPRECT: P.ClipRect(RectAt(r, 8), true); break;
    case EMR_INTERSECTCLIPRECT: P.ClipRect(RectAt(r, 8), false); break;
    case EMR_OFFSETCLIPRGN: P.OffsetClip(r.I32(8), r.I32(12)); break;
    // A record with no region data hands ClipRegion an empty list together with the mode, so the
    // mode decides what that means.
    case EMR_EXTSELECTCLIPRGN: P.ClipRegion(RegionAt(r, 16, r.U32(8)), r.U32(12), true); break;
    case EMR_FILLRGN: {
        const uint32_t index = r.U32(28);
        TMfBrush brush;
        if (index & EmfStockFlag) {
            // SelectStock can only deliver a brush by writing it to the state. The selected brush
            // is therefore put aside and restored, since this record paints with its own brush
            // without selecting it.
            const TMfBrush kept = P.Dc.Brush;
            SelectStock(index & ~EmfStockFlag, r);
            brush = P.Dc.Brush;
            P.Dc.Brush = kept;
        } else {
            const TMfObject& o = P.ObjectAt(index, r.CName());
            // A slot can hold a pen or a font as well, so the kind is checked before the brush is
            // used.
            if (o.Kind != TMfObject::okBrush) Fail(r.Name() + " names no brush");
            brush = o.Brush;
        }
        P.FillRects(RegionAt(r, 32, r.U32(24)), brush, true);
        break;
    }
    // The region starts four bytes earlier than in EMR_FILLRGN because this record has no brush
    // index; the selected brush is used.
    case EMR_PAINTRGN: P.FillRects(RegionAt(r, 28, r.U32(24)), P.Dc.Brush, true); break;
    case EMR_BITBLT:
    case EMR_STRETCHBLT: {
        // Right and bottom are sums of position and size, formed in double so that they cannot
        // overflow.
        const TRect dest{double(r.I32(24)), double(r.I32(28)), double(r.I32(24)) + r.I32(32),
                         double(r.I32(28)) + r.I32(36)};
        if (r.U32(88) == 0) { // no source bitmap
            P.PatternBlit(dest, r.U32(40), r.CName());
            break;
        }
        // Only EMR_STRETCHBLT carries a source size. EMR_BITBLT copies one to one, so the
        // destination's size is the source's as well.
        const double sw = type == EMR_STRETCHBLT ? r.I32(100) : r.I32(32);
        const double sh = type == EMR_STRETCHBLT ? r.I32(104) : r.I32(36);
        P.Blit(Dib(r, 84), r.I32(44), r.I32(48), sw, sh, dest, r.U32(40), r.CName());
        break;
    }
    case EMR_STRETCHDIBITS:
    case EMR_SETDIBITSTODEVICE: {
        const bool stretch = type == EMR_STRETCHDIBITS;
        const double sx = r.I32(32), sw = r.I32(40), sh = r.I32(44);
        double sy = r.I32(36);
        // The two records agree only up to byte 64. In EMR_SETDIBITSTODEVICE the fields from 68 on
        // are scan line numbers, not a raster operation and a size, so it gets SRCCOPY and the
        // source size instead.
        const double dw = stretch ? r.I32(72) : sw, dh = stretch ? r.I32(76) : sh;
        const uint32_t rop = stretch ? r.U32(68) : uint32_t(SRCCOPY);
        const int image = Dib(r, 48);
        const int32_t height = DibHeight(r, 48);
        // Example: from a bitmap 100 rows high, 20 rows starting at 10 from the bottom begin at
        // row 100 - 10 - 20 = 70 from the top. A negative height means top-down rows, and sy stays
        // as it is.
        if (height > 0) sy = height - sy - sh; // rows counted from the bottom
        const double dx = r.I32(24), dy = r.I32(28);
        P.Blit(image, sx, sy, sw, sh, {dx, dy, dx + dw, dy + dh}, rop, r.CName());
        break;
    }
    case EMR_EXTTEXTOUTA: Text(r, false); break;
    case EMR_EXTTEXTOUTW: Text(r, true); break;
    // An unknown record fails the play rather than leaving a gap in the picture unnoticed.
    default: Unsupported(r);
    }
}

void TEmfPlay::Text(const TRecord& r, bool wide) {
    const TMfPoint at = PointAt(r, 36);
    const uint32_t chars = r.U32(44), offString = r.U32(48), options = r.U32(52);
    const TRect rect = RectAt(r, 56);
    const size_t bytes = size_t(chars) * (wide ? 2 : 1);
    if (chars > r.Size()) Fail(r.Name() + " has more characters than bytes");
    // With no characters the string offset is not followed, as it need not point anywhere. P.Text
    // is still called, because the options can ask for the rectangle to be filled without any
    // text.
    const uint8_t* s = chars ? r.Bytes(offString, bytes) : nullptr;
    const std::string text = !chars ? std::string() : wide ? Utf16ToUtf8(s, chars) : AnsiToUtf8(s, chars);
    P.Text(at, text, options, &rect);
}

} // namespace

bool IsEmf(const uint8_t* data, size_t size) {
    // The size test has to come first: it guards the reads at 0 and 40.
    return size >= EmfHeaderMinSize && codec::Le32(data) == EMR_HEADER && codec::Le32(data + 40) == EmfSignature;
}

// Works out the size in pixels from the header alone, without playing any record.
TMetafileInfo ReadEmfInfo(const uint8_t* data, size_t size, int dpiX, int dpiY) {
    const TEmfHeader h = HeaderOf(data, size);
    const double w = double(h.Frame.Right) - h.Frame.Left, hh = double(h.Frame.Bottom) - h.Frame.Top;
    // The frame is in hundredths of a millimetre, 2540 to the inch. A width of 21000 (210 mm) at
    // 96 dpi gives 21000 * 96 / 2540 = 793.7, rounded to 794. fabs gives a frame with swapped
    // edges a positive size.
    return TMetafileInfo{TMetafileKind::EMF, int(std::lround(std::fabs(w) * dpiX / 2540)),
                         int(std::lround(std::fabs(hh) * dpiY / 2540))};
}

// Plays the records in file order into picture. Returns true at EMR_EOF or when the data runs out,
// and false when the progress steps ask to stop; what was drawn until then stays in picture.
bool PlayEmf(const uint8_t* data, size_t size, TMfPicture& picture, TPxProgressRec* progress) {
    const TEmfHeader h = HeaderOf(data, size);
    // All four are needed: the millimetres are divisors just below, and a zero pixel count would
    // make the scale zero.
    if (h.DeviceCx <= 0 || h.DeviceCy <= 0 || h.MillimetersCx <= 0 || h.MillimetersCy <= 0)
        Fail("EMR_HEADER gives no reference device");
    TMfDevice device;
    // Device units per millimetre of the reference device: 1920 units over 480 mm give 4. A frame
    // edge at 1000, which is 10 mm, then lies at 1000 / 100 * 4 = 40 units.
    device.UnitsPerMmX = double(h.DeviceCx) / h.MillimetersCx;
    device.UnitsPerMmY = double(h.DeviceCy) / h.MillimetersCy;
    device.FrameLeft = h.Frame.Left / 100.0 * device.UnitsPerMmX;
    device.FrameTop = h.Frame.Top / 100.0 * device.UnitsPerMmY;
    device.FrameWidth = (double(h.Frame.Right) - h.Frame.Left) / 100.0 * device.UnitsPerMmX;
    device.FrameHeight = (double(h.Frame.Bottom) - h.Frame.Top) / 100.0 * device.UnitsPerMmY;
    // Only a zero size is refused; a frame with swapped edges keeps its negative width or height.
    if (device.FrameWidth == 0 || device.FrameHeight == 0) Fail("the picture has no size");
    // Slot 0 stands for the metafile itself.
    TEmfPlay play(picture, device, size_t(h.Handles) + 1);
    TPlaySteps steps(progress, size);
    size_t at = 0;
    int64_t count = 0;
    // `at` never passes size, because each record is checked against what is left, so the
    // subtraction cannot wrap. Fewer than 8 bytes cannot hold a type and a size and end the loop.
    while (size - at >= 8) {
        const uint32_t type = codec::Le32(data + at), bytes = codec::Le32(data + at + 4);
        // The lower limit also keeps the loop moving: a record claiming 0 bytes would be read
        // again and again.
        if (bytes < 8 || bytes > size - at)
            Fail(EmfRecordName(type) + " at byte " + std::to_string(at) + " claims " + std::to_string(bytes) +
                 " bytes, the file has " + std::to_string(size - at) + " left");
        if (++count > MaxRecords) Fail("more than " + std::to_string(MaxRecords) + " records");
        if (type == EMR_EOF) return true;
        play.Record(TRecord(data + at, bytes, EmfRecordName(type)), type);
        at += bytes;
        if (!steps.Next(at)) return false;
    }
    return true;
}

} // namespace sx::metafile
