// The Image and Colors commands, Crop Selection and Zoom Properties through
// the frame's actions, on small images, with the dialogs answered by the test.
#include "app/dialogs/colorsel.h"
#include "app/dialogs/convbw.h"
#include "app/dialogs/mergedialog.h"
#include "app/dialogs/resizedialog.h"
#include "app/dialogs/zprop.h"
#include "core/imagingproc.h"
#include "frametest.h"
#include "imagetest.h"
#include "noise/imagingprocnoise.h"
#include "messagecheck.h"
#include "platform/messages.h"
#include "view/imagingview.h"

#include <QAction>
#include <QCoreApplication>
#include <QInputDialog>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QToolButton>

#include <functional>
#include <string>

using namespace sx;
using namespace sx::imagetest;

namespace {

// Fixture that drives the frame's own actions: Window makes a known image, Answer prepares the
// reply to the next dialogs, Run triggers the command, and At, Colours and Expected supply the
// pixels to compare. Commands work on the active window, so a test opens its target last or
// activates it again.
class ImageCommandsTest : public FrameTest {
protected:
    // A window whose pixels differ (red by column, green by row, blue mixed).
    TMDIChild* Window(const char* name, int w, int h, uint8_t seed = 0) {
        TMDIChild* c = form->OpenImageWindow(name, true);
        TPxBitmap& b = c->Bitmap();
        b.Allocate(w, h, Pixel24RGB);
        // Red is x * 5 + seed, green y * 8 and blue x * 13 + y * 7, each cut to 8 bits. With seed
        // 0, pixel (2, 1) is 10, 8, 33. The largest image here, 50 x 30, stays below 256 in red
        // and green, so no two pixels are equal and a misplaced one is noticed. The seed makes
        // images of equal size differ in red.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                b.Scanline<TRGBTriple>(y)[x] = CreateRGB(uint8_t(x * 5 + seed), uint8_t(y * 8), uint8_t(x * 13 + y * 7));
        // The pixels were written straight into the bitmap, so the view has to be told about them.
        c->ImagingView1->Update();
        return c;
    }
    // Reads through GetPixelRGB, so that a 1-bit and a 24-bit image can be compared by colour.
    static TRGBTriple At(TPxBitmap& b, int x, int y) {
        TRGBTriple t{};
        b.GetPixelRGB(x, y, t);
        return t;
    }
    // The dialog is shown (so that its showing rules run), filled by fill,
    // answered with what fill returns, and hidden again.
    void Answer(std::function<int(QDialog*)> fill) {
        // The answer stays installed until the next call replaces it and may serve several
        // commands. What fill captures by reference must therefore still exist whenever a command
        // that opens a dialog is run.
        form->ExecDialog = [fill](QDialog* d) {
            d->show();
            // The result comes from fill directly, and no OK button is pressed. The controls keep
            // their values after hiding, which is where the command reads them.
            const int r = fill(d);
            d->hide();
            return r;
        };
    }
    // trigger() acts like choosing the menu entry, which includes doing nothing when the action is
    // disabled.
    void Run(const char* action) { form->Action(action)->trigger(); }
    // The colours of every pixel, red, green, blue, whatever the format.
    static std::vector<uint8_t> Colours(TPxBitmap& b) {
        // Row by row, three bytes for each pixel, so the length is 3 * width * height and images
        // with different pixel counts differ as well.
        std::vector<uint8_t> v;
        for (int y = 0; y < b.GetHeight(); ++y)
            for (int x = 0; x < b.GetWidth(); ++x) {
                const TRGBTriple t = At(b, x, y);
                v.insert(v.end(), {t.rgbtRed, t.rgbtGreen, t.rgbtBlue});
            }
        return v;
    }
    // What an operation does to a copy of the image on a processor of its own.
    static std::vector<uint8_t> Expected(TPxBitmap& image, const std::function<void(TImagingProc&)>& op) {
        // Works on the image as it is at the time of the call, so it has to be called before the
        // command under test changes the window.
        TImagingProc p;
        p.GetPxBitmap()->Assign(image);
        op(p);
        return Colours(*p.GetPxBitmap());
    }
};

} // namespace

