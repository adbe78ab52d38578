// The WMF player: 16-bit records of (size in words, function, parameters),
// the parameters mostly in reverse order of the call that wrote them.
#include "io/metafile/playcore.h"
#include "io/metafile/players.h"

#include <cmath>
#include <optional>

namespace sx::metafile {

namespace {

// Reads a Windows metafile held in memory, works out its size in pixels and draws its records into
// a TMfPicture. ParseLayout checks the headers and finds the first record, BoxOf settles the
// picture's box, and ForEachRecord walks the records and hands them to a callback. During play
// that callback leads to TWmfPlay::Record, which decodes the parameters and passes the work to a
// TMfPlayer holding the drawing state and the object table. Records build on what earlier ones
// left there, so they have to run in file order, after PlayWmf has set up the mapping from the
// box.
struct TWmfLayout {
    // Empty when the file starts directly with the 9-word header; BoxOf then looks for a window
    // among the records.
    std::optional<TWmfPlaceable> Box;
    TWmfHeader Header;
    size_t First = 0; // the first record
};

// Answers false instead of throwing, so IsWmf can use it as a probe while Layout turns the same
// answer into an exception. On false the layout may be partly filled, so read it only after true.
bool ParseLayout(const uint8_t* data, size_t size, TWmfLayout& layout) {
    size_t at = 0;
    if (size >= WmfPlaceableSize && codec::Le32(data) == WmfPlaceableKey) {
        TWmfPlaceable b;
        // The sides are signed: the word 0xFFF6 has to become -10, not 65526. Inch below stays
        // unsigned.
        b.Left = int16_t(codec::Le16(data + 6));
        b.Top = int16_t(codec::Le16(data + 8));
        b.Right = int16_t(codec::Le16(data + 10));
        b.Bottom = int16_t(codec::Le16(data + 12));
        b.Inch = codec::Le16(data + 14);
        layout.Box = b;
        at = WmfPlaceableSize;
    }
    if (size < at + WmfHeaderSize) return false;
    const uint8_t* h = data + at;
    TWmfHeader& w = layout.Header;
    w.Type = codec::Le16(h);
    w.HeaderWords = codec::Le16(h + 2);
    w.Version = codec::Le16(h + 4);
    w.SizeWords = codec::Le32(h + 6);
    w.Objects = codec::Le16(h + 10);
    w.MaxRecordWords = codec::Le32(h + 12);
    // Without the placeable header a WMF has no magic number, so these three fields together are
    // what tells it from other data.
    if ((w.Type != 1 && w.Type != 2) || w.HeaderWords != 9 || (w.Version != 0x100 && w.Version != 0x300))
        return false;
    layout.First = at + WmfHeaderSize;
    return true;
}

TWmfLayout Layout(const uint8_t* data, size_t size) {
    TWmfLayout layout;
    if (!ParseLayout(data, size, layout)) throw EPxImageError("Not a Windows metafile");
    return layout;
}

// Calls each record, with the byte after it, until META_EOF or the end of
// the data; a record whose size does not fit throws. The callback returns
// false to stop.
template <typename F> void ForEachRecord(const uint8_t* data, size_t size, size_t at, F&& f) {
    int64_t count = 0;
    // The unsigned difference cannot wrap, because ParseLayout starts at within the data and the
    // check below lets a record claim no more than what is left. Six bytes are the smallest
    // record; a shorter rest ends the walk without an error.
    while (size - at >= 6) {
        const uint32_t words = codec::Le32(data + at);
        const uint16_t function = codec::Le16(data + at + 4);
        // The size counts its own three header words. A size of 0 would otherwise leave the loop
        // on the same record for good.
        if (words < 3 || words > (size - at) / 2)
            Fail(WmfRecordName(function) + " at byte " + std::to_string(at) + " claims " + std::to_string(words) +
                 " words, the file has " + std::to_string((size - at) / 2) + " left");
        if (++count > MaxRecords) Fail("more than " + std::to_string(MaxRecords) + " records");
        if (function == META_EOF) return;
        // The parameters start behind the 6-byte header, so offsets in the callbacks count from 0.
        // A record of 5 words at byte 40 has 4 bytes of parameters from byte 46, and the end
        // passed on is 50.
        if (!f(TRecord(data + at + 6, size_t(words) * 2 - 6, WmfRecordName(function)), function,
               at + size_t(words) * 2))
            return;
        at += size_t(words) * 2;
    }
}

// The picture's box in logical units and the units per inch.
struct TWmfBox {
    double Left = 0, Top = 0, Width = 0, Height = 0, Inch = 96;
};

TWmfBox BoxOf(const uint8_t* data, size_t size, const TWmfLayout& layout) {
    TWmfBox box;
    if (layout.Box) {
        box.Left = layout.Box->Left;
        box.Top = layout.Box->Top;
        box.Width = double(layout.Box->Right) - layout.Box->Left;
        box.Height = double(layout.Box->Bottom) - layout.Box->Top;
        // Scaled divides by this, so a zero must not get through; 1440 is the number of twips in
        // an inch.
        box.Inch = layout.Box->Inch ? layout.Box->Inch : 1440;
        return box;
    }
    // A plain file: the window it sets up first, in pixels of 96 per inch.
    try {
        // The first extent ends the walk, so only an origin set before it counts. Without an
        // extent Width stays 0, which PlayWmf refuses.
        ForEachRecord(data, size, layout.First, [&](const TRecord& r, uint16_t function, size_t) {
            if (function == META_SETWINDOWORG) {
                box.Top = r.I16(0);
                box.Left = r.I16(2);
            } else if (function == META_SETWINDOWEXT) {
                box.Height = r.I16(0);
                box.Width = r.I16(2);
                return false;
            }
            return true;
        });
    } catch (const EPxImageError&) { // a broken file without a window: an empty picture
    }
    return box;
}

// The sign is dropped because a box may run from right to left or from bottom to top. 2880 units
// at 1440 per inch and 96 dpi give 2880 * 96 / 1440 = 192 pixels.
int Scaled(double units, int dpi, double inch) { return int(std::lround(std::fabs(units) * dpi / inch)); }

TRect WmfRectAt(const TRecord& r, size_t at) { // bottom, right, top, left
    return TRect{double(r.I16(at + 6)), double(r.I16(at + 4)), double(r.I16(at + 2)), double(r.I16(at))};
}

// Points in a list are stored x first, unlike the single points of other records. The one Bytes
// call asks for the whole range, which the loop then reads through the raw pointer.
std::vector<TMfPoint> WmfPoints(const TRecord& r, size_t at, size_t n) {
    const uint8_t* p = r.Bytes(at, n * 4);
    std::vector<TMfPoint> points(n);
    for (size_t i = 0; i < n; ++i)
        points[i] = {double(int16_t(codec::Le16(p + 4 * i))), double(int16_t(codec::Le16(p + 4 * i + 2)))};
    return points;
}

// A region object: its bounding box, then scans of (count, top, bottom,
// count / 2 pairs of left and right, count).
TRegion RegionOf(const TRecord& r) {
    const int16_t scans = r.I16(10);
    TRegion rects;
    size_t at = 22;
    for (int s = 0; s < scans; ++s) {
        const uint16_t count = r.U16(at);
        const double top = r.I16(at + 2), bottom = r.I16(at + 4);
        if (count % 2) Fail(r.Name() + " has a scan of an odd count");
        for (size_t i = 0; i < count / 2u; ++i)
            rects.push_back({double(r.I16(at + 6 + 4 * i)), top, double(r.I16(at + 8 + 4 * i)), bottom});
        // Count, top, bottom and the repeated count take 8 bytes, and the sides take count words
        // between them. A scan of two pairs has a count of 4 and is 8 + 8 = 16 bytes long.
        at += 8 + size_t(count) * 2;
    }
    // With no scans the bounding box itself is the region. A negative count skips both the loop
    // and this line and gives an empty list.
    if (scans == 0) rects = {TRect{double(r.I16(14)), double(r.I16(16)), double(r.I16(18)), double(r.I16(20))}};
    return rects;
}

class TWmfPlay {
public:
    TWmfPlay(TMfPicture& picture, const TMfDevice& device, size_t objects) : P(picture, device, objects) {}
    TMfPlayer P;

