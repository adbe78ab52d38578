/*
 * Exercises the frame that runs row filters over a bitmap: clipping the area, setting up, running
 * rows and passes, reporting progress, pumping messages, stopping, saving files, writing batch
 * rows and cleaning up. The fixture wires a processor to a fake view, fake file access and
 * recording hooks, so a test describes a filter as a TFilterRun, calls RunFilter and then inspects
 * the pixels and the recorded calls. AddPassRun supplies a filter whose result reveals which
 * passes were stored, MeanRun one whose rows read their neighbours and may run on several threads.
 * File naming, progress arithmetic and mapped bitmaps have tests without the fixture.
 */
#include "noise/fakeio.h"
#include "noise/testview.h"
#include "noise/imagingprocnoise.h"

#include "noise/measures.h"
#include "noise/rowpool.h"
#include "platform/messages.h"

#include "deadline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// Helpers keep to this file when test files are compiled together.
namespace imagingprocnoise_test {

using namespace sx;

namespace {

// A view holding its own bitmap; counts refreshes.
using FakeView = TestView;

// Takes red, green, blue, while the aggregate is filled blue first; building the triple by hand in
// reading order would swap two channels.
TRGBTriple Px(int r, int g, int b) {
    return TRGBTriple{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)};
}

// The pattern depends only on the coordinates, so filling again restores the same image, which the
// repeated runs below rely on for their comparisons.
void Fill(TPxBitmap& b, int w, int h) {
    b.Allocate(w, h, Pixel24RGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.Scanline<TRGBTriple>(y)[x] = Px((x * 7 + y * 3) & 255, (x * y) & 255, (x + 2 * y) & 255);
}

// Shared state of the frame tests. Members are destroyed in reverse order, so the sink and the
// hooks go before the vectors their lambdas append to, and the processor goes before the view
// whose address it holds. Keep that order when adding members.
struct Fixture : ::testing::Test {
    IOLog io;
    FakeView view;
    std::unique_ptr<TImagingProcNoise> proc;
    std::vector<std::pair<int, int>> progress; // (count of rows run before, per)
    int rowsRun = 0;
    std::vector<std::string> messages;
    int pumps = 0;
    std::function<void(int)> onPump; // called with the pump count
    MessageHooks hooks;
    std::unique_ptr<ScopedMessageHooks> scoped;
    std::vector<std::string> rows; // batch rows
    std::unique_ptr<ScopedBatchRowSink> sink;

    void SetUp() override {
        // The factory is taken away again right after the constructor, so the processor has to
        // obtain its FakeIO while it is being constructed; later loads and saves still end up in
        // io.
        SetImageIOFactory([this] { return std::make_unique<FakeIO>(io); });
        proc = std::make_unique<TImagingProcNoise>();
        SetImageIOFactory(nullptr);
        proc->SetAttachedImaging(&view);
        proc->OnProgressNoise = [this](void* sender, int per) {
            EXPECT_EQ(sender, proc.get());
            progress.push_back({rowsRun, per});
        };
        hooks.showMessage = [this](const std::string& t) { messages.push_back(t); };
        // The count is raised before the callback, so onPump sees 1 on the first pump. Tests use
        // that number to act at an exact point of a run.
        hooks.processMessages = [this] {
            ++pumps;
            if (onPump) onPump(pumps);
        };
        scoped = std::make_unique<ScopedMessageHooks>(hooks);
        sink = std::make_unique<ScopedBatchRowSink>([this](const std::string& r) { rows.push_back(r); });
    }

    // A filter that adds the pass number to the red channel of every pixel
    // of the area, through two working copies.
    TFilterRun AddPassRun(const TFilterArea& wanted, int passes) {
        // The copies and the area are shared pointers because the callbacks outlive this method:
        // each lambda keeps its own reference, and all of them work on the same arrays.
        auto in = std::make_shared<TRGBTripleDynamicArray>();
        auto out = std::make_shared<TRGBTripleDynamicArray>();
        auto area = std::make_shared<TFilterArea>();
        TFilterRun run;
        run.Area = wanted;
        run.Passes = passes;
        run.UndoCaption = "Add Pass";
        // The area handed in is already clipped to the image and may differ from the wanted one,
        // so it is kept for Row and EndPass, which need its origin.
        run.Setup = [this, in, out, area](const TFilterArea& a) {
            *area = a;
            in->SetSize(a.Width(), a.Height());
            LoadArea(*proc->GetPxBitmap(), a, *in, 0, 0);
            *out = *in;
        };
        // The row number is a bitmap row, the copies start at 0, hence the subtraction of Y1.
        // Since the pass number is added, red has grown by 1 + 2 + 3 = 6 after three passes,
        // modulo 256.
        run.Row = [in, out, area](int pass, int y, int) {
            const int r = y - area->Y1;
            for (int x = 0; x < in->Cols(); ++x) {
                TRGBTriple p = (*in)(x, r);
                p.rgbtRed = static_cast<uint8_t>(p.rgbtRed + pass);
                (*out)(x, r) = p;
            }
        };
        // The bitmap is written only here, so a pass that stops midway leaves the previous pass's
        // pixels. The swap makes the result just stored the input of the next pass.
        run.EndPass = [this, in, out, area](int) {
            StoreArea(*out, 0, 0, *proc->GetPxBitmap(), *area);
            std::swap(*in, *out);
        };
        // Besides emptying the copies this raises the fixture's flag, by which tests see that the
        // clean-up ran after a failure or an abort too.
        run.Release = [this, in, out] {
            released = true;
            in->Clear();
            out->Clear();
        };
        return run;
    }
    bool released = false;
};

using NoiseFrame = Fixture;

} // namespace

TEST(NoiseFrameNames, FileNameStem) {
    // Only the last extension is cut, and a dot in a directory name does not count as one, with
    // either kind of slash. In "a.bmp.bmp" just the second ".bmp" goes.
    const std::pair<const char*, const char*> cases[] = {
        {"lena.bmp", "lena"},
        {"lena", "lena"},
        {"C:\\my.dir\\lena", "C:\\my.dir\\lena"},
        {"C:\\x.bmp\\lena.bmp", "C:\\x.bmp\\lena"},
        {"a.bmp.bmp", "a.bmp"},
        {"/home/u/my.dir/lena", "/home/u/my.dir/lena"},
        {"/home/u/out.d/lena.png", "/home/u/out.d/lena"},
        {"", ""},
    };
    for (auto [name, stem] : cases) {
        // Starts with leftover text to show that the result replaces the string, even when the
        // name is empty.
        std::string s = "junk";
        FileNameStem(name, s);
        EXPECT_EQ(s, stem) << name;
        EXPECT_EQ(s + FileNameExt(name), name);
    }
    // The parts are put between stem and extension; a name without an extension, as in the next
    // case, simply gets them at its end.
    EXPECT_EQ(PassFileName("C:\\out\\lena.bmp", NamePart("_A=", 1) + IterPart(2)), "C:\\out\\lena_A=1_Iter=2.bmp");
    EXPECT_EQ(PassFileName("out", NamePart("_Beta=", 2.0) + NamePart("_AlfaAdd=", 0.5) + IterPart(1)),
              "out_Beta=2_AlfaAdd=0.5_Iter=1");
    EXPECT_EQ(NamePart("_Beta=", 1e-6), "_Beta=1E-6");
}

TEST(NoiseFrameNames, ProgressArithmetic) {
    // The expected steps fit whole hundreds of the last row index, at least 1, times the number of
    // passes: 250 gives 2, times 3 is 6; 99 gives 0, raised to 1; 0 with 5 passes gives 5.
    EXPECT_EQ(TImagingProcNoise::ProgressStep(250, 3), 6);
    EXPECT_EQ(TImagingProcNoise::ProgressStep(99, 1), 1);
    EXPECT_EQ(TImagingProcNoise::ProgressStep(299, 1), 2);
    EXPECT_EQ(TImagingProcNoise::ProgressStep(0, 5), 5);
    // The hundreds alone are 1000 here, and 1000 times INT_MAX does not fit an int; the step must
    // throw rather than wrap.
    EXPECT_THROW(TImagingProcNoise::ProgressStep(100000, INT_MAX), EIntOverflow);
    // Halves go to even: 12.5 -> 12, 37.5 -> 38 (y / 8 * 100 with one pass).
    EXPECT_EQ(TImagingProcNoise::ProgressPercent(1, 0, 8, 1, 1), 12);
    EXPECT_EQ(TImagingProcNoise::ProgressPercent(3, 0, 8, 1, 1), 38);
    // The second argument is the row to count from: 13 - 10 = 3 of 8 is again 37.5, rounded to 38.
    EXPECT_EQ(TImagingProcNoise::ProgressPercent(13, 10, 8, 1, 1), 38);
    // A span of 0 must not be divided by. With fraction 0, pass 2 of 4 gives (0 + 1) / 4, which is
    // 25.
    EXPECT_EQ(TImagingProcNoise::ProgressPercent(7, 7, 0, 2, 4), 25); // one row: fraction 0
}

TEST_F(NoiseFrame, WholeImageProgressTable) {
    Fill(view.bitmap, 4, 251); // MaxY 250
    auto before = Pixels(view.bitmap);
    std::vector<int> reportedRows;
    TFilterRun run = AddPassRun(TFilterArea::Whole(), 3);
    auto row = run.Row;
    // A report comes before its row runs, so when this wrapper finds one more report than it has
    // noted, the row now starting is the reporting one. This works only while rows run one after
    // another.
    run.Row = [&](int pass, int y, int w) {
        if (progress.size() > reportedRows.size()) reportedRows.push_back(y);
        row(pass, y, w);
    };
    // The undo entry has to exist before the run, because the run writes its caption onto it at
    // the end.
    proc->PushUndo(UndoBitmap);
    proc->RunFilter(run);

    // 42 reports a pass (rows 0, 6, ..., 246), then the reset to 0.
    ASSERT_EQ(progress.size(), 3u * 42 + 1);
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < 42; ++i) {
            // The step is 2 * 3 = 6, so reports fall on rows 0 to 246, which makes 246 / 6 + 1 =
            // 42 in each pass.
            EXPECT_EQ(reportedRows[p * 42 + i], 6 * i);
            const int per = progress[p * 42 + i].second;
            EXPECT_EQ(per, static_cast<int>(std::nearbyint((6.0 * i / 250 + p) / 3 * 100)));
        }
    EXPECT_EQ(progress[42].second, 33);      // pass 2, row 0
    // Worked out: (246 / 250 + 1) / 3 * 100 = 66.1. The rows after 246 bring no report, so a pass
    // does not end on its full share.
    EXPECT_EQ(progress[2 * 42 - 1].second, 66); // pass 2, row 246
    EXPECT_EQ(progress.back().second, 0);
    EXPECT_EQ(messages.size(), 0u);
    EXPECT_EQ(pumps, 3 * 42 + 3); // reporting rows and once after every pass
    // The view is refreshed after each pass, while the image change is announced once for the run.
    EXPECT_EQ(view.updates, 3);
    EXPECT_EQ(view.imageChanges, 1);
    std::string caption;
    proc->GetUndoCaption(0, caption);
    EXPECT_EQ(caption, "Add Pass");
    EXPECT_TRUE(released);
    auto after = Pixels(view.bitmap);
    // Red gained 1, 2 and 3, so a skipped or repeated pass would give a sum other than 6.
    for (size_t i = 0; i < after.size(); ++i) ASSERT_EQ(after[i].rgbtRed, static_cast<uint8_t>(before[i].rgbtRed + 6));
}

