/*
 * Shows a list of images as a scrollable grid of thumbnails in a Qt scroll area, and handles
 * selecting, scrolling and playing them. FEntries holds one entry per image, FPictures the stored
 * pictures and FDisplayCaches the thumbnails made from them. Changes of layout go through Update,
 * which drops those thumbnails, places the cells of FGrid, settles the scroll bars and repaints.
 * The selected image's bitmap is lent out as FSelectedBitmap and has to be released before its
 * picture is replaced or deleted. Playback shows single images, and each frame starts a one-shot
 * timer for the next.
 */
#include "view/thumbnails/mview.h"

#include "core/imagingproc.h"
#include "core/pxbitmap.h"
#include "io/imagingio.h"
#include "io/mio/pxmio.h"
#include "platform/exceptions.h"
#include "qtglue/pxrender_qt.h"
#include "view/transitions/transitioneffects.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace sx {

namespace {

// Fires once per Start, since PlayFrame starts it anew with the delay of each frame. The
// connection ends with FTimer, so the captured pointer cannot outlive the object.
class TQtPlayTimer : public TPlayTimer {
public:
    TQtPlayTimer() {
        FTimer.setSingleShot(true);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            if (OnTimer) OnTimer();
        });
    }
    void Start(int ms) override { FTimer.start(ms); }
    void Stop() override { FTimer.stop(); }
    bool Active() const override { return FTimer.isActive(); }

private:
    QTimer FTimer;
};

// Cuts toward zero, so 2.9 gives 2 and -2.9 gives -2. The value has to fit into an int.
int Trunc(double v) { return static_cast<int>(v); }

} // namespace

TImagingMView::TImagingMView(QWidget* parent) : TPxView(parent) {
    FPictures = std::make_unique<TPxVirtualDIBList>();
    FPictures->ImageCacheSize = FImageCacheSize;
    FDisplayCaches = std::make_unique<TPxVirtualDIBList>();
    FTransition = std::make_unique<TPxTransitionEffects>(this);
    FDrawDib = CallDrawDibOpen();
    // Tells Qt not to erase the viewport before a paint, which avoids flicker but obliges the
    // painting to cover every pixel.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::ClickFocus);
    // Both bars start hidden; UpdateScrollBar turns them on when there is something to scroll.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Qt sends actionTriggered for what the user does with the bar, not for setValue, so offsets
    // written to the bar by the view do not come back as scrolling.
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, [this](int a) { OnBarAction(true, a); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int a) { OnBarAction(false, a); });
    connect(horizontalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
        // Without tracking, dragging the thumb scrolls nothing, so the release has to apply its
        // final position.
        HandleScroll(true, TImagingView::scThumbPosition, horizontalScrollBar()->sliderPosition());
    });
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
        HandleScroll(false, TImagingView::scThumbPosition, verticalScrollBar()->sliderPosition());
    });
    SetPlayTimer(std::make_unique<TQtPlayTimer>());
    resize(180, 90);
}

// The order matters. Listeners hear of the end while the view is still whole, then the lent bitmap
// goes back while FPictures exists, and the loaders are closed before the entries are cleared.
TImagingMView::~TImagingMView() {
    NotifyDestroying();
    DeselectNoUpdate();
    // Loads that end from now on store nothing and call no handler.
    FClosingLoads = true;
    StopLoaders();
    CloseLoaders();
    FOwnMIO.reset();
    FOwnProc.reset();
    FEntries.clear();
    FTransition.reset();
    // From here on Update and PlayFrame return at once, so nothing below can start a layout or a
    // frame on lists that are already gone.
    FDestroying = true;
    if (FPlayTimer) FPlayTimer->Stop();
    FDisplayCaches.reset();
    FPictures.reset();
    CallDrawDibClose(FDrawDib);
    FIO.reset();
}

// ---------------------------------------------------------------- base

void TImagingMView::SetBackground(TColor colour) {
    TPxView::SetBackground(colour);
    Update();
}

// Locks nest: after two locks only the second unlock updates. The count stops at 0, so a surplus
// unlock does no harm beyond one more Update.
int TImagingMView::UnlockUpdate() {
    if (FUpdateLockCount > 0) --FUpdateLockCount;
    if (FUpdateLockCount == 0) Update();
    return FUpdateLockCount;
}

// Leaves the view as it was drawn; the caller has to call Update when the changes are to show.
int TImagingMView::UnlockUpdateNoPaint() {
    if (FUpdateLockCount > 0) --FUpdateLockCount;
    return FUpdateLockCount;
}

// Made on the first call and kept by the view, so the caller must not delete it. It takes the
// progress handler set so far; SetOnProgress passes later ones on.
TImagingProc* TImagingMView::GetOwnProc() {
    if (!FOwnProc) {
        FOwnProc = std::make_unique<TImagingProc>();
        FOwnProc->SetAttachedImaging(static_cast<IPxView*>(this));
        FOwnProc->OnProgress = FOnProgress;
    }
    return FOwnProc.get();
}

