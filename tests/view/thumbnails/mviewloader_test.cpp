// Deferred loads of the thumbnail view: real files, real I/O workers, and a
// slow format of the tests whose reads can be counted, made long and made
// deaf to the abort. The events the loads post are delivered by processing
// the event queue.
#include "mviewtestutil.h"

#include "deadline.h"

#include "core/pxbitmap.h"
#include "io/codecutil.h"
#include "io/formats.h"
#include "io/imagingio.h"
#include "io/mio/pxmio.h"
#include "platform/messages.h"
#include "platform/streams.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace sx;
using namespace sx::test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Reads of the slow format: how many run, the most at once, how many began
// and how many stopped at the abort; each read first waits until hold reads
// have run at once and, while closed is set, until the test opens it.
struct TSlowReads {
    std::mutex m;
    int running = 0, most = 0, started = 0, aborted = 0, hold = 0;
    bool closed = false;
    int Running() {
        std::lock_guard<std::mutex> lock(m);
        return running;
    }
    int Started() {
        std::lock_guard<std::mutex> lock(m);
        return started;
    }
    int Most() {
        std::lock_guard<std::mutex> lock(m);
        return most;
    }
    int Aborted() {
        std::lock_guard<std::mutex> lock(m);
        return aborted;
    }
    bool Held() {
        std::lock_guard<std::mutex> lock(m);
        return most < hold || closed;
    }
    void Close(bool c) {
        std::lock_guard<std::mutex> lock(m);
        closed = c;
    }
    void Reset() {
        std::lock_guard<std::mutex> lock(m);
        running = most = started = aborted = hold = 0;
        closed = false;
    }
} gSlow;

// A slow file holds "width height ms deaf": after its hold the read takes ms
// in steps of 2 ms, reporting progress, and stops at the abort unless deaf.
// A read that was not stopped gives a green picture of width x height. The
// bounds on the hold only end a test that fails.
void SlowRead(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress, bool) {
    std::string text(static_cast<size_t>(stream.Size()), '\0');
    stream.ReadBuffer(text.data(), static_cast<int64_t>(text.size()));
    int w = 0, h = 0, ms = 0, deaf = 0;
    std::sscanf(text.c_str(), "%d %d %d %d", &w, &h, &ms, &deaf);
    {
        std::lock_guard<std::mutex> lock(gSlow.m);
        ++gSlow.started;
        gSlow.most = std::max(gSlow.most, ++gSlow.running);
    }
    deadline::WaitUntil([] { return !gSlow.Held(); }, "the test to let the slow read go on");
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end && (deaf || !codec::Aborted(progress))) {
        std::this_thread::sleep_for(2ms);
        codec::Report(progress, 50);
    }
    const bool aborted = codec::Aborted(progress);
    if (!aborted) {
        bitmap.Allocate(w, h, Pixel24RGB);
        bitmap.Fill(0x00FF00);
        params.FWidth = w;
        params.FHeight = h;
    }
    std::lock_guard<std::mutex> lock(gSlow.m);
    gSlow.aborted += aborted && Clock::now() < end;
    --gSlow.running;
}

constexpr TPxFileFormatId kSlow = 160;

using deadline::PumpUntil;

bool HasPicture(TImagingMView& v, int index) { return v.GetEntry(index)->Picture != nullptr; }

bool AllHavePictures(TImagingMView& v, int first, int last) {
    for (int i = first; i <= last; ++i)
        if (!HasPicture(v, i)) return false;
    return true;
}

bool Idle(TImagingMView& v) { return v.QueuedLoads().empty() && v.RunningLoadTags().empty(); }

int StoredWidth(TImagingMView& v, int index) { return v.PictureStore().GetImageWidth(v.GetEntry(index)->Picture); }
int StoredHeight(TImagingMView& v, int index) {
    return v.PictureStore().GetImageHeight(v.GetEntry(index)->Picture);
}

// A 320 x 210 client: three columns of 100 x 100 cells, two rows visible
// (images 0..5); scrolled down by 208 the rows of images 6..11.
struct LoaderHost : MViewHost {
    LoaderHost() : MViewHost(320, 210) {
        view->SetScrollBars(ssNone);
        view->SetGridWidth(-1);
    }
    void Add(const std::string& file) {
        view->InsertImage(view->GetImageCount());
        view->SetImageSourceFile(view->GetImageCount() - 1, file);
    }
};