TEST_F(NoiseFrame, EveryRowReportsOnAHundredRowImage) {
    Fill(view.bitmap, 3, 100); // MaxY 99
    TFilterRun run = AddPassRun(TFilterArea::Whole(), 1);
    proc->RunFilter(run);
    ASSERT_EQ(progress.size(), 101u);
    for (int y = 0; y <= 99; ++y) EXPECT_EQ(progress[y].second, static_cast<int>(std::nearbyint(y / 99.0 * 100))) << y;
    EXPECT_EQ(progress[1].second, 1);
    EXPECT_EQ(progress[99].second, 100);
}

TEST_F(NoiseFrame, RectangleReportsAtAbsoluteRows) {
    Fill(view.bitmap, 20, 320);
    auto before = Pixels(view.bitmap);
    std::vector<int> reportedRows;
    // Rows 10 to 309 are 300 rows, last relative index 299, so the step is 2. Reporting rows are
    // picked by image row, here the even ones from 10 to 308.
    TFilterRun run = AddPassRun(TFilterArea::Rect(5, 10, 14, 309), 1);
    auto row = run.Row;
    run.Row = [&](int pass, int y, int w) {
        if (progress.size() > reportedRows.size()) reportedRows.push_back(y);
        row(pass, y, w);
    };
    proc->RunFilter(run);
    ASSERT_EQ(reportedRows.size(), 150u);
    EXPECT_EQ(reportedRows.front(), 10);
    EXPECT_EQ(reportedRows[1], 12);
    EXPECT_EQ(reportedRows.back(), 308);
    EXPECT_EQ(progress[0].second, 0);
    // The percentage is measured inside the rectangle although the row is absolute: (12 - 10) /
    // 299 is 0.67 percent, rounded to 1, and row 308 gives 99.7, rounded to 100.
    EXPECT_EQ(progress[1].second, 1);
    EXPECT_EQ(progress[149].second, 100);
    // Exactly the rectangle changed.
    auto after = Pixels(view.bitmap);
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inside = x >= 5 && x <= 14 && y >= 10 && y <= 309;
            ASSERT_EQ(after[y * 20 + x].rgbtRed, static_cast<uint8_t>(before[y * 20 + x].rgbtRed + (inside ? 1 : 0)));
        }
}