TImagingMIO* TImagingMView::GetOwnMIO() {
    if (!FOwnMIO) {
        FOwnMIO = std::make_unique<TImagingMIO>(this);
        FOwnMIO->SetAttachedMView(this);
        FOwnMIO->OnProgress = FOnProgress;
    }
    return FOwnMIO.get();
}

void TImagingMView::SetOnProgress(TPxProgressEvent handler) {
    FOnProgress = std::move(handler);
    if (FOwnMIO) FOwnMIO->OnProgress = FOnProgress;
    if (FOwnProc) FOwnProc->OnProgress = FOnProgress;
}

TImagingIO& TImagingMView::OwnIO() {
    if (!FIO) FIO = std::make_unique<TImagingIO>(this);
    return *FIO;
}

void TImagingMView::DoViewChange(int change) {
    if (OnViewChange) OnViewChange(this, change);
}

// A view with neither a parent nor a visible window of its own is not laid out or painted: Update,
// Repaint and Paint return without doing anything.
bool TImagingMView::HasParentWindow() const { return parentWidget() != nullptr || isVisible(); }

int TImagingMView::ClientWidth() const {
    // A hidden widget gets no layout pass: have the viewport follow the
    // control and its bars now.
    const_cast<TImagingMView*>(this)->setViewportMargins(0, 0, 0, 0);
    return viewport()->width();
}

int TImagingMView::ClientHeight() const {
    const_cast<TImagingMView*>(this)->setViewportMargins(0, 0, 0, 0);
    return viewport()->height();
}

void TImagingMView::ReadClientSize() {
    FGrid.ClientWidth = ClientWidth();
    FGrid.ClientHeight = ClientHeight();
    FGrid.ControlWidth = width();
    FGrid.ControlHeight = height();
}

void TImagingMView::Relayout() {
    ReadClientSize();
    // The lambda gives the layout code access to each cell by index, and the positions are written
    // straight into the entries.
    UpdateCoords(FGrid, GetImageCount(), [this](int i) -> TMViewCell& { return *FEntries[static_cast<size_t>(i)]; });
    // Every cached thumbnail on screen stays mapped while scrolling: mapping
    // one anew for each cell of each repaint costs more than scaling it.
    if (FGrid.PitchX() > 0 && FGrid.PitchY() > 0)
        FDisplayCaches->ImageCacheSize = std::max(
            10, (FGrid.ControlWidth / FGrid.PitchX() + 2) * (FGrid.ControlHeight / FGrid.PitchY() + 2));
}

// Only schedules a paint, so several calls in a row end in one. Paint draws before it returns,
// which PlayFrame relies on.
void TImagingMView::Repaint() {
    if (HasParentWindow()) viewport()->update();
}

void TImagingMView::Paint() {
    if (FUpdateLockCount == 0 && HasParentWindow()) viewport()->repaint();
}

// ---------------------------------------------------------------- update

void TImagingMView::Update() {
    // FInUpdate stops the nested call that comes when showing or hiding a bar resizes the view.
    if (FUpdateLockCount > 0 || FInUpdate || FDestroying || !HasParentWindow()) return;
    FInUpdate = true;
    ClearAllDisplayCaches();
    Relayout();
    // One bar takes room from the client and can make the other necessary, so the layout is
    // repeated until the client size stays the same. The limit of 9 ends it if a bar keeps
    // switching between shown and hidden.
    for (int pass = 0; pass < 9; ++pass) {
        const int cw = FGrid.ClientWidth, ch = FGrid.ClientHeight;
        int maxX, maxY;
        FGrid.GetMaxViewXY(maxX, maxY);
        // Fewer images or a larger client can leave the offset past the new end, so it is pulled
        // back.
        const int vx = std::min(FGrid.ViewX, maxX), vy = std::min(FGrid.ViewY, maxY);
        if (vx != FGrid.ViewX || vy != FGrid.ViewY) {
            FGrid.ViewX = vx;
            FGrid.ViewY = vy;
            DoViewChange(0);
        }
        if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) UpdateScrollBar(true, maxX);
        if (FScrollBars == ssVertical || FScrollBars == ssBoth) UpdateScrollBar(false, maxY);
        // A bar shown or hidden changes the client: with a column count
        // that follows the width, the cells are placed anew for it.
        Relayout();
        if (FGrid.ClientWidth == cw && FGrid.ClientHeight == ch) break;
    }
    // Called with FInUpdate still set, so a listener that asks for an Update does not start
    // another round from here.
    NotifyChangeListeners();
    FInUpdate = false;
    Repaint();
}