class MViewLoader : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        AddFileFormat({.FormatId = kSlow, .FullName = "Slow", .Extensions = "SLW", .ReadHook = SlowRead});
        gSlow.Reset();
    }
    void TearDown() override {
        FreeFileFormatRegistry();
        BuildFileFormatRegistry();
    }
    std::string Slow(const std::string& name, int w, int h, int ms, bool deaf = false) {
        const std::string path = dir.filePath(QString::fromStdString(name + ".slw")).toStdString();
        std::ofstream(path) << w << " " << h << " " << ms << " " << (deaf ? 1 : 0) << "\n";
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(MViewLoader, PoolZeroLoadsWhilePaintingAndTheSelectedImageIsNeverQueued) {
    for (int pool : {0, 5}) {
        LoaderHost h;
        h.view->ThreadPoolSize = pool;
        for (int i = 0; i < 9; ++i) h.view->InsertImage(i);
        // Selected while it had no file: it is painted without a picture.
        h.view->SetSelectedImage(1);
        for (int i = 0; i < 9; ++i) h.view->SetImageSourceFile(i, Slow("p" + std::to_string(i), 40, 30, 5));
        h.Grab();
        EXPECT_TRUE(HasPicture(*h.view, 1)) << pool;
        for (int i : {0, 2, 3, 4, 5}) EXPECT_EQ(HasPicture(*h.view, i), pool == 0) << pool << " image " << i;
        const std::vector<int> queued = h.view->QueuedLoads(), tags = h.view->RunningLoadTags();
        EXPECT_EQ(std::count(queued.begin(), queued.end(), 1) + std::count(tags.begin(), tags.end(), 1), 0);
        ASSERT_TRUE(PumpUntil([&] { return AllHavePictures(*h.view, 0, 5) && Idle(*h.view); }, "pictures 0 to 5 loaded")) << pool;
        for (int i = 6; i < 9; ++i) EXPECT_FALSE(HasPicture(*h.view, i)) << pool; // never visible
        EXPECT_EQ(gSlow.Started(), 6) << pool;
        gSlow.Reset();
    }
}

TEST_F(MViewLoader, AtMostThreadPoolSizeReadsRunAtOnce) {
    for (int pool : {1, 2, 5}) {
        gSlow.Reset();
        {
            std::lock_guard<std::mutex> lock(gSlow.m);
            gSlow.hold = std::min(pool, 6); // no read ends before the pool is full
        }
        LoaderHost h;
        h.view->ThreadPoolSize = pool;
        for (int i = 0; i < 9; ++i) h.Add(Slow("b" + std::to_string(i), 20 + i, 10, 10));
        h.Grab();
        ASSERT_TRUE(PumpUntil([&] { return AllHavePictures(*h.view, 0, 5) && Idle(*h.view); }, "pictures 0 to 5 loaded")) << pool;
        EXPECT_EQ(gSlow.Most(), std::min(pool, 6)) << pool;
        EXPECT_EQ(gSlow.Started(), 6) << pool;
        for (int i = 0; i < 6; ++i) EXPECT_EQ(StoredWidth(*h.view, i), 20 + i) << pool;
    }
}

TEST_F(MViewLoader, ScrolledAwayLoadsAreDroppedOrAbortedAndComeBack) {
    std::mutex linesLock;
    std::vector<std::string> lines;
    MessageHooks capture;
    capture.debugOutput = [&](const std::string& text) {
        std::lock_guard<std::mutex> lock(linesLock);
        lines.push_back(text);
    };
    ScopedMessageHooks hooks(capture);
    LoaderHost h;
    h.view->ThreadPoolSize = 1;
    std::vector<std::string> files;
    for (int i = 0; i < 12; ++i) files.push_back(Slow("s" + std::to_string(i), 8, 6, i < 6 ? 3000 : 5));
    for (const std::string& f : files) h.Add(f);
    h.Grab();
    ASSERT_TRUE(PumpUntil([&] { return gSlow.Started() == 1; }, "the first read to start"));
    EXPECT_EQ(h.view->RunningLoadTags(), std::vector<int>{0});
    EXPECT_EQ(h.view->QueuedLoads(), (std::vector<int>{1, 2, 3, 4, 5}));

    h.view->SetViewY(208);
    h.Grab();
    // The running load is told to abort; the queued ones are gone.
    EXPECT_EQ(h.view->RunningLoadTags().front(), -2);
    for (int i : h.view->QueuedLoads()) EXPECT_GE(i, 6);
    ASSERT_TRUE(PumpUntil([&] { return AllHavePictures(*h.view, 6, 11) && Idle(*h.view); }, "pictures 6 to 11 loaded"));
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(HasPicture(*h.view, i)) << i;
    EXPECT_EQ(gSlow.Started(), 7);
    {
        std::lock_guard<std::mutex> lock(linesLock);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Aborting " + files[0]), 1);
    }

    // Back in view, the images are queued again.
    for (int i = 0; i < 6; ++i) Slow("s" + std::to_string(i), 8, 6, 5);
    h.view->SetViewY(0);
    h.Grab();
    EXPECT_FALSE(h.view->QueuedLoads().empty() && h.view->RunningLoadTags().empty());
    ASSERT_TRUE(PumpUntil([&] { return AllHavePictures(*h.view, 0, 5) && Idle(*h.view); }, "pictures 0 to 5 loaded"));
}

TEST_F(MViewLoader, FinishedLoadsStoreThumbnailsOrThePlaceholder) {
    // A JPEG decoded reduced records its full size, other formats the size read.
    auto save = [&](const std::string& name, int w, int h) {
        const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
        TPxBitmap b;
        b.Allocate(w, h, Pixel24RGB);
        b.Fill(0x00FF00);
        TImagingIO io;
        io.AttachPxBitmap(&b);
        io.SaveToFile(path);
        return path;
    };
    const std::string jpeg = save("a.jpg", 400, 300), png = save("b.png", 200, 100);
    const std::string truncated = dir.filePath("c.jpg").toStdString();
    {
        QFile in(QString::fromStdString(jpeg));
        in.open(QIODevice::ReadOnly);
        QFile out(QString::fromStdString(truncated));
        out.open(QIODevice::WriteOnly);
        out.write(in.read(150));
    }
    const std::string missing = dir.filePath("missing.png").toStdString();
    struct Case {
        std::string file;
        int width, height;      // stored
        int original, originalH; // size before reduction
        bool placeholder;
    };
    const Case cases[] = {
        {jpeg, 100, 75, 400, 300, false},
        {png, 100, 50, 200, 100, false},
        {truncated, 100, 100, 100, 100, true},
        {missing, 100, 100, 100, 100, true},
        {missing, 100, 100, 100, 100, false}, // the handler's picture
    };
    LoaderHost h;
    h.view->StoreType = pxtThumb;
    for (const Case& c : cases) h.Add(c.file);
    std::vector<int> wrong;
    h.view->OnWrongImage = [&](void*, TPxBitmap& b, int idx, bool& handled) {
        wrong.push_back(idx);
        if (idx != 4) return;
        b.Fill(0x0000FF);
        handled = true;
    };
    h.Grab();
    ASSERT_TRUE(PumpUntil([&] { return AllHavePictures(*h.view, 0, 4) && Idle(*h.view); }, "pictures 0 to 4 loaded"));
    std::sort(wrong.begin(), wrong.end());
    EXPECT_EQ(wrong, (std::vector<int>{2, 3, 4}));
    for (int i = 0; i < 5; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(StoredWidth(*h.view, i), c.width) << i;
        EXPECT_EQ(StoredHeight(*h.view, i), c.height) << i;
        EXPECT_EQ(h.view->GetEntry(i)->Picture->FSourceWidth, c.original) << i;
        EXPECT_EQ(h.view->GetEntry(i)->Picture->FSourceHeight, c.originalH) << i;
        // The image's record in the view's own multi-image component.
        const TIOParamsVals* record = h.view->GetOwnMIO()->GetParams(i);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->FGIFImageIndex, i);
        if (i < 2) { EXPECT_EQ(record->FFileName, c.file) << i; }
        TBitmap* lent = h.view->LockImageBitmap(i);
        ASSERT_NE(lent, nullptr);
        int blue = 0, red = 0; // the placeholder's "?", the handler's fill
        for (int y = 0; y < lent->Height(); ++y)
            for (int x = 0; x < lent->Width(); ++x) {
                const uint8_t* p = lent->ScanLine(y) + 3 * x;
                blue += p[0] > 200 && p[1] < 60 && p[2] < 60;
                red += p[0] < 60 && p[1] < 60 && p[2] > 200;
            }
        EXPECT_EQ(blue > 50, c.placeholder) << i;
        EXPECT_EQ(red == 100 * 100, i == 4) << i;
        h.view->PictureStore().ReleaseBitmap(lent, false);
    }
}

