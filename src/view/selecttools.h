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
    void Hover(const TMouseToolEvent& e) override;

protected:
    bool StartMove(const TMouseToolEvent& e);
    bool DragMove(const TMouseToolEvent& e);
};

// Rectangles: dragged (Shift adds one), resized by their grips, moved.
class TRectSelectTool : public TSelectionTool {
public:
    using TSelectionTool::TSelectionTool;
    bool Press(const TMouseToolEvent& e) override;
    bool Drag(const TMouseToolEvent& e) override;
    bool Release(const TMouseToolEvent& e) override;
};

} // namespace sx