// The bar always works in 65536 units, whatever the size of the content, and the scale holds the
// view pixels per unit. MoveBar and HandleScroll convert with the same scale, so it has to be set
// here first.
void TImagingMView::UpdateScrollBar(bool horizontal, int maxOffset) {
    QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
    bool& shown = horizontal ? FHBarShown : FVBarShown;
    bool show = true;
    if (maxOffset <= 0) {
        show = KeepScrollBarsVisible;
        bar->setEnabled(false);
    } else {
        const int client = horizontal ? FGrid.ClientWidth : FGrid.ClientHeight;
        double& scale = horizontal ? FHScale : FVScale;
        // A client of 400 with a largest offset of 1200 gives 1599 / 65536, about 0.0244 pixels
        // per unit. The page is then 16394 and the range ends at 65536 - 16394 = 49142.
        scale = (client + maxOffset - 1) / 65536.0;
        const int page = std::clamp(Trunc(client / scale), 1, 65536);
        // Keeps the new range and value from being reported as if the user had scrolled.
        const QSignalBlocker block(bar);
        bar->setRange(0, std::max(65536 - page, 0));
        bar->setPageStep(page);
        bar->setValue(Trunc((horizontal ? FGrid.ViewX : FGrid.ViewY) / scale));
        bar->setEnabled(true);
        bar->setTracking((horizontal ? HScrollBarParams : VScrollBarParams).Tracking);
    }
    // The policy is touched only on a real change, because setting it makes the scroll area lay
    // itself out again.
    if (show != shown) {
        shown = show;
        const Qt::ScrollBarPolicy policy = show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
        if (horizontal) setHorizontalScrollBarPolicy(policy);
        else setVerticalScrollBarPolicy(policy);
    }
}

void TImagingMView::SetScrollBars(TScrollStyle value) {
    FScrollBars = value;
    if (HasParentWindow()) {
        // Update shows again what the new style uses.
        FHBarShown = FVBarShown = false;
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Update handles only the bars of the current style, so a bar the new style lacks would
        // stay on screen had it not been hidden above.
        Update();
    }
}

void TImagingMView::SetThumbWidth(int value) {
    // The cached thumbnails were scaled for the old size.
    ClearAllDisplayCaches();
    Set(FGrid.ThumbWidth, value);
}

void TImagingMView::SetThumbHeight(int value) {
    ClearAllDisplayCaches();
    Set(FGrid.ThumbHeight, value);
}

void TImagingMView::SetHorizBorder(int value) { Set(FGrid.HorizBorder, value); }
void TImagingMView::SetVertBorder(int value) { Set(FGrid.VertBorder, value); }
void TImagingMView::SetGridWidth(int value) { Set(FGrid.GridWidth, value); }

void TImagingMView::SetDisplayMode(TPxMDisplayMode value) {
    if (FPlaying) {
        // Playback holds the view in single display, so the wish is only stored; SetPlaying
        // applies it when playback stops.
        FSavedDisplayMode = value;
        return;
    }
    Set(FGrid.DisplayMode, value);
}

void TImagingMView::SetImageCacheSize(int value) {
    // Kept besides the list's own value because Clear makes a new list and has to set it again.
    FImageCacheSize = value;
    FPictures->ImageCacheSize = value;
}

void TImagingMView::SetWallPaper(const QImage& picture) {
    // A deep copy, so the wallpaper does not depend on the caller's pixels.
    FWallPaper = picture.copy();
    Update();
}

// ---------------------------------------------------------------- scrolling

void TImagingMView::MoveBar(bool horizontal) {
    const TScrollStyle wanted = horizontal ? ssHorizontal : ssVertical;
    // UpdateScrollBar sets no scale for a bar outside the style, so there is nothing to convert
    // with.
    if (FScrollBars != wanted && FScrollBars != ssBoth) return;
    QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
    const QSignalBlocker block(bar);
    bar->setValue(Trunc((horizontal ? FGrid.ViewX : FGrid.ViewY) / (horizontal ? FHScale : FVScale)));
}

void TImagingMView::SetViewX(int x) {
    if (x == FGrid.ViewX) return;
    int maxX, maxY;
    GetMaxViewXY(maxX, maxY);
    // Callers may pass offsets outside the range, as a line step up from 0 does, and rely on this
    // clamp.
    FGrid.ViewX = std::clamp(x, 0, maxX);
    Repaint();
    MoveBar(true);
}

void TImagingMView::SetViewY(int y) {
    if (y == FGrid.ViewY) return;
    int maxX, maxY;
    GetMaxViewXY(maxX, maxY);
    FGrid.ViewY = std::clamp(y, 0, maxY);
    Repaint();
    MoveBar(false);
}

void TImagingMView::SetViewXY(int x, int y) {
    if (x == FGrid.ViewX && y == FGrid.ViewY) return;
    SetViewX(x);
    SetViewY(y);
}

