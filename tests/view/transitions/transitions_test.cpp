#include "view/transitions/transitioneffects.h"
#include "view/transitions/transitionframes.h"

#include "view/transitions/transitions_oracle.h"
#include "view/thumbnails/mviewtestutil.h"
#include "view/viewtestutil.h"

#include "deadline.h"

#include <gtest/gtest.h>

#include "core/pxhelpers.h"
#include "platform/random.h"
#include "platform/system.h"

#include <QDir>
#include <QPainter>
#include <QResizeEvent>
#include <QTest>

#include <cmath>
#include <vector>

namespace sx {
namespace {

// A picture as 24-bit rows, with its row table.
struct Picture {
    int w, h;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t*> rows;
    Picture(int width, int height, uint32_t seed) : w(width), h(height), bytes(size_t(3 * width * height)) {
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t((i * 37 + seed * 101 + (i >> 5) * seed) & 0xFF);
        for (int y = 0; y < h; ++y) rows.push_back(bytes.data() + 3 * w * y);
    }
    const uint8_t* Px(int x, int y) const { return rows[size_t(y)] + 3 * x; }
};

struct Trio {
    Picture s, t, f;
    Trio(int w, int h, uint32_t seed = 1) : s(w, h, seed), t(w, h, seed + 1), f(w, h, seed + 2) {}
    TTransitionRows Rows(TRGBTriple bg = {10, 200, 77}) {
        return {s.rows.data(), t.rows.data(), f.rows.data(), s.w, s.h, bg};
    }
};

TEST(TransitionFrames, EveryEffectMatchesTheReference) {
    const int steps[] = {0, 1, 511, 512, 513, 1023, 1024};
    const struct {
        int w, h;
    } sizes[] = {{1, 1}, {7, 5}, {33, 17}};
    for (int e = pxttNone; e <= kLastTransition; ++e) {
        const auto effect = static_cast<TPxTransitionType>(e);
        for (const auto& size : sizes) {
            // The steps of a run in order on one frame, and each step alone
            // on a frame that starts as something else.
            for (const bool carried : {true, false}) {
                Trio ref(size.w, size.h), got(size.w, size.h);
                int refDrawn = 0, gotDrawn = 0;
                for (const int step : steps) {
                    if (!carried) {
                        ref = Trio(size.w, size.h, uint32_t(step));
                        got = Trio(size.w, size.h, uint32_t(step));
                        refDrawn = gotDrawn = 0;
                    }
                    RandSeed = 4242u + uint32_t(step);
                    oracle::TransitionFrame(effect, ref.Rows(), step, refDrawn);
                    const uint32_t refSeed = RandSeed;
                    RandSeed = 4242u + uint32_t(step);
                    DrawTransitionFrame(effect, got.Rows(), step, gotDrawn);
                    ASSERT_EQ(got.f.bytes, ref.f.bytes) << "effect " << e << " " << size.w << "x" << size.h
                                                        << " step " << step << (carried ? " in a run" : " alone");
                    ASSERT_EQ(gotDrawn, refDrawn) << e;
                    ASSERT_EQ(RandSeed, refSeed) << e;
                }
            }
        }
    }
}

TEST(TransitionFrames, WorkedValues) {
    const TRGBTriple bg{10, 200, 77};
    auto pixel = [](const Picture& p, int x, int y) {
        const uint8_t* q = p.Px(x, y);
        return TRGBTriple{q[0], q[1], q[2]};
    };
    // Cross-dissolve of black into white half way.
    {
        Trio t(4, 3);
        std::fill(t.s.bytes.begin(), t.s.bytes.end(), 0);
        std::fill(t.t.bytes.begin(), t.t.bytes.end(), 255);
        int drawn = 0;
        DrawTransitionFrame(pxttCrossDissolve, t.Rows(bg), 512, drawn);
        EXPECT_TRUE(std::all_of(t.f.bytes.begin(), t.f.bytes.end(), [](uint8_t v) { return v == 127; }));
    }
    // The fades end or start on the background.
    const struct {
        TPxTransitionType effect;
        int step;
    } toBackground[] = {{pxttFadeOut, 1024}, {pxttFadeIn, 0}, {pxttFadeOutIn, 512}};
    for (const auto& c : toBackground) {
        Trio t(5, 4);
        int drawn = 0;
        DrawTransitionFrame(c.effect, t.Rows(bg), c.step, drawn);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) ASSERT_EQ(pixel(t.f, x, y), bg) << c.effect << " " << x << "," << y;
    }
    // The left-right wipe: T left of a red line at s x W >> 10, S right of it.
    for (const int step : {0, 300, 512, 1000}) {
        Trio t(33, 6);
        int drawn = 0;
        DrawTransitionFrame(pxttLeftRight2, t.Rows(bg), 0, drawn);
        DrawTransitionFrame(pxttLeftRight2, t.Rows(bg), step, drawn);
        const int line = step * 33 >> 10;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 33; ++x) {
                const TRGBTriple want = x == line ? TRGBTriple{0, 0, 255} : pixel(x < line ? t.t : t.s, x, y);
                ASSERT_EQ(pixel(t.f, x, y), want) << step << " " << x << "," << y;
            }
    }
    // pxttNone draws nothing.
    Trio t(6, 6);
    const std::vector<uint8_t> before = t.f.bytes;
    int drawn = 0;
    DrawTransitionFrame(pxttNone, t.Rows(bg), 512, drawn);
    EXPECT_EQ(t.f.bytes, before);
}

