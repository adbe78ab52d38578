// The chart's mouse: zoom by a rubber band with one undo, panning, wheel
// scrolling, and clicks routed to the part of the chart under the mouse.
#include "chart/base/plotutils.h"
#include "chart/control/chart.h"
#include "chart/panel/guarded.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <cstdlib>

namespace sx {

namespace {

// Translates Qt's separate modifier and button flags into one set. A double click is not visible
// in either argument, so mouseDoubleClickEvent adds ssDouble itself.
TShiftState ShiftStateOf(Qt::KeyboardModifiers keys, Qt::MouseButtons buttons) {
    TShiftState s;
    if (keys & Qt::ShiftModifier) s.Include(ssShift);
    if (keys & Qt::AltModifier) s.Include(ssAlt);
    if (keys & Qt::ControlModifier) s.Include(ssCtrl);
    if (buttons & Qt::LeftButton) s.Include(ssLeft);
    if (buttons & Qt::RightButton) s.Include(ssRight);
    if (buttons & Qt::MiddleButton) s.Include(ssMiddle);
    return s;
}

// Extra keys do not matter: with Ctrl required, Ctrl+Shift passes and Shift alone fails. An empty
// requirement passes for whatever is held down.
bool ContainsAll(TShiftState shift, TShiftState keys) { return (shift.Bits() & keys.Bits()) == keys.Bits(); }

// One wheel notch.
constexpr int WheelDelta = 120;

} // namespace

// ---------------------------------------------------------------- saved scales

void TCustomChart::SaveScalesOnce() {
    // Only the first zoom or pan of a run takes the snapshot. Later ones leave it alone, so a
    // single UndoZoom goes back to the scales before the whole run, not back by one step.
    if (!AxisScalesRestored) return;
    // In the axis list's order; the depth axis keeps an empty record.
    FSavedScales.assign(Axes().size(), TAxisSavedScales{});
    for (size_t i = 0; i < Axes().size(); ++i) {
        const TChartAxis* a = Axes()[i];
        if (a->IsDepthAxis()) continue;
        // The record index is the axis index. UndoZoom relies on this to match each record to its
        // axis.
        FSavedScales[i] = {a->Automatic(), a->AutomaticMinimum(), a->AutomaticMaximum(), a->Minimum(), a->Maximum()};
    }
    AxisScalesRestored = false;
}

void TCustomChart::UndoZoom() {
    if (!AxisScalesRestored) {
        // The axis list may have grown or shrunk since the snapshot. The smaller count keeps both
        // indexes in range, and axes beyond it keep their present scales.
        const size_t n = std::min(FSavedScales.size(), Axes().size());
        for (size_t i = 0; i < n; ++i) {
            TChartAxis* a = Axes()[i];
            if (a->IsDepthAxis()) continue;
            const TAxisSavedScales& saved = FSavedScales[i];
            // A fully automatic axis gets only its flags back; its saved Min and Max go unused.
            // The flags are written after the range, so the saved values have the last word.
            if (!saved.Auto) a->SetMinMax(saved.Min, saved.Max);
            a->SetAutomatic(saved.Auto);
            a->SetAutomaticMinimum(saved.AutoMin);
            a->SetAutomaticMaximum(saved.AutoMax);
        }
        // The records and the flag change together: once the flag is true again, the next zoom or
        // pan takes a fresh snapshot.
        FSavedScales.clear();
        AxisScalesRestored = true;
    }
    // Runs even when no scales were saved, so the panel's part of the undo does not depend on the
    // snapshot.
    TCustomAxisPanel::UndoZoom();
}

// ---------------------------------------------------------------- zoom

void TCustomChart::ZoomRect(const TRect& rect) {
    TRect r = rect;
    NormalizeRect(r);
    TChartAxis &top = TopAxis(), &bottom = BottomAxis(), &left = LeftAxis(), &right = RightAxis();
    // Pixel rows grow downwards, so the bottom edge gives the minimum of the vertical axes and the
    // top edge the maximum. All eight values are read before ZoomValues moves an axis; reading
    // them later would measure against changed scales.
    ZoomValues(top.ValueAtPixel(r.Left), top.ValueAtPixel(r.Right), bottom.ValueAtPixel(r.Left),
               bottom.ValueAtPixel(r.Right), left.ValueAtPixel(r.Bottom), left.ValueAtPixel(r.Top),
               right.ValueAtPixel(r.Bottom), right.ValueAtPixel(r.Top));
}

void TCustomChart::ZoomValues(double topMin, double topMax, double bottomMin, double bottomMax, double leftMin,
                              double leftMax, double rightMin, double rightMax) {
    // Must come before the first SetMinMax, or the snapshot would hold scales that are already
    // zoomed.
    SaveScalesOnce();
    struct TTarget {
        TChartAxis& axis;
        double min, max;
    };
    const TTarget targets[] = {{LeftAxis(), leftMin, leftMax},
                               {RightAxis(), rightMin, rightMax},
                               {TopAxis(), topMin, topMax},
                               {BottomAxis(), bottomMin, bottomMax}};
    if (Zoom().Animated()) {
        // Draws one frame fewer than AnimatedSteps, because the exact range set after the loop is
        // the last step. With 4 steps there are 3 frames here, with 1 there are none.
        for (int frame = 1; frame < Zoom().AnimatedSteps(); ++frame) {
            for (const TTarget& t : targets) {
                const double min = t.axis.Minimum(), max = t.axis.Maximum();
                // Each frame closes a third of the distance still left, so the motion slows
                // towards the end. A minimum going from 0 to 90 passes 30, 50 and 63.3; a maximum
                // going from 100 to 40 passes 80 and 66.7.
                t.axis.SetMinMax(min + (t.min - min) / 3, max - (max - t.max) / 3);
            }
            RefreshFrame();
        }
    }
    // The thirds never quite arrive, so the exact limits are set here, with or without animation.
    for (const TTarget& t : targets) t.axis.SetMinMax(t.min, t.max);
    Zoomed = true;
    if (OnZoom) OnZoom(this);
}

void TCustomChart::RefreshFrame() {
    // Each frame is shown before the next is computed.
    Invalidate();
    // repaint() paints before it returns. A queued update would wait for the event loop, which
    // does not run during the animation, and the frames in between would not be seen.
    repaint();
}

bool TCustomChart::StartZoom(TMouseButton button, TShiftState shift, int x, int y) {
    TPlotZoom& z = Zoom();
    if (!z.Allow() || button != z.MouseButton() || !ContainsAll(shift, z.KeyShift())) return false;
    // A zoom in one direction spans the plot rectangle in the other: the start is pinned to one
    // edge here and the free corner to the opposite edge after Activate. With a rectangle from 50
    // to 450 across, a vertical zoom pressed at x = 200 gets a band from 50 to 450.
    if (z.Direction() == tzdVertical) x = ChartRect.Left;
    if (z.Direction() == tzdHorizontal) y = ChartRect.Top;
    z.Activate(x, y);
    if (z.Direction() == tzdVertical) z.X1 = ChartRect.Right;
    if (z.Direction() == tzdHorizontal) z.Y1 = ChartRect.Bottom;
    // Shows the band for the first time. MouseMove and MouseUp call this again with the same
    // corners to take it off, so the corners must not change between the two calls.
    DrawZoomRectangle();
    setCursor(cursor());
    return true;
}

// Where the band's free corner goes for a mouse position.
void TCustomChart::ZoomEnd(int& x, int& y) const {
    // The cast is needed because this method is const; the zoom settings are only read. When both
    // directions are free, x and y stay as they came.
    const TPlotZoom& z = const_cast<TCustomChart*>(this)->Zoom();
    if (z.Direction() == tzdVertical) x = ChartRect.Right;
    if (z.Direction() == tzdHorizontal) y = ChartRect.Bottom;
}

// ---------------------------------------------------------------- panning

bool TCustomChart::StartPanning(TMouseButton button, TShiftState shift, int x, int y) {
    // ChartPanningShift is shared by every chart and starts empty, so by default the scroll button
    // alone is enough.
    if (AllowPanning() == pmNone || button != FScrollMouseButton || !ContainsAll(shift, ChartPanningShift))
        return false;
    Panning().Activate(x, y);
    setCursor(cursor());
    return true;
}

bool TCustomChart::ScrollAxes(bool horizontal, int previous, int now) {
    if (previous == now) return false;
    const TPanningMode mode = AllowPanning();
    if (mode != pmBoth && mode != (horizontal ? pmHorizontal : pmVertical)) return false;
    for (TChartAxis* a : Axes()) {
        if (a->IsDepthAxis() || a->Horizontal() != horizontal) continue;
        // Shifts the range so that the value grabbed stays under the mouse. On a linear axis
        // showing 0 to 100 over pixels 0 to 200, a drag from 100 to 120 gives 50 - 60 = -10; the
        // axis then shows -10 to 90, and pixel 120 shows 50.
        const double delta = a->ValueAtPixel(previous) - a->ValueAtPixel(now);
        double min = a->Minimum() + delta, max = a->Maximum() + delta;
        bool allow = true;
        // The handler gets the new limits by reference, so it can adjust them as well as refuse
        // the move for this one axis.
        if (OnAllowScroll) OnAllowScroll(a, min, max, allow);
        if (allow) a->SetMinMax(min, max);
    }
    // Scrolled even when every axis refused: the direction was allowed.
    return true;
}

void TCustomChart::PanTo(int x, int y) {
    TZoomPanning& p = Panning();
    // Leaving the plot rectangle ends the panning for good; coming back with the button still down
    // does not resume it.
    if (!PointInsideRect(ChartRect, x, y)) {
        p.InProgress = false;
        return;
    }
    // Without movement no scales are saved, so a plain press leaves nothing for UndoZoom to
    // restore.
    if (x == p.X0 && y == p.Y0) return;
    SaveScalesOnce();
    // Both results are stored before they are combined. Calling ScrollAxes inside the || would
    // skip the vertical axes whenever the horizontal ones had scrolled.
    const bool h = ScrollAxes(true, p.X0, x);
    const bool v = ScrollAxes(false, p.Y0, y);
    // The axes have already moved by this distance, so the next move is measured from here.
    // Keeping the first position would count the same distance again with each event.
    p.X0 = p.X1 = x;
    p.Y0 = p.Y1 = y;
    if (h || v) {
        if (OnScroll) OnScroll(this);
        Invalidate();
    }
}

// ---------------------------------------------------------------- clicks

TChartPartHit TCustomChart::CalcClickedPart(TPoint point, bool onlyClickable) {
    // The order of the tests is the precedence, and the first hit wins: legend, series with their
    // marks, axes, titles, then the plot rectangle.
    const int x = point.X, y = point.Y;
    TChartPartHit hit;
    if (Legend().Visible()) {
        const int item = Legend().ClickedItem(x, y);
        if (item != -1) return {cpLegend, item, nullptr, nullptr};
    }
    // Runs from the last series to the first, so where two overlap the one with the higher index
    // gets the click.
    for (int i = SeriesCount() - 1; i >= 0; --i) {
        TChartSeries* s = GetSeries(i);
        if (!s->Active()) continue;
        // A series nobody listens to is passed over together with its marks, so the click reaches
        // what lies behind it and can still start a zoom or pan there.
        if (onlyClickable && !s->OnClick && !s->OnDblClick && !OnClickSeries) continue;
        const int index = s->PointAtPixel(x, y);
        if (index != -1) return {cpSeries, index, s, nullptr};
        if (s->MarksIfAny() && s->Marks().Visible()) {
            const int mark = s->Marks().Clicked(x, y);
            if (mark != -1) return {cpSeriesMarks, mark, s, nullptr};
        }
    }
    for (TChartAxis* a : Axes())
        if (a->IsClicked(x, y)) return {cpAxis, -1, nullptr, a};
    const std::pair<TChartTitle*, TChartClickedPartStyle> titles[] = {
        {&Title(), cpTitle}, {&SubTitle(), cpSubTitle}, {&Foot(), cpFoot}, {&SubFoot(), cpSubFoot}};
    for (const auto& [title, part] : titles)
        if (title->Clicked(x, y)) return {part, -1, nullptr, nullptr};
    // Without an active series a point in the plot rectangle counts as cpNone.
    if (CountActiveSeries() > 0 && PointInsideRect(ChartRect, x, y)) hit.Part = cpChartRect;
    return hit;
}

TChartTitle* TCustomChart::TitleOfPart(TChartClickedPartStyle part) {
    switch (part) {
    case cpTitle: return &Title();
    case cpSubTitle: return &SubTitle();
    case cpFoot: return &Foot();
    case cpSubFoot: return &SubFoot();
    default: return nullptr;
    }
}

void TCustomChart::ToolsMouseEvent(TPlotMouseEventKind kind, TMouseButton button, TShiftState shift, int x, int y) {
    // List order decides who is asked first, and a tool that sets CancelMouse keeps the event from
    // those after it. A tool must not join or leave the chart from within its handler, since the
    // loop walks the live list.
    for (TChartTool* t : Tools()) {
        if (!t->Active) continue;
        t->ChartMouseEvent(kind, button, shift, x, y);
        if (CancelMouse) break;
    }
}

void TCustomChart::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomAxisPanel::MouseDown(button, shift, x, y);
    if (CancelMouse || Zoom().InProgress || Panning().InProgress) return;
    CancelMouse = false;
    ToolsMouseEvent(pmeDown, button, shift, x, y);
    if (CancelMouse) return;