// Works out the wanted offset in pixels from the bar's code and leaves the limits to SetViewX and
// SetViewY. Only the two thumb codes use the position, which is in bar units.
void TImagingMView::HandleScroll(bool horizontal, TImagingView::TScrollCode code, int position) {
    const TPxScrollBarParams& params = horizontal ? HScrollBarParams : VScrollBarParams;
    const int offset = horizontal ? FGrid.ViewX : FGrid.ViewY;
    const int client = horizontal ? FGrid.ClientWidth : FGrid.ClientHeight;
    const int pitch = horizontal ? FGrid.PitchX() : FGrid.PitchY();
    const double scale = horizontal ? FHScale : FVScale;
    int v = offset;
    switch (code) {
    // A step of -1 stands for the natural one: one cell pitch for a line, the client size for a
    // page.
    case TImagingView::scLineUp: v = offset - (params.LineStep == -1 ? pitch : params.LineStep); break;
    case TImagingView::scLineDown: v = offset + (params.LineStep == -1 ? pitch : params.LineStep); break;
    case TImagingView::scPageUp: v = offset - (params.PageStep == -1 ? client : params.PageStep); break;
    case TImagingView::scPageDown: v = offset + (params.PageStep == -1 ? client : params.PageStep); break;
    // At a scale of 1599 / 65536, position 32768 gives offset 799. The bar's range ends at 65535
    // at most, so the mask cuts nothing off its positions.
    case TImagingView::scThumbPosition: v = Trunc((position & 0xFFFF) * scale); break;
    case TImagingView::scThumbTrack:
        if (params.Tracking) v = Trunc((position & 0xFFFF) * scale);
        break;
    case TImagingView::scTop: v = 0; break;
    case TImagingView::scBottom: {
        int mx, my;
        GetMaxViewXY(mx, my);
        v = horizontal ? mx : my;
        break;
    }
    case TImagingView::scEndScroll: break;
    }
    if (horizontal) SetViewX(v);
    else SetViewY(v);
}

void TImagingMView::OnBarAction(bool horizontal, int action) {
    QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
    using S = TImagingView;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: HandleScroll(horizontal, S::scLineUp, 0); break;
    case QAbstractSlider::SliderSingleStepAdd: HandleScroll(horizontal, S::scLineDown, 0); break;
    case QAbstractSlider::SliderPageStepSub: HandleScroll(horizontal, S::scPageUp, 0); break;
    case QAbstractSlider::SliderPageStepAdd: HandleScroll(horizontal, S::scPageDown, 0); break;
    case QAbstractSlider::SliderToMinimum: HandleScroll(horizontal, S::scTop, 0); break;
    case QAbstractSlider::SliderToMaximum: HandleScroll(horizontal, S::scBottom, 0); break;
    case QAbstractSlider::SliderMove:
        // A slider that is held down is still being dragged and follows the tracking setting; a
        // move without it is final.
        HandleScroll(horizontal, bar->isSliderDown() ? S::scThumbTrack : S::scThumbPosition, bar->sliderPosition());
        // Leaves without correcting the bar, since the thumb should stay under the pointer during
        // a drag.
        return;
    default: return;
    }
    // The bar shows the view's offset, not the toolkit's own step.
    const QSignalBlocker block(bar);
    // Qt takes the bar's value from the slider position after this handler returns, so setting it
    // here overrides the step Qt has worked out.
    bar->setSliderPosition(
        Trunc((horizontal ? FGrid.ViewX : FGrid.ViewY) / (horizontal ? FHScale : FVScale)));
}

void TImagingMView::wheelEvent(QWheelEvent* event) {
    event->accept();
    const QPoint d = event->angleDelta();
    // The horizontal delta counts only when there is no vertical one, and either way the view
    // scrolls vertically.
    const int delta = d.y() != 0 ? d.y() : d.x();
    // One cell pitch per event, whatever the delta.
    SetViewY(delta > 0 ? FGrid.ViewY - FGrid.PitchY() : FGrid.ViewY + FGrid.PitchY());
}

void TImagingMView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // During an Update the bars cause this event themselves, and the loop there reads the new size
    // on its own.
    if (!FInUpdate) Update();
}

void TImagingMView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    Repaint(); // the selection frame is wider with the focus
}

void TImagingMView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    Repaint();
}

// ---------------------------------------------------------------- layout queries

int TImagingMView::ImageAtPos(int x, int y) const {
    // The grid also has places after the last image, in a row that is not full, and those give -1.
    // A negative index from the grid is handed on unchanged.
    const int index = GridIndexAtPos(FGrid, x, y);
    if (index >= GetImageCount()) return -1;
    if (index < 0) return index;
    return CellHits(FGrid, *FEntries[static_cast<size_t>(index)], x, y) ? index : -1;
}

// An index without an image gives 0. MoveSelection takes 2 to mean that no scrolling is needed.
int TImagingMView::ImageVisibility(int index) const {
    if (index < 0 || index >= GetImageCount()) return 0;
    return CellVisibility(FGrid, *FEntries[static_cast<size_t>(index)]);
}

bool TImagingMView::IsCellVisible(int index) const {
    if (index < 0 || index >= GetImageCount()) return false;
    return sx::IsCellVisible(FGrid, *FEntries[static_cast<size_t>(index)]);
}

// Without an image the answer is 0, not an error. A Shift click with nothing selected thus spans
// its region from row 0 and column 0.
int TImagingMView::GetImageRow(int index) const {
    return index >= 0 && index < GetImageCount() ? FEntries[static_cast<size_t>(index)]->Row : 0;
}

int TImagingMView::GetImageCol(int index) const {
    return index >= 0 && index < GetImageCount() ? FEntries[static_cast<size_t>(index)]->Col : 0;
}

