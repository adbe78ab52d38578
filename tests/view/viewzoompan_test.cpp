// Zoom and pan by mouse: the select-zoom rectangle, click zoom in steps that
// a handler may change, panning by dragging, and the keys: Shift swapping
// the selection cursors, the navigation keys kept from scrolling.
#include "view/imagingview.h"

#include "view/cursors.h"
#include "viewtestutil.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sx::viewzoompan_test {
namespace {

using test::Mouse;
using test::Pattern;
using test::SetImage;
using test::ViewHost;

// A 400 x 200 image in a 200 x 100 client without scroll bars: at zoom 100
// it scrolls by 200 and 100.
struct BigHost : ViewHost {
    explicit BigHost(TPxMouseInteract mode) : ViewHost(200, 100) {
        view->SetScrollBars(ssNone);
        SetImage(*view, 400, 200, Pattern);
        view->SetMouseInteract(mode);
    }
};

TSelectionBox MaskBox(TImagingView& v) {
    const TPxMask& m = *v.GetSelectionMask();
    return {m.X1, m.Y1, m.X2, m.Y2};
}

TEST(ViewZoomPan, SelectZoomZoomsToTheBoxAndRestoresTheSelection) {
    BigHost h({miSelectZoom});
    h.view->SelectionBase = pxsbBitmap;
    h.view->SelectRect(10, 10, 20, 20, 0);
    h.view->SelectionBase = pxsbClientArea;
    // Columns 20..59 and rows 10..29: 40 x 20 pixels fill the 200 x 100 view at 500 per cent.
    Mouse{*h.view}.Drag(20, 10, 59, 29);
    EXPECT_EQ(h.view->GetZoom(), 500);
    EXPECT_EQ(h.view->GetViewX(), 100);
    EXPECT_EQ(h.view->GetViewY(), 50);
    EXPECT_EQ(h.view->ScreenToBitmapX(0), 20);
    EXPECT_EQ(h.view->ScreenToBitmapY(99), 29);
    EXPECT_TRUE(h.view->GetSelected());
    EXPECT_EQ(MaskBox(*h.view), (TSelectionBox{10, 10, 20, 20}));
    EXPECT_FALSE(h.view->PopSelection());  // the stack is empty again
}

TEST(ViewZoomPan, ZoomSelectionNeedsABoxOfTwoByTwo) {
    BigHost h({miSelect});
    h.view->GetSelectionMask()->SetPixel(30, 40, 1);  // one pixel, as a wand may leave
    h.view->SelectionPresent = true;
    h.view->ZoomSelection();
    EXPECT_EQ(h.view->GetZoom(), 100);
    EXPECT_TRUE(h.view->GetSelected());
    h.view->GetSelectionMask()->SetPixel(31, 41, 1);
    h.view->ZoomSelection();  // 2 x 2: the view fills with it and the selection goes
    EXPECT_EQ(h.view->GetZoom(), 5000);
    EXPECT_FALSE(h.view->GetSelected());
}

TEST(ViewZoomPan, ClickZoom) {
    struct Case {
        std::string name;
        double start;
        bool right;
        double handlerZoom;  // what the zoom handler answers; 0: it leaves the step
        double zoom;
        int changes;  // zoom changes reported
    };
    const Case cases[] = {
        {"in from 100", 100, false, 0, 200, 1},
        {"in from 75", 75, false, 0, 100, 1},
        {"in from 2", 2, false, 0, 5, 1},
        {"out from 200", 200, true, 0, 100, 1},
        {"out from 100", 100, true, 0, 75, 1},
        {"out from 2 stays", 2, true, 0, 2, 0},
        {"the handler picks 150", 100, false, 150, 150, 1},
        {"the handler keeps the zoom", 100, false, 100, 100, 0},
        {"the handler of zooming out picks 40", 100, true, 40, 40, 1},
    };
    for (const Case& c : cases) {
        BigHost h({miZoom, miScroll});
        h.view->SetZoom(c.start);
        int changes = 0;
        h.view->OnViewChange = [&](void*, int change) { changes += change; };
        auto handler = [&c](void*, double& z) {
            if (c.handlerZoom > 0) z = c.handlerZoom;
        };
        (c.right ? h.view->OnZoomOut : h.view->OnZoomIn) = handler;
        // On the image: it fills the client from 75 per cent up.
        const int x = c.start >= 75 ? 120 : 100, y = c.start >= 75 ? 60 : 50;
        const int bx = h.view->ScreenToBitmapX(x), by = h.view->ScreenToBitmapY(y);
        Mouse m{*h.view};
        if (c.right) m.RightClick(x, y);
        else m.Click(x, y);
        EXPECT_EQ(h.view->GetZoom(), c.zoom) << c.name;
        EXPECT_EQ(changes, c.changes) << c.name;
        if (c.zoom > 100) {
            // The clicked point comes to the centre.
            EXPECT_NEAR(h.view->ScreenToBitmapX(100), bx, 1) << c.name;
            EXPECT_NEAR(h.view->ScreenToBitmapY(50), by, 1) << c.name;
        }
    }
}

TEST(ViewZoomPan, ADragInZoomModePansAndAClickElsewhereDoesNotZoom) {
    BigHost h({miZoom, miScroll});
    Mouse m{*h.view};
    m.Drag(100, 50, 70, 40);
    EXPECT_EQ(h.view->GetZoom(), 100);
    EXPECT_EQ(h.view->GetViewX(), 30);
    EXPECT_EQ(h.view->GetViewY(), 10);
}

TEST(ViewZoomPan, PanDragMovesTheOriginWithTheHand) {
    BigHost h({miScroll});
    h.view->SetCursor(kCursorHand);
    Mouse m{*h.view};
    m.Press(100, 50);
    m.Move(60, 30);
    EXPECT_EQ(h.view->GetViewX(), 40);
    EXPECT_EQ(h.view->GetViewY(), 20);
    EXPECT_EQ(h.view->ShownCursor(), kCursorHand);
    m.Move(-500, -500);  // as far as the image goes
    EXPECT_EQ(h.view->GetViewX(), 200);
    EXPECT_EQ(h.view->GetViewY(), 100);
    m.Release(80, 45);
    EXPECT_EQ(h.view->GetViewX(), 20);
    EXPECT_EQ(h.view->GetViewY(), 5);
    EXPECT_FALSE(h.view->GetSelected());

    // An image that fits the view does not pan.
    ViewHost small(200, 100);
    SetImage(*small.view, 50, 50, Pattern);
    small.view->SetMouseInteract({miScroll});
    Mouse s{*small.view};
    s.Press(100, 50);
    EXPECT_EQ(small.view->ShownCursor(), 1785);
    s.Move(60, 30);
    s.Release(60, 30);
    EXPECT_EQ(small.view->GetViewX(), 0);
}

void Key(TImagingView& v, QEvent::Type type, int key, Qt::KeyboardModifiers mods) {
    QKeyEvent e(type, key, mods);
    QCoreApplication::sendEvent(&v, &e);
}

TEST(ViewZoomPan, ShiftSwapsTheSelectionCursors) {
    struct Case {
        int cursor, shifted;
    };
    for (const Case c : {Case{1785, 1791}, Case{1793, 1794}, Case{1782, 1782}, Case{1779, 1779}}) {
        BigHost h({miSelect});
        h.view->SetCursor(c.cursor);
        Key(*h.view, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
        EXPECT_EQ(h.view->GetCursor(), c.shifted);
        EXPECT_EQ(h.view->ShownCursor(), c.shifted);
        Key(*h.view, QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier);  // still held
        EXPECT_EQ(h.view->GetCursor(), c.shifted);
        Key(*h.view, QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);
        EXPECT_EQ(h.view->GetCursor(), c.cursor);
    }
}

TEST(ViewZoomPan, NavigationKeysNeitherScrollNorLeaveTheView) {
    ViewHost h(200, 100);
    SetImage(*h.view, 400, 200, Pattern);
    ASSERT_TRUE(h.view->CanScroll());
    h.view->ScrollTo(50, 50);
    struct Counter : QObject {
        int presses = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            presses += e->type() == QEvent::KeyPress;
            return false;
        }
    } counter;
    h.view->installEventFilter(&counter);
    int n = 0;
    for (int key : {Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home, Qt::Key_Left, Qt::Key_Up,
                    Qt::Key_Right, Qt::Key_Down}) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(h.view, &e);
        EXPECT_TRUE(e.isAccepted()) << key;
        EXPECT_EQ(h.view->GetViewX(), 50) << key;
        EXPECT_EQ(h.view->GetViewY(), 50) << key;
        EXPECT_EQ(counter.presses, ++n) << key;  // the key handlers see them
    }
    // Shift with an arrow: the adding cursor stays while Shift is held.
    Key(*h.view, QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(h.view->GetCursor(), 1791);
    Key(*h.view, QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    EXPECT_EQ(h.view->GetCursor(), 1785);
}

TEST(ViewZoomPan, CursorArtwork) {
    test::App();
    // Drawn cursors for the crosses and magnifiers, each its own picture.
    std::vector<QImage> pictures;
    for (int n : {1778, 1779, 1780, 1784, 1785, 1791, 1792, 1793, 1794, 1795}) {
        const QCursor c = LibraryCursor(n);
        ASSERT_EQ(c.shape(), Qt::BitmapCursor) << n;
        const QImage img = c.pixmap().toImage();
        ASSERT_FALSE(img.isNull()) << n;
        // The hot spot is on the drawing.
        EXPECT_GT(qAlpha(img.pixel(c.hotSpot())) + qAlpha(img.pixel(c.hotSpot() + QPoint(0, 4))), 0) << n;
        for (const QImage& other : pictures) EXPECT_NE(img, other) << n;
        pictures.push_back(img);
    }
    EXPECT_EQ(LibraryCursor(kCursorHand).shape(), Qt::OpenHandCursor);
    EXPECT_EQ(LibraryCursor(kCursorHourGlass).shape(), Qt::WaitCursor);
}

} // namespace
} // namespace sx::viewzoompan_test
