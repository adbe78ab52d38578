/*
 * Turns mouse events into changes of the host's selection, with one tool for each way of
 * selecting. The tools keep nearly all their state in the host's drag state: a press sets a drag
 * flag, or GripDrag or MoveDrag, which are -1 when idle, and the drags that follow act on
 * whichever is set. Pressing inside a moveable selection starts a move in all the tools, before
 * any drawing begins. A finished shape goes from the selection record into the mask through
 * EndSelect, mostly by way of FinishDrag, which then sets the drag state back to idle.
 */
#include "view/selecttools.h"

#include "core/util/rects.h"
#include "view/viewgeometry.h"

#include <algorithm>
#include <cstdlib>

namespace sx {

// The table is indexed by grip number, so its order has to match the numbers GripUnder returns.
// Grip 4 gives 1789, while -1 and 8 both give -1.
int GripCursor(int grip) {
    static constexpr int kCursors[8] = {1786, 1788, 1786, 1788, 1789, 1789, 1787, 1787};
    return grip >= 0 && grip < 8 ? kCursors[grip] : -1;
}

void TSelectionTool::Hover(TMouseToolEvent& e) {
    const TMouseDragState& d = Host.DragState();
    // While a polygon waits for its next click the pointer belongs to the rubber line, so neither
    // grips nor the move cursor are offered.
    if (d.PolygonInProgress && !d.LassoInProgress) return;
    const int grip = Host.GripUnder(e.RawX, e.RawY, e.Shift);
    // Passed on even when it is -1, so the host also learns that the pointer has left a grip.
    Host.MouseInResizingGrip(grip);
    if (grip >= 0) Host.ShowCursor(GripCursor(grip));
    else if (Host.MoveUnder(e.RawX, e.RawY, e.Shift) == 0) Host.ShowCursor(kCursorMove);
    else Host.RestoreCursor();
}

bool TSelectionTool::StartMove(const TMouseToolEvent& e) {
    // MoveUnder answers 0 for a hit. Returning true tells Press that the drag is a move, so it
    // draws nothing.
    if (Host.MoveUnder(e.X, e.Y, e.Shift) != 0) return false;
    Host.DragState().MoveDrag = 0;
    return true;
}

bool TSelectionTool::DragMove(const TMouseToolEvent& e) {
    TMouseDragState& d = Host.DragState();
    // False means that no move is running, and the calling Drag goes on with its own shape.
    if (d.MoveDrag < 0) return false;
    if (Host.GetSelectionOptions().Has(pxsoCanScroll)) Host.AutoScroll(e.RawX, e.RawY);
    // The last point has followed a scroll, so the image moves along.
    const int dx = Host.ScreenToBitmapX(e.X) - Host.ScreenToBitmapX(d.LastX);
    // Both ends are converted before they are subtracted. The steps of successive moves then add
    // up to the whole distance, where converting each small difference would pile up rounding
    // errors.
    const int dy = Host.ScreenToBitmapY(e.Y) - Host.ScreenToBitmapY(d.LastY);
    Host.MoveSelection(dx, dy);
    Host.SelectionChanging();
    return true;
}

bool TSelectionTool::FinishDrag(const TMouseToolEvent& e, bool drew, bool dragged) {
    TMouseDragState& d = Host.DragState();
    // Only a release on the very pixel of the press counts as a click. A grip or a move that ends
    // where it began must not remove the selection.
    if (e.X == d.AnchorX && e.Y == d.AnchorY && d.GripDrag < 0 && d.MoveDrag < 0 && !dragged) {
        Host.DeselectAll();
        return true;
    }
    if (drew) {
        // Without Shift the mask is emptied first, so the new shape replaces it; with Shift
        // EndSelect adds to what is there.
        if (!e.Shift) Host.ClearSelectionMask();
        Host.EndSelect();
    }
    // Reset before SelectionChange, so whatever that call runs finds no drag in progress.
    d.RectDrag = d.CircleDrag = d.PolygonInProgress = d.LassoInProgress = false;
    d.GripDrag = d.MoveDrag = -1;
    Host.SelectionChange();
    Host.Update();
    return true;
}

// ---------------------------------------------------------------- rectangles

bool TRectSelectTool::Press(const TMouseToolEvent& e) {
    if (!e.Left) return false;
    Host.BeforeSelectionChange();
    TMouseDragState& d = Host.DragState();
    const int grip = Host.GripUnder(e.X, e.Y, e.Shift);
    // Grips are tried before the move, or a press on a grip lying over the selection would start a
    // move instead of a resize.
    if (grip >= 0) {
        d.GripDrag = grip;
        d.BoxAtPress = Host.SelectionRecord().Box;
        return true;
    }
    if (StartMove(e)) return true;
    d.RectDrag = true;
    Host.SelectionChanging();
    return true;
}

bool TRectSelectTool::Drag(const TMouseToolEvent& e) {
    TMouseDragState& d = Host.DragState();
    if (d.GripDrag >= 0) {
        Host.AutoScroll(e.RawX, e.RawY);
        // The call hands back the grip to go on with, which may differ from the one passed in, so
        // it has to be stored for the next move.
        d.GripDrag = Host.ResizeSelectionByGrip(d.GripDrag, e.X, e.Y, e.Constrain);
        Host.SelectionChanging();
        return true;
    }
    if (DragMove(e)) return true;
    if (!d.RectDrag) return false;
    Host.AutoScroll(e.RawX, e.RawY);
    int op = 0;
    if (e.Shift) {
        // The rectangle of this drag replaces the one of its last move.
        TSelectionRecord& r = Host.SelectionRecord();
        // With a count of 4 at the press, the first move finds 4 and removes nothing. Later moves
        // find more than 4 and drop the rectangle they are about to replace.
        if (r.Count() > d.CountAtPress) r.RemoveLastPolygon();
        op = 1;
    }
    Host.BuildSelectionRect(d.AnchorX, d.AnchorY, e.X, e.Y, op, e.Constrain);
    Host.SelectionChanging();
    return true;
}

// A grip resize counts as drawn too, so FinishDrag renews the mask after it.
bool TRectSelectTool::Release(const TMouseToolEvent& e) {
    if (!e.Left) return false;
    const TMouseDragState& d = Host.DragState();
    // A drag that never had width and height leaves the selection as it was.
    return FinishDrag(e, (d.RectDrag && d.RectBuilt) || d.GripDrag >= 0);
}

// ---------------------------------------------------------------- polygons and the lasso

void TPolygonSelectTool::Snap(int& x, int& y) {
    const std::vector<TPxPoint>& pts = Host.SelectionRecord().Points;
    // A separator at the end means that the next polygon has no point yet, so there is no line to
    // snap to.
    if (pts.empty() || pts.back().X == PxPolygonSeparator) return;
    SnapPointToAngle(Host.BitmapToScreenX(pts.back().X), Host.BitmapToScreenY(pts.back().Y), x, y);
}

bool TPolygonSelectTool::Press(const TMouseToolEvent& e) {
    if (!e.Left) return false;
    Host.BeforeSelectionChange();
    if (StartMove(e)) return true;
    TMouseDragState& d = Host.DragState();
    int x = e.X, y = e.Y;
    if (e.Constrain) Snap(x, y);
    // Only the first point decides about the older polygons: Shift keeps them and splits the new
    // one off with a separator, otherwise they go.
    if (!d.PolygonInProgress) {
        if (e.Shift) Host.SelectionRecord().AddSeparator();
        else Host.DeselectAll();
    }
    Host.AddPolygonPoint(x, y);
    // The rubber line starts with no length, on the snapped point and not on the raw pointer
    // position.
    d.RubberX = x;
    d.RubberY = y;
    d.PolygonInProgress = true;
    d.LassoInProgress = Host.GetMouseInteract().Has(miSelectLasso);
    // Cleared at each press, so a lasso release sees only whether its own drag added points.
    FDragged = false;
    Host.SelectionChanging();
    return true;
}

bool TPolygonSelectTool::Drag(const TMouseToolEvent& e) {
    if (DragMove(e)) return true;
    if (!Host.DragState().PolygonInProgress) return false;
    Host.AutoScroll(e.RawX, e.RawY);
    Host.AddPolygonPoint(e.X, e.Y);
    FDragged = true;
    Host.SelectionChanging();
    return true;
}

bool TPolygonSelectTool::Release(const TMouseToolEvent& e) {
    if (!e.Left) return false;
    TMouseDragState& d = Host.DragState();
    // The polygon goes on; a move ends here.
    if (d.MoveDrag >= 0) {
        // Only MoveDrag is reset. PolygonInProgress has to survive the release, because the next
        // click adds to the same polygon.
        d.MoveDrag = -1;
        Host.SelectionChange();
        Host.Update();
    }
    return true;
}

bool TPolygonSelectTool::DoubleClick(const TMouseToolEvent& e) {
    TMouseDragState& d = Host.DragState();
    if (!e.Left || !d.PolygonInProgress || d.LassoInProgress) return false;
    // The double click's second press added its point once more.
    Host.SelectionRecord().RemoveTrailingPoint();
    if (!e.Shift) Host.ClearSelectionMask();
    d.PolygonInProgress = false;
    Host.EndSelect();
    Host.Update();
    Host.SelectionChange();
    return true;
}

void TPolygonSelectTool::Hover(TMouseToolEvent& e) {
    const TMouseDragState& d = Host.DragState();
    if (!d.PolygonInProgress || d.LassoInProgress) {
        TSelectionTool::Hover(e);
        return;
    }
    // Snap writes into the event itself, so the caller gets the snapped position back as well.
    if (e.Constrain) Snap(e.X, e.Y);
    Host.MoveRubberEnd(e.X, e.Y);
    Host.SelectionChanging();
}

void TPolygonSelectTool::Leave() {
    TMouseDragState& d = Host.DragState();
    if (!d.PolygonInProgress || !Host.GetMouseInteract().Has(miSelectPolygon)) return;
    Host.SelectionRecord().RemoveTrailingPoint();
    // No event means no Shift state to ask, so the polygon closed here replaces the mask.
    Host.ClearSelectionMask();
    d.PolygonInProgress = false;
    Host.EndSelect();
}

bool TLassoSelectTool::Release(const TMouseToolEvent& e) {
    if (!e.Left) return false;
    // A lasso that came back to where it started is kept.
    return FinishDrag(e, Host.DragState().LassoInProgress, FDragged);
}

// ---------------------------------------------------------------- ellipses

bool TCircleSelectTool::Press(const TMouseToolEvent& e) {
    if (!e.Left) return false;
    Host.BeforeSelectionChange();
    if (StartMove(e)) return true;
    Host.DragState().CircleDrag = true;
    Host.SelectionRecord().Visible = true;
    Host.SelectionChanging();
    return true;
}

bool TCircleSelectTool::Drag(const TMouseToolEvent& e) {
    if (DragMove(e)) return true;
    TMouseDragState& d = Host.DragState();
    if (!d.CircleDrag) return false;
    Host.AutoScroll(e.RawX, e.RawY);
    TSelectionRecord& r = Host.SelectionRecord();
    if (e.Shift) {
        // The ellipse of this drag replaces the one of its last move.
        if (r.Count() > d.CountAtPress) r.RemoveLastPolygon();
        // Added after the old ellipse is gone, so the new points form a polygon of their own and
        // do not join the one before.
        r.AddSeparator();
    } else {
        r.Clear();
    }
    // The anchor is the centre, so the distances to the pointer are the radii. With Constrain the
    // larger one serves for both and gives a circle.
    int rx = std::abs(d.AnchorX - e.X), ry = std::abs(d.AnchorY - e.Y);
    if (e.Constrain) rx = ry = std::max(rx, ry);
    // Zoom is a percentage: at 200 a radius of 50 screen pixels becomes 50 * 100 / 200 = 25 bitmap
    // pixels.
    const double zoom = Host.GetZoom();
    for (const TPxPoint& p : EllipsePoints(Host.ScreenToBitmapX(d.AnchorX), Host.ScreenToBitmapY(d.AnchorY),
                                           TruncInt(rx * 100 / zoom), TruncInt(ry * 100 / zoom),
                                           Host.SelectionWidth(), Host.SelectionHeight()))
        r.AddPoint(p.X, p.Y);
    // The points went straight into the record, so the host is told once, after the last of them.
    Host.PolygonChanged();
    Host.SelectionChanging();
    return true;
}

bool TCircleSelectTool::Release(const TMouseToolEvent& e) {
    if (!e.Left) return false;
    return FinishDrag(e, Host.DragState().CircleDrag);
}

// ---------------------------------------------------------------- magic wand

bool TMagicWandTool::Press(const TMouseToolEvent& e) {
    if (!e.Left) return false;
    Host.BeforeSelectionChange();
    // The result does not matter here, because Release reads MoveDrag to tell a move from a click
    // that selects.
    StartMove(e);
    return true;
}

bool TMagicWandTool::Drag(const TMouseToolEvent& e) { return DragMove(e); }

bool TMagicWandTool::Release(const TMouseToolEvent& e) {
    if (!e.Left) return false;
    TMouseDragState& d = Host.DragState();
    if (d.MoveDrag < 0) {
        // The view's cursor comes back however the wand ends.
        struct TRestore {
            TMouseToolHost& host;
            ~TRestore() { host.RestoreCursor(); }
        } restore{Host};
        Host.ShowCursor(kCursorHourGlass);
        Host.MagicWandSelect(e.X, e.Y, e.Shift);
    }
    d.MoveDrag = -1;
    Host.SelectionChange();
    Host.Update();
    return true;
}

} // namespace sx