// The pointer stays good while other images are inserted, since each entry has its own allocation,
// but not once its image is deleted.
const TPxMViewEntry* TImagingMView::GetEntry(int index) const {
    return index >= 0 && index < GetImageCount() ? FEntries[static_cast<size_t>(index)].get() : nullptr;
}

// ---------------------------------------------------------------- images

void TImagingMView::InsertImage(int index) {
    if (index < 0) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    // Playback steps through the entries by index, so it ends before their number changes.
    SetPlaying(false);
    auto entry = std::make_unique<TPxMViewEntry>();
    entry->Background = GetBackground();
    int position = 0;
    for (TPxMText* t : {&entry->TopText, &entry->InfoText, &entry->BottomText}) {
        t->Font = font();
        t->Background = GetBackground();
        t->Position = position++;
    }
    // An index past the end appends; only a negative one is an error.
    index = std::min(index, GetImageCount());
    FEntries.insert(FEntries.begin() + index, std::move(entry));
    // Loads refer to images by index, so they have to move along with the entries; the flag tells
    // an insertion from a deletion.
    ShiftLoads(index, true);
    // The selection stays with its image, as on deletion.
    if (FSelectedImage >= index) ++FSelectedImage;
    for (int& s : FSelectedImages)
        if (s >= index) ++s;
    // 1 stands for an insertion and 2 for a deletion. Both values are set before the listeners are
    // called, so a listener can ask what has changed.
    FLastChange = 1;
    FLastChangeIndex = index;
    NotifyChangeListeners();
    Update();
}

bool TImagingMView::DeleteImageNoUpdate(int index) {
    SetPlaying(false);
    if (index < 0) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    if (index >= GetImageCount()) return false;
    const int selected = FSelectedImage;
    // Done before the picture is deleted, because the lent bitmap may be its own. With multiple
    // selection this drops the whole set, and only the current image is selected again below.
    DeselectNoUpdate();
    TPxMViewEntry& entry = *FEntries[static_cast<size_t>(index)];
    if (entry.Picture) FPictures->Delete(entry.Picture);
    // Has to come before the erase, after which the index belongs to the next image.
    ClearDisplayCache(index);
    FEntries.erase(FEntries.begin() + index);
    ShiftLoads(index, false);
    if (selected >= 0) {
        // The same image again; when it was the one deleted, the one that
        // took its place or the new last one.
        int next = selected;
        // With image 3 selected, deleting image 1 selects 2. Deleting image 3 as the last of four
        // gives min(3, 2) = 2, and deleting the only image gives -1, which SelectImageIndex
        // ignores.
        if (index < selected) next = selected - 1;
        else if (index == selected) next = std::min(selected, GetImageCount() - 1);
        SelectImageIndex(next);
    }
    FLastChange = 2;
    FLastChangeIndex = index;
    NotifyChangeListeners();
    return true;
}

void TImagingMView::DeleteImage(int index) {
    if (DeleteImageNoUpdate(index)) Update();
}

// Replaces the stored picture of an existing entry and keeps its texts, delay and other settings.
// It does not call Update itself, so the caller sees to that.
void TImagingMView::SetImage(int index, TPxBitmap& bitmap) {
    if (index < 0) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    if (index >= GetImageCount()) return;
    TPxMViewEntry& entry = *FEntries[static_cast<size_t>(index)];
    if (index == FSelectedImage && FSelectedBitmap) {
        // The lent picture is being replaced: nothing to write back.
        FPictures->ReleaseBitmap(FSelectedBitmap, false);
        FSelectedBitmap = nullptr;
    }
    if (entry.Picture) FPictures->Delete(entry.Picture);
    entry.Picture = nullptr;
    ClearDisplayCache(index);
    entry.Picture = StorePicture(bitmap);
    if (entry.Picture) {
        FPictures->SetOriginalWidth(entry.Picture, bitmap.GetWidth());
        FPictures->SetOriginalHeight(entry.Picture, bitmap.GetHeight());
    }
    if (index == FSelectedImage) {
        // The selected image always has its picture lent out, so the new one is locked in place of
        // the one released above.
        FSelectedBitmap = entry.Picture ? FPictures->LockBitmap(entry.Picture) : nullptr;
        NotifyChangeListeners();
    }
}

void TImagingMView::SetImageFromTBitmap(int index, TBitmap& bitmap) {
    TPxBitmap copy;
    copy.Assign(&bitmap);
    SetImage(index, copy);
}

void TImagingMView::SetImageBackground(int index, TColor colour) {
    if (index < 0 || index >= GetImageCount()) return;
    FEntries[static_cast<size_t>(index)]->Background = colour;
    Update();
}

void TImagingMView::SetImageDelay(int index, int ms) {
    // Nothing is redrawn, since PlayFrame reads the delay when it shows the frame and raises
    // values below 10 to 10.
    if (index >= 0 && index < GetImageCount()) FEntries[static_cast<size_t>(index)]->Delay = ms;
}

void TImagingMView::SetImageOriginalWidth(int index, int width) {
    if (index >= 0 && index < GetImageCount())
        FPictures->SetOriginalWidth(FEntries[static_cast<size_t>(index)]->Picture, width);
}

