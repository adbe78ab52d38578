#pragma once
// The tools of the selection modes.
#include "view/mousetool.h"

namespace sx {

// The cursor over a grip: diagonal for the corners, across the edge for the edges.
int GripCursor(int grip);

// What every selection mode shares: hovering shows the grip and move
// cursors, and a press inside a moveable selection moves it.
class TSelectionTool : public TMouseTool {
public:
    using TMouseTool::TMouseTool;
    void Hover(TMouseToolEvent& e) override;

protected:
    bool StartMove(const TMouseToolEvent& e);
    bool DragMove(const TMouseToolEvent& e);
    // The release of a drawing drag: a click (no grip, move or drag) removes
    // the selection; a drag that drew fills the mask, adding to it with Shift.
    bool FinishDrag(const TMouseToolEvent& e, bool drew, bool dragged = false);
};

// Rectangles: dragged (Shift adds one), resized by their grips, moved.
class TRectSelectTool : public TSelectionTool {
public:
    using TSelectionTool::TSelectionTool;
    bool Press(const TMouseToolEvent& e) override;
    bool Drag(const TMouseToolEvent& e) override;
    bool Release(const TMouseToolEvent& e) override;
};

// Polygons: a point per click, a freehand run while the button is held, the
// rubber line to the pointer in between; a double click closes them.
class TPolygonSelectTool : public TSelectionTool {
public:
    using TSelectionTool::TSelectionTool;
    bool Press(const TMouseToolEvent& e) override;
    bool Drag(const TMouseToolEvent& e) override;
    bool Release(const TMouseToolEvent& e) override;
    bool DoubleClick(const TMouseToolEvent& e) override;
    void Hover(TMouseToolEvent& e) override;
    // A polygon left open is closed.
    void Leave() override;

protected:
    // Onto the horizontal, vertical or diagonal line through the last point.
    void Snap(int& x, int& y);
    bool FDragged = false;  // points were added with the button held
};

// The lasso: one freehand polygon per drag.
class TLassoSelectTool : public TPolygonSelectTool {
public:
    using TPolygonSelectTool::TPolygonSelectTool;
    bool Release(const TMouseToolEvent& e) override;
};

// Ellipses dragged from their centre; Shift adds one.
class TCircleSelectTool : public TSelectionTool {
public:
    using TSelectionTool::TSelectionTool;
    bool Press(const TMouseToolEvent& e) override;
    bool Drag(const TMouseToolEvent& e) override;
    bool Release(const TMouseToolEvent& e) override;
};

// The region of similar colour under a click; Shift adds it.
class TMagicWandTool : public TSelectionTool {
public:
    using TSelectionTool::TSelectionTool;
    bool Press(const TMouseToolEvent& e) override;
    bool Drag(const TMouseToolEvent& e) override;
    bool Release(const TMouseToolEvent& e) override;
};

} // namespace sx
