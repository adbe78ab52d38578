// The view's mouse handling: the toolkit's events become tool events, the
// part every mode shares (anchor, zoom filter, auto-scroll, cursors, events)
// is done here, and the tools of the current modes do the rest.
#include "view/imagingview.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace sx {

namespace {
// The handlers take client coordinates whatever SelectionBase says.
class TClientBaseScope {
public:
    // The old base goes into saved_ before the body overwrites it, and the destructor puts it back
    // on each way out, early returns included.
    explicit TClientBaseScope(TPxSelectionBase& base) : base_(base), saved_(base) { base = pxsbClientArea; }
    ~TClientBaseScope() { base_ = saved_; }
    TClientBaseScope(const TClientBaseScope&) = delete;
    TClientBaseScope& operator=(const TClientBaseScope&) = delete;

private:
    TPxSelectionBase& base_;
    TPxSelectionBase saved_;
};
} // namespace

TMouseToolEvent TImagingView::ToolEvent(const QMouseEvent& event, bool left) const {
    TMouseToolEvent t;
    const QPoint p = event.position().toPoint();
    t.RawX = p.x();
    t.RawY = p.y();
    // Clamped to the drawn image area.
    t.X = std::clamp(p.x(), FGeometry.ImageOffsetX, FGeometry.ImageOffsetX + std::max(FGeometry.DrawWidth, 1) - 1);
    // The max with 1 keeps the upper bound from falling below the lower one, which std::clamp does
    // not permit: an offset of 10 with a height of 100 gives 10 to 109, with a height of 0 it
    // gives 10 to 10.
    t.Y = std::clamp(p.y(), FGeometry.ImageOffsetY, FGeometry.ImageOffsetY + std::max(FGeometry.DrawHeight, 1) - 1);
    t.Left = left;
    t.Shift = event.modifiers() & Qt::ShiftModifier;
    t.Constrain = (event.modifiers() & Qt::AltModifier) || ConstrainSelection;
    return t;
}

void TImagingView::mousePressEvent(QMouseEvent* event) {
    TPxView::mousePressEvent(event);
    if (focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
    const bool left = event->button() == Qt::LeftButton;
    // A press dropped here does not set FPressed, so without an earlier press the following moves
    // count as hovering and the release is ignored.
    if (!left && !FMouseInteract.Has(miZoom)) return;
    TClientBaseScope base(SelectionBase);
    // An expensive zoom filter waits until the release.
    if (!FPressed) FSavedZoomFilter = FZoomFilter;
    // The filter is saved on the first press only. Saved again when a second button goes down, it
    // would be the rfNone set here, and the release could not bring the real one back.
    if (!FMouseInteract.Has(miScroll) && DelayZoomFilter) FZoomFilter = rfNone;
    FPressed = true;
    const TMouseToolEvent t = ToolEvent(*event, left);
    FDrag.AnchorX = FDrag.LastX = FDrag.RubberX = t.X;
    FDrag.AnchorY = FDrag.LastY = FDrag.RubberY = t.Y;
    FDrag.StartViewX = FGeometry.ViewX;
    FDrag.StartViewY = FGeometry.ViewY;
    FDrag.CountAtPress = FRecord.Count();
    FDrag.RectBuilt = false;
    // The first tool whose Press returns true ends the loop, so the order of FTools decides who
    // gets the press. Drag, Release and DoubleClick are handed out the same way, while Hover goes
    // to each tool.
    for (auto& tool : FTools)
        if (tool->Press(t)) break;
    event->accept();
}

void TImagingView::mouseMoveEvent(QMouseEvent* event) {
    TPxView::mouseMoveEvent(event);
    TClientBaseScope base(SelectionBase);
    TMouseToolEvent t = ToolEvent(*event, event->buttons() & Qt::LeftButton);
    if (FPressed && event->buttons() != Qt::NoButton) {
        for (auto& tool : FTools)
            if (tool->Drag(t)) break;
    } else {
        for (auto& tool : FTools) tool->Hover(t);
    }
    if (OnMouseInSel && FSelectionMask.IsPointInside(ScreenToBitmapX(t.X), ScreenToBitmapY(t.Y))) OnMouseInSel(this);
    // Set after the tools have run: during Drag and Hover, LastX and LastY still hold the point of
    // the event before.
    FDrag.RubberX = FDrag.LastX = t.X;
    FDrag.RubberY = FDrag.LastY = t.Y;
}

void TImagingView::mouseReleaseEvent(QMouseEvent* event) {
    TPxView::mouseReleaseEvent(event);
    if (!FPressed) return;
    TClientBaseScope base(SelectionBase);
    const bool left = event->button() == Qt::LeftButton;
    const TMouseToolEvent t = ToolEvent(*event, left);
    for (auto& tool : FTools)
        if (tool->Release(t)) break;
    if (FDrag.RectMoved) {
        // A moved rectangle's mask is filled once, at its new place.
        FDrag.RectMoved = false;
        // EndSelect does not clear the mask itself, so the rectangle's old place has to go first.
        FSelectionMask.Clear();
        EndSelect();
    }
    if (left) {
        FDrag.RectDrag = FDrag.CircleDrag = false;
        FDrag.GripDrag = FDrag.MoveDrag = -1;
    }
    // With two buttons held, the first release keeps the press alive; the filter returns, with a
    // new rendering if it differs, once the last one is up.
    if (event->buttons() == Qt::NoButton) {
        FPressed = false;
        if (FZoomFilter != FSavedZoomFilter) {
            FZoomFilter = FSavedZoomFilter;
            Update();
        }
    }
    event->accept();
}

void TImagingView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is a press as any other.
    mousePressEvent(event);
    // The scope inside mousePressEvent has ended by now, so the double click needs its own.
    TClientBaseScope base(SelectionBase);
    const TMouseToolEvent t = ToolEvent(*event, event->button() == Qt::LeftButton);
    for (auto& tool : FTools)
        if (tool->DoubleClick(t)) break;
}