    const TChartPartHit hit = CalcClickedPart({x, y}, true);
    bool handled = false;
    // A handler that leaves the flag set ends the processing.
    auto fire = [&](const auto& event) {
        // The flag is set before the call, so a handler that does nothing about it counts as
        // having handled the click. It must clear CancelMouse to let a zoom or pan start.
        CancelMouse = true;
        event();
        handled = CancelMouse;
    };
    auto background = [&] {
        if (OnClickBackground) fire([&] { OnClickBackground(this, button, shift, x, y); });
    };
    auto start = [&] {
        // Zoom and panning work on axes, so they do not start when the active series use none.
        if (!NeedsWalls()) return;
        const bool zoom = StartZoom(button, shift, x, y);
        const bool pan = StartPanning(button, shift, x, y);
        if (zoom || pan) handled = true;
    };
    switch (hit.Part) {
    case cpLegend:
        handled = Legend().ToggleCheckBox(x, y);
        if (OnClickLegend) fire([&] { OnClickLegend(this, button, shift, x, y); });
        break;
    case cpAxis:
        if (OnClickAxis) fire([&] { OnClickAxis(this, hit.AAxis, button, shift, x, y); });
        if (!handled) start();
        break;
    case cpSeries: {
        // The series' own event works the other way round from fire: the flag starts clear, and
        // the handler must set it to stop a zoom or pan. OnClickSeries runs in either case and,
        // when assigned, its result replaces this one.
        CancelMouse = false;
        TChartSeries* s = hit.ASeries;
        const auto& click = shift.Contains(ssDouble) ? s->OnDblClick : s->OnClick;
        if (click) click(s, hit.PointIndex, button, shift, x, y);
        handled = CancelMouse;
        if (OnClickSeries) fire([&] { OnClickSeries(this, s, hit.PointIndex, button, shift, x, y); });
        if (!handled) start();
        break;
    }
    case cpTitle:
    case cpSubTitle:
    case cpFoot:
    case cpSubFoot:
        if (OnClickTitle) fire([&] { OnClickTitle(this, TitleOfPart(hit.Part), button, shift, x, y); });
        if (!handled) start();
        break;
    case cpChartRect:
        background();
        if (!handled) start();
        break;
    // A click on a mark starts neither zoom nor panning; it goes on to the background event below.
    case cpSeriesMarks:
    case cpNone: break;
    }
    // The background was asked already when it was the part clicked.
    if (!handled && hit.Part != cpChartRect) background();
    // Left set, the flag would make the following MouseMove return early and the new band or pan
    // would not follow the mouse.
    CancelMouse = false;
}

