// The frame's view commands driven through its widgets: the zoom combo box
// and track bar, the mouse modes of the Selection and Pan & Zoom menus,
// Zoom Selection and the right click in zoom mode.
#include "app/childwin.h"
#include "app/mainform.h"
#include "frametest.h"
#include "view/imagingview.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>

using namespace sx;

namespace {

class ViewCommandsTest : public FrameTest {
protected:
    // Types into the combo box's edit as the user does, replacing its text;
    // the edit has the focus, as it has under the user's keys.
    void Type(const QString& text) {
        QLineEdit* edit = form->ComboBox1()->lineEdit();
        if (!edit->hasFocus()) {
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form)) << "the frame did not become active";
            edit->setFocus();
        }
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // A right click as the window system delivers it: the context menu
    // request comes with the press.
    static void RightClick(TImagingView& v, const QPoint& at) {
        QTest::mousePress(v.viewport(), Qt::RightButton, Qt::NoModifier, at);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, v.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(v.viewport(), &menu);
        QTest::mouseRelease(v.viewport(), Qt::RightButton, Qt::NoModifier, at);
    }
    QAction* Item(QMenu* menu, const QString& name) {
        for (QAction* a : menu->actions())
            if (a->objectName() == name) return a;
        return nullptr;
    }
};

} // namespace

