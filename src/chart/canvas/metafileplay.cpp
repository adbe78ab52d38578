/*
 * Rebuilds a chart recording from the bytes of a WMF or an EMF by replaying its records as device
 * calls on a TRecordCanvas. RecordingOfMetafile picks the reader by the first four bytes; the
 * reader checks the header, walks the records in file order and turns each into calls, and the
 * canvas's Finish gives the result. Both readers share TWrittenPlayer, which keeps the object
 * table and draws the text. Order counts: an object must be created before it is selected, and a
 * WMF region is converted with the window in force at that moment. A record of an unexpected form
 * gives up the whole file, so the caller gets a complete recording or nullptr.
 */
#include "chart/canvas/metafileplay.h"

#include "chart/canvas/qpdevice.h"
#include "chart/canvas/recordcanvas.h"
#include "io/codecutil.h"
#include "io/metafile/metafile.h"
#include "io/metafile/mfwritecore.h"
#include "io/metafile/playcore.h"
#include "qtglue/canvas.h"

#include <QFontMetrics>
#include <QString>

#include <algorithm>
#include <cmath>
#include <optional>

namespace sx {

namespace mf = metafile;

namespace {

// The file holds what the metafile device never writes.
struct TNotWritten {};

// Unwinds from any depth of a reader to RecordingOfMetafile. Being noreturn, it can end a switch
// case or a function without a break or a return value after it.
[[noreturn]] void NotWritten() { throw TNotWritten{}; }

// Bounds that keep a hostile file from running away with memory: the
// object table a 16-bit index reaches, and as many records as the players
// make drawing operations (a file of more is left to them).
constexpr size_t MaxPlayedObjects = 0xFFFF;
constexpr size_t MaxPlayedRecords = mf::MaxOps;

// Drops the top byte, so 0x02FF0000 becomes 0x00FF0000 and a flag up there can't change which
// colour is meant.
TColor WrittenColour(uint32_t c) { return TColor(c & 0xFFFFFF); }

// The pen a logical pen was written from (PenOf of the metafile device):
// width 0 is a cosmetic pixel, a geometric pen keeps its caps and joins. A
// WMF's style word has no room for the geometric bit: there a pen with caps
// or joins, or as wide as the chart's geometric pens, is one.
TDevicePen WrittenPen(uint32_t style, int32_t width, uint32_t colour, bool wmf) {
    TDevicePen p;
    p.Style = style & mf::PS_STYLE_MASK;
    p.Color = WrittenColour(colour);
    p.Geometric = (style & mf::PS_GEOMETRIC) != 0 ||
                  (wmf && ((style & (mf::PS_ENDCAP_MASK | mf::PS_JOIN_MASK)) != 0 || width >= 2));
    if (p.Geometric) {
        p.Cap = style & mf::PS_ENDCAP_MASK;
        p.Join = style & mf::PS_JOIN_MASK;
    }
    // A cosmetic width of 0 or 1 becomes 1, while a geometric pen keeps even a width of 0. A WMF
    // pen of width 2 has already been made geometric above; an EMF pen of width 2 without the
    // geometric bit stays cosmetic and keeps its 2.
    if (width < 0) NotWritten();
    p.Width = p.Geometric || width > 1 ? width : 1;
    return p;
}

// A bottom-up 24-bit DIB as the writers make them.
TDeviceImage ImageOfDib(const mf::TRecord& r, size_t at, size_t size) {
    // The size is compared with the header's first, since the subtraction from it below would wrap
    // for a smaller one.
    if (size < mf::DibHeaderSize || r.U32(at) != mf::DibHeaderSize) NotWritten();
    const int32_t w = r.I32(at + 4), h = r.I32(at + 8);
    // One plane, 24 bits a pixel, no compression. A negative height, which marks a top-down DIB,
    // is refused too, because the row order below counts on bottom-up.
    if (w <= 0 || h <= 0 || r.U16(at + 12) != 1 || r.U16(at + 14) != 24 || r.U32(at + 16) != 0) NotWritten();
    // Rows are padded to a multiple of four bytes: a width of 5 takes 15 bytes of pixels and a
    // stride of 16. 64 bits hold the stride, and its product with the height, for the largest
    // width and height an int32_t can have.
    const uint64_t stride = (uint64_t(w) * 3 + 3) & ~uint64_t(3);
    // Checked before the pixels are allocated, so the image can't claim more rows than the record
    // has bytes for.
    if (stride * uint64_t(h) > size - mf::DibHeaderSize) NotWritten();
    const uint8_t* bits = r.Bytes(at + mf::DibHeaderSize, size_t(stride * uint64_t(h)));
    TDeviceImage image;
    image.Width = w;
    image.Height = h;
    image.Pixels.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        // The last stored row is the top one: with a height of 3, y = 0 reads stored row 2. Each
        // pixel lies as blue, green, red and is packed as 0x00RRGGBB.
        const uint8_t* row = bits + stride * uint64_t(h - 1 - y);
        for (int x = 0; x < w; ++x)
            image.Pixels[size_t(y) * size_t(w) + size_t(x)] =
                uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
    }
    return image;
}

TClipShape RectShape(int left, int top, int right, int bottom) {
    TClipShape s;
    s.Box = {left, top, right, bottom};
    return s;
}

// Disjoint rectangles in the picture's pixels as one clip region.
TDeviceRegion RectsRegion(const std::vector<TRect>& rects) {
    // The region gets exactly one shape in every case: a lone rectangle stays a box, two or more
    // become the polygons of one set, and an empty list becomes an empty box.
    TDeviceRegion region;
    if (rects.size() == 1) {
        region.Shapes.push_back(RectShape(rects[0].Left, rects[0].Top, rects[0].Right, rects[0].Bottom));
        return region;
    }
    TClipShape set;
    set.Kind = TClipShape::PolygonSet;
    for (const TRect& r : rects)
        set.Polygons.push_back({{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}});
    // No rectangle at all hides everything.
    if (set.Polygons.empty()) set = RectShape(0, 0, 0, 0);
    region.Shapes.push_back(std::move(set));
    return region;
}

// What both formats' records come down to.
class TWrittenPlayer {
public:
    // Keeps a reference to the target, which has to outlive the player; both readers declare the
    // canvas first for that.
    TWrittenPlayer(TRecordCanvas& target, int width, int height) : T(target), FWidth(width), FHeight(height) {}

