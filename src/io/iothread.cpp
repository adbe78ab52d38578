#include "io/iothread.h"

#include "io/imagingio.h"
#include "platform/messages.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>

namespace sx {

namespace {

// Threads that run one operation after another. An operation goes to an idle
// thread when there is one: waking it costs far less than starting a thread,
// and under load a new thread also waits behind the running ones for its first
// turn, while a woken one does not. A thread idle for a while ends.
class TWorkerPool {
public:
    // Hands job to a thread and returns that thread's id; the job may run at once.
    std::thread::id Run(std::function<void()> job) {
        std::lock_guard<std::mutex> lock(FMutex);
        if (!FIdle.empty()) {
            TWorker* w = FIdle.back(); // the most recent: its stack is still warm
            FIdle.pop_back();
            w->Job = std::move(job);
            w->Wake.notify_one();
            return w->Id;
        }
        auto w = std::make_unique<TWorker>();
        w->Job = std::move(job);
        TWorker* raw = w.get();
        std::thread t([this, w = std::move(w)]() mutable { Loop(std::move(w)); });
        raw->Id = t.get_id(); // under the lock, before the thread can go idle
        t.detach();
        return raw->Id;
    }

private:
    struct TWorker {
        std::thread::id Id;
        std::function<void()> Job; // under FMutex
        std::condition_variable Wake;
    };
    static constexpr auto kIdleLife = std::chrono::seconds(2);

    void Loop(std::unique_ptr<TWorker> w) {
        std::unique_lock<std::mutex> lock(FMutex);
        for (;;) {
            if (!w->Job && !w->Wake.wait_for(lock, kIdleLife, [&] { return bool(w->Job); })) {
                // Off the idle list under the lock: nothing is handed to it any more.
                std::erase(FIdle, w.get());
                return;
            }
            std::function<void()> job = std::move(w->Job);
            w->Job = nullptr;
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
            FIdle.push_back(w.get());
        }
    }

    std::mutex FMutex;
    std::vector<TWorker*> FIdle;
};

// Never destroyed: idle threads may still wait on it when the program ends.
// A child of fork() has none of its threads: it makes a pool of its own.
std::atomic<TWorkerPool*> gWorkers{nullptr};
constinit std::once_flag gWorkersForkHandler;

TWorkerPool& Workers() {
    if (TWorkerPool* p = gWorkers.load(std::memory_order_acquire)) return *p;
    std::call_once(gWorkersForkHandler, [] { ::pthread_atfork(nullptr, nullptr, [] { gWorkers.store(nullptr); }); });
    auto* made = new TWorkerPool;
    TWorkerPool* p = nullptr;
    if (gWorkers.compare_exchange_strong(p, made)) return *made;
    delete made; // another thread's came first
    return *p;
}

} // namespace

void TPxIOThread::Start(TImagingIO& owner, std::function<void()> call) {
    // Listed before it can run: the worker's first IsWorkerThread waits for this lock.
    std::lock_guard<std::mutex> lock(owner.FThreadLock);
    owner.FThreadList.push_back(Workers().Run([&owner, call = std::move(call)]() mutable { Execute(owner, call); }));
}

void TPxIOThread::Execute(TImagingIO& owner, std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        OutputDebugString("Exception in TPxIOThread.Execute");
        // The caller would have had the exception's reason ("Permission
        // denied"); waiting for the worker, it reads it here.
        owner.FLastError = e.what();
        owner.Aborting = true;
    } catch (...) {
        OutputDebugString("Exception in TPxIOThread.Execute");
        owner.Aborting = true;
    }
    call = nullptr; // the arguments go while the owner is still there
    std::lock_guard<std::mutex> lock(owner.FThreadLock);
    auto& list = owner.FThreadList;
    list.erase(std::find(list.begin(), list.end(), std::this_thread::get_id()));
    // Under the lock: the owner cannot wake, return and go before this is done.
    owner.FThreadsDone.notify_all();
}

void TPxIOThread::CreateFileProc(TImagingIO& owner, TFileProc method, const std::string& fileName) {
    Start(owner, [&owner, method, fileName] { (owner.*method)(fileName); });
}

void TPxIOThread::CreateStreamProc(TImagingIO& owner, TStreamProc method, TStream& stream) {
    Start(owner, [&owner, method, &stream] { (owner.*method)(stream); });
}

void TPxIOThread::CreateFileFunc(TImagingIO& owner, TFileFunc method, const std::string& fileName) {
    Start(owner, [&owner, method, fileName] { (owner.*method)(fileName); });
}

void TPxIOThread::CreateStreamFunc(TImagingIO& owner, TStreamFunc method, TStream& stream) {
    Start(owner, [&owner, method, &stream] { (owner.*method)(stream); });
}

void TPxIOThread::CreateFileFormat(TImagingIO& owner, TFileFormatProc method, const std::string& fileName,
                                   TPxFileFormatId id) {
    Start(owner, [&owner, method, fileName, id] { (owner.*method)(fileName, id); });
}

void TPxIOThread::CreateStreamFormat(TImagingIO& owner, TStreamFormatProc method, TStream& stream,
                                     TPxFileFormatId id) {
    Start(owner, [&owner, method, &stream, id] { (owner.*method)(stream, id); });
}

void TPxIOThread::CreateMetafile(TImagingIO& owner, TMetafileProc method, const std::string& fileName, int width,
                                 int height) {
    Start(owner, [&owner, method, fileName, width, height] { (owner.*method)(fileName, width, height); });
}

void TPxIOThread::CreateURL(TImagingIO& owner, TFileProc method, const std::string& url) {
    CreateFileProc(owner, method, url);
}

void TPxIOThread::CreateAcquire(TImagingIO& owner, TAcquireFunc method) {
    Start(owner, [&owner, method] { (owner.*method)(); });
}

} // namespace sx
