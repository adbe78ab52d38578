// Cut, Copy, Paste and Paste to selection through the frame's actions, over
// the in-process clipboard.
#include "core/dib/dibwrite.h"
#include "frametest.h"
#include "noise/imagingprocnoise.h"
#include "platform/clipboard.h"
#include "messagecheck.h"
#include "platform/messages.h"
#include "view/imagingview.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>

using namespace sx;

namespace {

// Triggers the Edit commands by action name and judges them by the pixels, the undo and redo
// counts and the captions they leave. Window makes images with a known pattern, Run fires a
// command and Same compares the outcome with a copy taken earlier. Some tests plant undo or redo
// entries first, to see whether a command drops or keeps them. The last one sends mouse and key
// events instead, since it depends on which widget has the focus.
class EditCommandsTest : public FrameTest {
protected:
    // A window whose pixels all differ from a blank page's.
    TMDIChild* Window(const char* name, int w, int h, uint8_t seed) {
        TMDIChild* c = form->OpenImageWindow(name, true);
        TPxBitmap& b = c->Bitmap();
        b.Allocate(w, h, Pixel24RGB);
        // The first value follows x and the second y, so no two pixels of these small images are
        // equal and a shifted paste would be noticed.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) b.Scanline<TRGBTriple>(y)[x] = CreateRGB(uint8_t(seed + x), uint8_t(y), 9);
        // The pixels were written straight into the bitmap, so the view has to be told.
        c->ImagingView1->Update();
        return c;
    }
    static bool Same(TPxBitmap& a, TPxBitmap& b) {
        if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetPixelFormat() != b.GetPixelFormat())
            return false;
        // Three bytes a pixel, so this fits 24-bit images only. Going row by row leaves any
        // padding at the row ends out of the comparison.
        for (int y = 0; y < a.GetHeight(); ++y)
            if (std::memcmp(a.GetScanline(y), b.GetScanline(y), size_t(a.GetWidth()) * 3) != 0) return false;
        return true;
    }
    void Run(const char* action) { form->Action(action)->trigger(); }
};

TEST_F(EditCommandsTest, EnabledOnlyWithAnImageWindow) {
    const char* names[] = {"EditCut1", "EditCopy1", "EditPaste1", "EditPasteRect"};
    for (const char* n : names) EXPECT_FALSE(form->Action(n)->isEnabled()) << n;
    Window("a.bmp", 4, 4, 0);
    for (const char* n : names) EXPECT_TRUE(form->Action(n)->isEnabled()) << n;
}

TEST_F(EditCommandsTest, CopyInOneWindowPastesIntoAnother) {
    TMDIChild* first = Window("first.bmp", 6, 5, 10);
    Run("EditCopy1");
    TMDIChild* second = Window("second.bmp", 9, 3, 100);
    TPxBitmap before;
    before.Assign(second->Bitmap());
    TImagingProcNoise& p = *second->ImagingProc1;
    // A planted redo entry: a paste that succeeds starts a new branch and must clear it, leaving
    // RedoCount at 0.
    p.PushRedoCaptioned("old", UndoBitmap);
    Run("EditPaste1");
    EXPECT_TRUE(Same(second->Bitmap(), first->Bitmap()));
    EXPECT_EQ(p.UndoCount(), 1);
    EXPECT_EQ(second->UndoCaption(0), "PastFromClipboard");
    EXPECT_EQ(p.RedoCount(), 0);
    EXPECT_EQ(form->Action("EditUndo")->text(), "&Undo PastFromClipboard");
    EXPECT_TRUE(second->Modified);
    Run("EditUndo");
    EXPECT_TRUE(Same(second->Bitmap(), before));
}

TEST_F(EditCommandsTest, CutFillsTheSelectionAndPasteToSelectionPutsItBack) {
    TMDIChild* c = Window("cut.bmp", 8, 8, 0);
    TPxBitmap before;
    before.Assign(c->Bitmap());
    TImagingView& v = *c->ImagingView1;
    v.SelectionBase = pxsbBitmap;
    v.SelectRect(2, 2, 5, 4, 0);
    Run("EditCut1");
    EXPECT_EQ(c->UndoCaption(0), "SelCutToClip");
    TRGBTriple t{};
    // (3, 3) lies inside the box from (2, 2) to (5, 4), so the cut must have filled it with the
    // background.
    c->Bitmap().GetPixelRGB(3, 3, t);
    EXPECT_EQ(t, ColorToTriple(v.GetBackground()));
    // The selection has to outlive the cut for this. With equal sizes the stretch is one to one,
    // so the pixels come back exactly.
    Run("EditPasteRect"); // the cut box, same size, back in its place
    EXPECT_EQ(c->UndoCaption(0), "SelPasteFromClipStretch");
    EXPECT_TRUE(Same(c->Bitmap(), before));
}