TEST_F(MViewLoader, ImageIndexesOfLoadsFollowInsertionsAndDeletions) {
    struct Case {
        const char* name;
        std::function<void(TImagingMView&)> change;
        int loadedAt; // where the 8 x 6 picture lands, -1 nowhere
        int count;
    };
    const Case cases[] = {
        {"insert before", [](TImagingMView& v) { v.InsertImage(0); }, 2, 4},
        {"delete before", [](TImagingMView& v) { v.DeleteImage(0); }, 0, 2},
        {"delete the loading image", [](TImagingMView& v) { v.DeleteImage(1); }, -1, 2},
        {"delete after", [](TImagingMView& v) { v.DeleteImage(2); }, 1, 2},
    };
    for (const Case& c : cases) {
        gSlow.Reset();
        LoaderHost h;
        h.Fill(1); // 40 x 30 pictures around the one that loads
        h.Add(Slow("i", 8, 6, 200));
        h.Fill(1);
        h.Grab();
        ASSERT_TRUE(PumpUntil([&] { return gSlow.Started() == 1; }, "the first read to start")) << c.name;
        c.change(*h.view);
        ASSERT_TRUE(PumpUntil([&] { return Idle(*h.view); }, "the loaders to be idle")) << c.name;
        ASSERT_EQ(h.view->GetImageCount(), c.count) << c.name;
        for (int i = 0; i < c.count; ++i) {
            if (!HasPicture(*h.view, i)) {
                EXPECT_NE(i, c.loadedAt) << c.name;
                continue;
            }
            EXPECT_EQ(StoredWidth(*h.view, i), i == c.loadedAt ? 8 : 40) << c.name << " image " << i;
        }
    }
}

