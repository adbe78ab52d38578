// The adjustment and effects preview dialog, shown offscreen on small
// pictures with the real kernels: the pages a set shows, the lock, the
// controls' readings, the filter files, the positions moved to the preview,
// the equalisation rulers, the spectrum and the words.
#include "view/previews/previewsdialog.h"

#include "core/colour/adjust.h"
#include "core/effects/lens.h"
#include "core/effects/userfilter.h"
#include "core/fft/ftimage.h"
#include "core/imagingproc.h"
#include "core/pxbitmap.h"
#include "platform/messages.h"
#include "view/controls/histogrambox.h"
#include "view/controls/rulerbox.h"
#include "view/imagingview.h"
#include "view/viewtestutil.h"
#include "messagecheck.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <vector>

namespace sx {
namespace {

// Runs the adjustment and effects preview dialog on generated pictures and compares its output,
// row padding left out, byte for byte with the kernels called directly. Tests set edits, bars,
// rulers or selections, read the parsed values in the dialog's parameters, then compare the result
// view with a kernel run on the unprocessed preview, or the OK result with one run on the whole
// source. The shared helper struct sets picture, page set and lock before showing the dialog. With
// the lock on, the result follows a change at once; otherwise it waits for the Preview button.
std::vector<uint8_t> Bytes(TPxBitmap& b) {
    std::vector<uint8_t> v;
    for (int y = 0; y < b.GetHeight(); ++y) {
        const auto* row = static_cast<const uint8_t*>(b.GetScanline(y));
        v.insert(v.end(), row, row + 3 * b.GetWidth());
    }
    return v;
}

// Each channel gets its own pattern, so a kernel that mixes up channels or axes gives other bytes.
// Values wrap at 256: at x = 63, y = 47 the first is 441 + 47 = 488, stored as 232.
void Fill(TPxBitmap& b, int w, int h) {
    b.Allocate(w, h, Pixel24RGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.Scanline<TRGBTriple>(y)[x] = CreateRGB(uint8_t(x * 7 + y), uint8_t(y * 5 + 40), uint8_t((x * y) & 255));
}

// The bytes of a copy of b after op.
std::vector<uint8_t> After(TPxBitmap& b, const std::function<void(TPxBitmap&)>& op) {
    TPxBitmap copy;
    copy.Assign(b);
    op(copy);
    return Bytes(copy);
}

constexpr TPxPreviewsPageSet kAll = PreviewsPage(ppgAll);

// A shown dialog on a w x h picture with the pages of set.
struct Dialog {
    // Initialised before the dialog member, since Qt allows no widget before the application
    // object exists; the order of these members matters.
    QApplication& app = test::App();
    TfPreviews d;
    TPxBitmap picture;
    explicit Dialog(TPxPreviewsPageSet set = kAll, bool locked = true, int w = 64, int h = 48) {
        d.setAttribute(Qt::WA_DontShowOnScreen);
        Fill(picture, w, h);
        d.SetSourcePicture(picture);
        d.SetPageSet(set);
        d.SetLockPreview(locked);
        d.show();
    }
    // Tags count from 1 and tab indices from 0.
    void Page(TPreviewTag tag) { d.PageControl1->setCurrentIndex(tag - 1); }
    QLineEdit* Edit(const char* name) { return d.Child<QLineEdit>(name); }
    QSlider* Bar(const char* name) { return d.Child<QSlider>(name); }
    TPxBitmap& Result() { return *d.Imaging2->GetPxBitmap(); }
    // The unprocessed preview the result view keeps to start from; the
    // result view is left as it was.
    void Unprocessed(TPxBitmap& out) {
        // Undo overwrites the result view, so its present picture is kept first and assigned back
        // at the end. Call this again after the source, zoom or scroll position has changed,
        // because the unprocessed preview is then a different one.
        TPxBitmap now;
        now.Assign(Result());
        d.Imaging2->GetOwnProc()->Undo();
        out.Assign(Result());
        Result().Assign(now);
    }
    // What the contrast page makes of b with the dialog's means.
    std::vector<uint8_t> Contrast(TPxBitmap& b, int contrast) {
        const TPreviewParams& p = d.Params;
        return After(b, [&](TPxBitmap& c) {
            ContrastKernel(c, contrast, p.MeanRed, p.MeanGreen, p.MeanBlue, 0, 0, c.GetWidth(), c.GetHeight(), nullptr,
                           nullptr);
        });
    }
};

std::vector<int> ShownTags(TfPreviews& d) {
    std::vector<int> tags;
    // Pages outside the set stay in the tab widget as hidden tabs, so index + 1 gives the tag
    // whatever the set.
    for (int i = 0; i < d.PageControl1->count(); ++i)
        if (d.PageControl1->isTabVisible(i)) tags.push_back(i + 1);
    return tags;
}

TEST(Previews, PageSetsShowTheirPagesInTabOrder) {
    struct Case {
        TPxPreviewsPageSet set;
        std::vector<int> tags;
    };
    // The raw sets are sums of bits: 4000 = 2048 + 1024 + 512 + 256 + 128 + 32 has six and shows
    // six pages, and 4190 = 4096 + 64 + 16 + 8 + 4 + 2 has six others and shows the remaining
    // pages. The last case names the lens first, yet HSV leads, since tab order decides.
    const Case cases[] = {
        {kAll, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {4000, {ptUserFilter, ptBumpMap, ptLens, ptWave, ptMorphFilters, ptRotate}},
        {4190, {ptContrast, ptHSL, ptRGB, ptHSV, ptEqualization, ptFFT}},
        {PreviewsPage(ppgLens) | PreviewsPage(ppgHSV), {ptHSV, ptLens}},
    };
    for (const Case& c : cases) {
        Dialog t(c.set);
        EXPECT_EQ(ShownTags(t.d), c.tags) << c.set;
        EXPECT_EQ(t.d.ActiveTag(), c.tags.front()) << c.set;
        EXPECT_EQ(t.d.PageControl1->tabPosition(), QTabWidget::South);
    }
}

TEST(Previews, ASetWithoutPagesAppliesNothing) {
    Dialog t(0);
    EXPECT_TRUE(ShownTags(t.d).empty());
    const auto before = Bytes(t.picture);
    t.d.Button1->click();
    EXPECT_EQ(t.d.result(), QDialog::Accepted);
    EXPECT_EQ(Bytes(t.d.ResultPicture()), before);
}

TEST(Previews, TheLockDecidesWhenTheResultFollows) {
    for (bool locked : {false, true}) {
        Dialog t(kAll, locked);
        EXPECT_EQ(t.d.Button3->isEnabled(), !locked);
        TPxBitmap plain;
        t.Unprocessed(plain);
        EXPECT_EQ(Bytes(t.Result()), Bytes(plain)) << "contrast 0 keeps the picture";
        // setText emits textChanged even when called from code, so the dialog sees it like typing.
        // The value is stored in both modes; the lock only decides when the kernel runs.
        t.Edit("Edit1")->setText("40");
        if (!locked) {
            EXPECT_EQ(Bytes(t.Result()), Bytes(plain)) << "waits for Preview";
            t.d.Button3->click();
        }
        EXPECT_EQ(Bytes(t.Result()), t.Contrast(plain, 40)) << locked;
        // Each re-application starts from the unprocessed copy.
        t.Edit("Edit1")->setText("-30");
        if (!locked) t.d.Button3->click();
        EXPECT_EQ(Bytes(t.Result()), t.Contrast(plain, -30)) << locked;
    }
}

TEST(Previews, PressingTheLockAppliesOnceAndDisablesPreview) {
    Dialog t(kAll, false);
    TPxBitmap plain;
    t.Unprocessed(plain);
    t.Edit("Edit1")->setText("55");
    EXPECT_EQ(Bytes(t.Result()), Bytes(plain));
    // The edit was stored while unlocked, so pressing the lock has a pending change to apply.
    t.d.SpeedButton1->click();
    EXPECT_FALSE(t.d.Button3->isEnabled());
    EXPECT_EQ(Bytes(t.Result()), t.Contrast(plain, 55));
    t.d.SpeedButton1->click();
    EXPECT_TRUE(t.d.Button3->isEnabled());
}

TEST(Previews, TrackBarsAndEditsReadTheirText) {
    Dialog t;
    QLineEdit* e = t.Edit("Edit1");
    e->setText("500");
    EXPECT_EQ(t.Bar("TrackBar1")->value(), 100);
    EXPECT_EQ(e->text(), "100");
    EXPECT_EQ(t.d.Params.Contrast, 100);

    t.Bar("TrackBar1")->setValue(10);
    EXPECT_EQ(e->text(), "10");
    // Selecting all makes the minus replace the 10. A lone minus is no number yet, and rewriting
    // the edit at this point would make negative values impossible to type.
    e->selectAll();
    QTest::keyClicks(e, "-");
    EXPECT_EQ(e->text(), "-") << "a lone minus stays to be typed on";
    QTest::keyClicks(e, "5");
    EXPECT_EQ(e->text(), "-5");
    EXPECT_EQ(t.Bar("TrackBar1")->value(), -5);
    EXPECT_EQ(t.d.Params.Contrast, -5);

    // The bar's range clamps both ways; the RGB bars reach 255.
    t.Edit("Edit7")->setText("-300");
    EXPECT_EQ(t.d.Params.Red, -255);
    EXPECT_EQ(t.Edit("Edit7")->text(), "-255");
}

TEST(Previews, EditsReadNumbersOrTheirFallback) {
    Dialog t;
    t.Page(ptUserFilter);
    struct Case {
        const char* edit;
        std::function<int(const TPreviewParams&)> read;
        int expected;
    };
    // The fallback is 0 for weights and amplitude, but 1 for the divisor, where 0 could not be
    // divided by, and for the window size.
    const Case cases[] = {
        {"Edit8", [](const TPreviewParams& p) { return p.Filter.Weights[0]; }, 0},
        {"Edit12", [](const TPreviewParams& p) { return p.Filter.Weights[4]; }, 0},
        {"Edit20", [](const TPreviewParams& p) { return p.Filter.Divisor; }, 1},
        {"Edit35", [](const TPreviewParams& p) { return p.MorphWindow; }, 1},
        {"Edit32", [](const TPreviewParams& p) { return p.Amplitude; }, 0},
    };
    t.Page(ptMorphFilters);
    t.Page(ptWave);
    for (const Case& c : cases) {
        t.Edit(c.edit)->setText("7");
        EXPECT_EQ(c.read(t.d.Params), 7) << c.edit;
        t.Edit(c.edit)->setText("abc");
        EXPECT_EQ(c.read(t.d.Params), c.expected) << c.edit;
    }
    // Weight edits by tag: Edit9 is the first of the middle row.
    t.Edit("Edit9")->setText("-3");
    EXPECT_EQ(t.d.Params.Filter.Weights[3], -3);
}

TEST(Previews, LensRefractionShowsTenthsAboveOne) {
    Dialog t;
    t.Page(ptLens);
    // Refraction is 1 + text / 10: 7 gives 1.7, 0 gives 1.0 and 25 gives 3.5.
    EXPECT_EQ(t.Edit("Edit31")->text(), "7");
    EXPECT_DOUBLE_EQ(t.d.Params.Refraction, 1.7);
    t.Edit("Edit31")->setText("0");
    EXPECT_DOUBLE_EQ(t.d.Params.Refraction, 1.0);
    t.Edit("Edit31")->setText("25");
    EXPECT_DOUBLE_EQ(t.d.Params.Refraction, 3.5);
}

TEST(Previews, RotateTakesEitherSeparator) {
    Dialog t;
    t.Page(ptRotate);
    for (const char* text : {"12,5", "12.5"}) {
        // Going back to 0 first makes the second spelling a real change; without it the bar would
        // already stand at 1250 and the check would prove nothing.
        t.Edit("EditRotate")->setText("0");
        t.Edit("EditRotate")->setText(text);
        // The bar counts hundredths: 12.5 is 1250, and -4525 below reads -45.25. Typed text keeps
        // its comma, while text written from the bar uses a point.
        EXPECT_EQ(t.Bar("TrackBarRotate")->value(), 1250) << text;
        EXPECT_DOUBLE_EQ(t.d.Params.Angle, 12.5) << text;
        EXPECT_EQ(t.Edit("EditRotate")->text(), text);
    }
    t.Bar("TrackBarRotate")->setValue(-4525);
    EXPECT_EQ(t.Edit("EditRotate")->text(), "-45.25");
}

TEST(Previews, PresetsFillTheUserFilter) {
    Dialog t;
    t.Page(ptUserFilter);
    EXPECT_EQ(t.d.ListBox1->count(), 9);
    for (int i = t.d.ListBox1->count() - 1; i >= 0; --i) {
        const TPxUserFilter& f = UserFilterPresets()[size_t(i)].Filter;
        QListWidgetItem* item = t.d.ListBox1->item(i);
        t.d.ListBox1->setCurrentItem(item);
        // itemClicked belongs to mouse clicks and does not follow from setCurrentItem, so it is
        // emitted by hand.
        emit t.d.ListBox1->itemClicked(item);
        for (int k = 0; k < 9; ++k) {
            EXPECT_EQ(t.d.Params.Filter.Weights[k], f.Weights[k]) << i;
            EXPECT_EQ(t.Edit(kUserFilterEdits[k])->text(), QString::number(f.Weights[k])) << i << " " << k;
        }
        EXPECT_EQ(t.Edit("Edit20")->text(), QString::number(f.Divisor)) << i;
    }
    // "Emboss" row by row, and the dialog's names.
    EXPECT_STREQ(UserFilterPresets()[3].Name, "Emboss");
    const TPxUserFilter emboss = UserFilterPresets()[3].Filter;
    EXPECT_EQ(std::vector<int>(emboss.Weights, emboss.Weights + 9), (std::vector<int>{-1, 0, 1, -1, 1, 1, -1, 0, 1}));
    EXPECT_EQ(UserFilterPresets()[8].Filter.Divisor, 16);
}

TEST(Previews, FilterFilesRoundTripAndForeignFilesAreIgnored) {
    Dialog t;
    t.Page(ptUserFilter);
    QTemporaryDir dir;
    const QString file = dir.filePath("edges.flt");
    // These two hooks supply the path, so the buttons need no file chooser. They capture it by
    // reference, so the string must live as long as they can be called.
    t.d.ChooseSaveFile = [&](TfPreviews&) { return file; };
    t.d.ChooseLoadFile = [&](TfPreviews&) { return file; };
    t.Edit("Edit8")->setText("-7");
    t.Edit("Edit20")->setText("3");
    const TPxUserFilter saved = t.d.Params.Filter;
    t.d.Child<QPushButton>("Button5")->click();
    // Choosing a preset between saving and loading changes the filter, so the load has to bring
    // back -7 and 3 itself.
    t.d.ListBox1->setCurrentRow(0);
    emit t.d.ListBox1->itemClicked(t.d.ListBox1->item(0));
    EXPECT_EQ(t.Edit("Edit8")->text(), "0");
    t.d.Child<QPushButton>("Button4")->click();
    EXPECT_EQ(std::vector<int>(t.d.Params.Filter.Weights, t.d.Params.Filter.Weights + 9),
              std::vector<int>(saved.Weights, saved.Weights + 9));
    EXPECT_EQ(t.d.Params.Filter.Divisor, 3);
    EXPECT_EQ(t.Edit("Edit8")->text(), "-7");

    // 43 bytes with another header: nothing changes.
    const QString foreign = dir.filePath("foreign.flt");
    // The temporary stream is closed at the end of this statement, so the 43 bytes are in the file
    // before the button reads it.
    std::ofstream(foreign.toStdString(), std::ios::binary) << std::string(43, '\x05');
    t.d.ChooseLoadFile = [&](TfPreviews&) { return foreign; };
    t.d.Child<QPushButton>("Button4")->click();
    EXPECT_EQ(t.d.Params.Filter.Weights[0], -7);
    EXPECT_EQ(t.d.Params.Filter.Divisor, 3);
    EXPECT_EQ(t.Edit("Edit20")->text(), "3");

    // A file that cannot be opened is reported; the filter stays.
    std::string told;
    {
        ScopedMessageHooks telling(messagecheck::ErrorBoxes([&](const std::string& text) { told += text + "\n"; }));
        t.d.ChooseLoadFile = [&](TfPreviews&) { return dir.filePath("missing.flt"); };
        t.d.Child<QPushButton>("Button4")->click();
        t.d.ChooseSaveFile = [&](TfPreviews&) { return dir.filePath("no/such/folder/x.flt"); };
        t.d.Child<QPushButton>("Button5")->click();
    }
    EXPECT_NE(told.find("missing.flt"), std::string::npos) << told;
    EXPECT_NE(told.find("x.flt"), std::string::npos) << told;
    EXPECT_EQ(t.d.Params.Filter.Weights[0], -7);
}

TEST(Previews, PositionsMoveToThePreviewAndOKAppliesThemAsTyped) {
    struct Case {
        TPreviewTag page;
        int left, top, width, height;  // of the result, at zoom 50 from (30, 20)
    };
    TPreviewParams p;
    // Odd values show the rounding down at zoom 50 from (30, 20): left 101 / 2 - 30 = 20, top 75 /
    // 2 - 20 = 17, width 121 / 2 = 60, height 9 / 2 = 4. Sizes are scaled but not shifted.
    p.BumpLeft = p.LensLeft = 101;
    p.BumpTop = p.LensTop = 75;
    p.BumpWidth = p.LensWidth = 121;
    p.BumpHeight = p.LensHeight = 9;
    p.Amplitude = 15;
    p.WaveLength = 9;
    for (TPreviewTag tag : {ptBumpMap, ptLens, ptWave}) {
        TPreviewParams q = p;
        PreviewPage(tag).ToPreview(q, 50, 30, 20);
        // A wave has lengths but no position, so it is only scaled: 15 becomes 7 and 9 becomes 4.
        if (tag == ptWave) {
            EXPECT_EQ(q.Amplitude, 7);
            EXPECT_EQ(q.WaveLength, 4);
            continue;
        }
        const int got[4] = {tag == ptLens ? q.LensLeft : q.BumpLeft, tag == ptLens ? q.LensTop : q.BumpTop,
                            tag == ptLens ? q.LensWidth : q.BumpWidth, tag == ptLens ? q.LensHeight : q.BumpHeight};
        EXPECT_EQ(std::vector<int>(got, got + 4), (std::vector<int>{20, 17, 60, 4})) << tag;
    }
    // The contrast page has no positions to move and holds a null function here, so a caller has
    // to test it before calling.
    EXPECT_EQ(PreviewPage(ptContrast).ToPreview, nullptr);

    // In the dialog: the lens on a picture twice the view at zoom 50, scrolled.
    Dialog t(kAll, true, 800, 600);
    t.Page(ptLens);
    t.Edit("Edit29")->setText("200");
    t.Edit("Edit30")->setText("150");
    t.d.Imaging1->SetZoom(50);
    t.d.Imaging1->ScrollTo(30, 20);
    // The numbers below rest on a scroll to exactly (30, 20), so the test stops here if the view
    // did not get there.
    ASSERT_EQ(t.d.Imaging1->GetViewX(), 30);
    ASSERT_EQ(t.d.Imaging1->GetViewY(), 20);
    TPxBitmap plain;
    // Taken after zooming and scrolling, because the preview is made from what the source view
    // shows.
    t.Unprocessed(plain);
    EXPECT_EQ(Bytes(t.Result()), After(plain, [](TPxBitmap& b) {
                  TPxProgressRec r;
                  // The lens starts at the centre of the 800 x 600 picture, (400, 300), which
                  // becomes (170, 130) in the preview; its size of 200 x 150 becomes 100 x 75.
                  LensKernel(b, 400 / 2 - 30, 300 / 2 - 20, 100, 75, 1.7, r);
              }));
    // A click on the result puts the lens under it.
    test::Mouse{*t.d.Imaging2}.Click(41, 33);
    const int px = t.d.Imaging2->ScreenToBitmapX(41), py = t.d.Imaging2->ScreenToBitmapY(33);
    // The way back reverses the steps of the preview: add the scroll, then multiply by 2, as the
    // zoom is 50. The result is even, so scaling it down again loses nothing and the lens lands
    // exactly on px, py.
    EXPECT_EQ(t.d.Params.LensLeft, (px + 30) * 2);
    EXPECT_EQ(t.d.Params.LensTop, (py + 20) * 2);
    EXPECT_EQ(t.Edit("Edit27")->text(), QString::number((px + 30) * 2));
    EXPECT_EQ(Bytes(t.Result()), After(plain, [&](TPxBitmap& b) {
                  TPxProgressRec r;
                  LensKernel(b, px, py, 100, 75, 1.7, r);
              }));
    // OK: the typed positions on the whole picture.
    const TPreviewParams typed = t.d.Params;
    t.d.Button1->click();
    // The whole picture is neither zoomed nor scrolled, so OK uses the parameters as they stand,
    // with the size 200 x 150.
    EXPECT_EQ(Bytes(t.d.ResultPicture()), After(t.picture, [&](TPxBitmap& b) {
                  TPxProgressRec r;
                  LensKernel(b, typed.LensLeft, typed.LensTop, 200, 150, 1.7, r);
              }));
}

TEST(Previews, EqualizationRulersKeepTheirOrderAndFollowTheChannels) {
    Dialog t;
    t.Page(ptEqualization);
    EXPECT_EQ(t.d.HistogramBox1->HistogramKind(), THistogramKind{hkGray});
    EXPECT_EQ(t.d.HistogramBox1->AttachedImagingProc(), t.d.Imaging2->GetOwnProc());
    TRulerBox* r = t.d.RulerBox1;
    r->SetGripPosition(0, 120.6);
    r->SetGripPosition(1, 80.9);  // below grip 0: grip 0 comes along
    EXPECT_DOUBLE_EQ(r->GetGripPosition(0), 80.9);
    // Grips keep their fractions, but levels are cut to whole numbers: 80.9 reads 80.
    EXPECT_EQ(t.d.Child<QLabel>("Label16")->text(), "80");
    EXPECT_EQ(t.d.Child<QLabel>("Label17")->text(), "80");
    EXPECT_EQ(t.d.Params.ThresholdLow, CreateRGB(80, 80, 80));
    EXPECT_EQ(t.d.Params.ThresholdHigh, CreateRGB(80, 80, 80));

    // Red alone: the histogram shows red and the rulers set red only.
    t.d.CheckListBox1->item(3)->setCheckState(Qt::Unchecked);
    t.d.CheckListBox1->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(t.d.HistogramBox1->HistogramKind(), THistogramKind{hkRed});
    // Levels 0 and 255 of both rulers near the plot's first and last columns.
    for (TRulerBox* ruler : {t.d.RulerBox1, t.d.RulerBox2}) {
        const auto at = [ruler](double level) {
            // AxisPixel gives a place inside the ruler, so the ruler's own x is added before
            // comparing with the histogram; 3 pixels of difference are allowed.
            return ruler->x() + AxisPixel(level, ruler->ViewPos(), ruler->DotPerUnit());
        };
        EXPECT_NEAR(at(0), t.d.HistogramBox1->PlotLeft, 3);
        EXPECT_NEAR(at(255), t.d.HistogramBox1->geometry().right(), 3);
    }
    t.d.RulerBox2->SetGripPosition(0, 30.2);
    EXPECT_EQ(t.d.Child<QLabel>("Label20")->text(), "30");
    // Green and blue keep their full range, 0 to 255, as the ruler now sets red only. The
    // threshold keeps 80 in the three channels, since it was set while gray was chosen.
    EXPECT_EQ(t.d.Params.EqualizeLow, CreateRGB(30, 0, 0));
    EXPECT_EQ(t.d.Params.EqualizeHigh, CreateRGB(255, 255, 255));

    TPxBitmap plain;
    t.Unprocessed(plain);
    EXPECT_EQ(Bytes(t.Result()), After(plain, [&](TPxBitmap& b) {
                  const int w = b.GetWidth(), h = b.GetHeight();
                  // Threshold runs first and the equalisation works on its output; the order is
                  // part of the expected result.
                  ThresholdKernel(b, 0, 0, CreateRGB(80, 80, 80), CreateRGB(80, 80, 80), CreateRGB(0, 0, 0),
                                  CreateRGB(255, 255, 255), w, h, nullptr, nullptr);
                  EqualizeRangeKernel(b, 0, 0, CreateRGB(30, 0, 0), CreateRGB(255, 255, 255), w, h, nullptr, nullptr);
              }));
}

TEST(Previews, SpectrumOfAThumbnailAndOKAtFullSize) {
    Dialog t(kAll, true, 200, 100);
    t.Page(ptFFT);
    // The spectrum on the page comes from a thumbnail of side 128, while the full transform below
    // has side 256, the next power of two above 200.
    EXPECT_EQ(t.d.ThumbnailSide(), 128);
    EXPECT_EQ(t.d.ImagingView1->GetPxBitmap()->GetWidth(), 128) << "the spectrum of the thumbnail";
    // A zone of the spectrum is cleared; OK scales it to the full transform.
    t.d.ImagingView1->SelectionBase = pxsbBitmap;
    t.d.ImagingView1->SelectRect(10, 20, 40, 50, 0);
    t.d.ImagingView1->EndSelect();
    ASSERT_TRUE(t.d.ImagingView1->SelectionPresent);
    // The zone is read before OK, which ends the selection, and is taken from the view rather than
    // assumed to be the rectangle asked for.
    const int l = t.d.ImagingView1->GetSelectionLeft(), tp = t.d.ImagingView1->GetSelectionTop();
    const int rt = t.d.ImagingView1->GetSelectionRight(), b = t.d.ImagingView1->GetSelectionBottom();
    t.d.Button1->click();
    TImagingProc expected;
    expected.GetPxBitmap()->Assign(t.picture);
    TPxFtImage ft;
    ft.BuildFT(t.picture, 2);
    ASSERT_EQ(ft.Size(), 256);
    // Zone edges scale by 256 / 128 = 2, so a left edge of 10 in the thumbnail's spectrum is 20
    // here.
    ft.ClearZone(l * 2, tp * 2, rt * 2, b * 2);
    expected.FTConvertFrom(ft);
    EXPECT_EQ(Bytes(t.d.ResultPicture()), Bytes(*expected.GetPxBitmap()));
    EXPECT_FALSE(t.d.ImagingView1->SelectionPresent);
}

TEST(Previews, CopyToSourceAppliesResetsAndRebuilds) {
    Dialog t;
    t.Edit("Edit1")->setText("60");
    // Worked out before the click, which replaces the source picture and sets the contrast back to
    // 0.
    const auto changed = t.Contrast(t.picture, 60);
    t.d.Button6->click();
    EXPECT_EQ(Bytes(*t.d.Imaging1->GetPxBitmap()), changed);
    EXPECT_EQ(t.d.Params.Contrast, 0);
    EXPECT_EQ(t.Edit("Edit1")->text(), "0");
    EXPECT_EQ(t.Bar("TrackBar1")->value(), 0);
    TPxBitmap plain;
    t.Unprocessed(plain);
    EXPECT_EQ(Bytes(t.Result()), Bytes(plain)) << "the new source at contrast 0";
    // The means are those of the new source.
    int r, g, b;
    // AverageRGB fills the three numbers by reference. If the dialog did not measure again, the
    // next contrast change would use the means of the old picture.
    AverageRGB(*t.d.Imaging1->GetPxBitmap(), r, g, b);
    EXPECT_EQ(t.d.Params.MeanRed, r);
}

TEST(Previews, WordsComeFromTheLanguage) {
    Dialog t;
    t.d.SetLanguage(msItalian);
    struct Case {
        const char* name;
        QString text;
    };
    const Case cases[] = {
        {"Button2", "Annulla"},         {"Label3", "Contrasto"}, {"Label22", "Luminosità:"},
        {"Label4", "Tonalità (H):"},    {"Label1", "Originale:"}, {"GroupBox1", " Valori filtro "},
        {"Label25", "Quantità immagine originale (%):"},
    };
    for (const Case& c : cases) {
        QWidget* w = t.d.Child<QWidget>(c.name);
        ASSERT_NE(w, nullptr) << c.name;
        QString text;
        // The caption sits in a different property for each widget class; a class outside these
        // three leaves the text empty and the check fails.
        if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
        EXPECT_EQ(text, c.text) << c.name;
    }
    EXPECT_EQ(t.d.PageControl1->tabText(ptContrast - 1), "Contrasto");
    EXPECT_EQ(t.d.PageControl1->tabText(ptHSL - 1), "HSL");
    EXPECT_EQ(t.d.PageControl1->tabText(ptFFT - 1), "FFT");
    EXPECT_EQ(t.d.CheckListBox1->item(0)->text(), "Rosso");
    EXPECT_EQ(t.d.SpeedButton1->toolTip(), "Blocca anteprima");
}

} // namespace
} // namespace sx
