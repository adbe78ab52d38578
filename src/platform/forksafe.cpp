#include "platform/forksafe.h"

#include <exception>

#include <pthread.h>

namespace sx {

namespace {

// The locks held across a fork. Constant-initialised: locks register from
// the static initialisers of any library, in no known order.
constexpr int kForkLocks = 64;
constinit std::mutex gRegistry; // held across the fork too: the list is whole in the child
constinit std::mutex* gLocks[kForkLocks] = {};
constinit int gCount = 0;
constinit std::once_flag gHandlers;

void Prepare() {
    gRegistry.lock();
    for (int i = 0; i < gCount; ++i) gLocks[i]->lock();
}

void After() {
    for (int i = gCount; i-- > 0;) gLocks[i]->unlock();
    gRegistry.unlock();
}

} // namespace

void HoldAcrossFork(std::mutex& m) {
    std::call_once(gHandlers, [] { ::pthread_atfork(Prepare, After, After); });
    const std::lock_guard<std::mutex> lock(gRegistry);
    if (gCount == kForkLocks) std::terminate(); // a fixed list: more locks are a slip of ours
    gLocks[gCount++] = &m;
}

} // namespace sx