    void Record(const TRecord& r, uint16_t function);

private:
    void Blit(const TRecord& r, uint16_t function);
    void Text(const TRecord& r, bool extended);
    // Create records carry no slot number: the object lands in the slot FreeSlot picks, and later
    // records name it by that number.
    size_t Create(const char* record, TMfObject object) {
        const size_t slot = P.FreeSlot(record);
        P.ObjectAt(slot, record) = std::move(object);
        return slot;
    }
    void Unsupported(const TRecord& r) { Fail(r.Name() + " is not drawn"); }
};

void TWmfPlay::Record(const TRecord& r, uint16_t function) {
    TDcState& dc = P.Dc;
    switch (function) {
    // State we do not draw with.
    case META_SETRELABS: case META_SETSTRETCHBLTMODE: case META_SETTEXTCHAREXTRA: case META_SETMAPPERFLAGS:
    case META_SETTEXTJUSTIFICATION: case META_SETLAYOUT: case META_ESCAPE: case META_REALIZEPALETTE:
    case META_SETPALENTRIES: case META_ANIMATEPALETTE: case META_RESIZEPALETTE: case META_SELECTPALETTE:
        break;
    case META_SETBKCOLOR: dc.BkColour = r.U32(0); break;
    case META_SETBKMODE: dc.BkMode = r.I16(0); break;
    // A mapping field written directly, here or in the origin cases, has to be followed by
    // MappingChanged. The extents go through SetExtent and ScaleExtent instead.
    case META_SETMAPMODE: dc.MapMode = r.I16(0); P.MappingChanged(); break;
    case META_SETROP2: dc.Rop2 = r.I16(0); break;
    case META_SETPOLYFILLMODE: dc.PolyFill = r.I16(0); break;
    case META_SETTEXTALIGN: dc.TextAlign = r.U16(0); break;
    case META_SETTEXTCOLOR: dc.TextColour = r.U32(0); break;
    case META_SETWINDOWORG: dc.WinOrg = {double(r.I16(2)), double(r.I16(0))}; P.MappingChanged(); break;
    case META_SETVIEWPORTORG: dc.VpOrg = {double(r.I16(2)), double(r.I16(0))}; P.MappingChanged(); break;
    case META_SETWINDOWEXT:
    case META_SETVIEWPORTEXT:
        P.SetExtent(function == META_SETWINDOWEXT, {double(r.I16(2)), double(r.I16(0))});
        break;
    case META_OFFSETWINDOWORG:
    case META_OFFSETVIEWPORTORG: {
        TMfPoint& o = function == META_OFFSETWINDOWORG ? dc.WinOrg : dc.VpOrg;
        o.X += r.I16(2);
        o.Y += r.I16(0);
        P.MappingChanged();
        break;
    }
    case META_SCALEWINDOWEXT:
    case META_SCALEVIEWPORTEXT:
        // In reverse order of the call: the x numerator is at byte 6, its divisor at 4, the y
        // numerator at 2 and its divisor at 0.
        P.ScaleExtent(function == META_SCALEWINDOWEXT, r.I16(6), r.I16(4), r.I16(2), r.I16(0));
        break;
    case META_SAVEDC: P.Save(); break;
    case META_RESTOREDC: P.Restore(r.I16(0)); break;
    case META_MOVETO: P.MoveTo({double(r.I16(2)), double(r.I16(0))}); break;
    case META_LINETO: P.LineTo({double(r.I16(2)), double(r.I16(0))}); break;
    case META_EXCLUDECLIPRECT: P.ClipRect(WmfRectAt(r, 0), true); break;
    case META_INTERSECTCLIPRECT: P.ClipRect(WmfRectAt(r, 0), false); break;
    case META_OFFSETCLIPRGN: P.OffsetClip(r.I16(2), r.I16(0)); break;
    case META_SELECTCLIPREGION: P.Select(r.U16(0), r.CName()); break;
    case META_RECTANGLE: P.Rectangle(WmfRectAt(r, 0)); break;
    case META_ELLIPSE: P.Ellipse(WmfRectAt(r, 0)); break;
    case META_ROUNDRECT: P.RoundRect(WmfRectAt(r, 4), r.I16(2), r.I16(0)); break;
    case META_ARC:
    case META_PIE:
    case META_CHORD: {
        const auto kind = function == META_ARC   ? TMfPlayer::TArcKind::Arc
                          : function == META_PIE ? TMfPlayer::TArcKind::Pie
                                                 : TMfPlayer::TArcKind::Chord;
        // The end point comes first at byte 0, then the start point at 4 and the rectangle at 8,
        // the order ArcRecord writes.
        P.Arc(kind, WmfRectAt(r, 8), {double(r.I16(6)), double(r.I16(4))}, {double(r.I16(2)), double(r.I16(0))});
        break;
    }
    case META_POLYGON:
    case META_POLYLINE: {
        const int16_t n = r.I16(0);
        // Checked before the cast to size_t, which would turn -1 into a huge count.
        if (n < 0) Fail(r.Name() + " has a negative point count");
        P.Poly(WmfPoints(r, 2, size_t(n)), function == META_POLYGON);
        break;
    }
    case META_POLYPOLYGON: {
        const uint16_t polys = r.U16(0);
        std::vector<uint32_t> counts(polys);
        size_t total = 0;
        // The counts are summed first because the points of all the polygons follow in one run:
        // with 2 polygons they start at byte 2 + 2 * 2 = 6.
        for (size_t i = 0; i < polys; ++i) total += counts[i] = r.U16(2 + 2 * i);
        P.PolyPoly(WmfPoints(r, 2 + 2 * size_t(polys), total), counts, true);
        break;
    }
    case META_SETPIXEL: P.Pixel({double(r.I16(6)), double(r.I16(4))}, r.U32(0)); break;
    case META_PATBLT:
        // The record holds a height and width, not a far corner. Height 50, width 200, top 20 and
        // left 10 give the rectangle 10, 20, 210, 70.
        P.PatternBlit({double(r.I16(10)), double(r.I16(8)), double(r.I16(10)) + r.I16(6),
                       double(r.I16(8)) + r.I16(4)},
                      r.U32(0), r.CName());
        break;
    case META_TEXTOUT: Text(r, false); break;
    case META_EXTTEXTOUT: Text(r, true); break;
    case META_DIBBITBLT: case META_DIBSTRETCHBLT: case META_STRETCHDIB: case META_BITBLT: case META_STRETCHBLT:
        Blit(r, function);
        break;
    case META_SELECTOBJECT: P.Select(r.U16(0), r.CName()); break;
    case META_DELETEOBJECT: P.Delete(r.U16(0), r.CName()); break;
    case META_CREATEPENINDIRECT: {
        TMfObject o;
        o.Kind = TMfObject::okPen;
        o.Pen.Style = r.U16(0);
        // The width is stored as a point: x at byte 2 is the width, and y at byte 4 is skipped,
        // which puts the colour at 6.
        o.Pen.Width = r.I16(2);
        o.Pen.Colour = r.U32(6);
        Create(r.CName(), o);
        break;
    }
    case META_CREATEBRUSHINDIRECT: {
        TMfObject o;
        o.Kind = TMfObject::okBrush;
        o.Brush = LogBrush(r.U16(0), r.U32(2), r.U16(6));
        Create(r.CName(), o);
        break;
    }
    case META_DIBCREATEPATTERNBRUSH: {
        TMfObject o;
        o.Kind = TMfObject::okBrush;
        o.Brush.Style = BS_PATTERN;
        // The style and colour usage words take the first 4 bytes; the bitmap is the rest of the
        // record.
        o.Brush.Pattern = P.AddDib(r.Bytes(4, r.Size() - 4), r.Size() - 4, nullptr, 0, r.CName());
        Create(r.CName(), o);
        break;
    }
    case META_CREATEFONTINDIRECT: {
        TMfObject o;
        o.Kind = TMfObject::okFont;
        o.Font.Height = r.I16(0);
        o.Font.Escapement = r.I16(4);
        o.Font.Weight = r.I16(8);
        o.Font.Italic = r.U8(10);
        o.Font.Underline = r.U8(11);
        o.Font.StrikeOut = r.U8(12);
        // The name gets whatever follows the 18 fixed bytes, 32 at most, so a record with a
        // shortened name is accepted: 26 bytes of parameters leave 8 for the name.
        const size_t faceBytes = r.Size() > 18 ? std::min<size_t>(r.Size() - 18, 32) : 0;
        o.Font.Face = AnsiToUtf8(r.Bytes(18, faceBytes), faceBytes);
        Create(r.CName(), o);
        break;
    }
    case META_CREATEREGION: {
        TMfObject o;
        o.Kind = TMfObject::okRegion;
        o.Rects = RegionOf(r);
        Create(r.CName(), o);
        break;
    }
    // A palette is not drawn with but must still take a slot. Otherwise the next object would land
    // in it, and later selects would name the wrong objects.
    case META_CREATEPALETTE: Create(r.CName(), TMfObject{TMfObject::okOther, {}, {}, {}, {}}); break;
    case META_FILLREGION: {
        const TMfObject& brush = P.ObjectAt(r.U16(2), r.CName());
        // The slot numbers come from the file and a slot can hold an object of another kind, so
        // the kind is checked before its members are used.
        if (brush.Kind != TMfObject::okBrush) Fail(r.Name() + " names no brush");
        const TMfObject& region = P.ObjectAt(r.U16(0), r.CName());
        if (region.Kind != TMfObject::okRegion) Fail(r.Name() + " names no region");
        P.FillRects(region.Rects, brush.Brush);
        break;
    }
    case META_PAINTREGION: {
        const TMfObject& region = P.ObjectAt(r.U16(0), r.CName());
        if (region.Kind != TMfObject::okRegion) Fail(r.Name() + " names no region");
        P.FillRects(region.Rects, P.Dc.Brush);
        break;
    }
    default: Unsupported(r);
    }
}

void TWmfPlay::Text(const TRecord& r, bool extended) {
    if (!extended) {
        const uint16_t n = r.U16(0);
        // The string is padded to whole words and the position follows it: 5 characters take 6
        // bytes, so y is at byte 8 and x at byte 10.
        const size_t padded = (size_t(n) + 1) & ~size_t(1);
        const std::string text = AnsiToUtf8(r.Bytes(2, n), n);
        P.Text({double(r.I16(4 + padded)), double(r.I16(2 + padded))}, text, 0, nullptr);
        return;
    }
    const TMfPoint at{double(r.I16(2)), double(r.I16(0))};
    const int16_t n = r.I16(4);
    const uint16_t options = r.U16(6);
    if (n < 0) Fail(r.Name() + " has a negative length");
    size_t s = 8;
    TRect rect;
    // The rectangle is in the record only with one of these options, and it moves the string from
    // byte 8 to byte 16. It is stored left, top, right, bottom, not reversed as in WmfRectAt.
    const bool hasRect = options & (ETO_OPAQUE | ETO_CLIPPED);
    if (hasRect) {
        rect = {double(r.I16(8)), double(r.I16(10)), double(r.I16(12)), double(r.I16(14))};
        s = 16;
    }
    P.Text(at, AnsiToUtf8(r.Bytes(s, size_t(n)), size_t(n)), options, hasRect ? &rect : nullptr);
}

void TWmfPlay::Blit(const TRecord& r, uint16_t function) {
    // Without a bitmap the record is one word longer than its fields ask
    // (a reserved word) and paints with the brush.
    const bool stretch = function == META_DIBSTRETCHBLT || function == META_STRETCHBLT;
    // Bytes ahead of the bitmap: 4 for the raster operation, 8 for the destination, and 8 for a
    // source rectangle or 4 for a source origin alone. META_STRETCHDIB adds a usage word: 4 + 2 +
    // 8 + 8 = 22.
    const size_t fields = function == META_STRETCHDIB ? 22 : stretch ? 20 : 16;
    const uint32_t rop = r.U32(0);
    if (function != META_STRETCHDIB && r.Size() == fields + 2) {
        // The reserved word sits ahead of the destination, which stays the last 8 bytes: a
        // META_DIBBITBLT without a bitmap has 18 bytes, so d is 10.
        const size_t d = fields + 2 - 8; // destination height, width, y, x
        P.PatternBlit({double(r.I16(d + 6)), double(r.I16(d + 4)), double(r.I16(d + 6)) + r.I16(d + 2),
                       double(r.I16(d + 4)) + r.I16(d)},
                      rop, r.CName());
        return;
    }
    if (function == META_BITBLT || function == META_STRETCHBLT) Unsupported(r); // device-dependent bitmaps
    const size_t d = fields - 8;
    const double dh = r.I16(d), dw = r.I16(d + 2), dy = r.I16(d + 4), dx = r.I16(d + 6);
    double sh, sw, sy, sx;
    if (function == META_DIBBITBLT) {
        sy = r.I16(4), sx = r.I16(6), sh = dh, sw = dw;
    } else {
        const size_t s = function == META_STRETCHDIB ? 6 : 4;
        sh = r.I16(s), sw = r.I16(s + 2), sy = r.I16(s + 4), sx = r.I16(s + 6);
    }
    const int image = P.AddDib(r.Bytes(fields, r.Size() - fields), r.Size() - fields, nullptr, 0, r.CName());
    if (function == META_STRETCHDIB) { // rows counted from the bottom of a bottom-up DIB
        // The height is 8 bytes into the bitmap's header. With 100 rows, sy 10 and sh 20, the
        // source starts at row 100 - 10 - 20 = 70 from the top. A negative height marks a top-down
        // bitmap, whose sy is kept.
        const int32_t height = int32_t(codec::Le32(r.Bytes(fields + 8, 4)));
        if (height > 0) sy = height - sy - sh;
    }
    P.Blit(image, sx, sy, sw, sh, {dx, dy, dx + dw, dy + dh}, rop, r.CName());
}

} // namespace

bool IsWmf(const uint8_t* data, size_t size) {
    TWmfLayout layout;
    return ParseLayout(data, size, layout);
}

TMetafileInfo ReadWmfInfo(const uint8_t* data, size_t size, int dpiX, int dpiY) {
    const TWmfLayout layout = Layout(data, size);
    const TWmfBox box = BoxOf(data, size, layout);
    return TMetafileInfo{TMetafileKind::WMF, Scaled(box.Width, dpiX, box.Inch), Scaled(box.Height, dpiY, box.Inch)};
}

bool PlayWmf(const uint8_t* data, size_t size, TMfPicture& picture, TPxProgressRec* progress) {
    const TWmfLayout layout = Layout(data, size);
    const TWmfBox box = BoxOf(data, size, layout);
    // ReadWmfInfo still reports such a file, with a zero side; only playing it needs a real box,
    // as its sides become the window and viewport extents.
    if (box.Width == 0 || box.Height == 0) Fail("the picture has no size");
    TMfDevice device;
    device.UnitsPerMmX = device.UnitsPerMmY = box.Inch / 25.4;
    device.FrameLeft = box.Left;
    device.FrameTop = box.Top;
    device.FrameWidth = box.Width;
    device.FrameHeight = box.Height;
    TWmfPlay play(picture, device, layout.Header.Objects);
    // As the picture is drawn into a rectangle: the window starts as the box
    // and is stretched over it until the records set their own.
    TDcState& dc = play.P.Dc;
    dc.MapMode = MM_ANISOTROPIC;
    dc.WinOrg = dc.VpOrg = {box.Left, box.Top};
    // Equal extents map one unit to one unit of the box. If a record then sets a window 500 wide
    // over a box 1000 wide, each unit covers two.
    dc.WinExt = dc.VpExt = {box.Width, box.Height};
    play.P.MappingChanged();
    TPlaySteps steps(progress, size);
    bool stopped = false;
    ForEachRecord(data, size, layout.First, [&](const TRecord& r, uint16_t function, size_t end) {
        play.Record(r, function);
        // The abort flag is looked at after the record is drawn, so a stopped picture keeps
        // everything up to and including that record.
        stopped = !steps.Next(end);
        return !stopped;
    });
    return !stopped;
}

} // namespace sx::metafile
