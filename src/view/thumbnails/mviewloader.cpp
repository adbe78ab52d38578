// The thumbnail view's deferred loads: the queue, the running list, the
// loader thread and the end of a load.
#include "view/thumbnails/mviewloader.h"

#include "core/pxbitmap.h"
#include "core/util/dialogwords.h"
#include "io/imagingio.h"
#include "io/mio/pxmio.h"
#include "platform/messages.h"
#include "view/thumbnails/mview.h"

#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <exception>
#include <mutex>

namespace sx {

using TLibraryGuard = std::lock_guard<std::recursive_mutex>;

void PrepareLoad(TImagingIO& io, const TThumbRule& rule) {
    if (rule.Thumb) {
        io.Params.FJpegScale = jsAuto;
        io.Params.FWidth = rule.ThumbWidth;
        io.Params.FHeight = rule.ThumbHeight;
    } else {
        io.Params.FJpegScale = jsFull;
    }
}

TMViewLoad::TMViewLoad() = default;
TMViewLoad::~TMViewLoad() = default;

// ---------------------------------------------------------------- loader thread

TPxStarter::TPxStarter(TImagingMView& view) : FView(view) { FThread = std::thread([this] { Execute(); }); }

TPxStarter::~TPxStarter() {
    {
        TLibraryGuard lock(LibraryLock());
        FTerminated = true;
    }
    FWake.notify_all();
    FThread.join();
}

void TPxStarter::Execute() {
    std::unique_lock<std::recursive_mutex> lock(LibraryLock());
    // Waiting under the lock: a load queued between the look at the queue
    // and the wait still wakes the thread.
    while (!FTerminated) {
        FView.StartLoads();
        std::vector<std::unique_ptr<TMViewLoad>> stored = FView.TakeStoredLoads();
        if (stored.empty()) {
            FWake.wait(lock, [this] { return FTerminated || FView.LoaderHasWork(); });
            continue;
        }
        FView.FLoadsChanged.notify_all();
        // Freeing a load waits for its worker to leave: not under the lock.
        lock.unlock();
        stored.clear();
        lock.lock();
    }
}

// ---------------------------------------------------------------- the lists

int TImagingMView::RunningLoads() const {
    return static_cast<int>(std::count_if(FLoads.begin(), FLoads.end(), [](auto& l) { return !l->Finished; }));
}

bool TImagingMView::LoaderHasWork() const {
    return std::any_of(FLoads.begin(), FLoads.end(), [](auto& l) { return l->Tag == -1; }) ||
           (!FClosingLoads && !FLoadQueue.empty() && RunningLoads() < FPoolSize);
}

void TImagingMView::StartLoads() {
    while (!FClosingLoads && !FLoadQueue.empty() && RunningLoads() < FPoolSize) {
        auto owned = std::make_unique<TMViewLoad>();
        TMViewLoad& load = *owned;
        load.Job = std::move(FLoadQueue.front());
        FLoadQueue.pop_front();
        load.Tag = load.Job.Index;
        load.Bitmap = std::make_unique<TPxBitmap>();
        load.IO = std::make_unique<TImagingIO>();
        FLoads.push_back(std::move(owned));
        TImagingIO& io = *load.IO;
        io.AttachPxBitmap(load.Bitmap.get());
        io.SetBackground(load.Job.Background);
        PrepareLoad(io, load.Job.Rule);
        // A read that began after the abort (its start clears Aborting)
        // still stops at its next progress report.
        io.OnProgress = [&load](void*, int) {
            if (load.Tag == -2) load.IO->Aborting = true;
        };
        io.OnFinishWork = [this](TImagingIO* sender) { LoadFinished(sender); };
        io.FAsyncMode = true;
        try {
            io.LoadFromFile(load.Job.FileName);
        } catch (const std::exception&) { // no worker could be started
            io.Aborting = true;
            LoadFinished(&io);
        }
    }
}

std::vector<std::unique_ptr<TMViewLoad>> TImagingMView::TakeStoredLoads() {
    std::vector<std::unique_ptr<TMViewLoad>> stored;
    for (auto it = FLoads.begin(); it != FLoads.end();) {
        if ((*it)->Tag == -1) {
            stored.push_back(std::move(*it));
            it = FLoads.erase(it);
        } else {
            ++it;
        }
    }
    return stored;
}

void TImagingMView::PruneLoadQueue() {
    TLibraryGuard lock(LibraryLock());
    std::erase_if(FLoadQueue, [this](const TMViewLoadJob& job) { return !IsCellVisible(job.Index); });
}

void TImagingMView::SweepLoaders() {
    TLibraryGuard lock(LibraryLock());
    // The stored loads go on the loader thread.
    if (FStarter) FStarter->Resume();
    for (auto& l : FLoads) {
        const int tag = l->Tag;
        if (tag >= 0 && !l->Finished && !IsCellVisible(tag)) {
            l->Tag = -2;
            l->IO->Aborting = true;
        }
    }
}

void TImagingMView::ShiftLoads(int index, bool inserted) {
    TLibraryGuard lock(LibraryLock());
    const int step = inserted ? 1 : -1;
    if (!inserted) std::erase_if(FLoadQueue, [index](const TMViewLoadJob& job) { return job.Index == index; });
    for (TMViewLoadJob& job : FLoadQueue)
        if (job.Index >= index) job.Index += step;
    for (auto& l : FLoads) {
        const int tag = l->Tag;
        if (tag < index) continue;
        if (inserted || tag > index) {
            l->Tag = tag + step;
        } else {
            l->Tag = -2;
            if (!l->Finished) l->IO->Aborting = true;
        }
    }
}

std::vector<int> TImagingMView::QueuedLoads() const {
    TLibraryGuard lock(LibraryLock());
    std::vector<int> indexes;
    for (const TMViewLoadJob& job : FLoadQueue) indexes.push_back(job.Index);
    return indexes;
}

std::vector<int> TImagingMView::RunningLoadTags() const {
    TLibraryGuard lock(LibraryLock());
    std::vector<int> tags;
    for (auto& l : FLoads) tags.push_back(l->Tag);
    return tags;
}

// ---------------------------------------------------------------- the view's side

bool TImagingMView::QueueImageLoad(int index) {
    TLibraryGuard lock(LibraryLock());
    struct TWake {
        TImagingMView& view;
        ~TWake() {
            if (view.FStarter) view.FStarter->Resume();
        }
    } wake{*this};
    if (index < 0 || index >= GetImageCount()) return false;
    const TPxMViewEntry& entry = *FEntries[static_cast<size_t>(index)];
    if (entry.Picture) return true;
    PruneLoadQueue();
    if (std::any_of(FLoadQueue.begin(), FLoadQueue.end(), [index](auto& job) { return job.Index == index; }))
        return true;
    if (std::any_of(FLoads.begin(), FLoads.end(), [index](auto& l) { return l->Tag == index; })) return true;
    SweepLoaders();
    if (entry.ImageID >= 0 && OnImageIDRequest) return false;
    if (entry.SourceFileName.empty()) return false;
    FPoolSize = ThreadPoolSize;
    FLoadQueue.push_back({index, entry.SourceFileName, entry.Background, StoreRule()});
    if (!FStarter) FStarter = std::make_unique<TPxStarter>(*this);
    return true;
}

void TImagingMView::StopLoaders() {
    {
        TLibraryGuard lock(LibraryLock());
        FLoadQueue.clear();
        for (auto& l : FLoads)
            if (l->Tag >= 0) {
                l->Tag = -2;
                l->IO->Aborting = true;
            }
    }
    // Up to ten waits of 100 ms for the reads to notice; a load that ends
    // cuts its wait short. A read that ignores the abort is waited for by
    // the destructor.
    FStopLoadersWaits = 0;
    for (;;) {
        StoreFinishedLoads();
        std::unique_lock<std::recursive_mutex> lock(LibraryLock());
        if (FLoads.empty() || FStopLoadersWaits == 10) return;
        ++FStopLoadersWaits;
        FLoadsChanged.wait_for(lock, std::chrono::milliseconds(100), [this] {
            return FLoads.empty() ||
                   std::any_of(FLoads.begin(), FLoads.end(), [](auto& l) { return l->Finished && l->Tag != -1; });
        });
    }
}

void TImagingMView::CloseLoaders() {
    std::unique_ptr<TPxStarter> starter;
    {
        TLibraryGuard lock(LibraryLock());
        starter = std::move(FStarter);
    }
    starter.reset();
    // No lock while waiting: a read that ends takes it in LoadFinished.
    for (auto& l : FLoads) l->IO->WaitForThreads(true);
    FLoads.clear();
    FLoadQueue.clear();
}

void TImagingMView::LoadFinished(TImagingIO* sender) {
    TMViewLoad* load = nullptr;
    {
        TLibraryGuard lock(LibraryLock());
        for (auto& l : FLoads)
            if (l->IO.get() == sender) load = l.get();
    }
    if (!load) return;
    // The worker's own bitmap: reduced outside the lock.
    const bool closing = FClosingLoads;
    if (!closing && !sender->Aborting && sender->GetPxBitmap()) {
        load->Made = std::make_unique<TPxBitmap>();
        load->Picture = &ThumbPicture(*load->Bitmap, load->Job.Rule, *load->Made);
    }
    TLibraryGuard lock(LibraryLock());
    load->Finished = true;
    FLoadsChanged.notify_all();
    if (FStarter) FStarter->Resume();
    // The picture is stored on the view's thread; a view that is gone
    // drops the call. Posted by name: what the event carries stays inside
    // the toolkit, which hands it over under its own locks.
    if (!closing) QMetaObject::invokeMethod(this, "StoreFinishedLoads", Qt::QueuedConnection);
}

void TImagingMView::StoreLoad(TMViewLoad& load) {
    if (FClosingLoads) return;
    TPxBitmap* picture = load.Picture ? load.Picture : load.Bitmap.get();
    const bool aborted = load.IO->Aborting;
    if (aborted) {
        OutputDebugString("Aborting " + load.Job.FileName);
        ImageLoadFailed(*load.Bitmap, load.Tag);
        picture = load.Bitmap.get();
    }
    // Read again: the handler may have inserted or deleted images.
    const int tag = load.Tag;
    if (tag < 0 || tag >= GetImageCount()) return;
    GetOwnMIO()->AssignParams(tag, load.IO->Params);
    TPxMViewEntry& entry = *FEntries[static_cast<size_t>(tag)];
    entry.Background = load.IO->GetBackground();
    SetImage(tag, *picture);
    // A handler of SetImage may have removed images.
    const TPxMViewEntry* stored = GetEntry(tag);
    if (aborted || !stored || !stored->Picture) return;
    // The size before any reduction: a JPEG may have been decoded reduced.
    const TIOParamsVals& params = load.IO->Params;
    const bool jpeg = params.FFileType == iffJPEG;
    FPictures->SetOriginalWidth(stored->Picture, jpeg ? params.FOriginalWidth : params.FWidth);
    FPictures->SetOriginalHeight(stored->Picture, jpeg ? params.FOriginalHeight : params.FHeight);
}

void TImagingMView::StoreFinishedLoads() {
    bool stored = false;
    for (;;) {
        // One at a time: handlers may change the list. A load is freed only
        // once its Tag is -1, so it stays while it is being stored. The lock
        // is let go between loads, so that the loader thread hands the next
        // reads out meanwhile and finished loads need not wait to say so.
        TLibraryGuard lock(LibraryLock());
        auto it = std::find_if(FLoads.begin(), FLoads.end(),
                               [](auto& l) { return l->Finished && !l->Storing && l->Tag != -1; });
        if (it == FLoads.end()) break;
        TMViewLoad& load = **it;
        load.Storing = true;
        StoreLoad(load);
        load.Tag = -1;
        stored = true;
    }
    if (!stored) return;
    TLibraryGuard lock(LibraryLock());
    // What the loader thread does when woken: cells may have left the view
    // since the last paint.
    SweepLoaders();
    PruneLoadQueue();
    if (!FClosingLoads) Repaint();
}

} // namespace sx