// A rectangle starting on an odd row with S = 2: counted from the image the
// reporting rows are the even ones, counted from the rectangle its first row
// and every second one after it.
TEST_F(NoiseFrame, ReportingRowsFromTheImageOrFromTheRectangle) {
    for (bool relative : {false, true}) {
        Fill(view.bitmap, 4, 210);
        // Must be emptied along with the fresh reportedRows, since the wrapper below detects
        // reports by comparing the two sizes.
        progress.clear();
        std::vector<int> reportedRows;
        TFilterRun run = AddPassRun(TFilterArea::Rect(0, 1, 3, 201), 1);
        run.RelativeRows = relative;
        auto row = run.Row;
        run.Row = [&](int pass, int y, int w) {
            if (progress.size() > reportedRows.size()) reportedRows.push_back(y);
            row(pass, y, w);
        };
        proc->RunFilter(run);
        ASSERT_EQ(reportedRows.size(), relative ? 101u : 100u) << relative;
        EXPECT_EQ(reportedRows.front(), relative ? 1 : 2);
        EXPECT_EQ(reportedRows.back(), relative ? 201 : 200);
    }
}

// Rows counted with an offset (copies framed by a border): with S = 2 the
// reporting rows are the odd ones, and they report as the row after.
TEST_F(NoiseFrame, ReportingRowsWithAnOffset) {
    Fill(view.bitmap, 4, 210);
    std::vector<int> reportedRows;
    TFilterRun run = AddPassRun(TFilterArea::Whole(), 1);
    // With the offset, row y reports when y + 1 is a multiple of the step: 1, 3, up to 209, which
    // makes 105 rows.
    run.RowOffset = 1;
    auto row = run.Row;
    run.Row = [&](int pass, int y, int w) {
        if (progress.size() > reportedRows.size()) reportedRows.push_back(y);
        row(pass, y, w);
    };
    proc->RunFilter(run);
    ASSERT_EQ(reportedRows.size(), 105u);
    EXPECT_EQ(reportedRows.front(), 1);
    EXPECT_EQ(reportedRows.back(), 209);
    // Row 1 is reported as row 2 of a span of 209, so the offset enters the percentage as well as
    // the choice of rows.
    EXPECT_EQ(progress.front().second, TImagingProcNoise::ProgressPercent(2, 0, 209, 1, 1));
}

TEST_F(NoiseFrame, RectangleIsClippedToTheImage) {
    Fill(view.bitmap, 8, 6);
    auto before = Pixels(view.bitmap);
    TFilterRun run = AddPassRun(TFilterArea::Rect(-3, 4, 100, 50), 1);
    proc->RunFilter(run);
    // RunFilter writes the clipped rectangle back into the run, so callbacks that use run.Area see
    // valid rows and columns.
    EXPECT_EQ(run.Area.X1, 0);
    EXPECT_EQ(run.Area.X2, 7);
    EXPECT_EQ(run.Area.Y1, 4);
    EXPECT_EQ(run.Area.Y2, 5);
    auto after = Pixels(view.bitmap);
    // The image is 8 wide and the clipped area starts at row 4, so the changed pixels begin at
    // index 4 * 8 = 32.
    for (int i = 0; i < 48; ++i) EXPECT_EQ(after[i].rgbtRed, static_cast<uint8_t>(before[i].rgbtRed + (i >= 32)));

    // Wholly outside: nothing is set up or changed.
    released = false;
    TFilterRun outside = AddPassRun(TFilterArea::Rect(10, 0, 20, 3), 1);
    proc->RunFilter(outside);
    EXPECT_FALSE(released);
    EXPECT_EQ(Pixels(view.bitmap), after);
}

