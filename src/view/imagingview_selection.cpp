// The view's selection: building, filling and moving it, the queries the
// processor and the workbench read, copies of the selected part, the saved
// selections, and how it is shown (fill and veil in the buffer, the animated
// border and the grips over it).
#include "view/imagingview.h"

#include "core/pxbitmap.h"
#include "core/pxhelpers.h"
#include "core/select/magicwand.h"
#include "core/tbitmap.h"
#include "platform/exceptions.h"
#include "qtglue/canvas.h"

#include <QPainter>

#include <algorithm>

namespace sx {

namespace {

// Collects the pixels a mask outline would set inside the client area.
class TOutlineRecorder : public TPxMaskCanvas {
public:
    TOutlineRecorder(std::vector<QPoint>& points, int width, int height)
        : points_(points), width_(width), height_(height) {}
    // The colour is dropped because BorderPixels chooses it later, from the position and the
    // animation counter.
    void SetPixelRGB(int x, int y, uint32_t) override {
        if (x >= 0 && y >= 0 && x < width_ && y < height_) points_.emplace_back(x, y);
    }
    void StretchXorBits(const uint8_t*, int, int, int, int, int, int, int, int, int, int, int) override {}

private:
    std::vector<QPoint>& points_;
    int width_, height_;
};

// The region of exactly these pixels: runs along each row, and rows of the
// same runs one band (a rectangle's border is four rectangles).
QRegion PixelRegion(std::vector<QPoint> points) {
    // Sorting by row, then column, puts equal pixels side by side for unique and lets the loop
    // below build runs by looking only at the last one. A duplicate left in would start a false
    // new run.
    std::sort(points.begin(), points.end(),
              [](const QPoint& a, const QPoint& b) { return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x(); });
    points.erase(std::unique(points.begin(), points.end()), points.end());
    struct Row {
        int y;
        std::vector<std::pair<int, int>> runs;  // first column, column after the last
    };
    std::vector<Row> rows;
    for (const QPoint& p : points) {
        if (rows.empty() || rows.back().y != p.y()) rows.push_back({p.y(), {}});
        auto& runs = rows.back().runs;
        // Runs are half-open: columns 3, 4 and 5 become 3 to 6, and a pixel at 7 then starts the
        // run 7 to 8.
        if (!runs.empty() && runs.back().second == p.x()) ++runs.back().second;
        else runs.emplace_back(p.x(), p.x() + 1);
    }
    std::vector<QRect> rects;
    // Consecutive rows with equal runs become one band. For the border of a square of 10 by 10
    // pixels the top row gives one rectangle, the eight rows between give two of height 8, and the
    // bottom row gives the fourth.
    for (size_t i = 0; i < rows.size();) {
        size_t end = i + 1;
        while (end < rows.size() && rows[end].y == rows[end - 1].y + 1 && rows[end].runs == rows[i].runs) ++end;
        const int height = rows[end - 1].y - rows[i].y + 1;
        for (const auto& [x1, x2] : rows[i].runs) rects.emplace_back(x1, rows[i].y, x2 - x1, height);
        i = end;
    }
    QRegion region;
    // setRects takes the rectangles as they come and requires them sorted by row and column, not
    // overlapping, and of equal height within a band. The sorting and banding above provide this.
    if (!rects.empty()) region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

} // namespace

// ---------------------------------------------------------------- modes and options

void TImagingView::SetMouseInteract(TPxMouseInteract value) {
    if (value == FMouseInteract) return;
    // The old tools get their Leave while they still exist; the assignment below destroys them. An
    // unchanged value returns earlier, so it does not disturb a drag.
    for (auto& tool : FTools) tool->Leave();
    // The rule sees both the old and the requested modes, and the tools are built from its result,
    // not from value.
    FMouseInteract = MouseInteractRule(FMouseInteract, value);
    FTools = MakeMouseTools(FMouseInteract, *this);
}

void TImagingView::SetSelectionOptions(TPxSelectionOptions value) {
    FSelectionOptions = value;
    // GripUnder and PaintSelection read Sizeable from the record, not from the options, so the two
    // must be kept in step here.
    FRecord.Animated = value.Has(pxsoAnimated);
    FRecord.Sizeable = value.Has(pxsoSizeable);
    UpdateTimerState();
    Update();
}

// ---------------------------------------------------------------- queries

int TImagingView::GetSelectionLeft() const {
    return FDrag.PolygonIsSelection() ? FRecord.Box.X1 : FSelectionMask.X1;
}

int TImagingView::GetSelectionTop() const {
    return FDrag.PolygonIsSelection() ? FRecord.Box.Y1 : FSelectionMask.Y1;
}

int TImagingView::GetSelectionRight() const {
    // The polygon's box ends one past its last pixel, the mask's box on it. A polygon from 10 to
    // 20 covers the columns 10 to 19, so both branches yield 19.
    return FDrag.PolygonIsSelection() ? FRecord.Box.X2 - 1 : FSelectionMask.X2;
}

int TImagingView::GetSelectionBottom() const {
    return FDrag.PolygonIsSelection() ? FRecord.Box.Y2 - 1 : FSelectionMask.Y2;
}

// ---------------------------------------------------------------- building

int TImagingView::SelectionWidth() const { return FImage->GetWidth(); }
int TImagingView::SelectionHeight() const { return FImage->GetHeight(); }

void TImagingView::SelectionChanged() {
    // The new generation makes the outline kept by MaskOutline stale, so any change of mask or
    // polygons has to come through here before the border is drawn again.
    ++FSelectionGeneration;
    // FBufferHasSelection is tested besides the options so that a fill or veil already in the
    // buffer is removed even when neither option is set any more. Otherwise the border alone
    // changes and the buffer can stay.
    if (FBufferHasSelection || FSelectionOptions.Has(pxsoFilled) || FSelectionOptions.Has(pxsoMarkOuter)) {
        FBufferDirty = true;
        FFullRepaint = true;
    }
    if (HasParentWindow()) viewport()->update();
}

// Builds only the polygon; the mask gets its pixels in EndSelect. That lets a drag call this again
// and again without filling the mask each time.
void TImagingView::BuildSelectionRect(int x1, int y1, int x2, int y2, int op, bool square) {
    if (x1 == x2 || y1 == y2) return;
    if (SelectionBase == pxsbClientArea) {
        x1 = ScreenToBitmapX(x1);
        y1 = ScreenToBitmapY(y1);
        x2 = ScreenToBitmapX(x2);
        y2 = ScreenToBitmapY(y2);
    }
    SelectionPresent = true;
    // Op 1 puts the new rectangle behind a separator and keeps the earlier polygons; any other op
    // drops them. The mask is emptied for op 0 alone.
    if (op == 1 && FRecord.Count() > 0) FRecord.AddSeparator();
    else FRecord.Clear();
    if (op == 0) FSelectionMask.Clear();
    MakeSelectionRect(x1, y1, x2, y2, square, SelectionWidth(), SelectionHeight());
    // The corners go round the rectangle, not across it: BorderPixels joins each point to the next
    // and the fourth to the first.
    for (const TPxPoint& p : {TPxPoint{x1, y1}, TPxPoint{x2, y1}, TPxPoint{x2, y2}, TPxPoint{x1, y2}})
        FRecord.AddPoint(p.X, p.Y);
    FDrag.RectBuilt = true;
    FRecord.Visible = true;
    UpdateTimerState();
    SelectionChanged();
}

void TImagingView::SelectRect(int x1, int y1, int x2, int y2, int op) {
    // Tested here as well, because BuildSelectionRect would return without a change and EndSelect
    // would still run on the old polygons.
    if (x1 == x2 || y1 == y2) return;
    BuildSelectionRect(x1, y1, x2, y2, op, false);
    EndSelect();
}

void TImagingView::AddSelectionPoint(int x, int y) {
    if (SelectionBase == pxsbClientArea) {
        x = ScreenToBitmapX(x);
        y = ScreenToBitmapY(y);
    }
    FRecord.AddPoint(std::clamp(x, 0, SelectionWidth()), std::clamp(y, 0, SelectionHeight()));
    ShowSelection();
    // One or two points enclose no area and are only shown. From the third on, the mask is emptied
    // and filled anew from the whole record with each point, and EndSelect sets SelectionPresent.
    if (FRecord.Count() >= 3) {
        FSelectionMask.Clear();
        EndSelect();
    }
    SelectionChanged();
}

void TImagingView::EndSelect() {
    // The polygons are added to what the mask holds, so callers that replace a selection clear it
    // first. Whether a selection exists is then read from the mask: polygons that cover no pixel
    // end it and are dropped from the record.
    FSelectionMask.FillPolygons(1, FRecord.Points.data(), FRecord.Count());
    SelectionPresent = !FSelectionMask.IsEmpty();
    if (!SelectionPresent) FRecord.Clear();
    SelectionChanged();
}

void TImagingView::ClearSelectionMask() { FSelectionMask.Clear(); }

void TImagingView::DeselectAll() {
    if (SelectionPresent) FRecord.Visible = false;
    FRecord.Clear();
    FSelectionMask.Clear();
    SelectionPresent = false;
    // A drawing or drag still running is given up too; -1 stands for no grip and no move. The
    // selections kept by PushSelection are not affected.
    FDrag.PolygonInProgress = FDrag.LassoInProgress = FDrag.RectDrag = FDrag.CircleDrag = false;
    FDrag.GripDrag = FDrag.MoveDrag = -1;
    RestoreCursor();
    UpdateTimerState();
    SelectionChanged();
}

void TImagingView::ShowSelection() {
    FRecord.Visible = true;
    UpdateTimerState();
    if (HasParentWindow()) viewport()->update();
}

void TImagingView::HideSelection() {
    // Mask, polygons and SelectionPresent stay, so ShowSelection can bring the selection back.
    // RenderSelection and PaintSelection both check this flag.
    FRecord.Visible = false;
    UpdateTimerState();
    if (HasParentWindow() && FUpdateLockCount == 0) viewport()->update();
}

void TImagingView::SetSelectionVisible(bool show) {
    // Both calls only ask for a repaint and do not mark the buffer dirty. Fill and veil are part
    // of the buffer, which is why Update follows.
    if (show) ShowSelection();
    else HideSelection();
    Update();
}

int TImagingView::ResizeSelectionByGrip(int grip, int x, int y, bool proportional) {
    if (!FRecord.IsRectangle()) return grip;
    // A copy, since the record is cleared before the new corners are added. The mask is left alone
    // and keeps its old pixels until EndSelect fills it.
    TSelectionBox box = FRecord.Box;
    grip = ResizeByGrip(box, FDrag.BoxAtPress, grip, ScreenToBitmapX(x), ScreenToBitmapY(y), proportional,
                        SelectionWidth(), SelectionHeight());
    FRecord.Clear();
    for (const TPxPoint& p : {TPxPoint{box.X1, box.Y1}, TPxPoint{box.X2, box.Y1}, TPxPoint{box.X2, box.Y2},
                              TPxPoint{box.X1, box.Y2}})
        FRecord.AddPoint(p.X, p.Y);
    FRecord.Visible = true;
    UpdateTimerState();
    SelectionChanged();
    return grip;
}

void TImagingView::MoveSelection(int dx, int dy) {
    const bool cut = FSelectionOptions.Has(pxsoCutBorders);
    // A rectangle's mask is filled again at the release; any other mask moves now.
    FDrag.RectMoved = FRecord.IsRectangle();
    // RectMoved, set above, makes mouseReleaseEvent clear and fill the mask once. It is set even
    // for a step of zero, before the return below.
    if (!FDrag.RectMoved) FSelectionMask.Offset(dx, dy, cut);
    if (dx == 0 && dy == 0) return;
    const int w = SelectionWidth(), h = SelectionHeight();
    // The limit may shorten dx and dy, so they are tested for zero a second time.
    if (!LimitSelectionMove(FRecord.Box, dx, dy, cut, w, h) || (dx == 0 && dy == 0)) return;
    TSelectionBox& b = FRecord.Box;
    // Box and points are clamped alike and so stay in agreement. If a step of 15 is left after the
    // limit, a box from 80 to 100 in an image 100 wide becomes 95 to 100.
    b = {std::clamp(b.X1 + dx, 0, w), std::clamp(b.Y1 + dy, 0, h), std::clamp(b.X2 + dx, 0, w),
         std::clamp(b.Y2 + dy, 0, h)};
    for (TPxPoint& p : FRecord.Points) {
        // A separator marks the gap between two polygons and is no coordinate; shifted, it would
        // no longer be recognised.
        if (p.X == PxPolygonSeparator) continue;
        p.X = std::clamp(p.X + dx, 0, w);
        p.Y = std::clamp(p.Y + dy, 0, h);
    }
    SelectionChanged();
}

void TImagingView::MagicWandSelect(int x, int y, bool add) {
    if (SelectionBase == pxsbClientArea) {
        x = ScreenToBitmapX(x);
        y = ScreenToBitmapY(y);
    }
    // Outside the image, or on pixels the wand cannot compare, the selection stays.
    if (x < 0 || y < 0 || x > SelectionWidth() || y > SelectionHeight() || FImage->GetPixelFormat() != Pixel24RGB)
        return;
    if (MagicWandMode == 0) {
        // Mode 0 turns the region into a polygon and goes the usual way through the record and
        // EndSelect. An empty outline leaves the present selection as it is.
        const std::vector<TPxPoint> outline =
            MagicWandPolygon(*FImage, x, y, MagicWandMaxFilter, MagicWandTolerance);
        if (!outline.empty()) {
            SelectionPresent = true;
            if (add && FRecord.Count() > 0) {
                FRecord.AddSeparator();
            } else {
                FRecord.Clear();
                FSelectionMask.Clear();
            }
            for (const TPxPoint& p : outline)
                FRecord.AddPoint(std::clamp(p.X, 0, SelectionWidth()), std::clamp(p.Y, 0, SelectionHeight()));
            EndSelect();
            ShowSelection();
        }
    } else {
        // The other modes write straight into the mask and leave no polygon, so EndSelect has
        // nothing to fill and SelectionPresent is set from the mask below.
        if (!add) {
            FRecord.Clear();
            FSelectionMask.Clear();
        }
        // Any mode but 0 and 1 ends in the global search, which takes no notice of
        // MagicWandMaxFilter.
        if (MagicWandMode == 1) MagicWandFill(*FImage, x, y, MagicWandMaxFilter, MagicWandTolerance, FSelectionMask);
        else MagicWandGlobal(*FImage, x, y, MagicWandTolerance, FSelectionMask);
        SelectionPresent = !FSelectionMask.IsEmpty();
        ShowSelection();
    }
    SelectionChanged();
}

void TImagingView::ZoomSelection() {
    if (!SelectionPresent) return;
    // The box must be read before DeselectAll empties mask and record.
    const int left = GetSelectionLeft(), top = GetSelectionTop();
    const int w = GetSelectionRight() + 1 - left, h = GetSelectionBottom() + 1 - top;
    // This also catches an empty mask, whose left is 2147483647 and whose right is 0: the width
    // comes out negative.
    if (w < 2 || h < 2 || left < 0 || top < 0) return;
    LockUpdate();
    DeselectAll();
    // The smaller of the two zooms lets both sides fit. A selection of 200 by 100 in a view of 800
    // by 600 gives 600 percent by height and 400 by width, so 400 is used.
    SetZoom(std::min(height() / (h / 100.0), width() / (w / 100.0)));
    // Read back from the view, so that the scroll position matches the zoom really in force.
    const double z = GetZoom() / 100;
    // The box's zoomed corner minus half the free space centres it. With a zoom factor of 4, a top
    // of 30, a height of 100 and 600 usable rows, this is 120 - (600 - 400) / 2 = 20.
    ScrollTo(TruncInt(left * z) - (GetUsableClientWidth() - TruncInt(w * z)) / 2,
             TruncInt(top * z) - (GetUsableClientHeight() - TruncInt(h * z)) / 2);
    UnlockUpdate();
}

// ---------------------------------------------------------------- copies

void TImagingView::CopySelectionTo(TPxBitmap& bitmap) {
    // Without a selected pixel the target is left exactly as it was, not emptied.
    if (FSelectionMask.IsEmpty()) return;
    TPxBitmap converted;
    TPxBitmap* source = FImage;
    // Only 1-bit and 24-bit pixels copy through a mask: other images go as 24-bit.
    if (FImage->GetPixelFormat() != Pixel1Bit && FImage->GetPixelFormat() != Pixel24RGB) {
        // The conversion is done on a local bitmap, so the view's own image keeps its pixel
        // format.
        converted.Assign(*FImage);
        converted.ConvertPixelFormat(Pixel24RGB);
        source = &converted;
    }
    const TPxMask& m = FSelectionMask;
    // The mask's box includes its last row and column, hence the + 1: 10 to 19 makes 10 pixels.
    bitmap.Allocate(m.X2 - m.X1 + 1, m.Y2 - m.Y1 + 1, source->GetPixelFormat());
    bitmap.Fill(0);
    m.CopyPxBitmapMasked(bitmap, *source, true, false);
}

void TImagingView::CopySelectionTo(TBitmap& bitmap) {
    TPxBitmap wrapped;
    wrapped.WrapTBitmap(&bitmap, false);
    CopySelectionTo(wrapped);
}

void TImagingView::CopyImageTo(TImagingView* destination) {
    if (destination == nullptr) return;
    // Into a copy first: the destination may be this view.
    TPxBitmap copy;
    if (FSelectionMask.IsEmpty()) copy.AssignBitmap(*FImage);
    else CopySelectionTo(copy);
    destination->GetPxBitmap()->AssignBitmap(copy);
    // The qualified name calls the base class's version and bypasses this class's override.
    destination->TPxView::SetBackground(GetBackground());
    destination->SetDPI(GetDpiX(), GetDpiY());
    destination->Update();
    destination->ImageChange();
}

void TImagingView::CopyImageTo(TBitmap& destination) {
    TPxBitmap wrapped;
    wrapped.WrapTBitmap(&destination, false);
    if (FSelectionMask.IsEmpty()) wrapped.AssignBitmap(*FImage);
    else CopySelectionTo(wrapped);
}

// ---------------------------------------------------------------- saved selections

void TImagingView::PushSelection() {
    auto stream = std::make_unique<TMemoryStream>();
    SaveSelectionToStream(*stream);
    FSavedSelections.push_back(std::move(stream));
}

bool TImagingView::PopSelection() {
    if (FSavedSelections.empty()) return false;
    // The entry leaves the stack before it is read, so it is gone even when loading returns false
    // because the image has another size.
    std::unique_ptr<TMemoryStream> top = std::move(FSavedSelections.back());
    FSavedSelections.pop_back();
    // After saving, the stream stands at its end and must be rewound before it can be read.
    top->SetPosition(0);
    return LoadSelectionFromStream(*top);
}

namespace {
void WriteI32(TStream& s, int32_t v) { s.WriteBuffer(&v, 4); }
void WriteU8(TStream& s, uint8_t v) { s.WriteBuffer(&v, 1); }
int32_t ReadI32(TStream& s) {
    int32_t v;
    s.ReadBuffer(&v, 4);
    return v;
}
uint8_t ReadU8(TStream& s) {
    uint8_t v;
    s.ReadBuffer(&v, 1);
    return v;
}
} // namespace

void TImagingView::SaveSelectionToStream(TStream& stream) {
    // LoadSelectionFromStream reads these fields in the same order and widths, so the two methods
    // must change together. The numbers are written as they lie in memory, in the machine's byte
    // order.
    WriteI32(stream, FSelectionMask.Width());
    WriteI32(stream, FSelectionMask.Height());
    WriteI32(stream, FRecord.Count());
    for (const TPxPoint& p : FRecord.Points) {
        WriteI32(stream, p.X);
        WriteI32(stream, p.Y);
    }
    for (int v : {FRecord.Box.X1, FRecord.Box.Y1, FRecord.Box.X2, FRecord.Box.Y2}) WriteI32(stream, v);
    WriteU8(stream, SelectionPresent ? 1 : 0);
    WriteI32(stream, FSelectionMask.BitsPerPixel());
    for (int v : {FSelectionMask.X1, FSelectionMask.Y1, FSelectionMask.X2, FSelectionMask.Y2}) WriteI32(stream, v);
    WriteU8(stream, FSelectionMask.Full() ? 1 : 0);
    const int64_t bytes = static_cast<int64_t>(FSelectionMask.RowLen()) * FSelectionMask.Height();
    if (bytes > 0) stream.WriteBuffer(FSelectionMask.Bits(), bytes);
}

bool TImagingView::LoadSelectionFromStream(TStream& stream) {
    const int32_t w = ReadI32(stream);
    const int32_t h = ReadI32(stream);
    // A selection fits only an image of its own size. A mismatch returns false, while damaged data
    // throws; in both cases the current selection is untouched.
    if (w != FGeometry.ViewImageWidth || h != FGeometry.ViewImageHeight) return false;
    // Everything is read and checked before the selection changes.
    const int32_t n = ReadI32(stream);
    const int64_t left = stream.Size() - stream.Position();
    // A point takes 8 bytes, so a count the rest of the stream cannot hold is refused before
    // memory is reserved for it.
    if (n < 0 || static_cast<int64_t>(n) * 8 > left) throw EReadError("Invalid selection stream");
    std::vector<TPxPoint> points(static_cast<size_t>(n));
    for (TPxPoint& p : points) {
        p.X = ReadI32(stream);
        p.Y = ReadI32(stream);
    }
    int box[4];
    for (int& v : box) v = ReadI32(stream);
    const bool selected = ReadU8(stream) != 0;
    const int32_t bpp = ReadI32(stream);
    if (bpp != 1 && bpp != 8) throw EReadError("Invalid selection stream");
    int maskBox[4];
    for (int& v : maskBox) v = ReadI32(stream);
    const bool full = ReadU8(stream) != 0;
    // Rows are padded to whole groups of 32 bits: 100 columns at 1 bit give 131 / 32 = 4 groups,
    // or 16 bytes; at 8 bits they give 100 bytes. This has to equal the row length used when
    // saving.
    const int64_t rowLen = (static_cast<int64_t>(w) * bpp + 31) / 32 * 4;
    std::vector<uint8_t> rows(static_cast<size_t>(rowLen * h));
    if (!rows.empty()) stream.ReadBuffer(rows.data(), static_cast<int64_t>(rows.size()));

    FRecord.Points = std::move(points);
    FRecord.Box = {box[0], box[1], box[2], box[3]};
    SelectionPresent = selected;
    FSelectionMask.Allocate(w, h, bpp);
    if (full) FSelectionMask.Fill(255);
    // Stored rows are bottom-up: the first one is the bottom row.
    for (int y = 0; y < h; ++y)
        std::copy_n(rows.data() + static_cast<size_t>(rowLen) * (h - 1 - y), rowLen, FSelectionMask.GetScanline(y));
    // The box is restored as stored, not worked out again from the rows.
    FSelectionMask.X1 = maskBox[0];
    FSelectionMask.Y1 = maskBox[1];
    FSelectionMask.X2 = maskBox[2];
    FSelectionMask.Y2 = maskBox[3];
    ShowSelection();
    SelectionChanged();
    Update();
    return true;
}

// ---------------------------------------------------------------- drawing

void TImagingView::RenderSelection(QImage& buffer) {
    // Reset first, so that each early return leaves the flag saying that the buffer holds no
    // selection. SelectionChanged relies on it.
    FBufferHasSelection = false;
    const bool fill = FSelectionOptions.Has(pxsoFilled), veil = FSelectionOptions.Has(pxsoMarkOuter);
    if (!FRecord.Visible || FSelectionMask.IsEmpty() || (!fill && !veil)) return;
    // Drawing goes through FRows, so its pointers must belong to the buffer passed in.
    const TPxRenderTarget target{buffer.width(), buffer.height(), FRows.data()};
    if (fill) {
        TPxRasterMaskCanvas canvas(target);
        FSelectionMask.DrawXor(canvas, FGeometry.ImageOffsetX, FGeometry.ImageOffsetY, FGeometry.DestWidth, FGeometry.DestHeight, FGeometry.SourceX,
                               FGeometry.SourceY, FGeometry.SourceWidth, FGeometry.SourceHeight);
    }
    if (veil)
        FSelectionMask.VeilOuterToTarget(target, FGeometry.ImageOffsetX, FGeometry.ImageOffsetY, FGeometry.DestWidth, FGeometry.DestHeight,
                                         FGeometry.SourceX, FGeometry.SourceY, FGeometry.SourceWidth, FGeometry.SourceHeight);
    FBufferHasSelection = true;
}

const std::vector<QPoint>& TImagingView::MaskOutline() {
    const int cw = GetUsableClientWidth(), ch = GetUsableClientHeight();
    std::vector<int> key{FGeometry.ImageOffsetX, FGeometry.ImageOffsetY, FGeometry.DestWidth,   FGeometry.DestHeight, FGeometry.SourceX,
                         FGeometry.SourceY,      FGeometry.SourceWidth,  FGeometry.SourceHeight, cw,           ch};
    // Both must match: the generation covers changes of the selection, the key covers scrolling,
    // zooming and resizing. The cache starts with a generation of all ones against a counter of 0,
    // so the first call computes the outline.
    if (FOutline.Generation == FSelectionGeneration && FOutline.Key == key) return FOutline.Points;
    FOutline.Generation = FSelectionGeneration;
    FOutline.Key = std::move(key);
    FOutline.Points.clear();
    // The outline's pixels depend on the mask and the geometry only; the
    // dashes' phase is applied when they are drawn.
    TOutlineRecorder recorder(FOutline.Points, cw, ch);
    FSelectionMask.DrawOutline(recorder, FGeometry.ImageOffsetX, FGeometry.ImageOffsetY, FGeometry.DestWidth, FGeometry.DestHeight, FGeometry.SourceX,
                               FGeometry.SourceY, FGeometry.SourceWidth, FGeometry.SourceHeight, 0, SelectionColor1, SelectionColor2);
    // Kept with the points because BorderRegion returns it for each tick of the dashes, which
    // alter colours but not pixels.
    FOutline.Region = PixelRegion(FOutline.Points);
    return FOutline.Points;
}

bool TImagingView::MaskBorderShown() const {
    return !FSelectionMask.IsEmpty() && !FDrag.Changing() && !(HideBorderWhileChanging && FViewChangeCountdown > 0);
}

void TImagingView::BorderPixels(std::vector<QPoint>& first, std::vector<QPoint>& second) {
    if (!FSelectionMask.IsEmpty() && !FDrag.Changing()) {
        // A border hidden after a scroll or zoom leaves both lists empty; it must not fall through
        // to the polygon lines below.
        if (!MaskBorderShown()) return;
        for (const QPoint& p : MaskOutline())
            (OutlineDashIsSecond(p.x(), p.y(), FAnimationCounter) ? second : first).push_back(p);
        return;
    }
    // While the selection is drawn or changed: the polygons' lines.
    const QRect client(0, 0, GetUsableClientWidth(), GetUsableClientHeight());
    auto line = [&](const TPxPoint& a, const TPxPoint& b, int& counter) {
        LineDDA(BitmapToScreenX(a.X), BitmapToScreenY(a.Y), BitmapToScreenX(b.X), BitmapToScreenY(b.Y),
                [&](int x, int y) {
                    if (client.contains(x, y)) (LineDashIsSecond(counter) ? second : first).emplace_back(x, y);
                    // The counter also advances for pixels outside the client area, so the dashes
                    // do not shift when part of a line is cut off.
                    counter = NextLineDash(counter);
                });
    };
    const std::vector<TPxPoint>& pts = FRecord.Points;
    if (FRecord.IsRectangle()) {
        for (size_t i = 0; i < 4; ++i) {
            // Each side of a rectangle starts its dashes afresh, whereas other polygons carry one
            // counter on from line to line.
            int counter = 0;
            line(pts[i], pts[(i + 1) % 4], counter);
        }
        return;
    }
    int counter = FRecord.Phase;
    size_t start = 0;
    // One step past the end closes the last polygon. For A, B, C, separator, D, E, F, step 3 draws
    // C to A and sets start to 4, and step 7 draws F to D.
    for (size_t i = 0; i <= pts.size(); ++i) {
        const bool end = i == pts.size() || pts[i].X == PxPolygonSeparator;
        if (!end) {
            if (i > start) line(pts[i - 1], pts[i], counter);
            continue;
        }
        // Each polygon is closed; the one still being drawn is left open.
        if (i > start && (i < pts.size() || !FDrag.PolygonInProgress)) line(pts[i - 1], pts[start], counter);
        start = i + 1;
    }
}

QRegion TImagingView::BorderRegion() {
    if (MaskBorderShown()) {
        // Called for its effect on the cache: it brings FOutline.Region up to date.
        MaskOutline();
        return FOutline.Region;
    }
    std::vector<QPoint> first, second;
    BorderPixels(first, second);
    first.insert(first.end(), second.begin(), second.end());
    return PixelRegion(std::move(first));
}

void TImagingView::PaintSelection(QPainter& painter) {
    if (!HasParentWindow() || FUpdateLockCount > 0 || FAutoScrolling || !FRecord.Visible) return;
    std::vector<QPoint> first, second;
    BorderPixels(first, second);
    // Sorting the pixels into two lists beforehand means the pen is set once per colour instead of
    // once per pixel.
    for (const auto& [points, colour] : {std::pair{&first, SelectionColor1}, std::pair{&second, SelectionColor2}}) {
        if (points->empty()) continue;
        painter.setPen(QPen(QColorOf(colour), 1));
        painter.drawPoints(points->data(), static_cast<int>(points->size()));
    }
    // Grips go over the border so that they are whole.
    if (FRecord.Sizeable && FRecord.IsRectangle() && !FDrag.RectDrag && FDrag.MoveDrag < 0) PaintGrips(painter);
    // The rubber line last: the inverse of the image under it.
    for (const QPoint& p : RubberLine()) {
        if (!FBuffer.rect().contains(p)) continue;
        // Inverts the buffer's pixel, not the border drawn over it: 0x102030 becomes 0xEFDFCF. The
        // mask removes the alpha bits.
        painter.setPen(QColor(~FBuffer.pixel(p) & 0xFFFFFFu));
        painter.drawPoint(p);
    }
}

void TImagingView::PaintGrips(QPainter& painter) {
    const TSelectionBox& b = FRecord.Box;
    const int l = BitmapToScreenX(b.X1), t = BitmapToScreenY(b.Y1);
    const int r = BitmapToScreenX(b.X2), bt = BitmapToScreenY(b.Y2);
    std::vector<QPoint> centres{{l, t}, {r, t}, {r, bt}, {l, bt}};
    if (ExtendedGrips) centres.insert(centres.end(), {{(l + r) / 2, t}, {l, (t + bt) / 2}, {r, (t + bt) / 2}, {(l + r) / 2, bt}});
    const int g = GripSize;
    for (const QPoint& c : centres) {
        // The brush square is one pixel smaller on each side, which leaves a frame in the pen
        // colour: a GripSize of 5 gives 10 by 10 with 8 by 8 inside.
        painter.fillRect(QRect(c.x() - g, c.y() - g, 2 * g, 2 * g), QColorOf(GripPenColor));
        painter.fillRect(QRect(c.x() - g + 1, c.y() - g + 1, 2 * g - 2, 2 * g - 2), QColorOf(GripBrushColor));
    }
}

} // namespace sx