    // One entry of the file's object table. Kind tells which of the other fields counts; a Region
    // whose Clip is empty is a valid object that stands for no clipping.
    struct TSlot {
        enum class TKind : uint8_t { None, Pen, Brush, Font, Region } Kind = TKind::None;
        TDevicePen Pen;
        TDeviceBrush Brush;
        TDeviceFont Font;
        std::optional<TDeviceRegion> Clip;
    };

    // Grows the table on demand, new entries being of kind None. Growing may move the entries, so
    // a reference from here holds only until the next call with an index beyond the end. An EMF's
    // stock objects, whose index has the top bit set, fall outside the limit and are refused.
    TSlot& Slot(uint32_t index) {
        if (index >= MaxPlayedObjects) NotWritten();
        if (index >= FObjects.size()) FObjects.resize(size_t(index) + 1);
        return FObjects[index];
    }
    // Hands the object to the call that fits its kind. Selecting an index that was never created,
    // or was deleted, gives up the file.
    void Select(uint32_t index) {
        TSlot& o = Slot(index);
        switch (o.Kind) {
        case TSlot::TKind::Pen: T.SelectPen(o.Pen); break;
        case TSlot::TKind::Brush: T.SelectBrush(o.Brush); break;
        case TSlot::TKind::Font: T.SelectFont(o.Font); break;
        case TSlot::TKind::Region: T.SelectClipRegion(o.Clip); break;
        case TSlot::TKind::None: NotWritten();
        }
    }
    // Emptying the entry is what lets FreeSlot hand out its index again. Deleting an entry that is
    // already empty is refused.
    void Delete(uint32_t index) {
        if (Slot(index).Kind == TSlot::TKind::None) NotWritten();
        Slot(index) = TSlot{};
    }

    // The text as the device was given it; advances (with the character
    // extra in them) tell the extra where the file has no record of it.
    void Text(int x, int y, const std::string& text, std::optional<int32_t> firstAdvance) {
        // An EMF passes the first character's advance, a WMF passes none. The extra is that
        // advance less the character's own width: an advance of 9 for a character 7 wide gives 2.
        // The font must be selected on the target before this, because its width is measured with
        // it, and the result holds only where that font measures as it did when the file was
        // written.
        if (firstAdvance && !text.empty()) {
            // Measured as the writer measured the advances, without extra.
            FShadow.SelectFont(T.Font());
            QFont f = FShadow.Canvas().Painter().font();
            f.setLetterSpacing(QFont::AbsoluteSpacing, 0);
            // Taken as a whole code point, so a first character outside the basic plane is
            // measured as one glyph and not as half a surrogate pair.
            const std::vector<uint32_t> cps = mf::CodePoints(text);
            const char32_t first = char32_t(cps.front());
            const int extra = *firstAdvance - QFontMetrics(f).horizontalAdvance(QString::fromUcs4(&first, 1));
            // Set only on a change, which keeps a run of texts with the same extra from recording
            // a call for each.
            if (extra != T.TextCharExtra()) T.SetTextCharExtra(extra);
        }
        T.TextOut(x, y, text);
    }

    // Public, as the readers send every call that needs no object table straight to the canvas.
    // The width and height are the picture's in pixels, which the WMF reader needs to map its
    // window.
    TRecordCanvas& T;
    const int FWidth, FHeight;

private:
    std::vector<TSlot> FObjects;
    // Only measures text; nothing is drawn on it, so a single pixel is enough.
    TQtDevice FShadow{1, 1};
};

// ---------------------------------------------------------------- WMF

class TWmfReader {
public:
    // Keeps the pointer without copying, so the bytes must stay alive until Read returns.
    TWmfReader(const uint8_t* data, size_t size) : FData(data), FSize(size) {}