TEST_F(ImageCommandsTest, TurnsPlacePixelsAndFitTheQuarterTurns) {
    struct Case {
        const char* action;
        // where source pixel (x, y) of a w x h image lands
        std::function<std::pair<int, int>(int x, int y, int w, int h)> to;
        bool turnsSides, fits;
        const char* caption;
    };
    // For the 50 x 30 image, source pixel (0, 0) lands at (29, 0) clockwise, at (0, 49)
    // counterclockwise and at (49, 29) after the half turn. The captions count counterclockwise as
    // positive, hence -90 for the clockwise turn.
    const Case cases[] = {
        {"ImageRotate90cw", [](int x, int y, int, int h) { return std::pair{h - 1 - y, x}; }, true, true, "Rotate -90"},
        {"ImageRotate90ccw", [](int x, int y, int w, int) { return std::pair{y, w - 1 - x}; }, true, true, "Rotate 90"},
        {"ImageRotate180", [](int x, int y, int w, int h) { return std::pair{w - 1 - x, h - 1 - y}; }, false, false,
         "Rotate 180"},
    };
    for (const Case& k : cases) {
        TMDIChild* c = Window("turn.bmp", 50, 30);
        TPxBitmap before;
        before.Assign(c->Bitmap());
        // A zoom set by hand: the half turn has to keep it, while the quarter turns, which swap
        // the sides, replace it with the optimal zoom.
        c->ImagingView1->SetZoom(300);
        // Without an entry in the redo list, the count of 0 expected below would hold even if the
        // command did not clear it.
        c->ImagingProc1->PushRedoCaptioned("old", UndoBitmap);
        Run(k.action);
        TPxBitmap& b = c->Bitmap();
        // Stops on a wrong size, because the loop below reads at the turned coordinates, up to
        // (29, 49) for a quarter turn.
        ASSERT_EQ(b.GetWidth(), k.turnsSides ? 30 : 50) << k.action;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 50; ++x) {
                auto [tx, ty] = k.to(x, y, 50, 30);
                EXPECT_EQ(At(b, tx, ty), At(before, x, y)) << k.action << " " << x << "," << y;
            }
        EXPECT_EQ(c->Zoom(), k.fits ? c->ImagingView1->GetOptimalZoom() : 300.0) << k.action;
        EXPECT_EQ(c->UndoCaption(0), k.caption);
        EXPECT_EQ(c->RedoCount(), 0) << k.action;
        EXPECT_EQ(form->Action("EditUndo")->text(), QString("&Undo ") + k.caption);
        // With the flag cleared the window closes without asking. Each case then starts with a
        // fresh window and an empty undo list.
        c->Modified = false;
        c->parentWidget()->close();
    }
}

// A flip is its own inverse, so it is expected to leave no undo entry. One window serves all three
// commands, which works because each is run twice.
TEST_F(ImageCommandsTest, FlipsMirrorWithoutUndoEntries) {
    TMDIChild* c = Window("flip.bmp", 4, 3);
    const auto original = Pixels(c->Bitmap());
    TPxBitmap before;
    before.Assign(c->Bitmap());
    struct Case { const char* action; bool mirrorX, mirrorY; };
    for (Case k : {Case{"ImageHorizontalFlip1", true, false}, Case{"ImageVerticalFlip1", false, true},
                   Case{"ImageDiagonalFlip1", true, true}}) {
        Run(k.action);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(At(c->Bitmap(), k.mirrorX ? 3 - x : x, k.mirrorY ? 2 - y : y), At(before, x, y)) << k.action;
        // Besides checking the inverse, this puts the image back for the next case, whose expected
        // pixels are also taken from "before".
        Run(k.action); // twice restores
        EXPECT_EQ(Difference(Pixels(c->Bitmap()), original), "") << k.action;
        EXPECT_EQ(c->UndoCount(), 0) << k.action;
    }
}

