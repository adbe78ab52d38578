// Painting of the thumbnail view, the storing of pictures, the placeholder
// of a picture that failed to load, synchronous loads and the display caches.
#include "view/thumbnails/mview.h"

#include "core/pxbitmap.h"
#include "core/pxhelpers.h"
#include "core/resample/areaaverage.h"
#include "core/resample/separable.h"
#include "core/util/dialogwords.h"
#include "io/imagingio.h"
#include "io/mio/pxmio.h"
#include "platform/rowpool.h"
#include "qtglue/canvas.h"
#include "qtglue/framedraw.h"
#include "qtglue/pxrender_qt.h"
#include "view/transitions/transitioneffects.h"

#include <QMetaObject>
#include <QPaintEvent>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <vector>

namespace sx {

namespace {

// A 24-bit image into a Pixel24RGB bitmap of its size.
void CopyImageInto(const QImage& image, TPxBitmap& bitmap) {
    // Pixel24RGB rows hold blue, green, red, the byte order of Format_BGR888. The rows are copied
    // one by one with width * 3 bytes each, because a QImage pads its lines to four bytes and one
    // block copy would carry that padding along.
    const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    bitmap.Allocate(bgr.width(), bgr.height(), Pixel24RGB);
    for (int y = 0; y < bgr.height(); ++y)
        std::memcpy(bitmap.GetScanline(y), bgr.constScanLine(y), static_cast<size_t>(bgr.width()) * 3);
}

} // namespace

// ---------------------------------------------------------------- storing

TPxBitmap& ThumbPicture(TPxBitmap& bitmap, const TThumbRule& rule, TPxBitmap& made) {
    // Loads make their pictures side by side on the I/O workers, and a
    // thumbnail comes mostly from a picture decoded near its size: the row
    // pool, one block at a time, would queue them up and its waking costs
    // more than the rows.
    TRowsOnThisThread rows;
    TPxBitmap* source = &bitmap;
    // The store keeps 1- and 24-bit images: other depths go in as 24 bits.
    if (bitmap.GetPixelFormat() != Pixel1Bit && bitmap.GetPixelFormat() != Pixel24RGB) {
        // The conversion happens in the copy, so the caller's bitmap keeps its own depth.
        made.Assign(bitmap);
        made.SetPixelFormat(Pixel24RGB);
        source = &made;
    }
    const int W = source->GetWidth(), H = source->GetHeight();
    const int TW = rule.ThumbWidth, TH = rule.ThumbHeight;
    // Without enlarging, a picture is kept as it is only when both sides fit: with a 100 x 100
    // cell, 60 x 40 returns here while 150 x 40 goes on to be reduced.
    if (!rule.Thumb || (!rule.EnlargeSmallImages && W <= TW && H <= TH)) return *source;
    // Preset to the cell because FitThumbSize leaves both alone for an empty picture, which then
    // becomes a black thumbnail of full cell size. Otherwise 400 x 200 in a 100 x 100 cell gives
    // 100 x 50.
    int w = TW, h = TH;
    FitThumbSize(W, H, TW, TH, w, h);
    if (w == W && h == H) return *source;
    // A bitmap of its own, since source may be made itself: allocating the result there would
    // destroy the pixels still to be read. It moves into made only once the scaling is done.
    TPxBitmap thumb;
    thumb.Allocate(w, h, Pixel24RGB);
    // The empty case has to come first, as the area average below would be given W - 1 or H - 1 =
    // -1 as its last column or row.
    if (W == 0 || H == 0) thumb.Fill(0);
    else if (source->GetPixelFormat() == Pixel1Bit) StretchAreaAverage(*source, 0, 0, W - 1, H - 1, thumb);
    else if (rule.Filter != rfNone) ResampleBitmap(*source, thumb, rule.Filter);
    else StretchBitmap(*source, thumb);
    thumb.MoveContentsTo(made);
    return made;
}

// A snapshot by value: QueueImageLoad puts it into the job, so that a worker reduces its picture
// without reading the view. The values follow the field order of TThumbRule.
TThumbRule TImagingMView::StoreRule() const {
    return {StoreType == pxtThumb, FGrid.ThumbWidth, FGrid.ThumbHeight, EnlargeSmallImages, ThumbnailResampleFilter};
}

// ThumbPicture returns a reference either to bitmap or to made, so made has to live until AddImage
// has returned.
TPxVirtualDIBEntry* TImagingMView::StorePicture(TPxBitmap& bitmap) {
    TPxBitmap made;
    return FPictures->AddImage(ThumbPicture(bitmap, StoreRule(), made));
}

// Leaves in bitmap the picture to store for the failed image. OnWrongImage may draw it on a 24-bit
// bitmap of cell size; unless it sets handled, whatever it drew is replaced by the question mark
// placeholder.
void TImagingMView::ImageLoadFailed(TPxBitmap& bitmap, int index) {
    const int TW = std::max(FGrid.ThumbWidth, 1), TH = std::max(FGrid.ThumbHeight, 1);
    if (OnWrongImage) {
        bitmap.Allocate(TW, TH, Pixel24RGB);
        bool handled = false;
        OnWrongImage(this, bitmap, index, handled);
        if (handled) return;
    }
    QImage placeholder(TW, TH, QImage::Format_BGR888);
    placeholder.fill(Qt::white);
    {
        // The canvas lives in a block of its own, so its painting has ended before the placeholder
        // is copied out below.
        TCanvas canvas(&placeholder);
        QFont font("Arial");
        font.setPointSize(std::max(FGrid.ThumbHeight, 1));
        font.setBold(true);
        canvas.SetFont(font);
        const int tw = canvas.TextWidth("?"), th = canvas.TextHeight("?");
        canvas.SetBrushClear();
        // The grey mark, shifted by 3 pixels, goes first so that the blue one covers it and it
        // shows as a shadow.
        canvas.Painter().setPen(QColor(0x80, 0x80, 0x80));
        canvas.TextOut((FGrid.ThumbWidth - tw) / 2 + 3, (FGrid.ThumbHeight - th) / 2 + 3, "?");
        canvas.Painter().setPen(QColor(0, 0, 255));
        canvas.TextOut((FGrid.ThumbWidth - tw) / 2, (FGrid.ThumbHeight - th) / 2, "?");
    }
    CopyImageInto(placeholder, bitmap);
}

// Loads on the calling thread and stores the result before returning. False means a failed load,
// for which a substitute picture was stored; an index out of range or an entry without a source
// counts as true, so PaintImages does not remove such an image as corrupted.
bool TImagingMView::LoadImageNow(int index) {
    std::lock_guard<std::recursive_mutex> lock(LibraryLock());
    if (index < 0 || index >= GetImageCount()) return true;
    const TPxMViewEntry& entry = *FEntries[static_cast<size_t>(index)];
    if (entry.ImageID >= 0 && OnImageIDRequest) {
        TBitmap* supplied = nullptr;
        OnImageIDRequest(this, entry.ImageID, supplied);
        if (supplied) {
            SetImageFromTBitmap(index, *supplied);
            return true;
        }
        // Nothing supplied is a failed load, not a copy of nothing.
        TPxBitmap failed;
        ImageLoadFailed(failed, index);
        SetImage(index, failed);
        return false;
    }
    if (entry.SourceFileName.empty()) return true;
    // Copied, because entry refers into FEntries and handlers may run while the file is read.
    const std::string fileName = entry.SourceFileName;
    TPxBitmap bitmap;
    TImagingIO& io = OwnIO();
    io.SetBackground(entry.Background);
    io.AttachPxBitmap(&bitmap);
    io.OnProgress = OnIOProgress;
    PrepareLoad(io, StoreRule());
    try {
        io.LoadFromFile(fileName);
    } catch (const std::exception&) {
        // An exception is turned into an abort, so that the one test below covers both ways a load
        // can fail.
        io.Aborting = true;
    }
    bool loaded = true;
    if (io.Aborting) {
        ImageLoadFailed(bitmap, index);
        loaded = false;
    }
    // Tested again and the entry looked up afresh: an OnWrongImage handler may have removed images
    // since the first test.
    if (index < GetImageCount()) {
        GetOwnMIO()->AssignParams(index, io.Params);
        FEntries[static_cast<size_t>(index)]->Background = io.GetBackground();
        SetImage(index, bitmap);
    }
    // The component outlives this call but the bitmap is local, so it must not stay attached.
    io.AttachPxBitmap(nullptr);
    return loaded;
}

// ---------------------------------------------------------------- display caches

void TImagingMView::ClearDisplayCache(int index) {
    if (index < 0 || index >= GetImageCount()) return;
    TPxMViewEntry& entry = *FEntries[static_cast<size_t>(index)];
    if (entry.DisplayCache) FDisplayCaches->Delete(entry.DisplayCache);
    // A null cache makes the next PaintCell draw from the stored picture again, and DrawPicture
    // builds a new cache if caching is on.
    entry.DisplayCache = nullptr;
}

void TImagingMView::ClearAllDisplayCaches() {
    for (auto& entry : FEntries) entry->DisplayCache = nullptr;
    FDisplayCaches->Clear();
}

// ---------------------------------------------------------------- painting

void TImagingMView::paintEvent(QPaintEvent*) {
    if (FTransition && FTransition->Running()) {
        QPainter painter(viewport());
        FTransition->PaintFrame(painter);
        return;
    }
    if (FUpdateLockCount != 0) return;
    TCanvas canvas(viewport());
    PaintImages(canvas);
}

void TImagingMView::PaintImages(TCanvas& canvas) {
    QPainter& painter = canvas.Painter();
    // PaintCell takes each finished cell out of remaining; what is left at the end is the area the
    // background has to fill.
    const QRegion client(0, 0, FGrid.ClientWidth, FGrid.ClientHeight);
    QRegion remaining = client;
    bool removed = false;
// Removing an image shifts the indexes after it, so the count, the first image and the loop are
// all worked out anew. Cells already drawn are drawn again, which is why remaining is reset to the
// whole client area before the jump.
restart:
    const int count = GetImageCount();
    const bool single = FGrid.DisplayMode == mdSingle;
    // With no images n is 0, so the loop with its division by count is not entered.
    const int n = single && count > 0 ? 1 : count;
    int first = 0;
    if ((FPlaying || single) && count > 0) {
        PlayFrameIndex = std::clamp(PlayFrameIndex, 0, count - 1);
        first = PlayFrameIndex;
    }
    for (int k = 0; k < n; ++k) {
        // Wraps around the end: with 5 images and first = 3 the order is 3, 4, 0, 1, 2. Later
        // cells get only the area that earlier ones left free.
        const int i = (first + k) % count;
        if (OnDrawProgress && n > 1) OnDrawProgress(this, static_cast<int>(static_cast<double>(k) / n * 100), i);
        if (!IsCellVisible(i)) continue;
        // The order of the tests matters. A stored picture needs no load. An image other than the
        // selected one is queued if there is a pool, and is drawn empty until StoreFinishedLoads
        // repaints. The selected image, and one the queue refuses, is loaded at once. Only if that
        // fails too does FRemoveCorrupted decide whether the cell stays.
        const bool draw = FEntries[static_cast<size_t>(i)]->Picture ||
                          (i != FSelectedImage && ThreadPoolSize > 0 && QueueImageLoad(i)) || LoadImageNow(i) ||
                          !FRemoveCorrupted;
        if (!draw) {
            DeleteImageNoUpdate(i);
            removed = true;
            remaining = client;
            goto restart;
        }
        const bool selected = (i == FSelectedImage || (FEnableMultiSelect && Contains(i))) && FVisibleSelection &&
                              FGrid.DisplayMode == mdGrid;
        PaintCell(canvas, i, selected, remaining);
    }
    painter.setClipRegion(remaining);
    PaintBackground(painter, remaining);
    painter.setClipping(false);
    if (OnDrawProgress && n > 1) OnDrawProgress(this, 100, 0);
    // The cells of the images removed move up at the next layout.
    if (removed) QMetaObject::invokeMethod(this, [this] { Update(); }, Qt::QueuedConnection);
}

// Fills whole rectangles and relies on the caller's clip to spare the cells; any new branch must
// keep within remaining as well.
void TImagingMView::PaintBackground(QPainter& painter, const QRegion& remaining) {
    const QRect client(0, 0, FGrid.ClientWidth, FGrid.ClientHeight);
    const QColor background = QColorOf(GetBackground());
    if (FWallPaper.isNull()) {
        painter.fillRect(client, background);
        return;
    }
    switch (FWallPaperStyle) {
    case pxwoNormal:
        painter.drawImage(0, 0, FWallPaper);
        // The wallpaper lies at the client origin, so its own rectangle can be subtracted
        // directly; the colour then fills only what neither it nor the cells cover.
        painter.setClipRegion(remaining - QRegion(FWallPaper.rect()));
        painter.fillRect(client, background);
        break;
    case pxwoStretch: painter.drawImage(client, FWallPaper); break;
    case pxwoTile:
        // The steps cannot be 0, as a null wallpaper has already returned above.
        for (int y = 0; y < client.height(); y += FWallPaper.height())
            for (int x = 0; x < client.width(); x += FWallPaper.width()) painter.drawImage(x, y, FWallPaper);
        break;
    }
}

void TImagingMView::DrawPicture(TCanvas& canvas, TPxMViewEntry& entry, int x, int y, int w, int h) {
    TPxVirtualDIBList& store = *FPictures;
    const bool caching = CacheDisplayBitmaps;
    const int W = store.GetImageWidth(entry.Picture), H = store.GetImageHeight(entry.Picture);
    // Drawn once into its cache: a copy of the slot costs less than mapping
    // it, which unmaps the least recent picture (a TLB flush on every core
    // the program runs on) for each cell of a first paint.
    std::vector<uint8_t> slot;
    TPxDibInfo copied;
    const TPxDibInfo* info = nullptr;
    const uint8_t* bits = nullptr;
    // A slot holds the TPxDibInfo record with the pixels right behind it. If it cannot be read or
    // is too short, the pointers come from the store instead. The copy stays in slot and copied,
    // which must live as long as info and bits are used.
    if (caching && store.ReadSlot(entry.Picture, slot) && slot.size() >= sizeof copied) {
        std::memcpy(&copied, slot.data(), sizeof copied);
        info = &copied;
        bits = slot.data() + sizeof copied;
    } else {
        info = store.GetBitmapInfo(entry.Picture);
        bits = store.GetBits(entry.Picture);
    }
    // Leaving here sets no cache, so the next paint of the cell tries again.
    if (!info || !bits || W <= 0 || H <= 0 || w <= 0 || h <= 0) return;
    QImage cache;
    QPainter* target = &canvas.Painter();
    int tx = x, ty = y;
    std::unique_ptr<QPainter> cachePainter;
    if (caching) {
        // Drawn once into the cache, then the cache 1:1 on screen.
        cache = QImage(w, h, QImage::Format_BGR888);
        cachePainter = std::make_unique<QPainter>(&cache);
        target = cachePainter.get();
        tx = ty = 0;
    }
    // A 1-bit picture is drawn directly only if neither side shrinks: 200 x 100 shown at 200 x 50
    // already takes the averaging branch.
    if (store.GetBitCount(entry.Picture) != 1 || (w >= W && h >= H)) {
        CallDrawDibDraw(FDrawDib, target, tx, ty, w, h, &info->bmiHeader, bits, 0, 0, -1, -1, 0);
    } else {
        // A reduced 1-bit picture is area-averaged, not dropped to black dots.
        const std::unique_ptr<uint8_t[]> gray = StretchMaskForDisplay(bits, W, H, 0, 0, W - 1, H - 1, w, h);
        TPxDibHeader header;
        header.biWidth = w;
        // Rows of a lent picture lie top-down; the reduction keeps their order.
        header.biHeight = info->bmiHeader.biHeight < 0 ? -h : h;
        header.biBitCount = 24;
        if (gray) CallDrawDibDraw(FDrawDib, target, tx, ty, w, h, &header, gray.get(), 0, 0, -1, -1, 0);
    }
    if (!caching) return;
    // The painter must be gone before the image it draws on is shown and copied.
    cachePainter.reset();
    canvas.Painter().drawImage(x, y, cache);
    TPxBitmap kept;
    CopyImageInto(cache, kept);
    // Kept at its display size, which PaintCell reads back as w and h, so a later paint needs no
    // fitting or scaling.
    entry.DisplayCache = FDisplayCaches->AddImage(kept);
}

void TImagingMView::PaintCell(TCanvas& canvas, int index, bool selected, QRegion& remaining) {
    std::lock_guard<std::recursive_mutex> lock(LibraryLock());
    TPxMViewEntry& e = *FEntries[static_cast<size_t>(index)];
    const int TW = FGrid.ThumbWidth, TH = FGrid.ThumbHeight;
    const int left = e.X - FGrid.ViewX, top = e.Y - FGrid.ViewY;
    // What earlier cells left free around this one, its frames included; a
    // clip of the whole remaining region would make every drawing call
    // walk the rectangles of all the cells drawn so far.
    const int reach = std::max({FSelectionWidth, FThumbnailsBorderWidth, 1});
    // With a selection width of 3 and a border of 1, a 100 x 100 cell gets a clip of at most 106 x
    // 106. The minimum of 1 leaves room for the one-pixel selection frame of a view without focus.
    const QRect outer(left - reach, top - reach, TW + 2 * reach, TH + 2 * reach);
    canvas.Painter().setClipRegion(remaining.intersected(outer));
    if (OnBeforeImageDraw) OnBeforeImageDraw(this, index, left, top, &canvas);
    QPainter& painter = canvas.Painter();
    const bool highlight = selected && FSelectionStyle == pxssACD;
    auto textHeight = [&](const TPxMText& t) {
        return t.Caption.empty() ? 0 : QFontMetrics(t.Font).height();
    };
    const int bottomHeight = textHeight(e.BottomText);
    int picLeft = left, picTop = top, w = 0, h = 0;
    if (e.Picture) {
        // The height left for the picture between the gaps and the bottom caption: with a cell
        // height of 100, gaps of 2 each and a text height of 14 it is 82.
        const int a = TH - (FBottomGap + FUpperGap + bottomHeight);
        if (e.DisplayCache) {
            w = FDisplayCaches->GetImageWidth(e.DisplayCache);
            h = FDisplayCaches->GetImageHeight(e.DisplayCache);
            picLeft = left + std::abs(TW - w) / 2;
            picTop = top + FUpperGap + std::abs(a - h) / 2;
            const TPxDibInfo* info = FDisplayCaches->GetBitmapInfo(e.DisplayCache);
            const uint8_t* bits = FDisplayCaches->GetBits(e.DisplayCache);
            if (info && bits)
                CallDrawDibDraw(FDrawDib, &painter, picLeft, picTop, w, h, &info->bmiHeader, bits, 0, 0, -1, -1, 0);
        } else {
            const int W = FPictures->GetImageWidth(e.Picture), H = FPictures->GetImageHeight(e.Picture);
            if (EnlargeSmallImages || W > TW || H > a) FitThumbSize(W, H, TW, a, w, h);
            else w = W, h = H;
            picLeft = left + std::abs(TW - w) / 2;
            picTop = top + FUpperGap + std::abs(a - h) / 2;
            DrawPicture(canvas, e, picLeft, picTop, w, h);
        }
        const TColor fill = highlight ? clHighlight : FDrawImageBackground ? e.Background : ThumbnailsBackground;
        canvas.SetBrushColor(QColorOf(fill));
        // Four strips around the picture rather than one fill under it, so the picture just drawn
        // is not painted over. A 60 x 40 picture at (20, 30) in a 100 x 100 cell leaves columns
        // 0-20 and 80-100 at full height, and rows 0-30 and 70-100 between them.
        canvas.FillRect(left, top, picLeft, top + TH);
        canvas.FillRect(picLeft + w, top, left + TW, top + TH);
        canvas.FillRect(picLeft, top, picLeft + w, picTop);
        canvas.FillRect(picLeft, picTop + h, picLeft + w, top + TH);
    } else {
        canvas.SetBrushColor(QColorOf(highlight ? clHighlight : ThumbnailsBackground));
        canvas.FillRect(left, top, left + TW, top + TH);
    }

    int infoHeight = 0;
    auto caption = [&](const TPxMText& t, int x, int y) {
        canvas.SetFont(t.Font);
        painter.setPen(QColorOf(highlight ? clHighlightText : t.FontColor));
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(QColorOf(highlight ? clHighlight : t.Background));
        canvas.TextOut(x, y, t.Caption);
        painter.setBackgroundMode(Qt::TransparentMode);
    };
    if (!e.TopText.Caption.empty()) {
        // Set before the call, since TextWidth measures with the canvas's current font and its
        // result is needed for the centring.
        canvas.SetFont(e.TopText.Font);
        caption(e.TopText, left + (TW - canvas.TextWidth(e.TopText.Caption)) / 2, top);
    }
    if (!e.BottomText.Caption.empty()) {
        canvas.SetFont(e.BottomText.Font);
        caption(e.BottomText, left + (TW - canvas.TextWidth(e.BottomText.Caption)) / 2,
                top + TH - FBottomGap - bottomHeight);
    }
    if (!e.InfoText.Caption.empty()) {
        canvas.SetFont(e.InfoText.Font);
        const int th = textHeight(e.InfoText), tw = canvas.TextWidth(e.InfoText.Caption);
        canvas.SetBrushColor(QColorOf(highlight ? clHighlight : e.InfoText.Background));
        canvas.FillRect(left, top + TH - th - 1, left + TW, top + TH);
        caption(e.InfoText, left + (TW - tw - 2) / 2 + 1, top + TH - th - 1);
        // For a text height of 14 in a cell of 100 the strip starts at row 85 and infoHeight is
        // 17. The frames below then end the upper part at row 82 and begin the info frame at row
        // 85, where the strip starts.
        infoHeight = th + 3;
    }

    if (FStyle == pxmsACD) {
        if (e.Picture && w > 0 && h > 0)
            Draw3DFrame(canvas, picLeft, picTop, picLeft + w - 1, picTop + h - 1, 0x808080, clWhite);
        if (FBottomGap + FUpperGap > 0 || bottomHeight > 0)
            Draw3DFrame(canvas, left, top, left + TW - 1, top + TH - infoHeight - 1, clWhite, clBlack);
        if (infoHeight > 0)
            Draw3DFrame(canvas, left, top + TH - infoHeight + 2, left + TW - 1, top + TH - 1, 0x808080, clWhite);
    }

    if (OnImageDraw) OnImageDraw(this, index, left, top, &canvas);

    // Frames grow outward from the cell; each leaves its area to no one else.
    auto frame = [&](TColor colour, int width) {
        canvas.SetPenWidth(1);
        canvas.SetPenColor(QColorOf(colour));
        canvas.SetBrushClear();
        for (int j = 1; j <= width; ++j) canvas.Rectangle(left - j, top - j, left + TW + j, top + TH + j);
        // Also done for a width of 0, when no ring is drawn but the cell itself is still taken
        // out. A width of 2 around a 100 x 100 cell removes 104 x 104.
        remaining -= QRegion(left - width, top - width, TW + 2 * width, TH + 2 * width);
    };
    // The pxssACD style shows the selection by its highlight colours instead of a frame.
    if (selected && FSelectionStyle != pxssACD) frame(FSelectionColor, hasFocus() ? FSelectionWidth : 1);
    // Called for every cell, whatever the width: without it the background would be painted over
    // the finished cell. Coming after the selection frame, the border covers its innermost rings.
    frame(FThumbnailsBorderColor, FThumbnailsBorderWidth);
}

} // namespace sx