namespace {
bool IsNavigationKey(int key) {
    switch (key) {
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_End: case Qt::Key_Home:
    case Qt::Key_Left: case Qt::Key_Up: case Qt::Key_Right: case Qt::Key_Down: return true;
    default: return false;
    }
}
} // namespace

// With Shift the selection cursors show that a shape will be added.
void TImagingView::ShiftCursor(bool shift) {
    // Only these cursors have an adding form; others stay. Repeated calls do no harm: Shift turns
    // 1785 into 1791, and a key repeat then finds no plain cursor to swap.
    struct Pair {
        int plain, adding;
    };
    for (const Pair p : {Pair{1785, 1791}, Pair{1793, 1794}}) {
        if (shift && FCursor == p.plain) SetCursor(p.adding);
        else if (!shift && FCursor == p.adding) SetCursor(p.plain);
    }
}

void TImagingView::keyPressEvent(QKeyEvent* event) {
    if ((event->modifiers() & Qt::ShiftModifier) || event->key() == Qt::Key_Shift) ShiftCursor(true);
    if (IsNavigationKey(event->key())) {
        // The view's own keys: they go to the key-up handling too, and
        // neither scroll nor move the focus.
        if (!(event->modifiers() & Qt::ShiftModifier)) ShiftCursor(false);
        event->accept();
        return;
    }
    TPxView::keyPressEvent(event);
}

void TImagingView::keyReleaseEvent(QKeyEvent* event) {
    // The release of Shift itself may still carry the modifier.
    if (!(event->modifiers() & Qt::ShiftModifier) || event->key() == Qt::Key_Shift) ShiftCursor(false);
    TPxView::keyReleaseEvent(event);
}

// ---------------------------------------------------------------- what the tools use

int TImagingView::GripUnder(int x, int y, bool shift) {
    // Returns -1 for no grip. Only a visible, sizeable rectangle has grips, and with Shift held
    // none is reported.
    if (shift || !FRecord.Visible || !FRecord.Sizeable || !FRecord.IsRectangle() || FDrag.RectDrag) return -1;
    const TSelectionBox& b = FRecord.Box;
    return GripAt(BitmapToScreenX(b.X1), BitmapToScreenY(b.Y1), BitmapToScreenX(b.X2), BitmapToScreenY(b.Y2), x, y,
                  GripSize);
}

int TImagingView::MoveUnder(int x, int y, bool shift) {
    if (shift || FSelectionMask.IsEmpty() || FDrag.RectDrag || FDrag.CircleDrag || FDrag.PolygonInProgress) return -1;
    const bool inside = FSelectionMask.IsPointInside(ScreenToBitmapX(x), ScreenToBitmapY(y));
    return inside && FSelectionOptions.Has(pxsoMoveable) ? 0 : -1;
}