TEST_F(ImageCommandsTest, ColourOperations) {
    struct Case {
        const char* action;
        std::function<TRGBTriple(TRGBTriple)> pixel;
        const char* caption;
    };
    const Case cases[] = {
        {"ColorsNegative1", [](TRGBTriple t) { return CreateRGB(255 - t.rgbtRed, 255 - t.rgbtGreen, 255 - t.rgbtBlue); },
         "Negative"},
        {"ColorsGrayScale1",
         [](TRGBTriple t) {
             // Integer arithmetic, rounded down; the weights add up to 100, so white stays 255.
             // Pixel (2, 1) with seed 7 is 17, 8, 33: 357 + 568 + 264 = 1189, which gives gray 11.
             const auto g = uint8_t((t.rgbtRed * 21 + t.rgbtGreen * 71 + t.rgbtBlue * 8) / 100);
             return CreateRGB(g, g, g);
         },
         "ConvertToGray"},
        {"ImageClear1", [](TRGBTriple) { return CreateRGB(0x12, 0x34, 0x56); }, "Clear"},
    };
    for (const Case& k : cases) {
        TMDIChild* c = Window("colour.bmp", 4, 3, 7);
        c->ImagingView1->SetBackground(0x563412); // red 0x12 in the low byte
        TPxBitmap before;
        before.Assign(c->Bitmap());
        // The background was set on the view, and "Clear" is expected to fill the image with that
        // colour, whatever the pixels were.
        Run(k.action);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(At(c->Bitmap(), x, y), k.pixel(At(before, x, y))) << k.action;
        EXPECT_EQ(c->UndoCaption(0), k.caption);
        c->Modified = false;
        c->parentWidget()->close();
    }
}

TEST_F(ImageCommandsTest, ConvertToTruecolorFromOneBit) {
    TMDIChild* c = form->OpenImageWindow("bits.bmp", true);
    TPxBitmap& b = c->Bitmap();
    // Five pixels do not fill a byte, so each row ends in the middle of one and the unused bits
    // must not turn into pixels.
    b.Allocate(5, 2, Pixel1Bit);
    b.Fill(0);
    // The corners are inclusive, so equal corners set a single pixel: (1, 0) here and (4, 1) on
    // the next line.
    b.FillRect(1, 0, 1, 0, 1);
    b.FillRect(4, 1, 4, 1, 1);
    TPxBitmap before;
    before.Assign(b);
    Run("ColorsConverttoTruecolor1");
    ASSERT_EQ(b.GetPixelFormat(), Pixel24RGB);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(At(b, x, y), At(before, x, y)) << x << "," << y;
    // The loop compares the image with its own earlier colours; this line fixes which colour a set
    // bit stands for.
    EXPECT_EQ(At(b, 1, 0), CreateRGB(255, 255, 255));
    EXPECT_EQ(c->UndoCaption(0), "ConvertTo24Bit");
}

TEST_F(ImageCommandsTest, CountColorsTellsTheNumber) {
    TMDIChild* c = form->OpenImageWindow("four.bmp", true);
    c->Bitmap().Allocate(2, 2, Pixel24RGB);
    // The first and third entries are equal, so four pixels hold three colours. Entry i goes to
    // row i / 2, column i % 2, which puts the repeated one at row 1, column 0.
    const TRGBTriple colours[] = {CreateRGB(1, 2, 3), CreateRGB(4, 5, 6), CreateRGB(1, 2, 3), CreateRGB(9, 9, 9)};
    for (int i = 0; i < 4; ++i) c->Bitmap().Scanline<TRGBTriple>(i / 2)[i % 2] = colours[i];
    std::vector<std::string> shown;
    MessageHooks h;
    h.showMessage = [&](const std::string& s) { shown.push_back(s); };
    ScopedMessageHooks scoped(h);
    Run("ColorsCalccolornumber1");
    // Overwrites the repeated pixel with a new colour, so the second count has to be 4. A count
    // remembered from the first run would fail here.
    c->Bitmap().Scanline<TRGBTriple>(1)[0] = CreateRGB(7, 7, 7);
    Run("ColorsCalccolornumber1");
    EXPECT_EQ(shown, (std::vector<std::string>{"The active images has 3 colors.", "The active images has 4 colors."}));
    // Counting reads the image and must not record a step.
    EXPECT_EQ(c->UndoCount(), 0);
}

