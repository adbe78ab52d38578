#pragma once
// Progress reporting shared by the processor, its kernels and the file codecs.
#include <functional>

namespace sx {

// OnProgress(sender, percent); an empty function means nobody listens.
using TPxProgressEvent = std::function<void(void* sender, int percent)>;

// What a processing kernel or a codec receives to report progress.
struct TPxProgressRec {
    TPxProgressEvent OnProgress;
    void* Sender = nullptr;
    int Val = 0;                // step counter
    int Tot = 0;                // its total
    double Per1 = 0;            // percentage per row (set by the kernel)
    double Per2 = 0;            // percentage per step
    bool* Aborting = nullptr;   // the calling component's abort flag, or null
};

} // namespace sx