void TCustomChart::MouseMove(TShiftState shift, int x, int y) {
    TCustomAxisPanel::MouseMove(shift, x, y);
    // A move has no button of its own; mbLeft only fills the parameter.
    if (!Designing()) ToolsMouseEvent(pmeMove, mbLeft, shift, x, y);
    if (CancelMouse) return;
    TPlotZoom& z = Zoom();
    if (z.InProgress) {
        ZoomEnd(x, y);
        if (x == z.X1 && y == z.Y1) return;
        // Has to run while X1 and Y1 still hold the old corner, otherwise the old band would stay
        // on the screen.
        DrawZoomRectangle(); // off
        z.X1 = x;
        z.Y1 = y;
        DrawZoomRectangle();
    } else if (Panning().InProgress) {
        PanTo(x, y);
    } else if (!CheckMouseOverSeries(x, y)) {
        if (cursor().shape() != SavedCursor().shape()) setCursor(SavedCursor());
    }
}

void TCustomChart::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    CancelMouse = false;
    TCustomAxisPanel::MouseUp(button, shift, x, y);
    TPlotZoom& z = Zoom();
    // Releasing another button leaves the band in progress, although it does end panning below.
    if (z.InProgress && button == z.MouseButton()) {
        z.InProgress = false;
        DrawZoomRectangle(); // off
        ZoomEnd(x, y);
        z.X1 = x;
        z.Y1 = y;
        const int minimum = z.MinimumPixels();
        // Both sides must be longer than the minimum: with a minimum of 5, a drag of 5 pixels does
        // nothing and one of 6 counts. In a zoom limited to one direction the pinned side spans
        // the plot, so in practice the free side decides.
        if (std::abs(z.X1 - z.X0) > minimum && std::abs(z.Y1 - z.Y0) > minimum) {
            // Towards the lower right zooms in; any other way undoes.
            if (z.X0 < z.X1 && z.Y0 < z.Y1) ZoomRect({z.X0, z.Y0, z.X1, z.Y1});
            else UndoZoom();
            Invalidate();
        }
    }
    Panning().InProgress = false;
    ToolsMouseEvent(pmeUp, button, shift, x, y);
}