void TImagingMView::SetImageOriginalHeight(int index, int height) {
    if (index >= 0 && index < GetImageCount())
        FPictures->SetOriginalHeight(FEntries[static_cast<size_t>(index)]->Picture, height);
}

void TImagingMView::SetImageSourceFile(int index, const std::string& fileName) {
    if (index >= 0 && index < GetImageCount()) FEntries[static_cast<size_t>(index)]->SourceFileName = fileName;
}

void TImagingMView::SetImageID(int index, int id) {
    if (index >= 0 && index < GetImageCount()) FEntries[static_cast<size_t>(index)]->ImageID = id;
}

void TImagingMView::Clear() {
    // Gives the lent bitmap back first, while the list it came from still exists.
    Deselect();
    StopLoaders();
    while (GetImageCount() > 0) DeleteImageNoUpdate(0);
    // New lists let go of all their storage at once. The picture cache size has to be set again;
    // Relayout sets that of the thumbnails.
    FPictures = std::make_unique<TPxVirtualDIBList>();
    FPictures->ImageCacheSize = FImageCacheSize;
    FDisplayCaches = std::make_unique<TPxVirtualDIBList>();
    Update();
}

void TImagingMView::ReserveImageSpace(int width, int height, int bitCount, int count) {
    FPictures->ReserveSpace(width, height, bitCount, count);
}

TBitmap* TImagingMView::LockImageBitmap(int index) {
    if (index < 0) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    if (index >= GetImageCount()) return nullptr;
    // A picture that is not there yet is loaded before the call returns, so this can take a while.
    if (!FEntries[static_cast<size_t>(index)]->Picture) LoadImageNow(index);
    // A handler of the load may have removed images.
    const TPxMViewEntry* entry = GetEntry(index);
    return entry && entry->Picture ? FPictures->LockBitmap(entry->Picture) : nullptr;
}

// Hands the change out once: a second call gives 0 until the next insertion or deletion.
int TImagingMView::TakeLastChange() {
    const int change = FLastChange;
    FLastChange = 0;
    return change;
}

// ---------------------------------------------------------------- selection

bool TImagingMView::Contains(int index) const {
    return std::find(FSelectedImages.begin(), FSelectedImages.end(), index) != FSelectedImages.end();
}

void TImagingMView::ReleaseSelected() {
    // True writes changes made through the lent bitmap back into the stored picture.
    if (FSelectedBitmap) FPictures->ReleaseBitmap(FSelectedBitmap, true);
    FSelectedBitmap = nullptr;
    // The picture may have been changed through the lent bitmap.
    ClearDisplayCache(FSelectedImage);
}

void TImagingMView::SelectImageIndex(int index) {
    if (FPlaying || index < 0 || index >= GetImageCount()) return;
    // Has to run before FSelectedImage changes, as ReleaseSelected uses it to find the thumbnail
    // to drop.
    if (FSelectedImage >= 0) ReleaseSelected();
    if (FEnableMultiSelect) {
        if (!FAdditive) {
            FSelectedImages.clear();
        } else if (Contains(index)) {
            // In additive mode a selected image is switched off: with 2 and 5 selected, choosing 5
            // leaves 2 and no current image. With FKeep it stays and moves to the end of the list
            // as the current one.
            FSelectedImages.erase(std::find(FSelectedImages.begin(), FSelectedImages.end(), index));
            if (!FKeep) {
                FSelectedImage = -1;
                return;
            }
        }
        FSelectedImages.push_back(index);
    }
    // Set before the lock, because SetImage lends the picture by itself when it stores one for the
    // selected image.
    FSelectedImage = index;
    TBitmap* lent = LockImageBitmap(index);
    // Loading the missing picture may have lent it already.
    if (FSelectedBitmap && lent) FPictures->ReleaseBitmap(lent, false);
    else if (!FSelectedBitmap) FSelectedBitmap = lent;
    NotifyChangeListeners();
}

void TImagingMView::DeselectNoUpdate() {
    if (FSelectedImage >= 0) ReleaseSelected();
    FSelectedImage = -1;
    if (FEnableMultiSelect) FSelectedImages.clear();
}

void TImagingMView::Deselect() {
    DeselectNoUpdate();
    Update();
}

// An index without an image leaves the selection as it is, so -1 does not deselect. The handler
// gets FSelectedImage, not the index asked for, and that can be -1 after an image was switched
// off.
void TImagingMView::SetSelectedImage(int index) {
    if (FPlaying) return;
    SelectImageIndex(index);
    Update();
    if (OnImageSelect) OnImageSelect(this, FSelectedImage);
}