TEST_F(NoiseFrame, ZeroPassesStillCaptionsAndResets) {
    Fill(view.bitmap, 5, 5);
    auto before = Pixels(view.bitmap);
    proc->PushUndo(UndoBitmap);
    TFilterRun run = AddPassRun(TFilterArea::Whole(), 0);
    bool rowRan = false;
    run.Row = [&](int, int, int) { rowRan = true; };
    proc->RunFilter(run);
    EXPECT_FALSE(rowRan);
    EXPECT_EQ(Pixels(view.bitmap), before);
    // The one report is the closing reset to 0, as no row ran.
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0].second, 0);
    std::string caption;
    proc->GetUndoCaption(0, caption);
    EXPECT_EQ(caption, "Add Pass");
    EXPECT_EQ(view.imageChanges, 1);
}

TEST_F(NoiseFrame, EscStopsAtTheNextReportingRowAndKeepsTheLastPass) {
    Fill(view.bitmap, 4, 251);
    auto before = Pixels(view.bitmap);
    proc->EscPressed = true; // left over from before the run: cleared at the start
    proc->PushUndo(UndoBitmap);
    std::vector<std::vector<TRGBTriple>> afterPass;
    TFilterRun run = AddPassRun(TFilterArea::Whole(), 3);
    auto endPass = run.EndPass;
    // The snapshot is taken after the real EndPass has stored the pass, so it holds exactly what a
    // later stop has to leave behind.
    run.EndPass = [&](int p) {
        endPass(p);
        afterPass.push_back(Pixels(view.bitmap));
    };
    // Pass 1 pumps 42 times at rows and once after the pass; press Esc at
    // the fifth row pump of pass 2.
    onPump = [&](int n) {
        if (n == 43 + 5) proc->EscPressed = true;
    };
    EXPECT_THROW(proc->RunFilter(run), EAbort);
    ASSERT_EQ(messages, std::vector<std::string>{"Esc pressed"});
    EXPECT_FALSE(proc->EscPressed);
    EXPECT_EQ(afterPass.size(), 1u);
    EXPECT_EQ(Pixels(view.bitmap), afterPass[0]);
    EXPECT_NE(Pixels(view.bitmap), before);
    // Pass 1 reports 42 times. In pass 2 the fifth report is sent before the pump that sets Esc,
    // so it still counts, and the clean-up adds the reset to 0.
    EXPECT_EQ(progress.size(), 42u + 5 + 1);
    EXPECT_EQ(progress.back().second, 0);
    EXPECT_EQ(view.updates, 1);
    EXPECT_EQ(view.imageChanges, 0);
    // A non-empty start value shows that the empty caption really comes from the undo entry, which
    // an aborted run leaves without a name.
    std::string caption = "x";
    proc->GetUndoCaption(0, caption);
    EXPECT_EQ(caption, "");
    EXPECT_TRUE(released);
}

TEST_F(NoiseFrame, EscFollowedByAnotherKeyIsForgotten) {
    Fill(view.bitmap, 4, 120);
    TFilterRun run = AddPassRun(TFilterArea::Whole(), 2);
    onPump = [&](int n) {
        if (n == 3) {
            proc->EscPressed = true;  // Esc ...
            proc->EscPressed = false; // ... then another key, in the same pump
        }
        // S = 2: 60 row pumps a pass, then the pass pump (61).
        if (n == 61) proc->EscPressed = true; // during the pump after pass 1
        // The flag set in the pass pump is cleared in the next one, at row 0 of pass 2. The run
        // completes only because Esc is tested after the pumps at reporting rows, not after the
        // pump between passes.
        if (n == 62) proc->EscPressed = false;
    };
    proc->RunFilter(run);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(view.imageChanges, 1);
}

TEST_F(NoiseFrame, WithoutAHandlerOnlyThePassPumpRuns) {
    Fill(view.bitmap, 4, 300);
    proc->OnProgressNoise = nullptr;
    // Each pump sets Esc, yet the run must finish: without a handler there are no reporting rows,
    // and so no place where the flag is tested.
    onPump = [&](int) { proc->EscPressed = true; };
    TFilterRun run = AddPassRun(TFilterArea::Whole(), 3);
    run.ImageChangeNeedsHandler = true;
    proc->RunFilter(run);
    EXPECT_EQ(pumps, 3);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(view.updates, 3);
    EXPECT_EQ(view.imageChanges, 0); // only with a handler
}

TEST_F(NoiseFrame, ResultFilesPerPass) {
    Fill(view.bitmap, 6, 7);
    TFilterRun run = AddPassRun(TFilterArea::Whole(), 2);
    run.ToFile = true;
    run.OutFileName = "C:\\out\\lena.bmp";
    run.NameParts = [](int pass) { return NamePart("_A=", 1) + IterPart(pass); };
    std::vector<std::vector<TRGBTriple>> afterPass;
    auto endPass = run.EndPass;
    run.EndPass = [&](int p) {
        // Captured after the pass is stored and compared with the saved pixels below, which proves
        // that each file holds its own pass and not the one before or after.
        endPass(p);
        afterPass.push_back(Pixels(view.bitmap));
    };
    proc->RunFilter(run);
    EXPECT_EQ(io.saved, (std::vector<std::string>{"C:\\out\\lena_A=1_Iter=1.bmp", "C:\\out\\lena_A=1_Iter=2.bmp"}));
    EXPECT_EQ(io.savedPixels, afterPass);
    EXPECT_EQ(io.events, (std::vector<std::string>{"view", "view"}));
}