TEST_F(ImageCommandsTest, ReduceColorsByTheTypedNumber) {
    struct Case {
        const char* text;
        bool accept;
        std::function<void(TImagingProc&)> expected; // nothing: the image stays
        int undo;
    };
    // Both 2 and text that is no number end in the ordered black and white conversion. 2000
    // colours leave the pixels alone but still record a step, while a cancelled dialog records
    // none.
    const Case cases[] = {
        {"2", true, [](TImagingProc& p) { p.ConvertToBWOrdered(); }, 1},
        {"abc", true, [](TImagingProc& p) { p.ConvertToBWOrdered(); }, 1}, // no number: 0 colours
        {"2000", true, nullptr, 1},
        {"2", false, nullptr, 0},
    };
    for (const Case& k : cases) {
        TMDIChild* c = Window("reduce.bmp", 6, 5, 3);
        const auto before = Colours(c->Bitmap());
        // Worked out before the command runs; a case without an expected operation compares with
        // the untouched colours.
        const auto want = k.expected ? Expected(c->Bitmap(), k.expected) : before;
        QString caption, prompt;
        Answer([&](QDialog* d) {
            auto* box = qobject_cast<QInputDialog*>(d);
            caption = box->windowTitle();
            prompt = box->labelText();
            // The box is expected to open empty, with no number suggested.
            EXPECT_EQ(box->textValue(), "");
            box->setTextValue(k.text);
            return int(k.accept ? QDialog::Accepted : QDialog::Rejected);
        });
        Run("ColorsReducecolors1");
        EXPECT_EQ(caption, "Reduce Colors");
        EXPECT_EQ(prompt, "Insert colors of image:");
        EXPECT_EQ(Difference(Colours(c->Bitmap()), want), "") << k.text << " " << k.accept;
        EXPECT_EQ(c->UndoCount(), k.undo) << k.text;
        c->Modified = false;
        c->parentWidget()->close();
    }
}

TEST_F(ImageCommandsTest, BlackAndWhiteByThresholdAutoOrDither) {
    struct Case {
        int item;
        bool autoDown;
        const char* threshold;
        std::function<void(TImagingProc&)> expected;
    };
    // Item 0 uses the typed number, with text that is no number read as 0. While the auto button
    // is down the number is ignored and -1 is passed instead. Item 1 dithers and ignores the
    // number as well.
    const Case cases[] = {
        {0, false, "100", [](TImagingProc& p) { p.ConvertToBWThreshold(100); }},
        {0, false, "x", [](TImagingProc& p) { p.ConvertToBWThreshold(0); }},
        {0, true, "100", [](TImagingProc& p) { p.ConvertToBWThreshold(-1); }}, // the mean gray
        {1, false, "100", [](TImagingProc& p) { p.ConvertToBWOrdered(); }},
    };
    for (const Case& k : cases) {
        TMDIChild* c = Window("bw.bmp", 7, 5, 11);
        const auto want = Expected(c->Bitmap(), k.expected);
        Answer([&](QDialog* d) {
            auto* bw = static_cast<TfConvBW*>(d);
            bw->RadioGroup1->SetItemIndex(k.item);
            bw->SpeedButton1->setChecked(k.autoDown);
            bw->Edit1->setText(k.threshold);
            return int(QDialog::Accepted);
        });
        Run("ColorsConverttoBW1");
        EXPECT_EQ(Difference(Colours(c->Bitmap()), want), "") << k.item << k.autoDown << k.threshold;
        c->Modified = false;
        c->parentWidget()->close();
    }
}

TEST_F(ImageCommandsTest, CanvasSizeAndResample) {
    TMDIChild* c = Window("size.bmp", 4, 3);
    c->ImagingView1->SetBackground(0x00FF00);
    TPxBitmap before;
    before.Assign(c->Bitmap());
    QString title;
    auto answer = [&](const char* w, const char* h, int filter) {
        // The sizes and the filter are captured by value, because "answer" has returned by the
        // time the dialog is shown. The title and the window are locals of the test and outlive
        // it.
        Answer([&, w, h, filter](QDialog* d) {
            auto* r = static_cast<TfResize*>(d);
            title = r->windowTitle();
            // The dialog has to open with the present width, which is checked each time it is
            // shown, also after the image has grown.
            EXPECT_EQ(r->Edit1->text(), QString::number(c->Bitmap().GetWidth()));
            // Has to come before the two sizes: with the aspect ratio kept, setting one could
            // change the other.
            r->CheckBox1->setChecked(false);
            r->Edit1->setText(w);
            r->Edit2->setText(h);
            r->ComboBox1->setCurrentIndex(filter);
            return int(QDialog::Accepted);
        });
    };
    answer("6", "5", 0);
    Run("ImageResize1");
    EXPECT_EQ(title, "Resize");
    ASSERT_EQ(c->Bitmap().GetWidth(), 6);
    ASSERT_EQ(c->Bitmap().GetHeight(), 5);
    // The old picture stays at the top left and the new area takes the background: (3, 2) is an
    // old pixel, (4, 2) is green.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(At(c->Bitmap(), x, y), x < 4 && y < 3 ? At(before, x, y) : CreateRGB(0, 255, 0)) << x << "," << y;
    EXPECT_EQ(c->UndoCaption(0), "ImageResize 6,5");

    // Not a positive integer: the image stays, the redo list is still cleared.
    for (auto [w, h] : {std::pair{"abc", "5"}, std::pair{"0", "5"}, std::pair{"3", "-2"}}) {
        // Put back in every round, since the command before has emptied the redo list.
        c->ImagingProc1->PushRedoCaptioned("old", UndoBitmap);
        answer(w, h, 0);
        Run("ImageResample1");
        EXPECT_EQ(c->Bitmap().GetWidth(), 6) << w;
        EXPECT_EQ(c->RedoCount(), 0) << w;
    }

    // The source is the 6 x 5 canvas from above, which the refused sizes left unchanged. Filter
    // index 2 in the dialog has to mean rfHermite.
    const auto want = Expected(c->Bitmap(), [](TImagingProc& p) { p.Resample(3, 2, rfHermite); });
    answer("3", "2", 2);
    Run("ImageResample1");
    EXPECT_EQ(title, "Resample");
    EXPECT_EQ(Difference(Colours(c->Bitmap()), want), "");
    EXPECT_EQ(c->UndoCaption(0), "Resample 3,2");
}