    std::shared_ptr<const TRecording> Read() {
        // With both headers known to be there, the fixed offsets below stay inside the data, and
        // the remaining size, FSize - at, can't wrap on the first round.
        if (FSize < mf::WmfPlaceableSize + mf::WmfHeaderSize || codec::Le32(FData) != mf::WmfPlaceableKey) NotWritten();
        // The frame at the origin, a unit a pixel.
        const int16_t left = int16_t(codec::Le16(FData + 6)), top = int16_t(codec::Le16(FData + 8));
        const int16_t right = int16_t(codec::Le16(FData + 10)), bottom = int16_t(codec::Le16(FData + 12));
        if (left != 0 || top != 0 || right <= 0 || bottom <= 0 || codec::Le16(FData + 14) != 96) NotWritten();
        TRecordCanvas target(TRect{0, 0, right, bottom});
        TWrittenPlayer player(target, right, bottom);
        // Until a window record comes, the window is the picture, so regions created before it map
        // one to one.
        FExt = {right, bottom};
        size_t at = mf::WmfPlaceableSize + mf::WmfHeaderSize;
        for (size_t records = 0;; ++records) {
            if (records > MaxPlayedRecords) NotWritten();
            // A record's size and function take six bytes. A file that runs out before its end
            // record stops here and is refused.
            if (FSize - at < 6) NotWritten();
            const uint32_t words = codec::Le32(FData + at);
            const uint16_t function = codec::Le16(FData + at + 4);
            // The size counts 16-bit words, its own three included: 5 words are 10 bytes, 4 of
            // them parameters. Less than 3 is refused, since a size of 0 would never move on.
            // Halving the bytes left, rather than doubling the words, avoids an overflow.
            if (words < 3 || words > (FSize - at) / 2) NotWritten();
            if (function == mf::META_EOF) break;
            // The record starts after the size and function, so the offsets used in Record count
            // from the first parameter. The EMF reader's count from the start of the whole record.
            Record(player, mf::TRecord(FData + at + 6, size_t(words) * 2 - 6, mf::WmfRecordName(function)), function);
            at += size_t(words) * 2;
        }
        return target.Finish();
    }

private:
    // Points are written y, x; rectangles bottom, right, top, left.
    static TPoint PointAt(const mf::TRecord& r, size_t at) { return {r.I16(at + 2), r.I16(at)}; }
    static TRect RectAt(const mf::TRecord& r, size_t at) {
        return {r.I16(at + 6), r.I16(at + 4), r.I16(at + 2), r.I16(at)};
    }
    static uint32_t Colour(const mf::TRecord& r, size_t at) { return r.U16(at) | uint32_t(r.U16(at + 2)) << 16; }
    // These points are stored x before y, unlike those PointAt reads. Each takes four bytes, and
    // the count is held against the record's size before anything is allocated for it.
    std::vector<TPoint> Points(const mf::TRecord& r, size_t at, size_t n) const {
        if (n > r.Size() / 4) NotWritten();
        std::vector<TPoint> points(n);
        for (size_t i = 0; i < n; ++i) points[i] = {r.I16(at + 4 * i), r.I16(at + 4 * i + 2)};
        return points;
    }

    // The window holds the whole mapping (the viewport is the picture).
    void ApplyWindow(TWrittenPlayer& p) {
        // Called after the origin's record and again after the extent's, so each must leave a
        // usable mapping. In a 400 x 300 picture an extent of 400 x 300 is written as MM_TEXT with
        // just the origin shifted; one of 800 x 600 makes a logical unit half a pixel. ApplyWindow
        // refuses a zero extent, which DeviceX and DeviceY divide by.
        if (FExt.X == 0 || FExt.Y == 0) NotWritten();
        if (FExt.X == p.FWidth && FExt.Y == p.FHeight) p.T.SetMapping(gdi::MM_TEXT, FOrg, {1, 1}, {}, {1, 1});
        else p.T.SetMapping(gdi::MM_ANISOTROPIC, FOrg, FExt, {}, {p.FWidth, p.FHeight});
    }
    // A logical unit of the window as a pixel of the picture.
    int DeviceX(const TWrittenPlayer& p, int x) const {
        // Region coordinates come in logical units, but a clip region holds pixels. With an origin
        // of 0, an extent of 800 and a picture 400 wide, x = 100 becomes 50. The arithmetic is in
        // double so that it can't overflow before the clamp.
        return ClampPixel((double(x) - FOrg.X) * p.FWidth / FExt.X);
    }
    int DeviceY(const TWrittenPlayer& p, int y) const {
        return ClampPixel((double(y) - FOrg.Y) * p.FHeight / FExt.Y);
    }