TEST_F(NoiseFrame, SaveFailureEndsTheRunThroughTheCleanUp) {
    Fill(view.bitmap, 6, 7);
    io.failSave = true;
    TFilterRun run = AddPassRun(TFilterArea::Whole(), 2);
    run.ToFile = true;
    run.OutFileName = "x.bmp";
    EXPECT_THROW(proc->RunFilter(run), EInOutError);
    EXPECT_TRUE(released);
    EXPECT_EQ(progress.back().second, 0);
    // The first pass had already reached the view although its file could not be written; the
    // second pass never started.
    EXPECT_EQ(view.updates, 1);
}

TEST_F(NoiseFrame, BatchRowsAgainstTheReference) {
    Fill(view.bitmap, 12, 12);
    // The reference is a copy of the pixels before filtering, so the statistics compare each pass
    // with the unfiltered image. The number is the image width.
    io.files["ref.bmp"] = {12, Pixels(view.bitmap)};
    TFilterRun run = AddPassRun(TFilterArea::Whole(), 2);
    run.CalcStat = true;
    run.OrgFileName = "ref.bmp";
    run.BatchPrefix = [](int pass) { return "1; 2; " + std::to_string(pass); };
    proc->RunFilter(run);
    ASSERT_EQ(rows.size(), 2u);
    // A reverse search limited to position 0 is a prefix test: only the start of the row is fixed,
    // the measured values after it are left open.
    EXPECT_EQ(rows[0].rfind("1; 2; 1;", 0), 0u) << rows[0];
    EXPECT_EQ(rows[1].rfind("1; 2; 2;", 0), 0u) << rows[1];
    // The reference was loaded into a bitmap of its own, once, then dropped.
    EXPECT_EQ(io.events, (std::vector<std::string>{"bitmap", "load ref.bmp", "noview", "nobitmap"}));
    EXPECT_EQ(progress.back().second, 0);
}

// The test form of the fast modified median writes "Beta; pass" rows.
TEST_F(NoiseFrame, FmvmfTestBatchRows) {
    Fill(view.bitmap, 12, 12);
    io.files["ref.bmp"] = {12, Pixels(view.bitmap)};
    proc->PushUndo(UndoBitmap);
    // Two passes with Beta 0.25; the batch rows are written without file output, as the two are
    // switched separately.
    proc->FMVMFTest(2, 1, 0.25, false, "", 1, true, "ref.bmp");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].rfind("0.25; 1;", 0), 0u) << rows[0];
    EXPECT_EQ(rows[1].rfind("0.25; 2;", 0), 0u) << rows[1];
    std::string caption;
    proc->GetUndoCaption(0, caption);
    EXPECT_EQ(caption, "FMVMF");
}

TEST_F(NoiseFrame, MissingReferenceEndsTheRunBeforeAnyPass) {
    Fill(view.bitmap, 5, 5);
    auto before = Pixels(view.bitmap);
    TFilterRun run = AddPassRun(TFilterArea::Whole(), 2);
    run.CalcStat = true;
    run.OrgFileName = "missing.bmp";
    EXPECT_THROW(proc->RunFilter(run), EInOutError);
    EXPECT_EQ(Pixels(view.bitmap), before);
    // The clean-up also runs when the reference cannot be loaded, and the last event shows that
    // the bitmap meant for it is detached again.
    EXPECT_TRUE(released);
    EXPECT_EQ(io.events.back(), "nobitmap");
}

TEST_F(NoiseFrame, ProgressStepOverflowIsReported) {
    Fill(view.bitmap, 2, 300);
    // With 300 rows the hundreds are 2, and twice INT_MAX overflows. The error must still pass
    // through the clean-up and the reset to 0, checked below.
    TFilterRun run = AddPassRun(TFilterArea::Whole(), INT_MAX);
    EXPECT_THROW(proc->RunFilter(run), EIntOverflow);
    EXPECT_TRUE(released);
    EXPECT_EQ(progress.back().second, 0);
}

TEST_F(NoiseFrame, OneRowImageReportsZeroAndRuns) {
    Fill(view.bitmap, 9, 1);
    TFilterRun run = AddPassRun(TFilterArea::Whole(), 2);
    proc->RunFilter(run);
    // Row 0 reports in both passes, as 0 and as (0 + 1) / 2 = 50 percent, followed by the reset. A
    // last row index of 0 must not lead to a division by zero.
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_EQ(progress[0].second, 0);
    EXPECT_EQ(progress[1].second, 50);
    EXPECT_EQ(Pixels(view.bitmap)[0].rgbtRed, static_cast<uint8_t>(0 + 3));
}

TEST_F(NoiseFrame, RunsOnItsOwnBitmapWithoutAView) {
    TImagingProcNoise own;
    Fill(*own.GetPxBitmap(), 4, 4);
    auto before = Pixels(*own.GetPxBitmap());
    // Area and Passes keep their defaults, the whole image and one pass, and Setup and EndPass
    // stay unset: the row works directly in the bitmap. A second pass would flip the green values
    // back and fail the check.
    TFilterRun run;
    run.Row = [&](int, int y, int) {
        auto* row = own.GetPxBitmap()->Scanline<TRGBTriple>(y);
        for (int x = 0; x < 4; ++x) row[x].rgbtGreen ^= 0xFF;
    };
    own.RunFilter(run);
    auto after = Pixels(*own.GetPxBitmap());
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i].rgbtGreen, before[i].rgbtGreen ^ 0xFF);
}

