// Effects and Color Adjust through the frame's actions, with the preview
// dialog answered by the test: OK is one undo step that Undo reverses,
// Cancel changes nothing, a selection limits the change to its box.
#include "core/colour/adjust.h"
#include "core/effects/userfilter.h"
#include "core/imagingproc.h"
#include "frametest.h"
#include "imagetest.h"
#include "noise/imagingprocnoise.h"
#include "view/previews/previewsdialog.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include <functional>

using namespace sx;
using namespace sx::imagetest;

namespace {

class PreviewCommandsTest : public FrameTest {
protected:
    void TearDown() override {
        InstallPreviewsDialog();
        FrameTest::TearDown();
    }
    // The dialog is filled by fill and closed with OK or Cancel.
    void Answer(bool ok, std::function<void(TfPreviews&)> fill) {
        SetPreviewsDialogFactory([=, this](TImagingProc&) -> std::unique_ptr<IPxPreviewsDialog> {
            auto d = std::make_unique<TfPreviews>(form);
            d->setAttribute(Qt::WA_DontShowOnScreen);
            d->OnExec = [=, this](TfPreviews& dialog) {
                shownTag = dialog.ActiveTag();
                fill(dialog);
                (ok ? dialog.Button1 : dialog.Button2)->click();
                return dialog.result();
            };
            return d;
        });
    }
    TMDIChild* Window(int w, int h) {
        TMDIChild* c = form->OpenImageWindow("photo.bmp", true);
        FillRandom(c->Bitmap(), w, h, 46);
        c->ImagingView1->Update();
        return c;
    }
    int shownTag = 0;
};

// Contrast 40 about the means of b.
void Contrast40(TPxBitmap& b) {
    int r, g, bl;
    AverageRGB(b, r, g, bl);
    ContrastKernel(b, 40, r, g, bl, 0, 0, b.GetWidth(), b.GetHeight(), nullptr, nullptr);
}

struct Command {
    const char* action;
    TPreviewTag firstPage;
    std::function<void(TfPreviews&)> fill;
    std::function<void(TPxBitmap&)> expected;
};

const Command kCommands[] = {
    {"ImageEffects1", ptUserFilter,
     [](TfPreviews& d) {
         d.ListBox1->setCurrentRow(1);
         emit d.ListBox1->itemClicked(d.ListBox1->item(1));
     },
     [](TPxBitmap& b) {
         TPxProgressRec r;
         UserFilterKernel(b, UserFilterPresets()[1].Filter, 0, 0, b.GetWidth(), b.GetHeight(), r);
     }},
    {"ColorsColorAdjust1", ptContrast, [](TfPreviews& d) { d.Child<QLineEdit>("Edit1")->setText("40"); }, Contrast40},
};

TEST_F(PreviewCommandsTest, OKIsOneUndoStepAndEndsTheRedoList) {
    for (const Command& k : kCommands) {
        TMDIChild* c = Window(40, 30);
        const auto before = Pixels(c->Bitmap());
        TImagingProc p;
        p.GetPxBitmap()->Assign(c->Bitmap());
        k.expected(*p.GetPxBitmap());
        c->ImagingProc1->PushRedoCaptioned("old", UndoBitmap);
        form->ProgressBar1()->setValue(50);
        Answer(true, k.fill);
        form->Action(k.action)->trigger();
        EXPECT_EQ(shownTag, k.firstPage) << k.action;
        EXPECT_EQ(Difference(Pixels(c->Bitmap()), Pixels(*p.GetPxBitmap())), "") << k.action;
        EXPECT_EQ(c->UndoCount(), 1) << k.action;
        EXPECT_EQ(c->UndoCaption(0), "Previews");
        EXPECT_EQ(c->RedoCount(), 0) << k.action;
        EXPECT_EQ(form->Action("EditUndo")->text(), QString("&Undo Previews"));
        EXPECT_EQ(form->ProgressBar1()->value(), 0);
        c->ImagingProc1->Undo();
        EXPECT_EQ(Difference(Pixels(c->Bitmap()), before), "") << k.action;
        c->Modified = false;
        c->parentWidget()->close();
    }
}

TEST_F(PreviewCommandsTest, CancelLeavesImageAndListsAsTheyWere) {
    for (const Command& k : kCommands) {
        TMDIChild* c = Window(40, 30);
        const auto before = Pixels(c->Bitmap());
        c->ImagingProc1->PushRedoCaptioned("old", UndoBitmap);
        form->ProgressBar1()->setValue(50);
        Answer(false, k.fill);
        form->Action(k.action)->trigger();
        EXPECT_EQ(Difference(Pixels(c->Bitmap()), before), "") << k.action;
        EXPECT_EQ(c->UndoCount(), 0) << k.action;
        EXPECT_EQ(c->RedoCount(), 1) << k.action;
        EXPECT_EQ(form->ProgressBar1()->value(), 0);
        c->Modified = false;
        c->parentWidget()->close();
    }
}

TEST_F(PreviewCommandsTest, ASelectionLimitsTheChangeToItsBox) {
    TMDIChild* c = Window(40, 30);
    TPxBitmap before;
    before.Assign(c->Bitmap());
    Select(c, 5, 4, 24, 19);
    Answer(true, kCommands[1].fill);
    form->Action("ColorsColorAdjust1")->trigger();
    TImagingProc box;
    box.GetPxBitmap()->Allocate(20, 16, Pixel24RGB);
    before.CopyRectTo(*box.GetPxBitmap(), 5, 4, 0, 0, 20, 16);
    Contrast40(*box.GetPxBitmap());
    TPxBitmap& after = c->Bitmap();
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            TRGBTriple got{}, want{};
            after.GetPixelRGB(x, y, got);
            const bool inside = x >= 5 && x <= 24 && y >= 4 && y <= 19;
            if (inside) box.GetPxBitmap()->GetPixelRGB(x - 5, y - 4, want);
            else before.GetPixelRGB(x, y, want);
            ASSERT_EQ(got, want) << x << "," << y;
        }
}

} // namespace