void TImagingView::AutoScroll(int rawX, int rawY) {
    // How far the point is outside the drawn area, per axis.
    auto outside = [](int p, int lo, int hi) { return p < lo ? p - lo : p > hi ? p - hi : 0; };
    // With an offset of 0 and a width of 400 the last column is 399, so a pointer at 410 gives 11
    // and one at -5 gives -5. Inside, the result is 0.
    const int dx = outside(rawX, FGeometry.ImageOffsetX, FGeometry.ImageOffsetX + FGeometry.DrawWidth - 1);
    const int dy = outside(rawY, FGeometry.ImageOffsetY, FGeometry.ImageOffsetY + FGeometry.DrawHeight - 1);
    if (dx == 0 && dy == 0) return;
    // As far as the view goes while the point stays outside; painted once at the end.
    FAutoScrolling = true;
    LockUpdate();
    // The loop ends when ScrollTo changes neither origin, so it relies on ScrollTo stopping at the
    // limits of the view.
    for (;;) {
        const int oldX = FGeometry.ViewX, oldY = FGeometry.ViewY;
        ScrollTo(oldX + dx, oldY + dy);
        if (FGeometry.ViewX == oldX && FGeometry.ViewY == oldY) break;
        // The anchor is in client coordinates and must stay on its image pixel: when ViewX goes
        // from 100 to 111, the anchor moves 11 to the left.
        FDrag.AnchorX += oldX - FGeometry.ViewX;
        FDrag.AnchorY += oldY - FGeometry.ViewY;
        ShiftSelectionAnchors(dx, dy);
    }
    UnlockUpdateNoPaint();
    FAutoScrolling = false;
    if (HasParentWindow()) viewport()->update();
}

void TImagingView::AddPolygonPoint(int x, int y) {
    // The upper limit is the size itself, not the last pixel, because polygon points lie on pixel
    // edges: 100 columns allow 0 to 100.
    FRecord.AddPoint(std::clamp(ScreenToBitmapX(x), 0, SelectionWidth()),
                     std::clamp(ScreenToBitmapY(y), 0, SelectionHeight()));
    PolygonChanged();
}

void TImagingView::PolygonChanged() {
    FRecord.Visible = true;
    UpdateTimerState();
    SelectionChanged();
}

std::vector<QPoint> TImagingView::RubberLine() const {
    std::vector<QPoint> line;
    if (!FDrag.PolygonInProgress || FDrag.LassoInProgress || FRecord.Points.empty()) return line;
    const TPxPoint& last = FRecord.Points.back();
    if (last.X == PxPolygonSeparator) return line;
    LineDDA(FDrag.RubberX, FDrag.RubberY, BitmapToScreenX(last.X), BitmapToScreenY(last.Y),
            [&line](int x, int y) { line.emplace_back(x, y); });
    return line;
}

void TImagingView::MoveRubberEnd(int x, int y) {
    if (x == FDrag.RubberX && y == FDrag.RubberY) return;
    auto bounds = [this] {
        QRect r;
        for (const QPoint& p : RubberLine()) r |= QRect(p, QSize(1, 1));
        return r;
    };
    // The old bounds must be taken before the end moves, so that the repaint covers the line's
    // former place as well as its new one.
    const QRect old = bounds();
    FDrag.RubberX = x;
    FDrag.RubberY = y;
    if (HasParentWindow()) viewport()->update(old | bounds());
}

void TImagingView::ZoomRequested(bool zoomIn, double& zoom) {
    const TPxZoomEvent& handler = zoomIn ? OnZoomIn : OnZoomOut;
    if (handler) handler(this, zoom);
}

// Scrolling by dx moves the picture the other way in the client area, hence the subtraction.
// AnchorX and AnchorY are not touched here; AutoScroll moves them itself.
void TImagingView::ShiftSelectionAnchors(int dx, int dy) {
    FDrag.RubberX -= dx;
    FDrag.RubberY -= dy;
    FDrag.LastX -= dx;
    FDrag.LastY -= dy;
}

void TImagingView::BeforeSelectionChange() {
    if (OnBeforeSelectionChange) OnBeforeSelectionChange(this);
}

void TImagingView::SelectionChanging() {
    if (OnSelectionChanging) OnSelectionChanging(this);
}

void TImagingView::SelectionChange() {
    if (OnSelectionChange) OnSelectionChange(this);
}

void TImagingView::MouseInResizingGrip(int grip) {
    if (OnMouseInResizingGrip) OnMouseInResizingGrip(this, grip);
}

} // namespace sx
