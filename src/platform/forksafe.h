#pragma once
// Process-wide state that a child made by fork() finds usable. The child
// has only the forking thread: whatever another thread held at that moment
// (a lock, a value half made) stays held in the child for good, and the
// child's first use of it would wait forever. Python's multiprocessing
// forks its workers from whatever the other threads are doing.
#include <atomic>
#include <mutex>

namespace sx {

// A value made by the first thread that asks for it, kept to the end of the
// process, for tables and objects that were function-local statics. A child
// forked while another thread was making a function-local static would wait
// for that thread's guard for good; this one is made again by the child
// (std::call_once runs on pthread_once, which a fork re-arms). Declare it
// `constinit static`: it needs no guard of its own and is never destroyed,
// so threads still running at exit find it whole.
template <class T>
class TMadeOnce {
public:
    constexpr TMadeOnce() = default;
    TMadeOnce(const TMadeOnce&) = delete;
    TMadeOnce& operator=(const TMadeOnce&) = delete;

    // The value, made by make() (returning a T) on the first call.
    template <class Make>
    T& Get(Make&& make) {
        if (T* p = FValue.load(std::memory_order_acquire)) [[likely]]
            return *p;
        std::call_once(FOnce, [&] { FValue.store(new T(make()), std::memory_order_release); });
        return *FValue.load(std::memory_order_acquire);
    }
    // The same for a T made with no arguments.
    T& Get() {
        return Get([] { return T(); });
    }

private:
    std::once_flag FOnce;
    std::atomic<T*> FValue{nullptr};
};

// Holds m across every fork() from now on: the forking thread takes it
// before the fork and releases it on both sides after, so that the child
// finds it free and what it guards whole. Only for locks held for a few
// steps that take no other lock held so (the locks are taken in no
// particular order) and never wait for another thread meanwhile.
void HoldAcrossFork(std::mutex& m);

} // namespace sx
