// Asynchronous mode of the I/O component: workers and their reuse, the
// hand-off of every entry, the view's image handed over on the view's
// thread, waiting.
#include "deadline.h"
#include "fakeview.h"
#include "httpserver.h"
#include "iotest.h"

#include "io/codecutil.h"
#include "io/imagingio.h"
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

// Helpers keep to this file when test files are compiled together.
namespace iothread_test {

using namespace sx;
using namespace iotest;
using namespace std::chrono_literals;

namespace {

// A format of the tests only, whose read waits at a gate until the test opens
// it or the component aborts, and records what it saw.
struct TGate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    int entered = 0, left = 0;
    bool onWorker = false;
    std::thread::id reader;

    void Open() {
        std::lock_guard<std::mutex> lock(m);
        open = true;
        cv.notify_all();
    }
    void WaitEntered(int n) {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(deadline::WaitOn(cv, lock, [&] { return entered >= n; }, std::to_string(n) + " reads at the gate"));
    }
    int Left() {
        std::lock_guard<std::mutex> lock(m);
        return left;
    }
};
TGate* gGate = nullptr;

void GatedRead(TStream&, TPxBitmap& bitmap, TIOParamsVals&, TPxProgressRec& progress, bool) {
    const bool onWorker = static_cast<TImagingIO*>(progress.Sender)->IsWorkerThread();
    std::unique_lock<std::mutex> lock(gGate->m);
    gGate->onWorker = onWorker;
    gGate->reader = std::this_thread::get_id();
    ++gGate->entered;
    gGate->cv.notify_all();
    // Bounded, so that a read the caller waits for fails the test instead of hanging it.
    deadline::WaitOn(gGate->cv, lock, [&] { return gGate->open || codec::Aborted(progress); },
                     "the test to open the gate or abort the read", 5s);
    if (gGate->open) Make24(bitmap, 3, 1, {0x010203, 0x040506, 0x070809});
    ++gGate->left;
    gGate->cv.notify_all();
}

constexpr TPxFileFormatId kGated = 120;
const Bytes kGrayP5 = Cat(Str("P5 2 2 255\n"), Bytes{10, 20, 30, 40});

class IOThreads : public ::testing::Test {
protected:
    void SetUp() override {
        gGate = &gate;
        AddFileFormat({.FormatId = kGated, .FullName = "Gated", .Extensions = "GTE", .ReadHook = GatedRead});
        gated = Write("gated.gte", {});
        pgm = Write("gray.pgm", kGrayP5);
    }
    void TearDown() override {
        FreeFileFormatRegistry();
        BuildFileFormatRegistry();
        for (auto& p : paths) std::remove(p.c_str());
        gGate = nullptr;
    }
    std::string Write(const std::string& name, const Bytes& data) {
        paths.push_back(TempPath("iothread-" + name));
        std::ofstream(paths.back(), std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        return paths.back();
    }
    // Asynchronous on a bare bitmap; the finish notices are counted with
    // their thread and what IsWorkerThread said there.
    void Async(TImagingIO& io) {
        io.AttachPxBitmap(&bitmap);
        io.FAsyncMode = true;
        io.OnFinishWork = [this](TImagingIO* sender) {
            std::lock_guard<std::mutex> lock(finishLock);
            ++finished;
            finishedOn = std::this_thread::get_id();
            finishedOnWorker = sender->IsWorkerThread();
        };
    }

    TGate gate;
    TPxBitmap bitmap;
    std::string gated, pgm;
    std::vector<std::string> paths;
    std::mutex finishLock;
    int finished = 0;
    std::thread::id finishedOn;
    bool finishedOnWorker = false;
};

TEST_F(IOThreads, LoadReturnsBeforeTheReadWhichRunsOnAWorker) {
    TImagingIO io;
    Async(io);
    io.LoadFromFile(gated);
    gate.WaitEntered(1);
    EXPECT_EQ(gate.Left(), 0);
    EXPECT_EQ(bitmap.GetWidth(), 0);
    EXPECT_FALSE(io.IsWorkerThread());
    gate.Open();
    io.WaitForThreads(false);
    EXPECT_EQ(gate.left, 1);
    EXPECT_TRUE(gate.onWorker);
    EXPECT_NE(gate.reader, std::this_thread::get_id());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(finishedOn, gate.reader);
    EXPECT_TRUE(finishedOnWorker);
    EXPECT_FALSE(io.Aborting);
    EXPECT_EQ(Pixels(bitmap), (std::vector<uint32_t>{0x010203, 0x040506, 0x070809}));
}

TEST_F(IOThreads, OwnBitmapOrNoAsyncModeRunsOnTheCaller) {
    gate.Open();
    for (bool ownBitmap : {true, false}) {
        SCOPED_TRACE(ownBitmap);
        TImagingIO io;
        if (!ownBitmap) io.AttachPxBitmap(&bitmap);
        io.FAsyncMode = ownBitmap;
        io.LoadFromFile(gated);
        EXPECT_EQ(gate.reader, std::this_thread::get_id());
        EXPECT_FALSE(gate.onWorker);
        EXPECT_EQ(Pixels(*io.GetPxBitmap()), (std::vector<uint32_t>{0x010203, 0x040506, 0x070809}));
    }
}

// Every kind of entry goes to a worker and ends there with its finish notice.
TEST_F(IOThreads, EveryEntryHandsOff) {
    THttpTestServer server;
    server.Route("/gray.jpg", THttpRoute::Body, 200, std::string(kGrayP5.begin(), kGrayP5.end()));
    std::string tiff = TempPath("iothread-gray.tif");
    paths.push_back(tiff);
    {
        TImagingIO io;
        io.LoadFromFile(pgm);
        io.SaveToFileTIFF(tiff);
        ASSERT_FALSE(io.Aborting) << io.LastError();
    }
    TMemoryStream in(kGrayP5), out;
    const std::string saved = TempPath("iothread-saved.pgm");
    paths.push_back(saved);
    const std::vector<uint32_t> gray{0x0A0A0A, 0x141414, 0x1E1E1E, 0x282828};
    // What a save wrote, read back on the caller.
    auto readBack = [&](const std::function<void(TImagingIO&)>& load) {
        TImagingIO io;
        load(io);
        return Pixels(*io.GetPxBitmap());
    };
    struct Case {
        const char* name;
        bool save;
        std::function<int(TImagingIO&)> call; // what the entry returned (0 for procedures)
        int returned;
    } cases[] = {
        {"file by extension", false, [&](TImagingIO& io) { return io.LoadFromFile(pgm), 0; }, 0},
        {"stream by content", false, [&](TImagingIO& io) { return io.LoadFromStream(in), 0; }, 0},
        {"TIFF pages", false, [&](TImagingIO& io) { return io.LoadFromFileTIFF(tiff); }, -1},
        {"address", false, [&](TImagingIO& io) { return io.LoadFromFile(server.Url("/gray.jpg")), 0; }, 0},
        {"save to file", true, [&](TImagingIO& io) { return io.SaveToFile(saved), 0; }, 0},
        {"save by id", true, [&](TImagingIO& io) { return io.SaveToStreamFormat(out, iffPXM), 0; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        finished = 0;
        finishedOnWorker = false;
        if (c.save) Make24(bitmap, 2, 2, gray);
        else bitmap.Allocate(1, 1, Pixel24RGB);
        TImagingIO io;
        Async(io);
        EXPECT_EQ(c.call(io), c.returned);
        io.WaitForThreads(false);
        EXPECT_FALSE(io.Aborting) << io.LastError();
        EXPECT_EQ(finished, 1);
        EXPECT_NE(finishedOn, std::this_thread::get_id());
        EXPECT_TRUE(finishedOnWorker);
        EXPECT_EQ(Pixels(bitmap), gray);
    }
    EXPECT_EQ(readBack([&](TImagingIO& io) { io.LoadFromFile(saved); }), gray);
    EXPECT_EQ(readBack([&](TImagingIO& io) { out.SetPosition(0), io.LoadFromStream(out); }), gray);
}

// The worker reads into a bitmap of its own; the view's thread takes it over
// just before the update, so a paint never meets a half-read image.
TEST_F(IOThreads, ViewGetsTheImageUpdateAndChangeOnItsOwnThread) {
    const std::string bmp = TempPath("iothread-view.bmp");
    paths.push_back(bmp);
    {
        TImagingIO io;
        Make24(*io.GetPxBitmap(), 2, 1, {0x102030, 0x405060});
        io.Params.FDpiX = io.Params.FDpiY = 150;
        io.SaveToFileBMP(bmp);
    }
    FakeView view;
    Make24(*view.bmp, 1, 1, {0xFFFFFF});
    TImagingIO io;
    io.SetAttachedImaging(&view);
    io.FAsyncMode = true;
    io.LoadFromFileBMP(bmp);
    io.WaitForThreads(false);
    EXPECT_FALSE(io.Aborting) << io.LastError();
    EXPECT_EQ(Pixels(*view.bmp), std::vector<uint32_t>{0xFFFFFF});
    EXPECT_EQ(view.updates + view.changes + view.dpiCalls, 0);
    EXPECT_EQ(view.RunPosted(), 1);
    EXPECT_EQ(Pixels(*view.bmp), (std::vector<uint32_t>{0x102030, 0x405060}));
    EXPECT_EQ(view.updates, 1);
    EXPECT_EQ(view.changes, 1);
    EXPECT_EQ(view.updatedOn, std::this_thread::get_id());
    EXPECT_EQ(view.changedOn, std::this_thread::get_id());
    EXPECT_EQ(view.dpiX, 150);

    // A read that fails before the image has a size leaves the view's image.
    const std::string broken = Write("broken.bmp", Str("BM not a bitmap"));
    io.LoadFromFileBMP(broken);
    io.WaitForThreads(false);
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(view.RunPosted(), 1);
    EXPECT_EQ(Pixels(*view.bmp), (std::vector<uint32_t>{0x102030, 0x405060}));
    EXPECT_EQ(view.updates, 2);
}

TEST_F(IOThreads, WorkersExceptionSetsAbortingAndIsWrittenOnce) {
    std::mutex m;
    std::vector<std::string> debug;
    ScopedMessageHooks hooks({.debugOutput = [&](const std::string& text) {
        std::lock_guard<std::mutex> lock(m);
        debug.push_back(text);
    }});
    TImagingIO io;
    Async(io);
    io.LoadFromFilePXM(TempPath("iothread-missing.pgm"));
    io.WaitForThreads(false);
    EXPECT_TRUE(io.Aborting);
    // The caller learns why, as a synchronous caller learns from the exception.
    EXPECT_NE(io.LastError().find("iothread-missing.pgm\". No such file or directory"), std::string::npos) << io.LastError();
    EXPECT_EQ(debug, std::vector<std::string>{"Exception in TPxIOThread.Execute"});
    EXPECT_EQ(finished, 1);
}

TEST_F(IOThreads, WaitForThreadsWithTwoWorkers) {
    TImagingIO io;
    Async(io);
    // The second starts once the first waits in its read: the two never
    // write the component's state at the same time.
    io.LoadFromFile(gated);
    gate.WaitEntered(1);
    io.LoadFromFile(gated);
    gate.WaitEntered(2);
    io.WaitForThreads(true);
    EXPECT_EQ(gate.left, 2);
    EXPECT_EQ(finished, 2);
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(bitmap.GetWidth(), 0);

    // With nothing running it returns at once, abort still set.
    io.Aborting = false;
    io.WaitForThreads(true);
    EXPECT_TRUE(io.Aborting);
}

// A worker that is done takes the next operation, of any component, instead
// of a thread started for it; one still reading is never handed another.
TEST_F(IOThreads, IdleWorkersTakeTheNextOperations) {
    TImagingIO first, second;
    Async(first);
    Async(second);
    std::set<std::thread::id> threads;
    constexpr int kLoads = 20;
    for (int k = 0; k < kLoads; ++k) {
        TImagingIO& io = k % 2 ? second : first;
        io.LoadFromFile(pgm);
        io.WaitForThreads(false);
        ASSERT_FALSE(io.Aborting) << k;
        threads.insert(finishedOn);
    }
    EXPECT_EQ(finished, kLoads);
    EXPECT_LT(threads.size(), size_t{kLoads});
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);

    first.LoadFromFile(gated);
    gate.WaitEntered(1);
    second.LoadFromFile(pgm);
    second.WaitForThreads(false);
    EXPECT_NE(finishedOn, gate.reader);
    EXPECT_EQ(gate.Left(), 0);
    gate.Open();
    first.WaitForThreads(false);
    EXPECT_EQ(finished, kLoads + 2);
}

TEST_F(IOThreads, DestroyedComponentWaitsForItsWorker) {
    auto io = std::make_unique<TImagingIO>();
    Async(*io);
    io->LoadFromFile(gated);
    std::thread opener([&] {
        gate.WaitEntered(1);
        std::this_thread::sleep_for(20ms);
        gate.Open();
    });
    io.reset();
    EXPECT_EQ(gate.left, 1);
    EXPECT_EQ(finished, 1);
    opener.join();
}

} // namespace

} // namespace iothread_test
