#include "view/selecttools.h"

namespace sx {

int GripCursor(int grip) {
    static constexpr int kCursors[8] = {1786, 1788, 1786, 1788, 1789, 1789, 1787, 1787};
    return grip >= 0 && grip < 8 ? kCursors[grip] : -1;
}

void TSelectionTool::Hover(const TMouseToolEvent& e) {
    const TMouseDragState& d = Host.DragState();
    if (d.PolygonInProgress && !d.LassoInProgress) return;
    const int grip = Host.GripUnder(e.RawX, e.RawY, e.Shift);
    Host.MouseInResizingGrip(grip);
    if (grip >= 0) Host.ShowCursor(GripCursor(grip));
    else if (Host.MoveUnder(e.RawX, e.RawY, e.Shift) == 0) Host.ShowCursor(1790);
    else Host.RestoreCursor();
}

bool TSelectionTool::StartMove(const TMouseToolEvent& e) {
    if (Host.MoveUnder(e.X, e.Y, e.Shift) != 0) return false;
    Host.DragState().MoveDrag = 0;
    return true;
}

bool TSelectionTool::DragMove(const TMouseToolEvent& e) {
    TMouseDragState& d = Host.DragState();
    if (d.MoveDrag < 0) return false;
    if (Host.GetSelectionOptions().Has(pxsoCanScroll)) Host.AutoScroll(e.RawX, e.RawY);
    // The last point has followed a scroll, so the image moves along.
    const int dx = Host.ScreenToBitmapX(e.X) - Host.ScreenToBitmapX(d.LastX);
    const int dy = Host.ScreenToBitmapY(e.Y) - Host.ScreenToBitmapY(d.LastY);
    Host.MoveSelection(dx, dy);
    Host.SelectionChanging();
    return true;
}

bool TRectSelectTool::Press(const TMouseToolEvent& e) {
    if (!e.Left) return false;
    Host.BeforeSelectionChange();
    TMouseDragState& d = Host.DragState();
    const int grip = Host.GripUnder(e.X, e.Y, e.Shift);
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
        if (r.Count() > d.CountAtPress) r.RemoveLastPolygon();
        op = 1;
    }
    Host.BuildSelectionRect(d.AnchorX, d.AnchorY, e.X, e.Y, op, e.Constrain);
    Host.SelectionChanging();
    return true;
}

bool TRectSelectTool::Release(const TMouseToolEvent& e) {
    if (!e.Left) return false;
    TMouseDragState& d = Host.DragState();
    const bool grip = d.GripDrag >= 0, move = d.MoveDrag >= 0;
    if (e.X == d.AnchorX && e.Y == d.AnchorY && !grip && !move) {
        // A click without a drag.
        Host.DeselectAll();
        return true;
    }
    // A drag that never had width and height leaves the selection as it was.
    if ((d.RectDrag && d.RectBuilt) || grip) {
        if (!e.Shift) Host.ClearSelectionMask();
        Host.EndSelect();
    }
    d.RectDrag = false;
    d.GripDrag = d.MoveDrag = -1;
    Host.SelectionChange();
    Host.Update();
    return true;
}

} // namespace sx