void TImagingMView::SelectAtPos(int x, int y, Qt::KeyboardModifiers shift) {
    const bool savedAdditive = FAdditive;
    // Holds for this call only; the old value is put back on both ways out.
    if (shift & (Qt::ShiftModifier | Qt::ControlModifier)) FAdditive = true;
    const int i = ImageAtPos(x, y);
    if (i < 0) {
        FAdditive = savedAdditive;
        return;
    }
    if ((shift & Qt::ShiftModifier) && (i != FSelectedImage || (FAdditive && FEnableMultiSelect))) {
        if (MultiSelectionOptions.Has(pxmoRegion)) {
            // The corners are fixed before the loop, because each SelectImageIndex changes
            // FSelectedImage. From row 1, column 3 to row 2, column 1 the region covers rows 1 to
            // 2 and columns 1 to 3.
            const int r0 = std::min(GetImageRow(FSelectedImage), GetImageRow(i));
            const int r1 = std::max(GetImageRow(FSelectedImage), GetImageRow(i));
            const int c0 = std::min(GetImageCol(FSelectedImage), GetImageCol(i));
            const int c1 = std::max(GetImageCol(FSelectedImage), GetImageCol(i));
            for (int row = r0; row <= r1; ++row)
                for (int col = c0; col <= c1; ++col) {
                    const int k = ImageAtGridPos(row, col);
                    // Images already selected are skipped, since selecting them again in additive
                    // mode would switch them off.
                    if (k != FSelectedImage && k != i && !Contains(k)) SelectImageIndex(k);
                }
        } else if (FSelectedImage < i) {
            // Takes only the images in between: from 2 to 6 it adds 3, 4 and 5. The start value is
            // read once, so the changes of FSelectedImage in the loop do no harm.
            for (int k = FSelectedImage + 1; k < i; ++k)
                if (!Contains(k)) SelectImageIndex(k);
        } else {
            for (int k = FSelectedImage - 1; k > i; --k)
                if (!Contains(k)) SelectImageIndex(k);
        }
    }
    // The clicked image comes last and so becomes the current one.
    SelectImageIndex(i);
    if (FVisibleSelection) Update();
    if (OnImageSelect) OnImageSelect(this, FSelectedImage);
    NotifyChangeListeners();
    FAdditive = savedAdditive;
}

void TImagingMView::MoveSelection(int step) {
    const int count = GetImageCount();
    if (count == 0) return;
    int target;
    // False means that the step leads nowhere, and the selection stays as it is.
    if (!StepTarget(FGrid, step, FSelectedImage, count, target)) return;
    SetSelectedImage(target);
    // The selection can be empty here if the step switched the target off. An image in full view
    // needs no scrolling.
    if (FSelectedImage < 0 || ImageVisibility(FSelectedImage) == 2) return;
    const TPxMViewEntry& e = *FEntries[static_cast<size_t>(FSelectedImage)];
    const int cw = FGrid.ClientWidth, ch = FGrid.ClientHeight;
    // The offset that puts the cell's right border on the client's right edge. A cell at 900 with
    // a width of 100, a border of 10 and a client of 400 gives 610.
    const int toRight = e.X + FGrid.ThumbWidth + FGrid.HorizBorder - cw;
    const int toBottom = e.Y + FGrid.ThumbHeight + FGrid.VertBorder - ch;
    switch (step) {
    case msPrevious: SetViewXY(e.X - FGrid.HorizBorder, e.Y - FGrid.VertBorder); break;
    case msNext: SetViewXY(toRight, toBottom); break;
    case msRowUp:
    case msPageUp:
        // Steps by row scroll vertically first and touch the horizontal offset only if the image
        // is still not in full view.
        SetViewY(e.Y - FGrid.VertBorder);
        if (ImageVisibility(FSelectedImage) != 2) SetViewX(e.X - FGrid.HorizBorder);
        break;
    case msFirst: SetViewXY(0, 0); break;
    default: // row down, last, page down
        SetViewY(toBottom);
        if (ImageVisibility(FSelectedImage) != 2) SetViewX(toRight);
        break;
    }
}

// ---------------------------------------------------------------- mouse and keys

void TImagingMView::MouseDown(int x, int y) {
    // Qt sends a double click in place of the second press. The flag is used up here, and the
    // values of the first press stay.
    if (FDoubleClicked) {
        FDoubleClicked = false;
        return;
    }
    if (focusPolicy() != Qt::NoFocus && isEnabled()) setFocus(Qt::MouseFocusReason);
    FPressX = x;
    FPressY = y;
    // Scrolling by drag starts from these fixed values, so no errors add up. A press at 200 with
    // offset 50 and the pointer now at 170 gives 50 + 200 - 170 = 80.
    FPressViewX = FGrid.ViewX;
    FPressViewY = FGrid.ViewY;
    FPressedImage = FDragImage = ImageAtPos(x, y);
    FDragged = false;
}

void TImagingMView::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    MouseDown(p.x(), p.y());
}

void TImagingMView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The press of a double click is not a new press.
    FDoubleClicked = true;
    const QPoint p = event->position().toPoint();
    MouseDown(p.x(), p.y());
}