namespace {

// A 3 x 3 mean over the input copy (clamped), run through the frame, on
// copies of its own or on the frame's; beforeRow(pass, y) starts each row.
std::vector<TRGBTriple> MeanRun(TImagingProcNoise& proc, int passes, int stopRow = -1, bool frameCopies = false,
                                bool parallel = true, const std::function<void(int, int)>& beforeRow = {}) {
    // The callbacks capture these locals by reference, which holds because the run is over before
    // this function returns.
    TRGBTripleDynamicArray in, out;
    TFilterRun run;
    run.Passes = passes;
    // Rows may run in parallel since each one reads only the input copy and writes only its own
    // row of the output copy; the two change places between passes, not during one.
    run.ParallelRows = parallel;
    run.Setup = [&](const TFilterArea& a) {
        // RunFilterOnCopies fills both arrays itself, so there is nothing to load here.
        if (frameCopies) return;
        in.SetSize(a.Width(), a.Height());
        LoadArea(*proc.GetPxBitmap(), a, in, 0, 0);
        out = in;
    };
    run.Row = [&](int pass, int y, int) {
        if (beforeRow) beforeRow(pass, y);
        // Stops only in pass 2, from stopRow on, at multiples of 7. With stopRow 50 and 200 rows,
        // rows 56, 63, up to 196 would throw, so several threads can reach a stop in the same
        // pass.
        if (pass == 2 && y >= stopRow && stopRow >= 0 && y % 7 == 0) throw EFilterStop("Process stopped");
        const int mx = in.Cols() - 1, my = in.Rows() - 1;
        for (int x = 0; x <= mx; ++x) {
            int s[3] = {0, 0, 0};
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const TRGBTriple& p = in(std::clamp(x + dx, 0, mx), std::clamp(y + dy, 0, my));
                    s[0] += p.rgbtBlue;
                    s[1] += p.rgbtGreen;
                    s[2] += p.rgbtRed;
                }
            // The division truncates, and nine values of at most 255 cannot average above 255, so
            // the cast loses nothing.
            out(x, y) = TRGBTriple{uint8_t(s[0] / 9), uint8_t(s[1] / 9), uint8_t(s[2] / 9)};
        }
    };
    if (frameCopies) {
        proc.RunFilterOnCopies(run, in, out);
        return Pixels(*proc.GetPxBitmap());
    }
    // On copies of its own the filter has to store and swap itself; RunFilterOnCopies does this
    // for the other form, which therefore leaves above without an EndPass.
    run.EndPass = [&](int) {
        StoreArea(out, 0, 0, *proc.GetPxBitmap(), run.Area);
        std::swap(in, out);
    };
    proc.RunFilter(run);
    return Pixels(*proc.GetPxBitmap());
}

} // namespace

TEST_F(NoiseFrame, ParallelRowsGiveTheSameBytesForAnyThreadCount) {
    std::vector<TRGBTriple> reference;
    for (int threads : {1, 2, 3, 8}) {
        ScopedFilterThreads t(threads);
        Fill(view.bitmap, 37, 263);
        progress.clear();
        auto result = MeanRun(*proc, 3);
        // The first round, with one thread, provides the reference for the later thread counts.
        if (reference.empty()) reference = result;
        EXPECT_EQ(result, reference) << threads;
        EXPECT_EQ(progress.size(), 3u * 44 + 1) << threads; // S = 6: rows 0..258
    }
}

// The frame's copies store a pass's rows as the threads finish them; a stop
// before the pass's end, from a row or at a report after the rows, puts the
// last whole pass back.
TEST_F(NoiseFrame, CopiesKeepTheLastWholePassWhenStopped) {
    // Kept because the loop removes the handler for the row stop and has to put it back for the
    // Esc case.
    const auto handler = proc->OnProgressNoise;
    for (int threads : {1, 4})
        for (bool esc : {false, true}) {
            ScopedFilterThreads t(threads);
            Fill(view.bitmap, 16, 200); // S = 3 for 3 passes: 67 reports a pass
            // The mean ignores the pass number, so a run of one pass gives the state that a
            // stopped run of three must fall back to.
            auto pass1 = MeanRun(*proc, 1, -1, true);
            Fill(view.bitmap, 16, 200);
            messages.clear();
            proc->OnProgressNoise = esc ? handler : nullptr; // without a handler the whole pass is one block
            const int from = pumps; // 67 row pumps and one after the pass, then Esc late in pass 2
            // The pump count is never reset, so the target is relative: 68 pumps cover pass 1, and
            // the 60th of pass 2 belongs to row 59 * 3 = 177, when most rows of that pass are
            // done. The assignment also clears the flag at the other pumps.
            if (esc) onPump = [&, from](int n) { proc->EscPressed = n == from + 68 + 60; };
            EXPECT_THROW(MeanRun(*proc, 3, esc ? -1 : 50, true), EAbort);
            EXPECT_EQ(messages, std::vector<std::string>{esc ? "Esc pressed" : "Process stopped"});
            EXPECT_EQ(Pixels(view.bitmap), pass1) << threads << " " << esc;
            // The callback would otherwise stay active during the one-pass run that opens the next
            // round.
            onPump = nullptr;
        }
}

