/*
 * Stands in for an sx::IPxView so that tests can drive the I/O code without a real window. Post
 * stores calls from whichever thread makes them, and RunPosted later runs them on the thread that
 * calls it. Update and ImageChange count their calls and note the current thread, so a test can
 * check where they ran. The mutex guards the queue alone; bitmap, listeners and counters have no
 * lock.
 */
#pragma once
// A view as the I/O component sees it: a bitmap, listeners and counters.
// Calls posted from other threads wait until the test runs them.
#include "core/imagingintf.h"
#include "core/pxbitmap.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace iotest {

class FakeView : public sx::IPxView {
public:
    FakeView() : bmp(std::make_unique<sx::TPxBitmap>()) {}
    ~FakeView() override {
        // A listener called here may remove itself, which erases its map entry; looping over a
        // copy keeps the iterator and the running function valid.
        auto ls = listeners;
        for (auto& [h, fn] : ls) fn(this, true);
    }
    sx::TPxBitmap* GetPxBitmap() override { return bmp.get(); }
    sx::TBitmap* GetTBitmap() override { return nullptr; }
    sx::TPxChangeListenerHandle AddChangeListener(sx::TPxChangeListenerProc h) override {
        listeners[next] = std::move(h);
        return next++;
    }
    void RemoveChangeListener(sx::TPxChangeListenerHandle handle) override { listeners.erase(handle); }
    void SetBackground(sx::TColor) override {}
    void RemoveAlphaChannel(bool) override {}
    void SetDPI(int x, int y) override { dpiX = x, dpiY = y, ++dpiCalls; }
    int GetDpiX() const override { return dpiX; }
    int GetDpiY() const override { return dpiY; }
    void Update() override {
        ++updates;
        updatedOn = std::this_thread::get_id();
    }
    void Post(std::function<void()> call) override {
        std::lock_guard<std::mutex> lock(postedLock);
        posted.push_back(std::move(call));
    }
    // Runs the posted calls on the calling thread; returns how many ran.
    int RunPosted() {
        // Swapping the queue out lets the calls run without the lock, so one of them may Post
        // again without deadlock; what it posts waits for the next RunPosted.
        std::vector<std::function<void()>> calls;
        {
            std::lock_guard<std::mutex> lock(postedLock);
            calls.swap(posted);
        }
        for (auto& c : calls) c();
        return static_cast<int>(calls.size());
    }
    void ImageChange() override {
        ++changes;
        changedOn = std::this_thread::get_id();
    }
    sx::TColor GetBackground() const override { return sx::clRed; }

    std::unique_ptr<sx::TPxBitmap> bmp;
    std::map<sx::TPxChangeListenerHandle, sx::TPxChangeListenerProc> listeners;
    sx::TPxChangeListenerHandle next = 0;
    int dpiX = 0, dpiY = 0, dpiCalls = 0, updates = 0, changes = 0;
    std::thread::id updatedOn, changedOn;
    std::mutex postedLock;
    std::vector<std::function<void()>> posted;
};

} // namespace iotest
