#include "gil.h"

#include "noise/imagingprocnoise.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include <pthread.h>
#include <unistd.h>

namespace sxpy {

namespace {

// How long an exit waits for the runs going on to stop and come back: a run
// stops at its next row, well within this. A call that does not stop (a
// long read) is left to the end of the process.
constexpr auto kStopWait = std::chrono::seconds(5);

bool Finalizing() {
#if PY_VERSION_HEX >= 0x030D0000
    return Py_IsFinalizing() != 0;
#else
    return _Py_IsFinalizing() != 0;
#endif
}

// Waits for the end of the process: what the interpreter does with a thread
// that asks for the GIL once it has finalised, without the unwinding.
[[noreturn]] void WaitForTheEnd() {
    for (;;) ::pause();
}

// The scopes without the GIL, and whether the interpreter exits. Never
// destroyed: threads may wait in it while the process ends.
struct TCalls {
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Exiting = false;
    int Open = 0;      // TWithoutGil scopes not past their end
    int Parked = 0;    // of those, the ones waiting for the end of the process
    int Restoring = 0; // taking the GIL back at their end
    int Calling = 0;   // TWithGil scopes that take or hold the GIL
    TWithoutGil* First = nullptr;
};
TCalls* const gCalls = new TCalls;

// The scopes of this thread, for a child of fork(), which has this thread alone.
thread_local int tOpen = 0, tCalling = 0;

} // namespace

// The scopes are linked through a list of their own: no memory is taken
// under the lock, nor in a forked child's handler.
struct TWithoutGilLinks {
    static TWithoutGil*& Next(TWithoutGil& w) { return w.FNext; }
    static std::thread::id Thread(const TWithoutGil& w) { return w.FThread; }
    static sx::TImagingProcNoise* Proc(const TWithoutGil& w) { return w.FProc; }
};

namespace {

void Link(TCalls& c, TWithoutGil& w) {
    TWithoutGilLinks::Next(w) = c.First;
    c.First = &w;
}

void Unlink(TCalls& c, TWithoutGil& w) {
    for (TWithoutGil** p = &c.First; *p; p = &TWithoutGilLinks::Next(**p))
        if (*p == &w) {
            *p = TWithoutGilLinks::Next(w);
            return;
        }
}

// With the GIL, before the interpreter finalises (atexit): asks the runs to
// stop, then lets the threads that asked for the GIL before have it and
// waits a while for the rest to come back.
void AtExit() {
    TCalls& c = *gCalls;
    {
        std::lock_guard<std::mutex> lock(c.Mutex);
        c.Exiting = true;
        for (TWithoutGil* w = c.First; w; w = TWithoutGilLinks::Next(*w))
            if (sx::TImagingProcNoise* proc = TWithoutGilLinks::Proc(*w)) proc->RequestStop();
    }
    PyThreadState* state = PyEval_SaveThread();
    {
        std::unique_lock<std::mutex> lock(c.Mutex);
        c.Changed.wait_for(lock, kStopWait,
                           [&] { return c.Restoring == 0 && c.Calling == 0 && c.Open == c.Parked; });
        // These wait only for the GIL, which they then hold before it finalises.
        c.Changed.wait(lock, [&] { return c.Restoring == 0; });
    }
    PyEval_RestoreThread(state);
}

void PrepareFork() { gCalls->Mutex.lock(); }
void ParentAfterFork() { gCalls->Mutex.unlock(); }

// The child has the forking thread alone: its scopes, fresh lock and
// condition (another thread's wait on them would be waited for).
void ChildAfterFork() {
    TCalls& c = *gCalls;
    TWithoutGil* old = c.First;
    const bool exiting = c.Exiting;
    new (&c) TCalls;
    c.Exiting = exiting;
    c.Open = tOpen;
    c.Calling = tCalling;
    const std::thread::id self = std::this_thread::get_id();
    for (TWithoutGil* w = old; w;) {
        TWithoutGil* next = TWithoutGilLinks::Next(*w);
        if (TWithoutGilLinks::Thread(*w) == self) Link(c, *w);
        w = next;
    }
}

} // namespace

void InitGil() {
    ::pthread_atfork(PrepareFork, ParentAfterFork, ChildAfterFork);
    py::module_::import("atexit").attr("register")(py::cpp_function(AtExit));
}

TWithoutGil::TWithoutGil(sx::TImagingProcNoise* proc) : FProc(proc), FThread(std::this_thread::get_id()) {
    TCalls& c = *gCalls;
    {
        std::lock_guard<std::mutex> lock(c.Mutex);
        Link(c, *this);
        ++c.Open;
        ++tOpen;
        if (c.Exiting && proc) proc->RequestStop();
    }
    FState = PyEval_SaveThread();
}

TWithoutGil::~TWithoutGil() {
    TCalls& c = *gCalls;
    std::unique_lock<std::mutex> lock(c.Mutex);
    Unlink(c, *this);
    if (c.Exiting || Finalizing()) {
        ++c.Parked;
        c.Changed.notify_all();
        lock.unlock();
        WaitForTheEnd();
    }
    --c.Open;
    --tOpen;
    ++c.Restoring;
    lock.unlock();
    PyEval_RestoreThread(FState);
    lock.lock();
    --c.Restoring;
    c.Changed.notify_all();
}

TWithGil::TWithGil() {
    TCalls& c = *gCalls;
    {
        std::lock_guard<std::mutex> lock(c.Mutex);
        if (c.Exiting || Finalizing()) return;
        ++c.Calling;
        ++tCalling;
    }
    FState = PyGILState_Ensure();
    FHeld = true;
}

void TWithGil::Release() {
    if (!FHeld) return;
    PyGILState_Release(FState);
    FHeld = false;
    TCalls& c = *gCalls;
    std::lock_guard<std::mutex> lock(c.Mutex);
    --c.Calling;
    --tCalling;
    c.Changed.notify_all();
}

TWithGil::~TWithGil() {
    // Left by the interpreter ending this thread (pthread_exit inside the
    // Python code it ran): its thread state is gone, nothing may touch it.
    if (FHeld && Finalizing()) WaitForTheEnd();
    Release();
}

} // namespace sxpy