// Canvas Size and Resample to sizes that cannot be had (2147483647 x 2, the
// aspect ratio unticked): the message, the picture and its undo list as they
// were, the window still painting, and Undo taking back the step before.
TEST_F(ImageCommandsTest, ASizeThatCannotBeHadLeavesThePictureAndItsUndo) {
    TMDIChild* c = Window("photo.bmp", 8, 6);
    const auto original = Colours(c->Bitmap());
    // Gives the undo list one entry and makes the picture differ from the original, so that a lost
    // entry, an extra one or a damaged picture can each be told apart afterwards.
    Run("ImageRotate180");
    const auto turned = Colours(c->Bitmap());
    ASSERT_EQ(c->UndoCount(), 1);
    std::vector<std::string> shown;
    ScopedMessageHooks scoped(messagecheck::ErrorBoxes(shown));
    for (const char* command : {"ImageResize1", "ImageResample1"}) {
        SCOPED_TRACE(command);
        Answer([](QDialog* d) {
            auto* r = static_cast<TfResize*>(d);
            r->CheckBox1->setChecked(false);
            // The largest 32-bit signed integer is still a valid positive number, so it passes the
            // check that silently refuses "abc", 0 and -2, and fails on the size itself.
            r->Edit1->setText("2147483647");
            r->Edit2->setText("2");
            return int(QDialog::Accepted);
        });
        // Emptied for each command, so that the count below stands for this one alone.
        shown.clear();
        Run(command);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], "Image too large");
        EXPECT_EQ(c->Bitmap().GetWidth(), 8);
        EXPECT_EQ(Difference(Colours(c->Bitmap()), turned), "");
        EXPECT_EQ(c->UndoCount(), 1);
        EXPECT_EQ(c->UndoCaption(0), "Rotate 180");
        // grab() makes the viewport paint itself, so the drawing code really runs on the picture
        // left after the failure.
        const QImage painted = c->ImagingView1->viewport()->grab().toImage();
        EXPECT_FALSE(painted.isNull());
    }
    // The entry on top must still be the turn, so one Undo brings back the picture from before it.
    Run("EditUndo");
    EXPECT_EQ(Difference(Colours(c->Bitmap()), original), "");
}

TEST_F(ImageCommandsTest, EdgesTimesTheDetectionAfterAnExtraCopy) {
    TMDIChild* c = Window("edges.bmp", 24, 16);
    const auto want = Expected(c->Bitmap(), [](TImagingProc& p) { p.EdgeDetect(7, 0, 0.99, 0.9, true); });
    const auto before = Colours(c->Bitmap());
    Run("ImageEdges");
    // The time differs from run to run, so the form of the text is matched and not the number.
    EXPECT_TRUE(QRegularExpression("^ time:\\d+ ms$").match(form->StatusText(1)).hasMatch())
        << form->StatusText(1).toStdString();
    EXPECT_EQ(Difference(Colours(c->Bitmap()), want), "");
    // One command leaves two entries: the detection on top and, below it, the extra copy without a
    // caption.
    ASSERT_EQ(c->UndoCount(), 2);
    EXPECT_EQ(c->UndoCaption(0), "EdgeDetect");
    EXPECT_EQ(c->UndoCaption(1), "");
    // Goes straight to the older of the two entries, which has to hold the picture from before the
    // command.
    c->ImagingProc1->UndoAt(1);
    EXPECT_EQ(Difference(Colours(c->Bitmap()), before), "");
}