// ---------------------------------------------------------------- wheel

void TCustomChart::ScrollVerticalAxes(int percent) {
    // The step is a share of each axis's own present range, so axes with different scales move
    // alike: 3 percent of a range of 200 is 6.
    for (TChartAxis* a : Axes())
        if (!a->Horizontal() && !a->IsDepthAxis()) a->ScrollBy((a->Maximum() - a->Minimum()) * percent / 100, false);
}

bool TCustomChart::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
    bool handled = false;
    if (OnMouseWheel) OnMouseWheel(shift, wheelDelta, mousePos, handled);
    if (handled) return true;
    // Fine wheels send less than a notch at a time, so the parts are added up across events. Three
    // deltas of 50 make 150: one step up, with 30 kept for later. A single 240 makes two steps.
    FWheelAccumulator += wheelDelta;
    while (FWheelAccumulator >= WheelDelta) {
        FWheelAccumulator -= WheelDelta;
        // The call stands before the || so that each notch is carried out even after an earlier
        // one was handled.
        handled = DoMouseWheelUp(shift, mousePos) || handled;
    }
    while (FWheelAccumulator <= -WheelDelta) {
        FWheelAccumulator += WheelDelta;
        handled = DoMouseWheelDown(shift, mousePos) || handled;
    }
    return handled;
}

