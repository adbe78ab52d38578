#include "chart/control/chart.h"

#include <QMouseEvent>
#include <QWheelEvent>

namespace sx {

// Filled in by the mouse handling.
TChartPartHit TCustomChart::CalcClickedPart(TPoint, bool) { return {}; }

// Filled in by the mouse handling.
void TCustomChart::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomAxisPanel::MouseDown(button, shift, x, y);
}

// Filled in by the mouse handling.
void TCustomChart::MouseMove(TShiftState shift, int x, int y) { TCustomAxisPanel::MouseMove(shift, x, y); }

// Filled in by the mouse handling.
void TCustomChart::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomAxisPanel::MouseUp(button, shift, x, y);
}

// Filled in by the mouse handling.
void TCustomChart::ZoomRect(const TRect&) {}

// Filled in by the mouse handling.
void TCustomChart::ZoomValues(double, double, double, double, double, double, double, double) {}

// Filled in by the mouse handling.
void TCustomChart::UndoZoom() { TCustomAxisPanel::UndoZoom(); }

// Filled in by the mouse handling.
bool TCustomChart::DoMouseWheel(TShiftState, int, TPoint) { return false; }

// Filled in by the mouse handling.
bool TCustomChart::DoMouseWheelDown(TShiftState, TPoint) { return false; }

// Filled in by the mouse handling.
bool TCustomChart::DoMouseWheelUp(TShiftState, TPoint) { return false; }

// Filled in by the mouse handling.
void TCustomChart::wheelEvent(QWheelEvent* event) { TCustomAxisPanel::wheelEvent(event); }

// Filled in by the mouse handling.
void TCustomChart::mouseDoubleClickEvent(QMouseEvent* event) { TCustomAxisPanel::mouseDoubleClickEvent(event); }

} // namespace sx
