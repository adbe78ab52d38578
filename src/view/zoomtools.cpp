/*
 * Mouse tools that act on the view through their host. Click and pan compare the pointer with the
 * anchor in the host's drag state, while the rectangle tool pushes the selection at the press and
 * pops it at the release.
 */
#include "view/zoomtools.h"

#include "view/viewgeometry.h"

namespace sx {

bool TZoomClickTool::Release(const TMouseToolEvent& e) {
    TMouseDragState& d = Host.DragState();
    // A pointer that has moved since the press made a drag, not a click.
    if (e.RawX != d.AnchorX || e.RawY != d.AnchorY) return false;
    const double zoom = Host.GetZoom();
    double next = e.Left ? ZoomInStep(zoom) : ZoomOutStep(zoom);
    Host.ZoomRequested(e.Left, next);
    if (e.Left) {
        if (Host.GetMouseInteract().Has(miScroll)) Host.RestoreCursor();
        if (next != zoom) Host.ZoomAtPoint(e.X, e.Y, next);
    } else {
        Host.ZoomAtPoint(e.X, e.Y, next);
    }
    d.PolygonInProgress = false;
    return true;
}

bool TPanTool::Press(const TMouseToolEvent& e) {
    if (e.Left && Host.CanScroll()) Host.ShowCursor(kCursorHand);
    return false;
}

bool TPanTool::Drag(const TMouseToolEvent& e) {
    const TMouseDragState& d = Host.DragState();
    // Measured from the press, so steps don't add up: start 40, anchor 100 and pointer 70 scroll
    // to 70.
    Host.ScrollTo(d.StartViewX + d.AnchorX - e.RawX, d.StartViewY + d.AnchorY - e.RawY);
    return true;
}

bool TPanTool::Release(const TMouseToolEvent& e) {
    if (!e.Left || !Host.CanScroll()) return false;
    Drag(e);
    Host.RestoreCursor();
    return true;
}

bool TSelectZoomTool::Press(const TMouseToolEvent& e) {
    if (!e.Left) return false;
    Host.DragState().RectDrag = true;
    Host.SelectionChanging();
    Host.PushSelection();
    return true;
}

bool TSelectZoomTool::Release(const TMouseToolEvent& e) {
    if (!e.Left) return false;
    // The zoom needs the dragged rectangle, so it comes before the old selection is restored.
    Host.ZoomSelection();
    Host.DragState().RectDrag = false;
    Host.PopSelection();
    return true;
}

} // namespace sx