    // A region of bands (logical units); the one over every coordinate
    // stands for no clipping.
    std::optional<TDeviceRegion> Region(const TWrittenPlayer& p, const mf::TRecord& r) const {
        // Field 2 must name the object a region. The number of bands is at 10, and the bands
        // follow the fixed part from 22 on.
        if (r.U16(2) != 6) NotWritten();
        const size_t bands = r.U16(10);
        std::vector<TRect> rects;
        size_t at = 22;
        for (size_t b = 0; b < bands; ++b) {
            // A band is a count of x values, a top, a bottom, the values as left and right pairs,
            // and the count again. With n = 4 it holds two rectangles and takes 8 + 2 * 4 = 16
            // bytes, so an odd count can't be paired.
            const size_t n = r.U16(at);
            if (n % 2 || n == 0) NotWritten();
            const int top = r.I16(at + 2), bottom = r.I16(at + 4);
            for (size_t k = 0; k < n; k += 2) {
                const int left = r.I16(at + 6 + 2 * k), right = r.I16(at + 8 + 2 * k);
                if (bands == 1 && n == 2 && top == -mf::WmfCoordLimit && bottom == mf::WmfCoordLimit &&
                    left == -mf::WmfCoordLimit && right == mf::WmfCoordLimit)
                    return std::nullopt;
                rects.push_back({DeviceX(p, left), DeviceY(p, top), DeviceX(p, right), DeviceY(p, bottom)});
            }
            at += 8 + 2 * n;
        }
        // A region without bands arrives here as an empty list and so hides everything, the
        // opposite of the nullopt above.
        return RectsRegion(rects);
    }