TEST_F(EditCommandsTest, ARefusedPictureIsReportedAndChangesNothing) {
    std::vector<std::string> shown;
    // Error boxes are collected in shown, so the test can read their text and none waits for an
    // answer.
    ScopedMessageHooks scoped(messagecheck::ErrorBoxes(shown));
    TMDIChild* c = Window("keep.bmp", 4, 4, 0);
    TPxBitmap before;
    before.Assign(c->Bitmap());
    c->ImagingProc1->PushRedoCaptioned("old", UndoBitmap);
    auto* data = new QMimeData;
    // A BMP of 2 + 8 + 4 + 40 = 54 bytes whose pixel offset, 0x36, is also 54. The information
    // header is all zeros, so its size field reads 0, the number the message reports. The explicit
    // length 4 keeps the zero bytes that would otherwise end the literal.
    data->setData("image/bmp", QByteArray("BM").append(8, '\0').append("\x36\0\0\0", 4).append(40, '\0'));
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    Run("EditPaste1");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Invalid bitmap data: header size 0"), std::string::npos) << shown[0];
    QGuiApplication::clipboard()->clear();
    Run("EditPaste1"); // nothing there: nothing at all
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(Same(c->Bitmap(), before));
    EXPECT_EQ(c->UndoCount(), 0);
    // The planted redo entry survives, unlike after a successful paste: a refused picture must not
    // touch either list.
    EXPECT_EQ(c->RedoCount(), 1);
}

// A menu opened with the mouse and closed with Esc leaves the keyboard with
// the menu bar; the keys of the Edit commands still reach their actions.
TEST_F(EditCommandsTest, KeysWorkAfterAMenuWasClosedWithEsc) {
    TMDIChild* c = Window("keys.bmp", 8, 8, 0);
    TImagingProcNoise& p = *c->ImagingProc1;
    p.PushUndoCaptioned("first", UndoBitmap);
    p.PushUndoCaptioned("second", UndoBitmap);
    // The entries went straight to the processor, so the frame must refresh its undo actions; a
    // disabled action would not answer its key.
    form->updateUndo();
    c->ImagingView1->SelectRect(1, 1, 5, 5, 0);
    ASSERT_TRUE(c->ImagingView1->SelectionPresent);
    struct Case {
        const char* menu;
        Qt::Key key; // with Ctrl
        int undo, redo; // the counts after the key
        bool selection;
    };
    // The cases build on each other, so their order counts: from 2 undo and 0 redo entries, Ctrl+Z
    // gives 1 and 1, then 0 and 2, and Ctrl+Y goes back to 1 and 1. Ctrl+R leaves the counts and
    // drops the selection.
    const Case cases[] = {
        {"&Edit", Qt::Key_Z, 1, 1, true},
        {"&File", Qt::Key_Z, 0, 2, true},
        {"&Window", Qt::Key_Y, 1, 1, true},
        {"&Image", Qt::Key_R, 1, 1, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.menu);
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form, 10000)) << "the frame did not become active";
        QMenu* menu = form->Menu(k.menu);
        ASSERT_NE(menu, nullptr);
        QTest::mouseClick(form->menuBar(), Qt::LeftButton, {},
                          form->menuBar()->actionGeometry(menu->menuAction()).center());
        ASSERT_EQ(QApplication::activePopupWidget(), menu) << "the menu did not open";
        QTest::keyClick(menu, Qt::Key_Escape);
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr) << "Esc did not close the menu";
        // Without the focus on the menu bar the key below would prove nothing about this
        // situation.
        ASSERT_EQ(QApplication::focusWidget(), form->menuBar());
        QTest::keyClick(form->menuBar(), k.key, Qt::ControlModifier);
        EXPECT_EQ(c->UndoCount(), k.undo);
        EXPECT_EQ(c->RedoCount(), k.redo);
        EXPECT_EQ(c->ImagingView1->SelectionPresent, k.selection);
    }
}

} // namespace