// ---------------------------------------------------------------- the engine

class CountingView : public TImagingView {
public:
    using TImagingView::TImagingView;
    void Update() override {
        ++updates;
        TImagingView::Update();
    }
    int updates = 0;
};

QImage Flat(int w, int h, QRgb colour) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// A view of 40 x 30 with a fake 1 ms timer and a clock the test sets.
struct TransitionHost {
    std::unique_ptr<QWidget> parent;
    CountingView* view;
    test::FakeTimer* timer;
    uint32_t now = 5000;
    std::function<void()> onClock;  // called when the engine reads the clock

    TransitionHost() {
        test::App();
        parent = std::make_unique<QWidget>();
        parent->resize(60, 50);
        view = new CountingView(parent.get());
        view->SetBorderStyle(bsNone);
        view->setGeometry(0, 0, 40, 30);
        auto t = std::make_unique<test::FakeTimer>();
        timer = t.get();
        Engine().SetTimer(std::move(t));
        Engine().TickSource = [this] {
            if (onClock) onClock();
            return now;
        };
    }
    TPxTransitionEffects& Engine() { return view->Transition(); }
    void Start(TPxTransitionType effect, int duration, bool updateAtEnd) {
        Engine().StartTransition(Flat(40, 30, qRgb(0, 0, 0)), Flat(40, 30, qRgb(255, 255, 255)), effect, duration,
                                 updateAtEnd);
    }
    // One tick at start + elapsed.
    void TickAt(uint32_t elapsed) {
        now = 5000 + elapsed;
        timer->Fire();
    }
};

TEST(TransitionEngine, StepFollowsTheClockAndTheEndStops) {
    for (const bool updateAtEnd : {false, true}) {
        TransitionHost h;
        h.Start(pxttCrossDissolve, 1000, updateAtEnd);
        TPxTransitionEffects& e = h.Engine();
        ASSERT_TRUE(e.Running());
        EXPECT_TRUE(h.timer->Enabled());
        EXPECT_EQ(h.view->GetUpdateLockCount(), 1);
        EXPECT_EQ(e.FrameBuffer().size(), QSize(40, 30));
        const int updatesBefore = h.view->updates;
        const struct {
            uint32_t elapsed;
            int step;  // after the tick
        } ticks[] = {{0, 0}, {1, 1}, {500, 512}, {999, 1022}, {999, 1022}};
        int frames = 0;
        for (const auto& t : ticks) {
            const int drawnStep = e.Step();
            h.TickAt(t.elapsed);
            EXPECT_EQ(e.FrameCount(), ++frames);
            EXPECT_EQ(e.Step(), t.step) << t.elapsed;
            // The frame of the step before the tick: black into white.
            EXPECT_EQ(e.FrameBuffer().pixel(20, 10) & 0xFF, uint32_t(255 * drawnStep >> 10)) << t.elapsed;
        }
        EXPECT_EQ(h.view->GetUpdateLockCount(), 1);
        EXPECT_EQ(h.view->updates, updatesBefore);  // locked: nothing rendered meanwhile
        h.TickAt(1000);
        EXPECT_FALSE(e.Running());
        EXPECT_FALSE(h.timer->Enabled());
        EXPECT_EQ(h.view->GetUpdateLockCount(), 0);
        for (const QImage* shot : {&e.SourceShot(), &e.TargetShot(), &e.FrameBuffer()})
            EXPECT_EQ(shot->size(), QSize(1, 1));
        EXPECT_EQ(h.view->updates, updatesBefore + (updateAtEnd ? 1 : 0)) << updateAtEnd;
        // Idle: ticks and stops do nothing.
        h.TickAt(2000);
        e.StopTransition();
        EXPECT_EQ(e.FrameCount(), frames + 1);
        EXPECT_EQ(h.view->GetUpdateLockCount(), 0);
    }
}