    // Replays one record. Each case checks what the recording has no place for before it calls the
    // canvas, and a function not listed gives up the file, as leaving it out would change the
    // picture.
    void Record(TWrittenPlayer& p, const mf::TRecord& r, uint16_t function) {
        TRecordCanvas& T = p.T;
        switch (function) {
        case mf::META_CREATEPENINDIRECT: {
            TWrittenPlayer::TSlot& o = p.Slot(FreeSlot(p));
            o.Kind = TWrittenPlayer::TSlot::TKind::Pen;
            o.Pen = WrittenPen(r.U16(0), r.I16(2), Colour(r, 6), true);
            return;
        }
        case mf::META_CREATEBRUSHINDIRECT: {
            TWrittenPlayer::TSlot& o = p.Slot(FreeSlot(p));
            o.Kind = TWrittenPlayer::TSlot::TKind::Brush;
            const uint16_t style = r.U16(0);
            if (style != mf::BS_SOLID && style != mf::BS_NULL && style != mf::BS_HATCHED) NotWritten();
            o.Brush = {style, WrittenColour(Colour(r, 2)), r.U16(6)};
            return;
        }
        case mf::META_DIBCREATEPATTERNBRUSH: {
            if (r.U16(0) != mf::BS_DIBPATTERN || r.U16(2) != 0) NotWritten();
            TWrittenPlayer::TSlot& o = p.Slot(FreeSlot(p));
            o.Kind = TWrittenPlayer::TSlot::TKind::Brush;
            o.Brush.Style = gdi::BS_PATTERN;
            o.Brush.Pattern = std::make_shared<const TDeviceImage>(ImageOfDib(r, 4, r.Size() - 4));
            return;
        }
        case mf::META_CREATEFONTINDIRECT: {
            TWrittenPlayer::TSlot& o = p.Slot(FreeSlot(p));
            o.Kind = TWrittenPlayer::TSlot::TKind::Font;
            o.Font = FontAt(r);
            return;
        }
        case mf::META_CREATEREGION: {
            TWrittenPlayer::TSlot& o = p.Slot(FreeSlot(p));
            o.Kind = TWrittenPlayer::TSlot::TKind::Region;
            o.Clip = Region(p, r);
            return;
        }
        case mf::META_SELECTOBJECT: p.Select(r.U16(0)); return;
        case mf::META_SELECTCLIPREGION:
            // Select would take any kind of object, so a pen's index in a clip record has to be
            // caught first.
            if (p.Slot(r.U16(0)).Kind != TWrittenPlayer::TSlot::TKind::Region) NotWritten();
            p.Select(r.U16(0));
            return;
        case mf::META_DELETEOBJECT: p.Delete(r.U16(0)); return;
        case mf::META_SETBKMODE: T.SetBkMode(r.U16(0)); return;
        case mf::META_SETBKCOLOR: T.SetBkColor(WrittenColour(Colour(r, 0))); return;
        case mf::META_SETTEXTCOLOR: T.SetTextColor(WrittenColour(Colour(r, 0))); return;
        case mf::META_SETTEXTALIGN: T.SetTextAlign(r.U16(0)); return;
        case mf::META_SETTEXTCHAREXTRA: T.SetTextCharExtra(r.I16(0)); return;
        case mf::META_SETROP2: T.SetROP2(r.U16(0)); return;
        case mf::META_SETPOLYFILLMODE: return; // polygons fill alternately; paths are polygons here
        case mf::META_SETWINDOWORG:
            // Parameters are stored last to first, so y comes before x here and in the extent.
            FOrg = {r.I16(2), r.I16(0)};
            ApplyWindow(p);
            return;
        case mf::META_SETWINDOWEXT:
            FExt = {r.I16(2), r.I16(0)};
            ApplyWindow(p);
            return;
        case mf::META_MOVETO: T.MoveTo(PointAt(r, 0).X, PointAt(r, 0).Y); return;
        case mf::META_LINETO: T.LineTo(PointAt(r, 0).X, PointAt(r, 0).Y); return;
        case mf::META_POLYLINE: T.Polyline(Points(r, 2, r.U16(0))); return;
        case mf::META_POLYGON: T.Polygon(Points(r, 2, r.U16(0))); return;
        case mf::META_POLYPOLYGON: {
            // A path's figures, drawn with the pen and brush in force.
            const size_t polys = r.U16(0);
            // The point counts of all figures come first, then all the points. Two figures of 4
            // and 3 points have their counts at 2 and 4 and their points at 6 and 22. Drawing them
            // as one path keeps holes open; separate polygons would each be filled whole.
            size_t at = 2 + 2 * polys;
            T.BeginPath();
            for (size_t i = 0; i < polys; ++i) {
                const size_t n = r.U16(2 + 2 * i);
                T.Polygon(Points(r, at, n));
                at += 4 * n;
            }
            T.EndPath();
            // A null pen has no outline to draw, so filling alone gives the same picture.
            if (T.Pen().Style == gdi::PS_NULL) T.FillPath();
            else T.StrokeAndFillPath();
            return;
        }
        case mf::META_RECTANGLE: T.Rectangle(RectAt(r, 0)); return;
        case mf::META_ELLIPSE: T.Ellipse(RectAt(r, 0)); return;
        case mf::META_ROUNDRECT: T.RoundRect(RectAt(r, 4), r.I16(2), r.I16(0)); return;
        // The end point is stored first, then the start, then the rectangle, the reverse of the
        // call; the pie is laid out alike.
        case mf::META_ARC: T.Arc(RectAt(r, 8), PointAt(r, 4), PointAt(r, 0)); return;
        case mf::META_PIE: T.Pie(RectAt(r, 8), PointAt(r, 4), PointAt(r, 0)); return;
        case mf::META_SETPIXEL: T.SetPixel(r.I16(6), r.I16(4), WrittenColour(Colour(r, 0))); return;
        case mf::META_PATBLT: {
            // The canvas's PatBlt takes no raster operation, so only the plain copy of the brush
            // can be passed on.
            if ((r.U16(0) | uint32_t(r.U16(2)) << 16) != mf::PATCOPY) NotWritten();
            const int left = r.I16(10), top = r.I16(8);
            T.PatBlt({left, top, left + r.I16(6), top + r.I16(4)});
            return;
        }
        case mf::META_EXTTEXTOUT: {
            if (r.U16(6) != 0) NotWritten(); // no options, no rectangle
            const size_t n = r.U16(4);
            // The advances (extra included) are for players of other fonts;
            // the extra came in its own record.
            p.Text(r.I16(2), r.I16(0), mf::AnsiToUtf8(r.Bytes(8, n), n), std::nullopt);
            return;
        }
        case mf::META_STRETCHDIB: {
            if ((r.U16(0) | uint32_t(r.U16(2)) << 16) != mf::SRCCOPY || r.U16(4) != 0) NotWritten();
            const TDeviceImage image = ImageOfDib(r, 22, r.Size() - 22);
            // StretchImage has no source rectangle, so the record must use the whole image from
            // its corner. Only the destination below may have another size.
            if (r.I16(6) != image.Height || r.I16(8) != image.Width || r.I16(10) != 0 || r.I16(12) != 0)
                NotWritten();
            const int left = r.I16(20), top = r.I16(18);
            T.StretchImage({left, top, left + r.I16(16), top + r.I16(14)}, image);
            return;
        }
        default: NotWritten();
        }
    }

    // A WMF object takes the lowest free slot.
    uint32_t FreeSlot(TWrittenPlayer& p) {
        // The file never says which index a new object gets, so this must follow the rule exactly:
        // after a pen at 0 and a brush at 1, deleting 0 puts the next font at 0. The search ends
        // because Slot adds an empty entry past the last one, or refuses at the limit.
        for (uint32_t i = 0;; ++i)
            if (p.Slot(i).Kind == TWrittenPlayer::TSlot::TKind::None) return i;
    }

    static TDeviceFont FontAt(const mf::TRecord& r) {
        TDeviceFont f;
        f.Height = r.I16(0);
        if (r.I16(2) != 0) NotWritten(); // the face's own width
        f.Escapement = r.I16(4);
        f.Orientation = r.I16(6);
        f.Weight = r.I16(8);
        f.Italic = r.U8(10) != 0, f.Underline = r.U8(11) != 0, f.StrikeOut = r.U8(12) != 0;
        f.Charset = r.U8(13);
        f.OutPrecision = r.U8(14);
        f.Quality = r.U8(16);
        const uint8_t* face = r.Bytes(18, 32);
        // A face name that fills all 32 bytes has no closing zero; the search then stops at the
        // end of the field.
        f.Name = mf::AnsiToUtf8(face, size_t(std::find(face, face + 32, 0) - face));
        return f;
    }