bool TCustomChart::DoMouseWheelDown(TShiftState shift, TPoint mousePos) {
    bool handled = false;
    if (OnMouseWheelDown) OnMouseWheelDown(shift, mousePos, handled);
    if (ChartWheelScroll) ScrollVerticalAxes(3);
    return handled;
}

bool TCustomChart::DoMouseWheelUp(TShiftState shift, TPoint mousePos) {
    bool handled = false;
    if (OnMouseWheelUp) OnMouseWheelUp(shift, mousePos, handled);
    if (ChartWheelScroll) ScrollVerticalAxes(-3);
    return handled;
}

// ---------------------------------------------------------------- Qt events

void TCustomChart::wheelEvent(QWheelEvent* event) {
    Guarded("MouseWheel", [&] {
        const QPoint at = event->position().toPoint();
        // Qt gives the angle in eighths of a degree, so the usual 15 degree notch arrives as 120,
        // the size of WheelDelta.
        if (DoMouseWheel(ShiftStateOf(event->modifiers(), event->buttons()), event->angleDelta().y(), {at.x(), at.y()}))
            event->accept();
    });
}

void TCustomChart::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click.
    Guarded("MouseDown", [&] {
        TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
        // MouseDown uses this flag to choose the series' OnDblClick over OnClick.
        shift.Include(ssDouble);
        // Buttons other than right and middle are treated as the left one.
        const TMouseButton button = event->button() == Qt::RightButton    ? mbRight
                                    : event->button() == Qt::MiddleButton ? mbMiddle
                                                                          : mbLeft;
        MouseDown(button, shift, int(event->position().x()), int(event->position().y()));
    });
}

} // namespace sx
