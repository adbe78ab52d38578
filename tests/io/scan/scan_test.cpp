// Scanning over SANE against its virtual `test` scanner: the device list,
// settings written and read back, pictures equal to scanimage's, the hand
// scanner, three-pass frames, the document feeder, cancel and failures; and
// against a backend that fails on purpose (faultybackend.c): one that hangs,
// crashes or will not cancel costs a message, never the program.
#include "sanetest.h"

#include "deadline.h"

#include "../iotest.h"
#include "core/pxbitmap.h"
#include "io/imagingio.h"
#include "io/scan/sane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Helpers keep to this file when test files are compiled together.
namespace scan_test {

using namespace sx;
using namespace sanetest;

class ScanTest : public ::testing::Test {
protected:
    TSaneConfig sane{"scan_"};
};

namespace {

TRgbImage Picture(TPxBitmap& b) { return {b.GetWidth(), b.GetHeight(), iotest::Pixels(b)}; }

// A 3 x 2 image the failed scans must leave alone.
void Sentinel(TPxBitmap& b) { iotest::Make24(b, 3, 2, {1, 2, 3, 4, 5, 6}); }

// True when this process has no child left, running or unreaped: every
// scanner helper has been ended.
bool NoChildLeft() {
    siginfo_t info{};
    return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD;
}

// The failing backend as the only one: dll.conf names it, and the helper's
// SANE library finds it in the folder fakesane beside this program.
class TFaultyBackend {
public:
    TFaultyBackend() : sane_("faulty_", "faulty\n") {
        std::string exe(4096, '\0');
        exe.resize(static_cast<size_t>(std::max<ssize_t>(0, readlink("/proc/self/exe", exe.data(), exe.size() - 1))));
        const char* old = std::getenv("LD_LIBRARY_PATH");
        if (old) old_ = old;
        had_ = old != nullptr;
        ::setenv("LD_LIBRARY_PATH", (fs::path(exe).parent_path() / "fakesane").c_str(), 1);
    }
    ~TFaultyBackend() {
        if (had_)
            ::setenv("LD_LIBRARY_PATH", old_.c_str(), 1);
        else
            ::unsetenv("LD_LIBRARY_PATH");
    }
    TFaultyBackend(const TFaultyBackend&) = delete;
    TFaultyBackend& operator=(const TFaultyBackend&) = delete;

private:
    TSaneConfig sane_;
    bool had_ = false;
    std::string old_;
};

// Short enough for the tests that wait it out, long enough for a loaded machine.
constexpr int kTestResponseTimeoutMs = 2000;

} // namespace

TEST_F(ScanTest, SourcesAndSelectionByName) {
    TImagingIO io;
    TPxTWainParams& p = io.FTWainParams;
    ASSERT_EQ(p.GetSourceCount(), 2) << p.FLastMessage;
    EXPECT_EQ(p.GetSourceName(0), "test:0");
    EXPECT_EQ(p.GetSourceName(1), "test:1");
    EXPECT_EQ(p.GetSourceName(2), "");
    EXPECT_EQ(p.GetSourceName(-1), "");

    const struct {
        const char* name;
        bool found;
        int selected;
    } cases[] = {
        {"TEST", true, 0}, {"test:1", true, 1}, {"Frontend-TESTER", true, 0}, {"nosuch", false, 0}, {"test:12", false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(p.SelectSourceByName(c.name), c.found) << c.name;
        EXPECT_EQ(p.GetSelectedSource(), c.selected) << c.name;
    }

    // The chooser the application installs: it sees the names and the
    // current index; cancelling keeps the selection.
    std::vector<std::string> offered;
    int answer = 1;
    ScanSourceChooser = [&](const std::vector<std::string>& names, int current) {
        offered = names;
        EXPECT_EQ(current, io.FTWainParams.GetSelectedSource());
        return answer;
    };
    EXPECT_TRUE(io.SelectAcquireSource());
    EXPECT_EQ(offered, (std::vector<std::string>{"test:0", "test:1"}));
    EXPECT_EQ(p.GetSelectedSource(), 1);
    answer = -1;
    EXPECT_FALSE(io.SelectAcquireSource());
    EXPECT_EQ(p.GetSelectedSource(), 1);
    ScanSourceChooser = nullptr;

    p.SetAppProductName(std::string(40, 'x'));
    EXPECT_EQ(p.GetAppProductName(), std::string(32, 'x'));
}

// Settings go to the device and come back as it kept them; the next scan
// uses them.
TEST_F(ScanTest, UpdateSourceReadsBackWhatTheDeviceKept) {
    TImagingIO io;
    TPxTWainParams& p = io.FTWainParams;
    EXPECT_EQ(p.GetXResolution().Low(), 1);
    EXPECT_EQ(p.GetXResolution().High(), 1200);
    // The test scanner has no lineart mode: gray at depth 1 stands in.
    ASSERT_EQ(p.GetPixelType().Count(), 3);
    EXPECT_EQ(p.GetPixelType().Current(), 1);
    EXPECT_EQ(p.GetBitDepth().Current(), 8);
    EXPECT_NEAR(p.GetPhysicalWidth(), 200 / 25.4, 1e-9);
    EXPECT_FALSE(p.GetFeederEnabled());

    const struct {
        double asked, kept;
    } resolutions[] = {{150, 150}, {5000, 1200}, {75, 75}};
    for (const auto& r : resolutions) {
        p.GetXResolution().SetCurrent(r.asked);
        EXPECT_TRUE(p.UpdateSource()) << p.FLastMessage;
        EXPECT_EQ(p.GetXResolution().Current(), r.kept) << r.asked;
        EXPECT_EQ(p.GetYResolution().Current(), r.kept) << r.asked;
    }
    // The frame reads as the device's scan area before it is switched on.
    EXPECT_NEAR(p.GetAcquireFrame(2), 80 / 25.4, 1e-6);
    EXPECT_NEAR(p.GetAcquireFrame(3), 100 / 25.4, 1e-6);
    p.GetXResolution().SetCurrent(150);
    p.GetPixelType().SetCurrent(5); // above 2: colour
    p.SetAcquireFrameEnabled(true);
    for (int side = 0; side < 4; ++side) p.SetAcquireFrame(side, side < 2 ? 0 : 1); // one inch square
    ASSERT_TRUE(p.UpdateSource()) << p.FLastMessage;
    EXPECT_EQ(p.GetPixelType().Current(), 2);
    EXPECT_NEAR(p.GetAcquireFrame(2), 1, 1 / 25.4);
    ASSERT_TRUE(io.Acquire()) << io.LastError();
    EXPECT_EQ(io.GetPxBitmap()->GetPixelFormat(), Pixel24RGB);
    EXPECT_EQ(io.Params.FDpiX, 150);
    EXPECT_EQ(io.Params.FSamplesPerPixel, 3);
    EXPECT_NEAR(io.Params.FWidth, 150, 3);
    EXPECT_NEAR(io.Params.FHeight, 150, 3);
}

// Our pictures equal scanimage's with the same options, in every mode,
// depth and kind of scanner the test backend simulates.
TEST_F(ScanTest, PicturesMatchScanimage) {
    if (!HaveScanimage()) GTEST_SKIP() << "scanimage is not installed";
    const auto deadline = ScanimageDeadline();
    const struct {
        int pixelType, depth;
        const char* picture;
        std::vector<std::pair<std::string, std::string>> extra;
        TPxBitmapPixelFormat format;
        int bits, samples;
    } cases[] = {
        {2, 8, "Color pattern", {}, Pixel24RGB, 8, 3},
        {2, 16, "Color pattern", {}, Pixel24RGB, 8, 3},
        {1, 8, "Color pattern", {}, Pixel24RGB, 8, 1},
        {1, 16, "Grid", {}, Pixel24RGB, 8, 1},
        {0, 1, "Grid", {}, Pixel1Bit, 1, 1},
        {0, 1, "Color pattern", {}, Pixel1Bit, 1, 1},
        {2, 8, "Color pattern", {{"three-pass", "yes"}}, Pixel24RGB, 8, 3},
        {2, 8, "Color pattern", {{"three-pass", "yes"}, {"three-pass-order", "GBR"}}, Pixel24RGB, 8, 3},
        {1, 8, "Grid", {{"hand-scanner", "yes"}}, Pixel24RGB, 8, 1},
        {2, 8, "Color pattern", {{"hand-scanner", "yes"}, {"three-pass", "yes"}}, Pixel24RGB, 8, 3},
    };
    for (const auto& c : cases) {
        std::string options = std::string("--mode ") + (c.pixelType == 2 ? "Color" : "Gray") +
                              " --depth " + std::to_string(c.depth) + " --resolution 75 --test-picture '" + c.picture + "'";
        for (const auto& [name, value] : c.extra) options += " --" + name + "=" + value;
        SCOPED_TRACE(options);
        TRgbImage want;
        ASSERT_TRUE(Scanimage("test:0", options, sane.Dir(), want, deadline)) << "scanimage failed or ran out of time";

        TImagingIO io;
        TPxTWainParams& p = io.FTWainParams;
        p.GetPixelType().SetCurrent(c.pixelType);
        if (c.pixelType > 0) p.GetBitDepth().SetCurrent(c.depth);
        p.GetXResolution().SetCurrent(75);
        p.FOptionTexts = {{"test-picture", c.picture}};
        p.FOptionTexts.insert(p.FOptionTexts.end(), c.extra.begin(), c.extra.end());
        ASSERT_TRUE(io.Acquire()) << io.LastError();
        EXPECT_EQ(io.LastError(), "");
        TPxBitmap& got = *io.GetPxBitmap();
        EXPECT_EQ(got.GetPixelFormat(), c.format);
        EXPECT_EQ(io.Params.FBitsPerSample, c.bits);
        EXPECT_EQ(io.Params.FSamplesPerPixel, c.samples);
        EXPECT_EQ(io.Params.FDpiX, 75);
        EXPECT_EQ(io.Params.FDpiY, 75);
        EXPECT_EQ(io.Params.FWidth, want.width);
        EXPECT_EQ(io.Params.FHeight, want.height);
        const TRgbImage ours = Picture(got);
        EXPECT_EQ(ours.width, want.width);
        EXPECT_EQ(ours.height, want.height);
        EXPECT_TRUE(ours.px == want.px);
    }
}

// The test scanner's default picture at depth 1: every pixel bit 0, our black.
TEST_F(ScanTest, SolidBlackLineartIsAllZeroBits) {
    TImagingIO io;
    io.FTWainParams.GetPixelType().SetCurrent(0);
    ASSERT_TRUE(io.Acquire()) << io.LastError();
    TPxBitmap& b = *io.GetPxBitmap();
    ASSERT_EQ(b.GetPixelFormat(), Pixel1Bit);
    ASSERT_GT(b.GetWidth(), 8);
    for (int y = 0; y < b.GetHeight(); ++y)
        for (int i = 0; i < b.GetWidth() / 8; ++i) ASSERT_EQ(b.Scanline(y)[i], 0) << y << "," << i;
}

// The feeder gives ten pages and then has no more documents: a multi-image
// acquisition hands over all ten; a single one takes the first; an empty
// start reports it.
TEST_F(ScanTest, DocumentFeeder) {
    TImagingIO io;
    TPxTWainParams multi(&io, true);
    EXPECT_TRUE(multi.GetFeederEnabled());
    multi.GetXResolution().SetCurrent(25);
    multi.FOptionTexts = {{"test-picture", "Grid"}};
    int pages = 0;
    TPxBitmap unused;
    TPxProgressRec progress;
    TIOParamsVals record(nullptr);
    const auto arrived = [&](TPxBitmap& page, TIOParamsVals*& params) {
        ++pages;
        EXPECT_EQ(page.GetWidth(), 78); // 80 mm at 25 dpi
        params = &record;
    };
    ASSERT_TRUE(TWainAcquire(unused, true, multi, progress, io.Params, arrived)) << multi.FLastMessage;
    EXPECT_EQ(pages, 10);
    EXPECT_EQ(record.FDpiX, 25);
    EXPECT_EQ(record.FWidth, 78);
    EXPECT_EQ(multi.FLastMessage, "");

    // A flatbed in multi-image mode gives its one page.
    multi.SetFeederEnabled(false);
    pages = 0;
    ASSERT_TRUE(TWainAcquire(unused, true, multi, progress, io.Params, arrived)) << multi.FLastMessage;
    EXPECT_EQ(pages, 1);

    // Single mode on the feeder: one page, the rest left in it.
    io.FTWainParams.SetFeederEnabled(true);
    io.FTWainParams.GetXResolution().SetCurrent(25);
    ASSERT_TRUE(io.Acquire()) << io.LastError();
    EXPECT_EQ(io.GetPxBitmap()->GetWidth(), 78);
    EXPECT_EQ(io.Params.FDpiX, 25);
}

// One page of a multi-image acquisition through the component: a handler
// that takes it keeps it from the target and names no record.
// OnLinesArrived hears a page's lines in order as they come, each already
// as it ends up; a three-pass scanner tells each colour frame from its first
// line; a hand scanner, which does not know its length, tells nothing.
TEST_F(ScanTest, LinesAreToldAsTheyArrive) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> extra;
        int frames;
    } cases[] = {
        {"one pass", {}, 1},
        {"three-pass", {{"three-pass", "yes"}}, 3},
        {"hand scanner", {{"hand-scanner", "yes"}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TImagingIO io;
        TPxTWainParams& p = io.FTWainParams;
        p.GetPixelType().SetCurrent(2);
        p.GetXResolution().SetCurrent(50);
        // Reads of a kilobyte: many steps to a page.
        p.FOptionTexts = {{"test-picture", "Color pattern"}, {"read-limit", "yes"}, {"read-limit-size", "1024"}};
        p.FOptionTexts.insert(p.FOptionTexts.end(), c.extra.begin(), c.extra.end());
        std::vector<std::pair<int, int>> told;
        std::vector<std::vector<uint8_t>> rows; // each line as it was told
        p.OnLinesArrived = [&](const TPxBitmap& page, int first, int end) {
            told.emplace_back(first, end);
            rows.resize(static_cast<size_t>(page.GetHeight()));
            for (int y = first; y < end; ++y) {
                const auto* line = static_cast<const uint8_t*>(page.GetScanline(y));
                rows[size_t(y)].assign(line, line + 3 * page.GetWidth());
            }
        };
        ASSERT_TRUE(io.Acquire()) << io.LastError();
        if (c.frames == 0) {
            EXPECT_TRUE(told.empty());
            continue;
        }
        TPxBitmap& got = *io.GetPxBitmap();
        const int h = got.GetHeight();
        int frames = 0, next = h;
        for (const auto& [first, end] : told) {
            if (next == h && first == 0) {
                ++frames;
                next = 0;
            }
            EXPECT_EQ(first, next);
            EXPECT_GT(end, first);
            next = end;
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(next, h);
        EXPECT_GT(told.size(), size_t(3 * c.frames)) << "told only at the ends";
        for (int y = 0; y < h; ++y) {
            const auto* line = static_cast<const uint8_t*>(got.GetScanline(y));
            ASSERT_TRUE(std::equal(rows[size_t(y)].begin(), rows[size_t(y)].end(), line)) << y;
        }
    }
}

TEST_F(ScanTest, AcquireBitmapArrivedAndOnAcquireBitmap) {
    for (bool handle : {true, false}) {
        SCOPED_TRACE(handle);
        TImagingIO io;
        Sentinel(*io.GetPxBitmap());
        TPxBitmap page;
        page.Allocate(4, 5, Pixel24RGB);
        int calls = 0;
        io.OnAcquireBitmap = [&](TImagingIO* sender, TPxBitmap& b, bool& handled) {
            EXPECT_EQ(sender, &io);
            EXPECT_EQ(&b, &page);
            ++calls;
            handled = handle;
        };
        TIOParamsVals* params = nullptr;
        io.AcquireBitmapArrived(page, params);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(params, handle ? nullptr : &io.Params);
        EXPECT_EQ(io.GetPxBitmap()->GetWidth(), handle ? 3 : 4);
    }
}

// A cancelled or failed scan returns false with the reason and leaves the
// target and the record as they were.
TEST_F(ScanTest, CancelAndFailuresLeaveTheTarget) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> options;
        bool cancel;
        std::string message;
    } cases[] = {
        {"cancel", {}, true, "Operation was canceled"},
        {"jam", {{"read-return-value", "SANE_STATUS_JAMMED"}}, false, "Document feeder jammed"},
        {"bad option", {{"no-such-option", "1"}}, false, "the scanner has no active option 'no-such-option'"},
        {"bad value", {{"mode", "Sepia"}}, false, "option 'mode' = 'Sepia': Invalid argument"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TImagingIO io;
        Sentinel(*io.GetPxBitmap());
        io.Params.FDpiX = 33;
        io.FTWainParams.GetPixelType().SetCurrent(2);
        io.FTWainParams.FOptionTexts = c.options;
        int reports = 0;
        io.OnProgress = [&](void*, int percent) {
            if (percent < 100) ++reports;
            if (c.cancel) io.Aborting = true;
        };
        EXPECT_FALSE(io.Acquire());
        EXPECT_EQ(io.LastError(), c.message);
        EXPECT_EQ(io.GetPxBitmap()->GetWidth(), 3);
        EXPECT_EQ(iotest::Pixels(*io.GetPxBitmap()), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(io.Params.FDpiX, 33);
        if (c.cancel) { EXPECT_EQ(reports, 1); }
    }
}

// Without a backend every operation returns false and shows nothing.
TEST(ScanNoBackend, EveryOperationReturnsFalse) {
    TSaneConfig none("none_", "");
    TImagingIO io;
    Sentinel(*io.GetPxBitmap());
    TPxTWainParams& p = io.FTWainParams;
    ScanSourceChooser = [](const std::vector<std::string>&, int) { return 0; };
    EXPECT_EQ(p.GetSourceCount(), 0);
    EXPECT_FALSE(p.SelectSourceByName("test"));
    EXPECT_FALSE(io.SelectAcquireSource());
    EXPECT_FALSE(p.UpdateSource());
    EXPECT_EQ(p.GetPixelType().Count(), 0);
    EXPECT_FALSE(io.Acquire());
    EXPECT_EQ(io.LastError(), "No scanner found");
    EXPECT_EQ(io.GetPxBitmap()->GetWidth(), 3);
    ScanSourceChooser = nullptr;
}

// In asynchronous mode Acquire hands the scan to a worker and returns true
// at once; the finish event comes from the worker once the page is in.
TEST_F(ScanTest, AsynchronousAcquireReturnsBeforeTheScanEnds) {
    TPxBitmap target;
    Sentinel(target);
    TImagingIO io;
    io.AttachPxBitmap(&target);
    io.FAsyncMode = true;
    std::atomic<bool> returned = false, scannedBeforeReturn = false;
    std::atomic<int> finishes = 0;
    std::atomic<bool> finishedOnWorker = false;
    const auto caller = std::this_thread::get_id();
    io.OnProgress = [&](void*, int) {
        // The scan waits here until the call has returned.
        if (!deadline::WaitUntil([&] { return returned.load(); }, "Acquire to return")) scannedBeforeReturn = true;
    };
    io.OnFinishWork = [&](TImagingIO* sender) {
        ++finishes;
        finishedOnWorker = std::this_thread::get_id() != caller && sender->IsWorkerThread();
    };
    EXPECT_TRUE(io.Acquire());
    returned = true;
    io.WaitForThreads(false);
    EXPECT_FALSE(scannedBeforeReturn);
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(finishedOnWorker);
    EXPECT_FALSE(io.Aborting) << io.LastError();
    EXPECT_NE(iotest::Pixels(target), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_GT(target.GetWidth(), 3);
}

// A backend that hangs, crashes or stops sending ends with "the scanner
// stopped responding" after the time-out; a cancel ends the scan even when
// the backend is stuck or will not cancel (its helper is killed a second
// later). Either way the target and the record stay as they were, and no
// helper process is left behind.
TEST_F(ScanTest, BackendFaultsEndInAMessageAndLeaveTheTarget) {
    TFaultyBackend backend;
    const struct {
        const char* device;
        bool cancel;
        std::string message;
    } cases[] = {
        {"faulty:lines", false, ""},
        {"faulty:crash-open", false, "the scanner stopped responding"},
        {"faulty:hang-read", false, "the scanner stopped responding"},
        {"faulty:crash-read", false, "the scanner stopped responding"},
        {"faulty:hang-read", true, "Operation was canceled"},
        {"faulty:hang-cancel", true, "Operation was canceled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.device) + (c.cancel ? ", cancelled" : ""));
        TImagingIO io;
        Sentinel(*io.GetPxBitmap());
        io.Params.FDpiX = 33;
        TPxTWainParams& p = io.FTWainParams;
        p.SetSourceDevice(c.device);
        p.FResponseTimeoutMs = kTestResponseTimeoutMs;
        int reports = 0;
        io.OnProgress = [&](void*, int percent) {
            if (percent < 100) ++reports;
            if (c.cancel) io.Aborting = true;
        };
        const bool ok = io.Acquire();
        EXPECT_EQ(ok, c.message.empty());
        EXPECT_EQ(io.LastError(), c.message);
        if (ok) {
            // The backend's page: 16 x 64, gray rows of 0x40 + row.
            ASSERT_EQ(io.GetPxBitmap()->GetWidth(), 16);
            ASSERT_EQ(io.GetPxBitmap()->GetHeight(), 64);
            EXPECT_EQ(iotest::Pixels(*io.GetPxBitmap())[16 * 5], 0x454545u);
        } else {
            EXPECT_EQ(iotest::Pixels(*io.GetPxBitmap()), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
            EXPECT_EQ(io.Params.FDpiX, 33);
        }
        if (c.cancel) {
            EXPECT_EQ(reports, 1);
        }
        EXPECT_TRUE(NoChildLeft());
    }
    // Reading the capabilities of a device that fails to open (a hang in a
    // request as against one in the middle of a page above).
    for (const char* device : {"faulty:hang-open", "faulty:crash-open"}) {
        SCOPED_TRACE(device);
        TImagingIO io;
        TPxTWainParams& p = io.FTWainParams;
        p.SetSourceDevice(device);
        p.FResponseTimeoutMs = kTestResponseTimeoutMs;
        EXPECT_FALSE(p.UpdateSource());
        EXPECT_EQ(p.FLastMessage, "the scanner stopped responding");
        EXPECT_TRUE(NoChildLeft());
    }
}

// Esc from another thread, as the workbench sends it to an asynchronous
// acquisition (again until the scan has ended), ends a scan whose backend has
// stopped sending in the middle of a page or never finishes opening the device.
TEST_F(ScanTest, AsynchronousCancelStopsAStuckBackend) {
    TFaultyBackend backend;
    for (const bool midPage : {true, false}) {
        SCOPED_TRACE(midPage ? "hang-read" : "hang-open");
        TPxBitmap target;
        Sentinel(target);
        TImagingIO io;
        io.AttachPxBitmap(&target);
        io.FAsyncMode = true;
        io.FTWainParams.SetSourceDevice(midPage ? "faulty:hang-read" : "faulty:hang-open");
        // Longer than the test waits: only the cancel can end this scan in time
        // (a time-out would say "the scanner stopped responding").
        io.FTWainParams.FResponseTimeoutMs = 2 * static_cast<int>(deadline::kWait.count());
        std::atomic<bool> progressed = false, finished = false;
        io.OnProgress = [&](void*, int percent) {
            if (percent < 100) progressed = true;
        };
        io.OnFinishWork = [&](TImagingIO*) { finished = true; };
        ASSERT_TRUE(io.Acquire());
        if (midPage) {
            const bool started = deadline::WaitUntil([&] { return progressed.load(); }, "a line of the page");
            io.Aborting = true;
            ASSERT_TRUE(started);
        }
        ASSERT_TRUE(deadline::WaitUntil(
            [&] {
                io.Aborting = true;
                return finished.load();
            },
            "the cancelled scan to finish"));
        io.WaitForThreads(false);
        EXPECT_EQ(io.LastError(), "Operation was canceled");
        EXPECT_EQ(iotest::Pixels(target), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
        EXPECT_TRUE(NoChildLeft());
    }
}

} // namespace scan_test