    const uint8_t* FData;
    size_t FSize;
    // The window as last set. Its origin and extent come in separate records, and each needs the
    // other to make the mapping.
    TPoint FOrg, FExt;
};

// ---------------------------------------------------------------- EMF

class TEmfReader {
public:
    TEmfReader(const uint8_t* data, size_t size) : FData(data), FSize(size) {}

    std::shared_ptr<const TRecording> Read() {
        if (FSize < 8 || codec::Le32(FData) != mf::EMR_HEADER) NotWritten();
        // The header's own size is cut to the data there is, so a field beyond either is caught as
        // it is read.
        const mf::TRecord head(FData, std::min<size_t>(FSize, codec::Le32(FData + 4)), "EMR_HEADER");
        // The bounds at the origin, inclusive.
        if (head.I32(8) != 0 || head.I32(12) != 0 || head.I32(16) < 0 || head.I32(20) < 0 ||
            head.U32(40) != mf::EmfSignature)
            NotWritten();
        // The bounds include their last pixel: a right edge of 399 means a width of 400.
        const int width = head.I32(16) + 1, height = head.I32(20) + 1;
        if (width > kMaxPixel || height > kMaxPixel) NotWritten();
        TRecordCanvas target(TRect{0, 0, width, height});
        TWrittenPlayer player(target, width, height);
        // The walk starts at the header, so its size gets the same checks as any record's; it is
        // then stepped over. A second header further on reaches Record and is refused.
        size_t at = 0;
        for (size_t records = 0;; ++records) {
            if (records > MaxPlayedRecords || FSize - at < 8) NotWritten();
            const uint32_t type = codec::Le32(FData + at), bytes = codec::Le32(FData + at + 4);
            // The size counts the eight bytes of type and size, so a smaller one is malformed and
            // 0 would never move on.
            if (bytes < 8 || bytes % 4 || bytes > FSize - at) NotWritten();
            if (type == mf::EMR_EOF) break;
            if (at > 0) Record(player, mf::TRecord(FData + at, bytes, mf::EmfRecordName(type)), type);
            at += bytes;
        }
        return target.Finish();
    }

private:
    static TRect RectAt(const mf::TRecord& r, size_t at) {
        return {r.I32(at), r.I32(at + 4), r.I32(at + 8), r.I32(at + 12)};
    }
    static TPoint PointAt(const mf::TRecord& r, size_t at) { return {r.I32(at), r.I32(at + 4)}; }
    // Points take 4 bytes each in the 16-bit records and 8 in the others. The count is checked
    // against that before the allocation.
    static std::vector<TPoint> Points(const mf::TRecord& r, size_t at, size_t n, bool small) {
        if (n > r.Size() / (small ? 4 : 8)) NotWritten();
        std::vector<TPoint> points(n);
        for (size_t i = 0; i < n; ++i)
            points[i] = small ? TPoint{r.I16(at + 4 * i), r.I16(at + 4 * i + 2)} : PointAt(r, at + 8 * i);
        return points;
    }

