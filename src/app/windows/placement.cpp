#include "app/windows/placement.h"

#include <algorithm>
#include <array>

namespace sx {

namespace {

enum class TSide { Right, Left, Below, Above };
constexpr std::array<TSide, 4> kSides = {TSide::Right, TSide::Left, TSide::Below, TSide::Above};

// The part of screen on one side of r, gap away from it; empty when none.
QRect SideOf(const QRect& screen, const QRect& r, int gap, TSide side) {
    int left = screen.left(), top = screen.top(), right = screen.x() + screen.width(),
        bottom = screen.y() + screen.height(); // right and bottom exclusive
    switch (side) {
    case TSide::Right: left = std::max(left, r.x() + r.width() + gap); break;
    case TSide::Left: right = std::min(right, r.x() - gap); break;
    case TSide::Below: top = std::max(top, r.y() + r.height() + gap); break;
    case TSide::Above: bottom = std::min(bottom, r.y() - gap); break;
    }
    if (right <= left || bottom <= top) return {};
    return QRect(left, top, right - left, bottom - top);
}

// size inside area, as near as may be to the dialog: against the side it
// shares with r, level with r's top (left) edge.
QRect PlaceIn(const QRect& area, const QRect& r, QSize size, TSide side) {
    size = size.boundedTo(area.size());
    const int lastX = area.x() + area.width() - size.width(), lastY = area.y() + area.height() - size.height();
    int x = 0, y = 0;
    switch (side) {
    case TSide::Right: x = area.x(), y = r.y(); break;
    case TSide::Left: x = lastX, y = r.y(); break;
    case TSide::Below: x = r.x(), y = area.y(); break;
    case TSide::Above: x = r.x(), y = lastY; break;
    }
    return QRect(std::clamp(x, area.x(), lastX), std::clamp(y, area.y(), lastY), size.width(), size.height());
}

long long Area(QSize s) { return static_cast<long long>(s.width()) * s.height(); }

// The side of r whose room gives the largest window (no smaller than
// least), the first of equals; an empty rectangle when none does.
QRect LargestBeside(const TPlacementRoom& room, const QRect& r, QSize want, QSize least) {
    QRect best;
    for (TSide side : kSides) {
        const QRect area = SideOf(room.Screen, r, room.Gap, side);
        if (area.isEmpty()) continue;
        const QSize fitted = want.boundedTo(area.size());
        if (fitted.width() < least.width() || fitted.height() < least.height()) continue;
        if (best.isEmpty() || Area(fitted) > Area(best.size())) best = PlaceIn(area, r, want, side);
    }
    return best;
}

} // namespace

QRect PlaceBeside(const TPlacementRoom& room, QSize want, QSize least) {
    for (TSide side : kSides) {
        const QRect area = SideOf(room.Screen, room.Dialog, room.Gap, side);
        if (area.width() >= want.width() && area.height() >= want.height())
            return PlaceIn(area, room.Dialog, want, side);
    }
    if (QRect r = LargestBeside(room, room.Dialog, want, least); !r.isEmpty()) return r;
    if (QRect r = LargestBeside(room, room.Keep, want, QSize(1, 1)); !r.isEmpty()) return r;
    return QRect(room.Screen.topLeft(), want.boundedTo(room.Screen.size()));
}

} // namespace sx