void TImagingMView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() == Qt::NoButton) return; // only while captured
    const QPoint p = event->position().toPoint();
    if (FMouseInteract.Has(mmiSelect) && FEnableMultiSelect) {
        const int i = ImageAtPos(p.x(), p.y());
        // The selection is built anew only when the pointer reaches another image, not on each
        // pixel.
        if (i != FDragImage) {
            FDragImage = i;
            const bool additive = FAdditive, keep = FKeep;
            // First the pressed image alone is selected, then everything from there to the pointer
            // as with a Shift click. FKeep stops the second step from switching the pressed image
            // off when the pointer is back on it.
            FAdditive = false;
            FKeep = true;
            DeselectNoUpdate();
            // A press beside the images starts the range at the first one.
            SelectImageIndex(FPressedImage >= 0 ? FPressedImage : 0);
            FAdditive = additive;
            SelectAtPos(p.x(), p.y(), Qt::ShiftModifier);
            FKeep = keep;
            FDragged = true;
        }
    }
    if (FMouseInteract.Has(mmiScroll))
        SetViewXY(FPressViewX + FPressX - p.x(), FPressViewY + FPressY - p.y());
}

void TImagingMView::mouseReleaseEvent(QMouseEvent* event) {
    if (FPlaying || event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    // After a selecting drag the set is complete, and a click here would replace it.
    if (!FDragged && FMouseInteract.Has(mmiSelect)) SelectAtPos(p.x(), p.y(), event->modifiers());
    if (FMouseInteract.Has(mmiScroll))
        SetViewXY(FPressViewX + FPressX - p.x(), FPressViewY + FPressY - p.y());
}

void TImagingMView::keyPressEvent(QKeyEvent* event) {
    if (FPlaying) return;
    int step;
    switch (event->key()) {
    case Qt::Key_PageUp: step = msPageUp; break;
    case Qt::Key_PageDown: step = msPageDown; break;
    case Qt::Key_End: step = msLast; break;
    case Qt::Key_Home: step = msFirst; break;
    case Qt::Key_Left: step = msPrevious; break;
    case Qt::Key_Up: step = msRowUp; break;
    case Qt::Key_Right: step = msNext; break;
    case Qt::Key_Down: step = msRowDown; break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    event->accept();
    const bool additive = FAdditive, keep = FKeep;
    // With Shift or Ctrl the keys extend the set. FKeep lets the user step back over selected
    // images without switching them off.
    if (FEnableMultiSelect && (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
        FAdditive = FKeep = true;
    // Selecting can load a picture and run handlers, which may throw; the two flags must not stay
    // changed then.
    try {
        MoveSelection(step);
        Update();
    } catch (...) {
        FAdditive = additive;
        FKeep = keep;
        throw;
    }
    FAdditive = additive;
    FKeep = keep;
}

// ---------------------------------------------------------------- playback

void TImagingMView::SetPlayTimer(std::unique_ptr<TPlayTimer> timer) {
    // The old timer is stopped before it is replaced. The new one must not be null, since its
    // handler is set right away and PlayFrame uses it unchecked.
    if (FPlayTimer) FPlayTimer->Stop();
    FPlayTimer = std::move(timer);
    FPlayTimer->OnTimer = [this] { PlayFrame(); };
}

void TImagingMView::SetPlaying(bool on) {
    if (on == FPlaying) return;
    if (on) {
        // Both are saved before Deselect and the first frame overwrite them.
        FSavedDisplayMode = FGrid.DisplayMode;
        FSavedSelectedImage = FSelectedImage;
        Deselect();
    }
    FPlaying = on;
    // When playback starts this shows the first frame; when it stops, it only halts the timer.
    PlayFrame();
    if (!FPlaying) {
        // Works only because FPlaying is already false: during playback SetDisplayMode just stores
        // the value, and SetSelectedImage does nothing.
        SetDisplayMode(FSavedDisplayMode);
        SetSelectedImage(FSavedSelectedImage);
    }
}

void TImagingMView::PlayFrame() {
    // Painting or updating in here can lead back to this method, for instance when playback is
    // stopped meanwhile, and such a nested call must do nothing.
    if (FInPlayFrame || FDestroying) return;
    FInPlayFrame = true;
    FPlayTimer->Stop();
    const int count = GetImageCount();
    if (FPlaying) {
        if (FGrid.DisplayMode != mdSingle) {
            FGrid.DisplayMode = mdSingle;
            Update();
        }
        if (count == 0) {
            FInPlayFrame = false;
            return;
        }
        // The index may be out of range after images were removed.
        PlayFrameIndex = std::clamp(PlayFrameIndex, 0, count - 1);
        const int shown = PlayFrameIndex;
        // Has to draw at once, because the index moves on to the next frame below.
        Paint();
        // Painting may have removed images that failed to load.
        const int left = GetImageCount();
        const int delay = shown < left ? FEntries[static_cast<size_t>(shown)]->Delay : 0;
        if (PlayFrameIndex >= left - 1) {
            // Three images are played as 0, 1, 2, 0.
            PlayFrameIndex = 0; // playback loops
            NotifyChangeListeners();
        } else {
            ++PlayFrameIndex;
        }
        // At least 10 milliseconds, so an image with a delay of 0 does not keep the event loop
        // busy.
        FPlayTimer->Start(std::max(delay, 10));
    }
    FInPlayFrame = false;
}

} // namespace sx
