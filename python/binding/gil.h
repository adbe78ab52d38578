#pragma once
// The GIL around the library's work, at interpreter exit and in a forked
// child. Python ends a daemon thread that asks for the GIL while the
// interpreter finalises by unwinding it (pthread_exit); that unwinding ended
// the process with "terminate called without an active exception" once it
// met a frame that may not throw (the GIL's own scope guards). So at exit,
// before the interpreter finalises, the runs still going are asked to stop,
// and a thread that comes back from the library after that never takes the
// GIL again: it waits there for the process to end, as the interpreter's
// own threads do once it has finalised.
#include <pybind11/pybind11.h>

#include <thread>

namespace sx {
class TImagingProcNoise;
}

namespace sxpy {

namespace py = pybind11;

// Once, when the module loads: the exit hook and the handlers of fork().
void InitGil();

// The GIL released while it lives. proc, if given, is a run that an exit
// asks to stop.
class TWithoutGil {
public:
    explicit TWithoutGil(sx::TImagingProcNoise* proc = nullptr);
    // Takes the GIL back, or, once the interpreter exits, waits for the
    // process to end.
    ~TWithoutGil();
    TWithoutGil(const TWithoutGil&) = delete;
    TWithoutGil& operator=(const TWithoutGil&) = delete;

private:
    friend struct TWithoutGilLinks;
    PyThreadState* FState = nullptr;
    sx::TImagingProcNoise* FProc;
    std::thread::id FThread;
    TWithoutGil* FNext = nullptr; // the scopes open, for an exit and a fork
};

// The GIL taken for a moment by a thread inside TWithoutGil (a progress
// report): Held() false when the interpreter exits, and the caller then
// stops its run instead. Release() gives the GIL back; the destructor does
// when the scope is left by an exception.
class TWithGil {
public:
    TWithGil();
    ~TWithGil();
    TWithGil(const TWithGil&) = delete;
    TWithGil& operator=(const TWithGil&) = delete;
    bool Held() const { return FHeld; }
    void Release();

private:
    PyGILState_STATE FState{};
    bool FHeld = false;
};

} // namespace sxpy