TEST_F(ViewCommandsTest, ZoomComboBoxAndTrackBar) {
    TMDIChild* c = form->OpenImageWindow("New1.jpg", true);
    TImagingView& v = *c->ImagingView1;
    struct Case {
        const char* text;
        int zoom;
        const char* shown; // the box afterwards
    };
    // The starts of listed items ("20" of "200", "6" of "600") are taken as typed, not completed.
    for (const Case k : {Case{"250", 250, "250"}, Case{"abc", 100, "100"}, Case{"3000", 2000, "2000"},
                         Case{"7", 7, "7"}, Case{"", 100, "100"}, Case{"20", 20, "20"}, Case{"6", 6, "6"},
                         Case{"16", 16, "16"}}) {
        Type(k.text);
        if (QString(k.text).isEmpty()) QTest::keyClick(form->ComboBox1()->lineEdit(), Qt::Key_Backspace);
        EXPECT_EQ(v.GetZoom(), k.zoom) << k.text;
        EXPECT_EQ(form->TrackBar1()->value(), k.zoom) << k.text;
        EXPECT_EQ(form->ComboBox1()->currentText(), k.shown) << k.text;
    }
    // Fit: the fit zoom taken to the nearest whole percent, also in the view.
    c->parentWidget()->resize(413, 377);
    v.SetZoom(100);
    const double fit = v.GetOptimalZoom();
    ASSERT_NE(fit, std::round(fit));
    Type("Fit");
    EXPECT_EQ(v.GetZoom(), std::lround(fit));
    EXPECT_EQ(form->TrackBar1()->value(), std::lround(fit));
    EXPECT_EQ(form->ComboBox1()->currentText(), QString::number(std::lround(fit)));

    // The track bar zooms and writes the combo box; the view's own zoom writes both.
    form->TrackBar1()->setValue(300);
    EXPECT_EQ(v.GetZoom(), 300);
    EXPECT_EQ(form->ComboBox1()->currentText(), "300");
    v.SetZoom(33.4);
    EXPECT_EQ(v.GetZoom(), 33);
    EXPECT_EQ(form->TrackBar1()->value(), 33);
    EXPECT_EQ(form->ComboBox1()->currentText(), "33");

    // Enter takes the text again and adds no item to the list; the start of
    // an item stays what was typed.
    const int items = form->ComboBox1()->count();
    for (const char* typed : {"250", "20", "3"}) {
        Type(typed);
        QTest::keyClick(form->ComboBox1()->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(v.GetZoom(), QString(typed).toInt()) << typed;
        EXPECT_EQ(form->ComboBox1()->currentText(), typed);
        EXPECT_EQ(form->ComboBox1()->count(), items);
    }
}

TEST_F(ViewCommandsTest, ModeItemsCheckThemselvesAndSetTheView) {
    TMDIChild* c = form->OpenImageWindow("New1.jpg", true);
    TImagingView& v = *c->ImagingView1;
    struct Case {
        const char* item;
        bool selection;  // PopupMenu1, else PopupMenu2
        TPxMouseInteract mode;
        int cursor;
        Qt::ContextMenuPolicy menu;
    };
    const Case cases[] = {
        {"Polygon1", true, {miSelectPolygon}, 1785, Qt::CustomContextMenu},
        {"Zoom1", false, {miZoom, miScroll}, 1779, Qt::PreventContextMenu},
        {"Circle1", true, {miSelectCircle}, 1785, Qt::CustomContextMenu},
        {"MagicWand1", true, {miSelectMagicWand}, 1785, Qt::CustomContextMenu},
        {"Pan1", false, {miScroll}, 1782, Qt::CustomContextMenu},
        {"Rectangle1", true, {miSelect}, 1785, Qt::CustomContextMenu},
    };
    for (const Case& k : cases) {
        QMenu* menu = k.selection ? form->PopupMenu1() : form->PopupMenu2();
        QToolButton* button = k.selection ? form->TBSelect() : form->TBZoom();
        QToolButton* other = k.selection ? form->TBZoom() : form->TBSelect();
        QAction* item = Item(menu, k.item);
        ASSERT_NE(item, nullptr) << k.item;
        item->trigger();
        for (QAction* a : menu->actions()) EXPECT_EQ(a->isChecked(), a == item) << k.item << " " << a->objectName().toStdString();
        EXPECT_TRUE(button->isChecked()) << k.item;
        EXPECT_FALSE(other->isChecked()) << k.item;
        EXPECT_EQ(button->icon().pixmap(16).toImage(), item->icon().pixmap(16).toImage()) << k.item;
        EXPECT_EQ(v.GetMouseInteract(), k.mode) << k.item;
        EXPECT_EQ(v.GetCursor(), k.cursor) << k.item;
        EXPECT_EQ(v.contextMenuPolicy(), k.menu) << k.item;
    }
    // Each item has a picture of its own.
    for (QMenu* m : {form->PopupMenu1(), form->PopupMenu2()})
        for (QAction* a : m->actions())
            for (QAction* b : m->actions())
                if (a != b) {
                    EXPECT_NE(a->icon().pixmap(16).toImage(), b->icon().pixmap(16).toImage());
                }
}

TEST_F(ViewCommandsTest, ANewWindowTakesTheCurrentMode) {
    TMDIChild* first = form->OpenImageWindow("New1.jpg", true);
    EXPECT_EQ(first->ImagingView1->GetMouseInteract(), TPxMouseInteract{miSelect});
    struct Case {
        const char* item;
        bool selection;
        TPxMouseInteract mode;
    };
    for (const Case k : {Case{"Circle1", true, {miSelectCircle}}, Case{"Pan1", false, {miScroll}},
                         Case{"Zoom1", false, {miZoom, miScroll}}, Case{"Polygon1", true, {miSelectPolygon}}}) {
        Item(k.selection ? form->PopupMenu1() : form->PopupMenu2(), k.item)->trigger();
        TMDIChild* c = form->OpenImageWindow("New.jpg", true);
        EXPECT_EQ(c->ImagingView1->GetMouseInteract(), k.mode) << k.item;
    }
    // The window that was open keeps the mode it had.
    EXPECT_EQ(first->ImagingView1->GetMouseInteract(), TPxMouseInteract{miSelectCircle});
}

TEST_F(ViewCommandsTest, RightClickInZoomModeZoomsOutWithoutAMenu) {
    TMDIChild* c = form->OpenImageWindow("New1.jpg", true);
    TImagingView& v = *c->ImagingView1;
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    const QPoint on(v.BitmapToScreenX(150), v.BitmapToScreenY(150));

    // Rectangle mode: the context menu.
    RightClick(v, on);
    EXPECT_TRUE(form->PopupMenu3()->isVisible());
    form->PopupMenu3()->hide();
    EXPECT_EQ(v.GetZoom(), 100);

    Item(form->PopupMenu2(), "Zoom1")->trigger();
    RightClick(v, on);
    EXPECT_FALSE(form->PopupMenu3()->isVisible());
    EXPECT_EQ(v.GetZoom(), 75);
    EXPECT_EQ(form->TrackBar1()->value(), 75);
    QTest::mouseClick(v.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(v.BitmapToScreenX(150), v.BitmapToScreenY(150)));
    EXPECT_EQ(v.GetZoom(), 100);
    EXPECT_EQ(form->ComboBox1()->currentText(), "100");
}

TEST_F(ViewCommandsTest, ZoomSelectionZoomsToTheSelectionAndRemovesIt) {
    TMDIChild* c = form->OpenImageWindow("New1.jpg", true);
    TImagingView& v = *c->ImagingView1;
    QAction* zoomSel = form->Action("ZoomSelection1");
    zoomSel->trigger();  // no selection: nothing
    EXPECT_EQ(v.GetZoom(), 100);
    v.SelectionBase = pxsbBitmap;
    v.SelectRect(100, 100, 129, 119, 0);
    zoomSel->trigger();
    EXPECT_FALSE(v.GetSelected());
    EXPECT_GT(v.GetZoom(), 300);
    EXPECT_EQ(v.GetZoom(), std::round(v.GetZoom()));  // the track bar rounds it
    EXPECT_EQ(form->TrackBar1()->value(), v.GetZoom());
    EXPECT_NEAR(v.ScreenToBitmapX(v.GetUsableClientWidth() / 2), 114.5, 1);
}