// The tick count wraps at 2^32; the time since the start does not.
TEST(TransitionEngine, TheClockWrapsAround) {
    TransitionHost h;
    h.now = 0xFFFFFFF0u;
    h.Start(pxttFadeOut, 1000, false);
    h.now = 0x10;  // 32 ms later
    h.timer->Fire();
    EXPECT_TRUE(h.Engine().Running());
    EXPECT_EQ(h.Engine().Step(), 32);
}

TEST(TransitionEngine, BlankAndResizeStopARunningTransition) {
    const std::function<void(TransitionHost&)> stops[] = {
        [](TransitionHost& h) { h.view->Blank(); },
        [](TransitionHost& h) {
            // What the toolkit sends when the drawing area changes size.
            QResizeEvent resize(QSize(50, 30), QSize(40, 30));
            QCoreApplication::sendEvent(h.view->viewport(), &resize);
        },
        // A new start stops the one running first: the lock is taken once.
        [](TransitionHost& h) { h.Start(pxttFadeIn, 500, false); },
    };
    for (size_t i = 0; i < std::size(stops); ++i) {
        TransitionHost h;
        h.Start(pxttRandomBoxes, 1000, false);
        h.TickAt(10);
        stops[i](h);
        EXPECT_EQ(h.Engine().Running(), i == 2) << i;
        EXPECT_EQ(h.view->GetUpdateLockCount(), i == 2 ? 1 : 0) << i;
        EXPECT_EQ(h.Engine().FrameCount(), i == 2 ? 0 : 1) << i;
    }
}

TEST(TransitionEngine, StartsThatRunNothing) {
    // pxttNone would never stop and keep the view locked; nor does a view without area run.
    TransitionHost h;
    h.Start(pxttNone, 1000, true);
    EXPECT_FALSE(h.Engine().Running());
    h.view->setGeometry(0, 0, 0, 0);
    h.Start(pxttCrossDissolve, 1000, true);
    EXPECT_FALSE(h.Engine().Running());
    EXPECT_FALSE(h.timer->Enabled());
    EXPECT_EQ(h.view->GetUpdateLockCount(), 0);
}

TEST(TransitionEngine, ZeroDurationShowsTheLastFrameAtTheFirstTick) {
    for (const int duration : {0, -5}) {
        TransitionHost h;
        QImage shown;
        // The clock is read right after the frame is drawn.
        h.onClock = [&] {
            if (h.Engine().Running() && h.Engine().FrameCount() > 0) shown = h.Engine().FrameBuffer().copy();
        };
        h.Start(pxttLeftRight1, duration, true);
        EXPECT_EQ(h.Engine().Step(), 1024);
        h.TickAt(0);
        EXPECT_FALSE(h.Engine().Running()) << duration;
        EXPECT_EQ(h.Engine().FrameCount(), 1);
        ASSERT_EQ(shown.size(), QSize(40, 30));
        EXPECT_EQ(shown.pixel(39, 29) & 0xFFFFFF, 0xFFFFFFu);  // all of T
    }
}

// Pictures of the view's size are taken as they are; others sit at the top
// left over the background; the frame starts as the start picture.
TEST(TransitionEngine, ShotsAreTakenAtTheViewsSize) {
    TransitionHost h;
    h.view->SetBackground(0x00FF00);  // green
    h.Engine().StartTransition(Flat(10, 50, qRgb(1, 2, 3)), Flat(40, 30, qRgb(4, 5, 6)), pxttCenter2, 100, false);
    const TPxTransitionEffects& e = h.Engine();
    ASSERT_EQ(e.SourceShot().size(), QSize(40, 30));
    EXPECT_EQ(e.SourceShot().pixel(9, 29) & 0xFFFFFF, 0x010203u);
    EXPECT_EQ(e.SourceShot().pixel(10, 0) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(e.TargetShot().pixel(39, 29) & 0xFFFFFF, 0x040506u);
    EXPECT_EQ(e.FrameBuffer(), e.SourceShot());
}

// Smooth, photo-like pictures for the grabs.
QImage Photo(int w, int h, int variant) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double r = std::hypot(x - w * (variant ? 0.3 : 0.6), y - h * 0.5);
            const int a = int(128 + 100 * std::sin(r / (variant ? 9 : 6)));
            img.setPixel(x, y, variant ? qRgb(a, y * 255 / h, 255 - x * 255 / w) : qRgb(x * 255 / w, a, 90));
        }
    return img;
}