TEST_F(NoiseFrame, StopFromARowReportsTheFirstRowOnce) {
    for (int threads : {1, 4}) {
        ScopedFilterThreads t(threads);
        Fill(view.bitmap, 16, 200);
        messages.clear();
        progress.clear();
        proc->OnProgressNoise = nullptr; // the whole pass is one block
        auto pass1 = MeanRun(*proc, 1);
        Fill(view.bitmap, 16, 200);
        EXPECT_THROW(MeanRun(*proc, 3, 50), EAbort);
        // Up to 21 rows can throw in that one block, but the user must see a single message.
        EXPECT_EQ(messages, std::vector<std::string>{"Process stopped"}) << threads;
        EXPECT_EQ(Pixels(view.bitmap), pass1) << threads;
    }
}

// A stop requested from another thread while a row of pass 2 runs ends the
// run before the rows after it, on every way the rows run (one thread or
// several, copies of the filter's or the frame's, with a handler or without,
// whose pass is one block), as Esc ends it at a reporting row: "Esc pressed",
// the last whole pass, the silent abort. One asked for before the run stops
// it before its first row. Either is then done with.
TEST_F(NoiseFrame, StopRequestFromAnotherThreadEndsTheRunAtTheNextRow) {
    const auto handler = proc->OnProgressNoise;
    for (int threads : {1, 4})
        for (bool parallel : {false, true})
            for (bool frameCopies : {false, true})
                for (bool withHandler : {false, true})
                    for (int stopAt : {-1, 120}) {
                        ScopedFilterThreads t(threads);
                        const std::string what = std::to_string(threads) + (parallel ? " parallel" : "") +
                                                 (frameCopies ? " frame copies" : "") +
                                                 (withHandler ? " handler" : "") + " at " + std::to_string(stopAt);
                        proc->OnProgressNoise = withHandler ? handler : nullptr;
                        Fill(view.bitmap, 16, 200);
                        const auto before = Pixels(view.bitmap);
                        const auto pass1 = MeanRun(*proc, 1, -1, frameCopies, parallel);
                        Fill(view.bitmap, 16, 200);
                        messages.clear();
                        std::mutex mutex;
                        std::condition_variable cv;
                        // Two-way handshake: asked goes from the run to the requester, requested
                        // comes back. The atomic made says the same as requested, but rows can
                        // poll it without taking the mutex.
                        bool asked = false, requested = false;
                        std::atomic<bool> made{false};
                        std::thread requester([&] {
                            std::unique_lock<std::mutex> lock(mutex);
                            deadline::WaitOn(cv, lock, [&] { return asked; }, "the run to ask for the stop");
                            // The request comes before the flag is set, so a row that reads made
                            // as true knows that the stop is already in place.
                            proc->RequestStop();
                            made = true;
                            requested = true;
                            cv.notify_all();
                        });
                        auto askAndWait = [&] {
                            std::unique_lock<std::mutex> lock(mutex);
                            asked = true;
                            cv.notify_all();
                            deadline::WaitOn(cv, lock, [&] { return requested; }, "the other thread's request");
                        };
                        // Unlike a leftover EscPressed, which a run clears at its start, a request
                        // made beforehand has to survive until the run looks for it.
                        if (stopAt < 0) askAndWait();
                        std::atomic<int> late{0}, pass3{0}; // rows begun after the request, rows of pass 3
                        EXPECT_THROW(MeanRun(*proc, 3, -1, frameCopies, parallel,
                                             [&](int pass, int y) {
                                                 // Counted on entry, before any waiting, so row 120,
                                                 // which triggers the request itself, is not counted
                                                 // as late.
                                                 if (made.load()) late.fetch_add(1);
                                                 if (pass == 3) pass3.fetch_add(1);
                                                 if (pass != 2 || stopAt < 0 || y < stopAt) return;
                                                 // Rows before 120 have already returned. Row 120
                                                 // asks and waits; later rows on other threads are
                                                 // held until the request is made, so they cannot
                                                 // finish the pass first.
                                                 if (y == stopAt) askAndWait();
                                                 // Slow rows: the others may not all begin before the request.
                                                 else deadline::WaitUntil([&] { return made.load(); }, "the request");
                                             }),
                                     EAbort)
                            << what;
                        {
                            std::lock_guard<std::mutex> lock(mutex);
                            // If the run ended without reaching row 120, the requester would still
                            // be waiting and the join would block; setting the flag lets it
                            // finish.
                            asked = true; // the run has ended: let the requester go
                            cv.notify_all();
                        }
                        requester.join();
                        EXPECT_EQ(messages, std::vector<std::string>{"Esc pressed"}) << what;
                        EXPECT_EQ(Pixels(view.bitmap), stopAt < 0 ? before : pass1) << what;
                        // Each other thread may have passed its test just before the request.
                        EXPECT_LE(late.load(), stopAt < 0 ? 0 : threads - 1) << what;
                        EXPECT_EQ(pass3.load(), 0) << what;
                        // A request is used up by the run it ends; were it to linger, this run
                        // would be aborted as well.
                        EXPECT_NO_THROW(MeanRun(*proc, 1, -1, frameCopies, parallel)) << what;
                    }
}

TEST_F(NoiseFrame, GrayImageIsMadeTwentyFourBitFirst) {
    view.bitmap.Allocate(3, 2, Pixel8Gray);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) view.bitmap.Scanline<uint8_t>(y)[x] = static_cast<uint8_t>(40 * y + x);
    TFilterRun run = AddPassRun(TFilterArea::Whole(), 1);
    proc->RunFilter(run);
    ASSERT_EQ(view.bitmap.GetPixelFormat(), Pixel24RGB);
    auto px = Pixels(view.bitmap);
    // Index 4 is column 1 of row 1, gray 40 + 1 = 41, copied to three equal channels before the
    // filter adds 1 to red.
    EXPECT_EQ(px[4], Px(41 + 1, 41, 41));

    // An empty image: nothing runs, nothing is captioned.
    view.bitmap.FreeImage();
    bool setUp = false;
    TFilterRun empty;
    empty.Setup = [&](const TFilterArea&) { setUp = true; };
    empty.Row = [](int, int, int) {};
    proc->RunFilter(empty);
    EXPECT_FALSE(setUp);
}

