#include "view/cursors.h"

#include "view/mousetool.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <map>

namespace sx {

namespace {

enum class TShape { Cross, BoxedCross, OpenCross, RingedCross, Magnifier };

struct TArt {
    int Number;
    TShape Shape;
    int Sign;  // 1 plus, -1 minus, 0 none
};

// Zoom out and in, the plain cross, the boxed one, and the two crosses of
// the selection modes with their adding (Shift) and removing variants.
constexpr TArt kArt[] = {
    {1778, TShape::Magnifier, -1},  {1779, TShape::Magnifier, 1},   {1780, TShape::Cross, 0},
    {1784, TShape::BoxedCross, 0},  {1785, TShape::OpenCross, 0},   {1791, TShape::OpenCross, 1},
    {1792, TShape::OpenCross, -1},  {1793, TShape::RingedCross, 0}, {1794, TShape::RingedCross, 1},
    {1795, TShape::RingedCross, -1},
};

QCursor Draw(const TArt& art) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // Every stroke black on a white halo, so that it shows on any image.
    auto stroke = [&p](auto&& draw) {
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::SquareCap));
        draw();
        p.setPen(QPen(Qt::black, 1));
        draw();
    };
    const bool magnifier = art.Shape == TShape::Magnifier;
    const QPoint hot = magnifier ? QPoint(12, 12) : QPoint(15, 15);
    const int c = 15;
    // The arms of a cross open at the centre.
    auto arms = [&p, c] {
        p.drawLine(c, 3, c, 11);
        p.drawLine(c, 19, c, 27);
        p.drawLine(3, c, 11, c);
        p.drawLine(19, c, 27, c);
    };
    switch (art.Shape) {
    case TShape::Cross:
        stroke([&] {
            p.drawLine(c, 3, c, 27);
            p.drawLine(3, c, 27, c);
        });
        break;
    case TShape::BoxedCross:
        stroke([&] {
            arms();
            p.drawRect(12, 12, 6, 6);
        });
        break;
    case TShape::OpenCross:
        stroke([&] {
            arms();
            p.drawPoint(c, c);
        });
        break;
    case TShape::RingedCross:
        stroke([&] {
            arms();
            p.drawEllipse(QPoint(c, c), 6, 6);
        });
        break;
    case TShape::Magnifier:
        stroke([&] { p.drawEllipse(QPoint(12, 12), 8, 8); });
        p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(19, 19, 28, 28);
        break;
    }
    // The sign: inside the lens, or beside the cross.
    const QPoint s = magnifier ? QPoint(12, 12) : QPoint(26, 26);
    if (art.Sign != 0)
        stroke([&] {
            p.drawLine(s.x() - 3, s.y(), s.x() + 3, s.y());
            if (art.Sign > 0) p.drawLine(s.x(), s.y() - 3, s.x(), s.y() + 3);
        });
    p.end();
    return QCursor(pixmap, hot.x(), hot.y());
}

Qt::CursorShape ToolkitShape(int number) {
    switch (number) {
    case kCursorHourGlass: return Qt::WaitCursor;
    case kCursorHand: return Qt::OpenHandCursor;
    case 1783: return Qt::PointingHandCursor;
    case 1786: return Qt::SizeFDiagCursor;  // grips top-left and bottom-right
    case 1787: return Qt::SizeVerCursor;
    case 1788: return Qt::SizeBDiagCursor;  // grips top-right and bottom-left
    case 1789: return Qt::SizeHorCursor;
    case kCursorMove: return Qt::SizeAllCursor;
    default: break;
    }
    if (number >= 1778 && number <= 1795) return Qt::CrossCursor;
    return static_cast<Qt::CursorShape>(std::clamp(number, 0, int(Qt::LastCursor)));
}

} // namespace

QCursor LibraryCursor(int number) {
    // Kept for the process's life: pixmaps may not outlive the application object.
    static auto* drawn = new std::map<int, QCursor>;
    if (auto it = drawn->find(number); it != drawn->end()) return it->second;
    for (const TArt& art : kArt)
        if (art.Number == number) return drawn->emplace(number, Draw(art)).first->second;
    return QCursor(ToolkitShape(number));
}

} // namespace sx