// The view's paint shows the frame while a transition runs.
TEST(TransitionEngine, GrabsShowTheFrame) {
    const struct {
        TPxTransitionType effect;
        const char* file;
    } grabs[] = {{pxttCrossDissolve, "transition_crossdissolve_512.png"},
                 {pxttRandomBoxes, "transition_randomboxes_512.png"}};
    QDir().mkpath(SELTRIX_BINARY_DIR "/test-output");
    for (const auto& g : grabs) {
        TransitionHost h;
        h.view->setGeometry(0, 0, 160, 120);
        h.parent->resize(170, 130);
        // Shown: a widget never shown takes every layout as a resize when first drawn.
        h.parent->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(h.parent.get()));
        RandSeed = 7;
        h.Engine().StartTransition(Photo(160, 120, 0), Photo(160, 120, 1), g.effect, 1000, true);
        h.TickAt(0);
        h.TickAt(500);  // Step 512
        h.TickAt(500);  // frame 512
        const QImage shown = h.view->viewport()->grab().toImage().convertToFormat(QImage::Format_BGR888);
        ASSERT_TRUE(h.Engine().Running());
        EXPECT_EQ(shown, h.Engine().FrameBuffer()) << g.file;
        shown.save(QString(SELTRIX_BINARY_DIR "/test-output/") + g.file);
    }
}

// The thumbnail view owns one as well and shows its frame in place of the cells.
TEST(TransitionEngine, TheThumbnailViewShowsTheFrame) {
    test::MViewHost h(120, 90);
    h.Fill(3);
    h.parent->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.parent.get()));
    TPxTransitionEffects& e = h.view->Transition();
    e.SetTimer(std::make_unique<test::FakeTimer>());
    uint32_t now = 0;
    e.TickSource = [&] { return now; };
    const QImage cells = h.view->viewport()->grab().toImage().convertToFormat(QImage::Format_BGR888);
    e.StartTransition(cells, Photo(120, 90, 1), pxttCenterZoom1, 400, true);
    now = 200;
    static_cast<test::FakeTimer&>(e.Timer()).Fire();  // Step 512
    static_cast<test::FakeTimer&>(e.Timer()).Fire();
    EXPECT_EQ(h.view->viewport()->grab().toImage().convertToFormat(QImage::Format_BGR888), e.FrameBuffer());
    EXPECT_NE(e.FrameBuffer(), cells);
    now = 400;
    static_cast<test::FakeTimer&>(e.Timer()).Fire();
    EXPECT_FALSE(e.Running());
    EXPECT_EQ(h.view->viewport()->grab().toImage().convertToFormat(QImage::Format_BGR888), cells);
}

// The toolkit's own timer and clock run a transition to its end on a shown view.
TEST(TransitionEngine, RunsOnTheRealTimer) {
    test::App();
    QWidget parent;
    parent.resize(80, 60);
    auto* view = new CountingView(&parent);
    view->SetBorderStyle(bsNone);
    view->setGeometry(0, 0, 64, 48);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    QCoreApplication::processEvents();
    TPxTransitionEffects& e = view->Transition();
    // The clock stands still until the second frame: a loaded machine may
    // fire the first tick after the whole duration, and a timer that fires
    // only once still never ends the transition.
    uint32_t start = 0;
    e.TickSource = [&] {
        const uint32_t now = GetTickCount();
        if (e.FrameCount() == 0) start = now;
        return e.FrameCount() < 2 ? start : now;
    };
    e.StartTransition(Photo(64, 48, 0), Photo(64, 48, 1), pxttMoveLeftRight1, 60, true);
    const int updates = view->updates;
    ASSERT_TRUE(e.Running());
    EXPECT_TRUE(deadline::PumpUntil([&] { return !e.Running(); }, "the transition to end on its timer"));
    EXPECT_GT(e.FrameCount(), 1);
    EXPECT_EQ(view->GetUpdateLockCount(), 0);
    EXPECT_GT(view->updates, updates);
}

} // namespace
} // namespace sx