    void Record(TWrittenPlayer& p, const mf::TRecord& r, uint32_t type) {
        TRecordCanvas& T = p.T;
        switch (type) {
        case mf::EMR_CREATEPEN: {
            // An EMF names the index of each new object itself, so no search for a free slot is
            // needed as in a WMF.
            TWrittenPlayer::TSlot& o = p.Slot(r.U32(8));
            o.Kind = TWrittenPlayer::TSlot::TKind::Pen;
            // The width is stored as a point: its x at 16 counts, its y at 20 is passed over, and
            // the colour follows at 24.
            o.Pen = WrittenPen(r.U32(12), r.I32(16), r.U32(24), false);
            return;
        }
        case mf::EMR_EXTCREATEPEN: {
            // A solid brush and no bitmap or dashes of its own.
            if (r.U32(12) != 0 || r.U32(16) != 0 || r.U32(20) != 0 || r.U32(24) != 0 || r.U32(36) != mf::BS_SOLID ||
                r.U32(48) != 0)
                NotWritten();
            TWrittenPlayer::TSlot& o = p.Slot(r.U32(8));
            o.Kind = TWrittenPlayer::TSlot::TKind::Pen;
            o.Pen = WrittenPen(r.U32(28), r.I32(32), r.U32(40), false);
            return;
        }
        case mf::EMR_CREATEBRUSHINDIRECT: {
            const uint32_t style = r.U32(12);
            if (style != mf::BS_SOLID && style != mf::BS_NULL && style != mf::BS_HATCHED) NotWritten();
            TWrittenPlayer::TSlot& o = p.Slot(r.U32(8));
            o.Kind = TWrittenPlayer::TSlot::TKind::Brush;
            o.Brush = {style, WrittenColour(r.U32(16)), r.U32(20)};
            return;
        }
        case mf::EMR_CREATEDIBPATTERNBRUSHPT: {
            const uint32_t offBmi = r.U32(16), cbBmi = r.U32(20), offBits = r.U32(24), cbBits = r.U32(28);
            // The bits must follow the header directly, because ImageOfDib reads both as one run
            // of bytes.
            if (r.U32(12) != 0 || cbBmi != mf::DibHeaderSize || offBits != offBmi + cbBmi) NotWritten();
            TWrittenPlayer::TSlot& o = p.Slot(r.U32(8));
            o.Kind = TWrittenPlayer::TSlot::TKind::Brush;
            o.Brush.Style = gdi::BS_PATTERN;
            o.Brush.Pattern = std::make_shared<const TDeviceImage>(ImageOfDib(r, offBmi, size_t(cbBmi) + cbBits));
            return;
        }
        case mf::EMR_EXTCREATEFONTINDIRECTW: {
            TWrittenPlayer::TSlot& o = p.Slot(r.U32(8));
            o.Kind = TWrittenPlayer::TSlot::TKind::Font;
            TDeviceFont& f = o.Font;
            f.Height = r.I32(12);
            if (r.I32(16) != 0) NotWritten();
            f.Escapement = r.I32(20);
            f.Orientation = r.I32(24);
            f.Weight = r.I32(28);
            f.Italic = r.U8(32) != 0, f.Underline = r.U8(33) != 0, f.StrikeOut = r.U8(34) != 0;
            f.Charset = r.U8(35);
            f.OutPrecision = r.U8(36);
            f.Quality = r.U8(38);
            // The name ends at the first zero or after 32 UTF-16 units, whichever comes first.
            size_t units = 0;
            while (units < 32 && r.U16(40 + 2 * units) != 0) ++units;
            f.Name = mf::Utf16ToUtf8(r.Bytes(40, 2 * units), units);
            return;
        }
        case mf::EMR_SELECTOBJECT: p.Select(r.U32(8)); return;
        case mf::EMR_DELETEOBJECT: p.Delete(r.U32(8)); return;
        case mf::EMR_SETBKMODE: T.SetBkMode(int(r.U32(8))); return;
        case mf::EMR_SETBKCOLOR: T.SetBkColor(WrittenColour(r.U32(8))); return;
        case mf::EMR_SETTEXTCOLOR: T.SetTextColor(WrittenColour(r.U32(8))); return;
        case mf::EMR_SETTEXTALIGN: T.SetTextAlign(r.U32(8)); return;
        case mf::EMR_SETROP2: T.SetROP2(int(r.U32(8))); return;
        case mf::EMR_SETPOLYFILLMODE: return; // a path keeps how it fills
        case mf::EMR_SETMAPMODE:
            // Mapping records go straight to the canvas here. EMF clip rectangles are already in
            // pixels, so this reader has no need to keep the window as the WMF one does.
            if (r.U32(8) != uint32_t(gdi::MM_TEXT) && r.U32(8) != uint32_t(gdi::MM_ANISOTROPIC)) NotWritten();
            T.SetMapMode(int(r.U32(8)));
            return;
        case mf::EMR_SETWINDOWORGEX: T.SetWindowOrg(r.I32(8), r.I32(12)); return;
        case mf::EMR_SETWINDOWEXTEX: T.SetWindowExt(r.I32(8), r.I32(12)); return;
        case mf::EMR_SETVIEWPORTORGEX: T.SetViewportOrg(r.I32(8), r.I32(12)); return;
        case mf::EMR_SETVIEWPORTEXTEX: T.SetViewportExt(r.I32(8), r.I32(12)); return;
        case mf::EMR_EXTSELECTCLIPRGN: {
            if (r.U32(12) != mf::RGN_COPY) NotWritten();
            const uint32_t bytes = r.U32(8);
            // A copy of no region at all lifts the clipping, whereas a region with no rectangles
            // hides everything.
            if (bytes == 0) {
                T.SelectClipRegion(std::nullopt);
                return;
            }
            const uint32_t count = r.U32(24);
            // A 32-byte header of the rectangle type, then 16 bytes for each rectangle: 3 of them
            // make 80. The product is taken in 64 bits so that a huge count can't wrap round to a
            // matching size.
            if (r.U32(16) != 32 || r.U32(20) != 1 || bytes != 32 + 16 * uint64_t(count)) NotWritten();
            std::vector<TRect> rects;
            for (uint32_t i = 0; i < count; ++i) {
                const TRect rect = RectAt(r, 48 + 16 * size_t(i));
                // Empty rectangles are dropped. If none is left, RectsRegion still gives a region
                // that hides everything, and not an unclipped one.
                if (rect.Left < rect.Right && rect.Top < rect.Bottom) rects.push_back(rect);
            }
            T.SelectClipRegion(RectsRegion(rects));
            return;
        }
        case mf::EMR_MOVETOEX: T.MoveTo(r.I32(8), r.I32(12)); return;
        case mf::EMR_LINETO: T.LineTo(r.I32(8), r.I32(12)); return;
        case mf::EMR_POLYLINE16:
        case mf::EMR_POLYLINE: T.Polyline(Points(r, 28, r.U32(24), type == mf::EMR_POLYLINE16)); return;
        case mf::EMR_POLYGON16:
        case mf::EMR_POLYGON: T.Polygon(Points(r, 28, r.U32(24), type == mf::EMR_POLYGON16)); return;
        case mf::EMR_RECTANGLE: T.Rectangle(RectAt(r, 8)); return;
        case mf::EMR_ELLIPSE: T.Ellipse(RectAt(r, 8)); return;
        case mf::EMR_ROUNDRECT: T.RoundRect(RectAt(r, 8), r.I32(24), r.I32(28)); return;
        case mf::EMR_ARC: T.Arc(RectAt(r, 8), PointAt(r, 24), PointAt(r, 32)); return;
        case mf::EMR_PIE: T.Pie(RectAt(r, 8), PointAt(r, 24), PointAt(r, 32)); return;
        case mf::EMR_SETPIXELV: T.SetPixel(r.I32(8), r.I32(12), WrittenColour(r.U32(16))); return;
        case mf::EMR_BITBLT: {
            // A pattern blit: no source bitmap.
            if (r.U32(40) != mf::PATCOPY || r.U32(88) != 0 || r.U32(96) != 0) NotWritten();
            const int left = r.I32(24), top = r.I32(28);
            // Left and width are both full 32-bit values here, so they are added as doubles and
            // clamped; the WMF's 16-bit ones can't overflow an int.
            T.PatBlt({left, top, ClampPixel(double(left) + r.I32(32)), ClampPixel(double(top) + r.I32(36))});
            return;
        }
        case mf::EMR_EXTTEXTOUTW: {
            // The offsets count from the start of the record, and n counts UTF-16 units, two bytes
            // each.
            const uint32_t n = r.U32(44), offString = r.U32(48), offDx = r.U32(72);
            if (r.U32(52) != 0) NotWritten(); // no options, no rectangle
            const std::string text = mf::Utf16ToUtf8(r.Bytes(offString, 2 * size_t(n)), n);
            std::optional<int32_t> first;
            // The first advance is enough for Text to find the character extra, which an EMF has
            // no record for. Without advances the extra in force stays.
            if (offDx != 0 && n > 0) first = r.I32(offDx);
            p.Text(r.I32(36), r.I32(40), text, first);
            return;
        }
        case mf::EMR_STRETCHDIBITS: {
            const uint32_t offBmi = r.U32(48), cbBmi = r.U32(52), offBits = r.U32(56), cbBits = r.U32(60);
            if (r.U32(64) != 0 || r.U32(68) != mf::SRCCOPY || cbBmi != mf::DibHeaderSize || offBits != offBmi + cbBmi)
                NotWritten();
            const TDeviceImage image = ImageOfDib(r, offBmi, size_t(cbBmi) + cbBits);
            if (r.I32(32) != 0 || r.I32(36) != 0 || r.I32(40) != image.Width || r.I32(44) != image.Height)
                NotWritten();
            const int left = r.I32(24), top = r.I32(28);
            T.StretchImage({left, top, ClampPixel(double(left) + r.I32(72)), ClampPixel(double(top) + r.I32(76))},
                           image);
            return;
        }
        case mf::EMR_BEGINPATH: T.BeginPath(); return;
        case mf::EMR_ENDPATH: T.EndPath(); return;
        case mf::EMR_STROKEPATH: T.StrokePath(); return;
        case mf::EMR_FILLPATH: T.FillPath(); return;
        case mf::EMR_STROKEANDFILLPATH: T.StrokeAndFillPath(); return;
        case mf::EMR_SELECTCLIPPATH:
            // SelectClipPath takes no mode, so only a path that narrows the clipping in force can
            // be replayed.
            if (r.U32(8) != mf::RGN_AND) NotWritten();
            T.SelectClipPath();
            return;
        default: NotWritten();
        }
    }

    const uint8_t* FData;
    size_t FSize;
};

} // namespace

// Gives nullptr for data that is missing, too short, too large or not of the expected form. Only
// the two exceptions caught below are turned into that; others, such as a failed allocation, reach
// the caller.
std::shared_ptr<const TRecording> RecordingOfMetafile(const uint8_t* data, size_t size) {
    if (!data || size < 4 || size > mf::MaxMetafileBytes) return nullptr;
    try {
        // An EMF begins with its header record's type. Anything else goes to the WMF reader, which
        // checks for the placeable key itself.
        if (codec::Le32(data) == mf::EMR_HEADER) return TEmfReader(data, size).Read();
        return TWmfReader(data, size).Read();
    } catch (const TNotWritten&) {
        return nullptr;
    } catch (const EPxImageError&) {
        return nullptr; // a field past its record's end
    }
}

} // namespace sx
