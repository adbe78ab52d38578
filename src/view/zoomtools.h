#pragma once
// The tools that move the view rather than the selection: click zoom,
// panning by dragging, and zooming to a dragged rectangle.
#include "view/selecttools.h"

namespace sx {

// A click zooms in one step, a right click out; a handler may change the step.
class TZoomClickTool : public TMouseTool {
public:
    using TMouseTool::TMouseTool;
    bool Release(const TMouseToolEvent& e) override;
};

// Dragging moves the image with the pointer; the hand shows meanwhile.
class TPanTool : public TMouseTool {
public:
    using TMouseTool::TMouseTool;
    bool Press(const TMouseToolEvent& e) override;
    bool Drag(const TMouseToolEvent& e) override;
    bool Release(const TMouseToolEvent& e) override;
};

// A rectangle dragged as in rectangle selection; at the release the view
// zooms to it and the selection of before comes back.
class TSelectZoomTool : public TRectSelectTool {
public:
    using TRectSelectTool::TRectSelectTool;
    bool Press(const TMouseToolEvent& e) override;
    bool Release(const TMouseToolEvent& e) override;
    void Hover(TMouseToolEvent&) override {}
};

} // namespace sx
