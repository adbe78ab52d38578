#pragma once
// The mouse interaction of the image view: one tool per mouse mode. The view
// turns the toolkit's events into TMouseToolEvent, keeps the interaction
// state every tool shares (TMouseDragState) and offers each event to its
// tools in order until one takes it. A tool holds no widget: it works on the
// view through TMouseToolHost, in client coordinates that the host converts
// to bitmap ones with the view geometry.
#include "view/selection.h"

#include <memory>
#include <vector>

namespace sx {

// Cursors the tools show, by their numbers in the library's cursor table; the
// hourglass is the toolkit's own.
constexpr int kCursorHand = 1782;
constexpr int kCursorMove = 1790;
constexpr int kCursorHourGlass = -11;

struct TMouseToolEvent {
    int X = 0, Y = 0;        // client point clamped to the drawn image area
    int RawX = 0, RawY = 0;  // client point as the mouse gave it
    bool Left = true;        // the left button (pressed, released or held)
    bool Shift = false;
    bool Constrain = false;  // Alt held, or the view's ConstrainSelection
};

// What the view knows of the interaction in progress (client coordinates).
struct TMouseDragState {
    bool PolygonInProgress = false;
    bool LassoInProgress = false;
    bool RectDrag = false;    // a rectangle (or select-zoom rectangle) is being dragged
    bool CircleDrag = false;
    int GripDrag = -1;        // grip being dragged, -1 none
    int MoveDrag = -1;        // 0 while the selection is being moved, -1 none
    bool RectMoved = false;   // a rectangular selection is being moved; its mask is rebuilt at the release
    bool RectBuilt = false;   // the rectangle drag made a rectangle at least once
    int AnchorX = 0, AnchorY = 0;
    int LastX = 0, LastY = 0;
    int RubberX = 0, RubberY = 0;
    int StartViewX = 0, StartViewY = 0;
    int CountAtPress = 0;
    TSelectionBox BoxAtPress;

    bool Drawing() const { return PolygonInProgress || RectDrag || CircleDrag; }
    // The polygon, not the mask, is the selection while one of these runs.
    bool PolygonIsSelection() const { return Drawing() || GripDrag >= 0 || RectMoved; }
    // The mask's border waits while the selection changes.
    bool Changing() const { return PolygonIsSelection() || MoveDrag >= 0; }
};

// The view as its tools see it.
class TMouseToolHost {
public:
    virtual ~TMouseToolHost() = default;
    virtual TMouseDragState& DragState() = 0;
    virtual TSelectionRecord& SelectionRecord() = 0;
    virtual TPxSelectionOptions GetSelectionOptions() const = 0;
    virtual TPxMouseInteract GetMouseInteract() const = 0;
    virtual int ScreenToBitmapX(int x) const = 0;
    virtual int ScreenToBitmapY(int y) const = 0;
    virtual int BitmapToScreenX(int x) const = 0;
    virtual int BitmapToScreenY(int y) const = 0;
    // The image's size: what selection points are clamped to.
    virtual int SelectionWidth() const = 0;
    virtual int SelectionHeight() const = 0;

    // Grip under a client point (-1 none), and 0 when the point is inside a
    // moveable selection (-1 otherwise).
    virtual int GripUnder(int x, int y, bool shift) = 0;
    virtual int MoveUnder(int x, int y, bool shift) = 0;
    // Scrolls while the raw point is outside the drawn area; the anchor and
    // the last point follow the image.
    virtual void AutoScroll(int rawX, int rawY) = 0;

    // Rectangle from two client corners: op 0 replaces the selection, 1 adds.
    virtual void BuildSelectionRect(int x1, int y1, int x2, int y2, int op, bool square) = 0;
    virtual int ResizeSelectionByGrip(int grip, int x, int y, bool proportional) = 0;
    virtual void MoveSelection(int dx, int dy) = 0;
    // Appends the bitmap point under a client point to the polygons.
    virtual void AddPolygonPoint(int x, int y) = 0;
    // The points changed: the border is shown and drawn anew.
    virtual void PolygonChanged() = 0;
    // The client end of the polygon's rubber line.
    virtual void MoveRubberEnd(int x, int y) = 0;
    virtual void MagicWandSelect(int x, int y, bool add) = 0;
    virtual void EndSelect() = 0;
    virtual void DeselectAll() = 0;
    virtual void ClearSelectionMask() = 0;
    virtual void PushSelection() = 0;
    virtual bool PopSelection() = 0;
    virtual void Update() = 0;

    virtual double GetZoom() const = 0;
    virtual bool CanScroll() const = 0;
    virtual void ScrollTo(int x, int y) = 0;
    virtual void ZoomAtPoint(int x, int y, double percent) = 0;
    virtual void ZoomSelection() = 0;
    // Lets the zoom-in or zoom-out handler change the zoom about to be applied.
    virtual void ZoomRequested(bool zoomIn, double& zoom) = 0;

    virtual void BeforeSelectionChange() = 0;
    virtual void SelectionChanging() = 0;
    virtual void SelectionChange() = 0;
    virtual void MouseInResizingGrip(int grip) = 0;
    // The cursor shown now; the view's own cursor returns with RestoreCursor.
    virtual void ShowCursor(int cursor) = 0;
    virtual void RestoreCursor() = 0;
};

class TMouseTool {
public:
    explicit TMouseTool(TMouseToolHost& host) : Host(host) {}
    virtual ~TMouseTool() = default;
    TMouseTool(const TMouseTool&) = delete;
    TMouseTool& operator=(const TMouseTool&) = delete;

    // Each answers true when it took the event; later tools do not see it.
    virtual bool Press(const TMouseToolEvent&) { return false; }
    virtual bool Drag(const TMouseToolEvent&) { return false; }     // moved with a button held
    virtual bool Release(const TMouseToolEvent&) { return false; }
    virtual bool DoubleClick(const TMouseToolEvent&) { return false; }
    // Moved with no button held; the tool may move the point (snapping),
    // which then becomes the last point.
    virtual void Hover(TMouseToolEvent&) {}
    // The mode is about to change (a tool may close what it drew).
    virtual void Leave() {}

protected:
    TMouseToolHost& Host;
};

// The tools of a set of modes, in the order they see events: click zoom,
// panning, then the selection mode.
std::vector<std::unique_ptr<TMouseTool>> MakeMouseTools(TPxMouseInteract modes, TMouseToolHost& host);

} // namespace sx
