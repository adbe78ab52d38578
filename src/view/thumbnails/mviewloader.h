#pragma once
// Deferred loading of the thumbnail view's pictures: painting queues a
// visible image without a picture that names a source file, a loader thread
// (TPxStarter) starts at most ThreadPoolSize asynchronous loads of the queue,
// each through a TImagingIO of its own on a bitmap of its own, and the view
// stores what they read.
//
// Threads. The queue and the loads are guarded by LibraryLock. The loader
// thread only starts and frees loads; the I/O workers only read and, when a
// load ends (LoadFinished), reduce its picture outside the lock and mark the
// load finished. Everything that touches the images, the layout, the stores
// or an event handler runs on the view's thread: a queued item therefore
// carries what its load needs, taken when it was queued.
#include "core/pxtypes.h"
#include "core/resample/filters.h"

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <memory>
#include <string>
#include <thread>

namespace sx {

class TImagingIO;
class TImagingMView;
class TPxBitmap;

// How the view stores a picture.
struct TThumbRule {
    bool Thumb = false; // StoreType pxtThumb: pictures are reduced to the cell
    int ThumbWidth = 100, ThumbHeight = 100;
    bool EnlargeSmallImages = true;
    TResampleFilter Filter = rfFastLinear;
};

// The picture the store keeps of bitmap: bitmap itself, or a 24-bit copy
// made in made (other depths are converted, thumbnails reduced to their
// fitted size). Plain code, so a worker runs it for a load.
TPxBitmap& ThumbPicture(TPxBitmap& bitmap, const TThumbRule& rule, TPxBitmap& made);

// The JPEG scale of the parameter record: the largest reduction still at
// least the asked size, or none.
inline constexpr uint8_t jsAuto = 0, jsFull = 1;

// Sets a load's component up for the rule: thumbnails let a JPEG decode
// reduced to the cell.
void PrepareLoad(TImagingIO& io, const TThumbRule& rule);

// One image waiting for its load, with what the load needs of the view.
struct TMViewLoadJob {
    int Index = -1;
    std::string FileName;
    TColor Background = 0;
    TThumbRule Rule;
};

// A load in the running list.
struct TMViewLoad {
    TMViewLoadJob Job;
    // The image index while it loads, -2 once told to abort, -1 once its
    // picture is stored (the next sweep frees it).
    std::atomic<int> Tag{-1};
    // LoadFinished ran: the worker is done with the bitmaps.
    bool Finished = false;
    // The view's thread is storing its picture.
    bool Storing = false;
    std::unique_ptr<TPxBitmap> Bitmap; // the load's target
    std::unique_ptr<TPxBitmap> Made;    // the picture made of it to store
    TPxBitmap* Picture = nullptr;       // what to store: Bitmap or Made
    // Last, so that it goes first: its destructor waits for its worker.
    std::unique_ptr<TImagingIO> IO;

    TMViewLoad();
    ~TMViewLoad();
};

// The loader thread of a view. Waits under LibraryLock until the queue holds
// work and the pool has room, or a stored load is to be freed.
class TPxStarter {
public:
    explicit TPxStarter(TImagingMView& view);
    // Terminates and joins the thread.
    ~TPxStarter();
    TPxStarter(const TPxStarter&) = delete;
    TPxStarter& operator=(const TPxStarter&) = delete;
    // Wakes the thread (any thread may call it).
    void Resume() { FWake.notify_all(); }

private:
    void Execute();

    TImagingMView& FView;
    bool FTerminated = false; // under LibraryLock
    std::condition_variable_any FWake;
    std::thread FThread;
};

} // namespace sx