TEST_F(ImageCommandsTest, MergeBlendsTheChosenWindow) {
    TMDIChild* other = Window("dir/other.bmp", 6, 4, 90);
    // Opened second, so this is the active window and the target of the merge. The seeds 90 and 10
    // give the two images different reds.
    TMDIChild* c = Window("active.bmp", 6, 4, 10);
    const auto want = Expected(c->Bitmap(), [&](TImagingProc& p) { p.Merge(other->Bitmap(), 80); });
    QStringList listed;
    QString group;
    int row = 0;
    // One answer serves all three runs. Since "row" is captured by reference, changing it between
    // runs changes what is chosen next, and the list is emptied first so that it does not grow.
    Answer([&](QDialog* d) {
        auto* m = static_cast<TfMergeDialog*>(d);
        listed.clear();
        for (int i = 0; i < m->ListBox1->count(); ++i) listed << m->ListBox1->item(i)->text();
        // The slider runs against the percentage: position 20 gives 100 - 20 = 80, as the group
        // title and the undo caption show.
        m->TrackBar1->setValue(20);
        group = m->GroupBox2->title();
        m->ListBox1->setCurrentRow(row);
        return int(QDialog::Accepted);
    });
    row = -1; // nothing chosen: nothing happens
    Run("ImageMerge1");
    EXPECT_EQ(c->UndoCount(), 0);
    row = 0;
    Run("ImageMerge1");
    // The windows are listed in the order they were opened, by file name without the folder, and
    // the active one is included.
    EXPECT_EQ(listed, (QStringList{"other.bmp", "active.bmp"}));
    EXPECT_EQ(group, " Merge 80%");
    EXPECT_EQ(Difference(Colours(c->Bitmap()), want), "");
    EXPECT_EQ(c->UndoCaption(0), "Merge 80");

    // Into itself: a blend of the image with its own copy leaves it as it was.
    const auto merged = Pixels(c->Bitmap());
    row = 1;
    Run("ImageMerge1");
    EXPECT_EQ(Difference(Pixels(c->Bitmap()), merged), "");
}

TEST_F(ImageCommandsTest, BackgroundAndZoomProperties) {
    TMDIChild* c = Window("bg.bmp", 4, 4);
    // Starts at a value that is no colour, so the white expected below can only have come from the
    // dialog.
    TColor shownColour = -1;
    Answer([&](QDialog* d) {
        auto* s = static_cast<TfColorSel*>(d);
        shownColour = s->HSVBox1->Color();
        // The three boxes are red, green and blue. A TColor keeps red in the low byte, so a blue
        // of 255 becomes 0xFF0000.
        s->Edit1->setValue(0);
        s->Edit2->setValue(0);
        s->Edit3->setValue(255);
        return int(QDialog::Accepted);
    });
    Run("ColorsBackground1");
    EXPECT_EQ(shownColour, 0xFFFFFF); // the window's white
    EXPECT_EQ(c->ImagingView1->GetBackground(), 0xFF0000);
    // The view and the processor each keep a background of their own, and the command has to set
    // both.
    EXPECT_EQ(c->ImagingProc1->GetBackground(), 0xFF0000);

    // -1 is what a combo box reports when nothing is selected, so -2 marks a dialog that was never
    // shown.
    int preset = -2;
    Answer([&](QDialog* d) {
        auto* z = static_cast<TfZProp*>(d);
        preset = z->ComboBox1->currentIndex();
        z->ComboBox1->setCurrentIndex(5);
        z->CheckBox1->setChecked(true);
        return int(QDialog::Accepted);
    });
    Run("ToolsZoomProperties1");
    EXPECT_EQ(preset, 0);
    EXPECT_EQ(c->ImagingView1->GetZoomFilter(), rfLanczos3);
    EXPECT_TRUE(c->ImagingView1->DelayZoomFilter);
    // Run again to see that the dialog opens with the window's present filter: the index is read
    // before it is set, so 5 has to come from the first run.
    Run("ToolsZoomProperties1");
    EXPECT_EQ(preset, 5);
}

