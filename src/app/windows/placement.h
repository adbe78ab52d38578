#pragma once
// Where a window opened from a dialog goes: beside the dialog when the
// screen has room for it, else as large as the room beside it allows, else
// over the dialog but clear of what must stay in sight (its buttons and
// memo). Arithmetic on frame rectangles in screen coordinates, with no
// window in it, so that tables of screens and positions test it.
#include <QRect>
#include <QSize>

namespace sx {

struct TPlacementRoom {
    QRect Screen; // the available part of the dialog's screen
    QRect Dialog; // the dialog's frame
    QRect Keep;   // inside Dialog: never covered
    int Gap = 8;  // between the window and what it sits beside
};

// The frame of a window that wants the frame size want and needs at least
// least: the first side of the dialog (right, left, below, above) where
// want fits; else the side that gives the largest frame no smaller than
// least; else the side of Keep that gives the largest frame. Within its side
// the window lies as near the dialog's top (left) edge as the screen lets
// it. Always inside Screen; over Keep only when Keep fills the screen.
QRect PlaceBeside(const TPlacementRoom& room, QSize want, QSize least);

} // namespace sx