TEST_F(MViewLoader, StopLoadersGivesUpAfterTenWaitsAndTheDestructorWaits) {
    // Reads that stop at the abort end the wait early; deaf ones outlast it
    // (they are held until StopLoaders has returned, then read 1.5 s more,
    // longer than the destructor's own StopLoaders) and the destructor
    // waits for them.
    for (bool deaf : {false, true}) {
        gSlow.Reset();
        gSlow.Close(true);
        auto h = std::make_unique<LoaderHost>();
        for (int i = 0; i < 3; ++i) h->Add(Slow("d" + std::to_string(i), 8, 6, deaf ? 1500 : 30000, deaf));
        h->Grab();
        ASSERT_TRUE(PumpUntil([&] { return gSlow.Started() == 3; }, "three reads to start")) << deaf;
        if (!deaf) gSlow.Close(false);
        const auto t0 = Clock::now();
        h->view->StopLoaders();
        const auto waited = Clock::now() - t0;
        EXPECT_TRUE(h->view->QueuedLoads().empty()) << deaf;
        if (deaf) {
            EXPECT_EQ(h->view->StopLoadersWaits(), 10);
            EXPECT_GE(waited, 950ms); // ten waits that nothing cut short
            EXPECT_EQ(gSlow.Running(), 3);
            EXPECT_EQ(h->view->RunningLoadTags(), std::vector<int>(3, -2));
        } else {
            EXPECT_LT(h->view->StopLoadersWaits(), 10);
            EXPECT_EQ(gSlow.Aborted(), 3);
            EXPECT_TRUE(h->view->RunningLoadTags().empty());
        }
        gSlow.Close(false);
        h.reset();
        EXPECT_EQ(gSlow.Running(), 0) << deaf;
        EXPECT_EQ(gSlow.Aborted(), deaf ? 0 : 3);
        QCoreApplication::processEvents(); // what the loads posted went with the view
    }
}

TEST_F(MViewLoader, DestroyingAViewWithLoadsRunningAndQueued) {
    for (int pending : {0, 1}) {
        auto h = std::make_unique<LoaderHost>();
        h->view->ThreadPoolSize = 2;
        for (int i = 0; i < 12; ++i) h->Add(Slow("x" + std::to_string(i), 8, 6, i < 2 && !pending ? 3000 : 5));
        h->Grab();
        // Pending: loads have finished and posted, and nobody has taken the events yet.
        ASSERT_TRUE(PumpUntil([&] { return gSlow.Started() >= 2; }, "two reads to start"));
        if (pending) std::this_thread::sleep_for(50ms);
        h.reset();
        // The long reads were stopped, not waited for.
        if (!pending) { EXPECT_EQ(gSlow.Aborted(), 2); }
        EXPECT_EQ(gSlow.Running(), 0);
        QCoreApplication::processEvents();
        gSlow.Reset();
    }
}

// A FIFO named like a picture is refused as no regular file: its load ends
// at once, and the view goes without waiting for a writer.
TEST_F(MViewLoader, AFifoSourceEndsItsLoadAndTheViewGoesAtOnce) {
    const std::string fifo = dir.filePath("p.png").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto h = std::make_unique<LoaderHost>();
    h->Add(fifo);
    h->Add(Slow("after", 8, 6, 5));
    const auto t0 = Clock::now();
    h->Grab();
    EXPECT_TRUE(PumpUntil([&] { return Idle(*h->view) && HasPicture(*h->view, 1); }, "the load after the FIFO to end"));
    h->view->StopLoaders();
    h.reset();
    // Without the refusal the first load would wait for a writer for ever.
    EXPECT_LT(Clock::now() - t0, 5s);
    QCoreApplication::processEvents();
}

} // namespace