TEST_F(ImageCommandsTest, CropSelectionKeepsTheSelectedBox) {
    TMDIChild* c = Window("crop.bmp", 30, 20);
    TPxBitmap before;
    before.Assign(c->Bitmap());
    // The corners are inclusive: 10 to 19 and 5 to 14 are ten pixels each way.
    Select(c, 10, 5, 19, 14);
    c->ImagingProc1->PushRedoCaptioned("old", UndoBitmap);
    Run("EditCrop1");
    ASSERT_EQ(c->Bitmap().GetWidth(), 10);
    ASSERT_EQ(c->Bitmap().GetHeight(), 10);
    // Pixel (0, 0) of the result is (10, 5) of the source, the top left corner of the selection.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(At(c->Bitmap(), x, y), At(before, x + 10, y + 5));
    EXPECT_EQ(c->UndoCaption(0), "CropSel");
    EXPECT_EQ(c->RedoCount(), 0);

    // Without a selection the image stays, and the step is still recorded.
    Run("EditCrop1");
    // The first crop has left no selection behind, so the second keeps the size while the undo
    // count still rises from 1 to 2.
    EXPECT_EQ(c->Bitmap().GetWidth(), 10);
    EXPECT_EQ(c->UndoCount(), 2);
}

TEST_F(ImageCommandsTest, ChannelSplitMakesThreeNamedWindows) {
    TMDIChild* s = Window("photo.bmp", 5, 4, 33);
    // The first window's name carries no number. The captions of the split windows are built from
    // this name and not from the file name.
    EXPECT_EQ(s->objectName(), "MDIChild");
    struct Case {
        const char* action;
        QStringList captions;
        std::function<int(TRGBTriple)> first; // the first window's level
        bool redZoom;
    };
    const Case cases[] = {
        {"ColorsGetRGBchannels1", {"MDIChild Red", "MDIChild Green", "MDIChild Blue"},
         [](TRGBTriple t) { return int(t.rgbtRed); }, true},
        {"ColorsGetHSVchannels1", {"MDIChild Hue", "MDIChild Saturation", "MDIChild Value"}, nullptr, false},
    };
    // Counts the windows so far, and with that gives both the list index and the number in the
    // name of the next one: 1 to 3 for the first split, 4 to 6 for the second.
    int made = 1;
    for (const Case& k : cases) {
        // The windows made by the first split are newer, so the source has to be activated again
        // before the next command.
        form->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(s->parentWidget()));
        s->ImagingView1->SetZoom(50);
        Run(k.action);
        // Fetched after the command. The list is in creation order, so the three new windows are
        // at its end.
        const auto subs = form->MdiArea()->subWindowList();
        ASSERT_EQ(subs.size(), made + 3) << k.action;
        for (int i = 0; i < 3; ++i) {
            auto* w = qobject_cast<TMDIChild*>(subs[made + i]->widget());
            EXPECT_EQ(w->windowTitle(), k.captions[i]);
            EXPECT_EQ(w->objectName(), QString("MDIChild_%1").arg(made + i));
            EXPECT_EQ(w->Bitmap().GetWidth(), 5);
            EXPECT_EQ(w->ImagingProc1->GetUndoLimit(), 1);
            EXPECT_FALSE(w->Modified);
            // The HSV case gives no level function and skips this check. For RGB, pixel (3, 2) has
            // red 3 * 5 + 33 = 48, which the first window must show as its level.
            if (i == 0 && k.first) {
                EXPECT_EQ(int(At(w->Bitmap(), 3, 2).rgbtRed), k.first(At(s->Bitmap(), 3, 2)));
            }
        }
        // The source was set to 50, so the 100 expected of the red window cannot have been taken
        // over from it.
        if (k.redZoom) {
            EXPECT_EQ(qobject_cast<TMDIChild*>(subs[made]->widget())->Zoom(), 100.0);
        }
        made += 3;
    }
    // A closed window's number is the next one given.
    form->MdiArea()->subWindowList()[2]->close();
    // Lets what the closing has queued be handled before new windows ask for a name.
    QCoreApplication::processEvents();
    // List index 2 was MDIChild_2, so 2 is the lowest free number. Once it is taken again, 1 to 6
    // are all in use and the next window gets 7.
    EXPECT_EQ(form->OpenImageWindow("next.bmp", true)->objectName(), "MDIChild_2");
    EXPECT_EQ(form->OpenImageWindow("after.bmp", true)->objectName(), "MDIChild_7");
}
