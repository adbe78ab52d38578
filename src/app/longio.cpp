#include "app/longio.h"

#include "app/mainform.h"
#include "core/pxbitmap.h"
#include "io/imagingio.h"
#include "platform/exceptions.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>

namespace sx {

namespace {

bool gLongIORunning = false;
// The running operation's stop, as Esc asks it.
std::function<void()>* gLongIOStop = nullptr;

// Esc in any window of the application; the key goes no further.
class TLongIOEscFilter : public QObject {
public:
    explicit TLongIOEscFilter(std::function<void()> stop) : FStop(std::move(stop)) {}

    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || !o->isWidgetType()) return false;
        if (static_cast<QKeyEvent*>(e)->key() != Qt::Key_Escape) return false;
        FStop();
        return true;
    }

private:
    std::function<void()> FStop;
};

// The newest percentage of the worker, posted to the frame's thread once
// until the frame has taken it: a codec may report faster than the frame
// draws.
struct TLongIOProgress {
    std::atomic<int> Percent{0};
    std::atomic<bool> Posted{false};
};

// The component's target, mode and events for the run, put back on every way out.
class TLongIOSetup {
public:
    TLongIOSetup(TImagingIO& io, TPxBitmap& result)
        : FIO(io), FView(io.GetAttachedImaging()), FControl(io.GetAttachedTImage()),
          FBitmap(io.OwnsBitmap() ? nullptr : io.GetPxBitmap()), FAsync(io.FAsyncMode), FProgress(io.OnProgress),
          FFinish(io.OnFinishWork) {
        result.FreeImage();
        // Read as the target itself would be.
        if (const TPxBitmap* target = io.GetPxBitmap()) {
            result.FBWConversion = target->FBWConversion;
            result.SetMemoryThreshold(target->GetMemoryThreshold());
        }
        io.AttachPxBitmap(&result);
        io.FAsyncMode = true;
        io.OnFinishWork = nullptr;
    }
    ~TLongIOSetup() {
        FIO.OnProgress = FProgress;
        FIO.OnFinishWork = FFinish;
        FIO.FAsyncMode = FAsync;
        if (FView) FIO.SetAttachedImaging(FView);
        else if (FControl) FIO.SetAttachedTImage(FControl);
        else if (FBitmap) FIO.AttachPxBitmap(FBitmap);
        else FIO.SetAttachedImaging(nullptr); // a bitmap of its own again
    }
    TLongIOSetup(const TLongIOSetup&) = delete;
    TLongIOSetup& operator=(const TLongIOSetup&) = delete;

    const TPxProgressEvent& Progress() const { return FProgress; }

private:
    TImagingIO& FIO;
    IPxView* FView;
    IPxImageControl* FControl;
    TPxBitmap* FBitmap;
    bool FAsync;
    TPxProgressEvent FProgress;
    std::function<void(TImagingIO*)> FFinish;
};

} // namespace

TLongIOResult RunLongIO(TMainForm& form, TImagingIO& io, TPxBitmap& result,
                        const std::function<void(TImagingIO& io)>& start) {
    if (gLongIORunning) throw EAbort();
    gLongIORunning = true;
    const bool wasBusy = form.Busy();
    form.SetBusy(true);
    struct TEnd {
        TMainForm& Form;
        bool Busy;
        ~TEnd() {
            Form.SetBusy(Busy);
            gLongIORunning = false;
        }
    } end{form, wasBusy};

    TLongIOSetup setup(io, result);
    QEventLoop loop;
    bool ended = false;
    std::atomic<bool> stop = false;
    // Set again until the worker has gone: an operation clears the flag as it starts.
    QTimer again;
    again.setInterval(20);
    QObject::connect(&again, &QTimer::timeout, &again, [&io] { io.Aborting = true; });
    std::function<void()> stopRun = [&] {
        if (stop.exchange(true)) return;
        io.Aborting = true;
        again.start();
    };
    gLongIOStop = &stopRun;
    struct TForgetStop {
        ~TForgetStop() { gLongIOStop = nullptr; }
    } forgetStop;
    TLongIOEscFilter esc(stopRun);
    // What the worker and the waiter post runs on this thread; destroyed
    // first, it drops whatever is still queued.
    QObject context;
    auto progress = std::make_shared<TLongIOProgress>();
    io.OnProgress = [progress, &context, shown = setup.Progress(), sender = &io](void*, int percent) {
        progress->Percent = percent;
        if (progress->Posted.exchange(true)) return;
        QMetaObject::invokeMethod(
            &context,
            [progress, shown, sender] {
                progress->Posted = false;
                if (shown) shown(sender, progress->Percent);
            },
            Qt::QueuedConnection);
    };

    qApp->installEventFilter(&esc);
    struct TUnfilter {
        QObject& Filter;
        ~TUnfilter() { qApp->removeEventFilter(&Filter); }
    } unfilter{esc};
    try {
        start(io);
    } catch (...) {
        io.WaitForThreads(true);
        throw;
    }
    // The worker leaves the component's list once its operation has ended.
    std::thread waiter([&io, &context, &loop, &ended] {
        io.WaitForThreads(false);
        QMetaObject::invokeMethod(
            &context,
            [&loop, &ended] {
                ended = true;
                loop.quit();
            },
            Qt::QueuedConnection);
    });
    while (!ended) loop.exec();
    waiter.join();
    again.stop();
    if (stop) return TLongIOResult::Stopped;
    return io.Aborting ? TLongIOResult::Failed : TLongIOResult::Done;
}

bool StopLongIO() {
    if (!gLongIOStop) return false;
    (*gLongIOStop)();
    return true;
}

} // namespace sx