TEST_F(NoiseFrame, RowBlocksRunBetweenReportingRows) {
    Fill(view.bitmap, 2, 251); // MaxY 250, 3 passes: S = 6
    std::vector<std::pair<int, int>> blocks;
    TFilterRun run;
    run.Passes = 3;
    // A run can supply Rows in place of Row and then receives whole blocks, both ends inclusive.
    run.Rows = [&](int pass, int y0, int y1) {
        if (pass == 1) blocks.push_back({y0, y1});
        // A block starts right after the report of its first row. In pass 2 at row 12 that makes
        // 42 reports from pass 1, 2 from earlier blocks and 1 of its own, 45 in all.
        EXPECT_EQ(progress.size(), static_cast<size_t>((pass - 1) * 42 + y0 / 6 + 1));
    };
    proc->RunFilter(run);
    ASSERT_EQ(blocks.size(), 42u);
    EXPECT_EQ(blocks[0], std::make_pair(0, 5));
    // The last block is cut at the image's end and has five rows instead of six.
    EXPECT_EQ(blocks[41], std::make_pair(246, 250));

    // Nobody listens: one block a pass.
    blocks.clear();
    proc->OnProgressNoise = nullptr;
    TFilterRun rect;
    rect.Area = TFilterArea::Rect(0, 3, 1, 200);
    rect.Rows = [&](int, int y0, int y1) { blocks.push_back({y0, y1}); };
    proc->RunFilter(rect);
    EXPECT_EQ(blocks, (std::vector<std::pair<int, int>>{{3, 200}}));
}

TEST_F(NoiseFrame, HandlerDroppedDuringTheRun) {
    Fill(view.bitmap, 2, 300);
    onPump = [&](int n) {
        // Dropped from within a pump, not at a pass boundary, so the frame has to look at the
        // handler again before each later report instead of relying on its state at the start.
        if (n == 2) proc->OnProgressNoise = nullptr;
    };
    TFilterRun run = AddPassRun(TFilterArea::Whole(), 2);
    proc->RunFilter(run);
    EXPECT_EQ(progress.size(), 2u); // rows 0 and 4 of the first pass (S = 4)
    // Two pumps at rows 0 and 4, then one after each pass; the pumps at reporting rows cease with
    // the handler.
    EXPECT_EQ(pumps, 2 + 2);
}

TEST(NoiseFrameNames, ShowNotImplemented) {
    std::vector<std::string> shown;
    MessageHooks h;
    h.showMessage = [&](const std::string& t) { shown.push_back(t); };
    ScopedMessageHooks hooks(h);
    // Only shows its message and returns; ending a run is left to the caller.
    ShowNotImplemented();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Sorry :(, not implemented yet");
}

// The working copies of the frame are filled and stored on the filter threads
// where the bitmap's rows stay put, one row at a time where they are mapped:
// the same bytes either way, for the whole image and for a rectangle.
TEST(FilterCopies, MappedAndHeapBitmapsGiveTheSameBytes) {
    TRGBTripleDynamicArray img(37, 23);
    uint32_t seed = 5;
    for (int y = 0; y < img.Rows(); ++y)
        for (int x = 0; x < img.Cols(); ++x) {
            // Unsigned arithmetic wraps, giving a repeatable sequence; the pixel is taken from the
            // upper three bytes.
            seed = seed * 1664525u + 1013904223u;
            img(x, y) = TRGBTriple{uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8)};
        }
    std::vector<std::vector<TRGBTriple>> results;
    for (int threads : {1, 4})
        for (bool mapped : {false, true})
            for (bool rect : {false, true}) {
                ScopedFilterThreads scoped(threads);
                TestView view;
                // Has to come before Allocate, which decides where the pixels live; the assertion
                // below makes sure that the mapped case really is one.
                if (mapped) view.bitmap.SetMemoryThreshold(1);
                view.bitmap.Allocate(img.Cols(), img.Rows(), Pixel24RGB);
                ASSERT_EQ(view.bitmap.GetLocation() == LocationMappedFile, mapped);
                for (int y = 0; y < img.Rows(); ++y)
                    std::copy(img.Row(y), img.Row(y) + img.Cols(), view.bitmap.Scanline<TRGBTriple>(y));
                TImagingProcNoise proc;
                proc.SetAttachedImaging(&view);
                if (rect) proc.WVMFRect(3, 2, 30, 20, 2, NormL1, 1, false, "", 2.0);
                else proc.WVMF(2, NormL1, 1, false, "", 2.0);
                std::vector<TRGBTriple> bytes;
                for (int y = 0; y < img.Rows(); ++y) {
                    // Each row is copied out before the next is requested, since a mapped bitmap's
                    // row pointer may not stay valid.
                    const TRGBTriple* row = view.bitmap.Scanline<TRGBTriple>(y);
                    bytes.insert(bytes.end(), row, row + img.Cols());
                }
                results.push_back(bytes);
                // Results arrive as whole image, then rectangle, so index 0 or 1 is the one-thread
                // heap result for the same area; those first two are compared with themselves.
                const size_t same = rect ? 1 : 0; // the first result of its area
                EXPECT_TRUE(results.back() == results[same]) << threads << " " << mapped << " " << rect;
            }
    EXPECT_FALSE(results[0] == results[1]); // the rectangle leaves its outside alone
}

} // namespace imagingprocnoise_test
