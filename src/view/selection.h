#pragma once
// The selection of the image view as plain data: the mouse modes and options
// as one-byte sets, the selection record (the polygons the user drew, in
// bitmap coordinates) and the geometry of rectangles, grips and moves. No
// toolkit here, so tests drive it without a window.
#include "core/pxmask.h"
#include "core/pxtypes.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

namespace sx {

// A one-byte set of an enumeration, bit n for the value n.
template <typename E>
class TPxSet {
public:
    constexpr TPxSet() = default;
    constexpr TPxSet(std::initializer_list<E> items) {
        for (E e : items) bits_ = static_cast<uint8_t>(bits_ | (1u << e));
    }
    static constexpr TPxSet FromBits(uint8_t bits) {
        TPxSet s;
        s.bits_ = bits;
        return s;
    }
    constexpr uint8_t Bits() const { return bits_; }
    constexpr bool Has(E e) const { return (bits_ >> e) & 1u; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr TPxSet operator&(TPxSet o) const { return FromBits(static_cast<uint8_t>(bits_ & o.bits_)); }
    constexpr TPxSet operator|(TPxSet o) const { return FromBits(static_cast<uint8_t>(bits_ | o.bits_)); }
    constexpr TPxSet operator-(TPxSet o) const { return FromBits(static_cast<uint8_t>(bits_ & ~o.bits_)); }
    constexpr bool operator==(const TPxSet&) const = default;

private:
    uint8_t bits_ = 0;
};

enum TPxMouseInteractItems : uint8_t {
    miZoom, miScroll, miSelect, miSelectPolygon, miSelectCircle, miSelectZoom, miSelectMagicWand, miSelectLasso,
};
using TPxMouseInteract = TPxSet<TPxMouseInteractItems>;

enum TPxSelectionOption : uint8_t {
    pxsoAnimated, pxsoSizeable, pxsoMoveable, pxsoFilled, pxsoCutBorders, pxsoMarkOuter, pxsoCanScroll,
};
using TPxSelectionOptions = TPxSet<TPxSelectionOption>;
constexpr TPxSelectionOptions kDefaultSelectionOptions{pxsoAnimated, pxsoSizeable, pxsoMoveable, pxsoCanScroll};

// Whether coordinates given to the selection calls are client or bitmap ones.
enum TPxSelectionBase : uint8_t { pxsbClientArea, pxsbBitmap };

// What a mode change keeps: the first item of value that current lacks (in
// the order of the modes' importance) decides which items of value survive;
// with no new item value stands as given.
TPxMouseInteract MouseInteractRule(TPxMouseInteract current, TPxMouseInteract value);

// A rectangle in bitmap pixels, right and bottom exclusive.
struct TSelectionBox {
    int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    bool operator==(const TSelectionBox&) const = default;
};

// The polygons of a selection in bitmap coordinates. Polygons are separated
// by a separator point; the box is that of the points, right and bottom
// exclusive. The box is set by the second point after a clear and widened by
// every later one; clearing keeps it.
struct TSelectionRecord {
    std::vector<TPxPoint> Points;
    TColor Colour1 = clBlack;
    TColor Colour2 = clWhite;
    bool Animated = true;
    int Phase = 0;  // 0..9, moves the dashes of the polygon lines
    bool Visible = false;
    bool Sizeable = true;
    TSelectionBox Box;

    int Count() const { return static_cast<int>(Points.size()); }
    void AddPoint(int x, int y);
    // Never two separators in a row, nor one as the first point.
    void AddSeparator();
    void Clear() { Points.clear(); }
    // The points after the last separator go, and that separator with them.
    void RemoveLastPolygon();
    // The last point goes, and the separators before it: what closes a
    // polygon drawn by clicks.
    void RemoveTrailingPoint();
    // Exactly four points whose edges (the closing one included) alternate
    // between vertical and horizontal, none of zero length.
    bool IsRectangle() const;
    void AdvancePhase() { Phase = Phase >= 9 ? 0 : Phase + 1; }
};

// The rectangle of two bitmap corners: square makes y2 := x2 + y1 - x1; the
// corners are clamped into the image, ordered, and the right and bottom made
// exclusive.
void MakeSelectionRect(int& x1, int& y1, int& x2, int& y2, bool square, int width, int height);

// The points of an ellipse around the bitmap point (cx, cy) with the radii
// rx and ry in bitmap pixels: a quarter of the smaller circumference, at
// least 3, clamped to 0..width and 0..height.
std::vector<TPxPoint> EllipsePoints(int cx, int cy, int rx, int ry, int width, int height);

// Grip under a client point, given the client positions of the rectangle's
// corners (left, top, right, bottom): 0..3 the corners top-left, top-right,
// bottom-right, bottom-left (within gripSize, a square), else 4..7 the left,
// right, top and bottom edge (closer than 3 pixels), else -1.
int GripAt(int left, int top, int right, int bottom, int x, int y, int gripSize);

// A grip dragged to the bitmap point (cx, cy). box is the current rectangle
// and boxAtPress the one when the drag began (right and bottom exclusive);
// proportional keeps the aspect of boxAtPress. The box never becomes empty,
// ends ordered and clamped into the image. Returns the grip the drag goes on
// with (mirrored when an edge passed its opposite one); a box that the image
// would cut to nothing stays as it was.
int ResizeByGrip(TSelectionBox& box, const TSelectionBox& boxAtPress, int grip, int cx, int cy, bool proportional,
                 int width, int height);

// Limits a move so that the box (right and bottom exclusive) stays inside
// the image; false when the box would end wholly outside it.
bool LimitSelectionMove(const TSelectionBox& box, int& dx, int& dy, bool cutBorders, int width, int height);

// The pixels of a line from (x1, y1) up to, not including, (x2, y2).
void LineDDA(int x1, int y1, int x2, int y2, const std::function<void(int, int)>& pixel);

// The selection's border in dashes: colour 1 for four pixels, then colour 2
// for four. The mask outline's dashes follow the pixel's position and the
// animation phase; those of the polygon lines run along each line.
inline bool OutlineDashIsSecond(int x, int y, int phase) { return ((x + y + phase) & 4) != 0; }
inline bool LineDashIsSecond(int counter) { return counter >= 4; }
inline int NextLineDash(int counter) { return counter >= 7 ? 0 : counter + 1; }

} // namespace sx
