/*
 * Runs scripted attach, detach and destroy steps against a TBitmapTarget, then checks which bitmap
 * it ends up with and that bitmaps belonging to others keep their size. The sources differ in
 * width (5 for the view's TPxBitmap, 3 for its platform bitmap, 4 caller, 6 handed, 2 control), so
 * the width read through the target tells which one it shows. The fake view keeps its listeners in
 * a public map, through which the tests send notices and count registrations. Two more tests cover
 * a platform bitmap resized behind the target and a target that dies before its view.
 */
#include "core/bitmaptarget.h"

#include "core/pxbitmap.h"
#include "core/tbitmap.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace sx::bitmaptarget_test {
namespace {

std::unique_ptr<TBitmap> Platform(int w, int h) {
    auto b = NewMemoryTBitmap();
    b->SetPixelFormat(pf24bit);
    b->SetSize(w, h);
    return b;
}

// A view that offers a TPxBitmap, or only a platform bitmap.
class FakeView : public IPxView {
public:
    FakeView() {
        px = std::make_unique<TPxBitmap>();
        px->Allocate(5, 5, Pixel24RGB);
    }
    // Listeners are told from the destructor body, while px and tbitmap still exist, so a listener
    // may still look at them.
    ~FakeView() override { Destroy(); }
    // The map is copied and emptied before the calls, because a listener may answer by calling
    // RemoveChangeListener, and erasing the entry being visited would break the loop. Such a call
    // then finds nothing to erase. A second Destroy has no listeners left and tells nobody.
    void Destroy() {
        auto copy = listeners;
        listeners.clear();
        for (auto& [h, f] : copy) f(this, true);
    }
    // Walks a copy so that listeners may add or remove entries during the calls. A listener
    // removed by an earlier one in the same round is still called.
    void Notify() {
        auto copy = listeners;
        for (auto& [h, f] : copy) f(this, false);
    }
    TBitmap* GetTBitmap() override { return tbitmap.get(); }
    // With null here the target has to fall back on GetTBitmap. Changing offersPx does not by
    // itself tell an attached target; Notify has to follow.
    TPxBitmap* GetPxBitmap() override { return offersPx ? px.get() : nullptr; }
    TColor GetBackground() const override { return 0; }
    void SetBackground(TColor) override {}
    void RemoveAlphaChannel(bool) override {}
    // The counter goes up before it is used, so handles start at 1 and 0 is left free.
    TPxChangeListenerHandle AddChangeListener(TPxChangeListenerProc p) override {
        listeners[++last] = std::move(p);
        return last;
    }
    void RemoveChangeListener(TPxChangeListenerHandle h) override { listeners.erase(h); }
    void Update() override {}
    void ImageChange() override {}

    bool offersPx = true;
    std::unique_ptr<TPxBitmap> px;
    std::unique_ptr<TBitmap> tbitmap = Platform(3, 2);
    std::map<TPxChangeListenerHandle, TPxChangeListenerProc> listeners;
    TPxChangeListenerHandle last = 0;
};

struct Control : IPxImageControl {
    std::unique_ptr<TBitmap> b = Platform(2, 7);
    TBitmap* GetPictureBitmap() override { return b.get(); }
};

enum Step {
    ViewPx,         // attach a view that offers its TPxBitmap
    ViewPlatform,   // attach a view that offers only a platform bitmap
    NoView,         // AttachView(nullptr)
    ViewTurnsPx,    // the attached view now offers a TPxBitmap, and says so
    ViewGoes,       // the view is destroyed
    Caller,         // AttachPxBitmap(caller's bitmap)
    NoCaller,       // AttachPxBitmap(nullptr)
    Handed,         // AttachTBitmap(a platform bitmap)
    NoHanded,       // AttachTBitmap(nullptr)
    AttachControl,  // AttachImageControl(control)
    ControlGoes,    // Forget(control)
};
// Own covers both an empty bitmap of width 0 and one wrapped around a platform bitmap, since
// OwnsBitmap() is true for both. ViewsPx and CallersPx are checked by address, None by a null
// pointer.
enum Is { Own, ViewsPx, CallersPx, None };

struct Case {
    const char* name;
    std::vector<Step> steps;
    Is target;
    int width; // of the target
    bool viewAttached, controlAttached;
};

// For example {Caller, Handed} must end with an owned bitmap of width 6 while the caller's still
// has width 4: the target may not reshape a bitmap it only borrowed.
TEST(BitmapTarget, AttachmentsLeaveTheRightTargetAndNeverFreeAnother) {
    const Case cases[] = {
        {"fresh", {}, Own, 0, false, false},
        {"view's bitmap in place", {ViewPx}, ViewsPx, 5, true, false},
        {"view's platform bitmap wrapped", {ViewPlatform}, Own, 3, true, false},
        {"view detached", {ViewPx, NoView}, Own, 0, false, false},
        {"wrapping view detached", {ViewPlatform, NoView}, Own, 0, false, false},
        {"view gives its TPxBitmap later", {ViewPlatform, ViewTurnsPx}, ViewsPx, 5, true, false},
        {"view destroyed", {ViewPx, ViewGoes}, Own, 0, false, false},
        {"wrapping view destroyed", {ViewPlatform, ViewGoes}, Own, 0, false, false},
        {"caller's bitmap", {Caller}, CallersPx, 4, false, false},
        {"no target at all", {Caller, NoCaller}, None, 0, false, false},
        {"nil caller ignored while a view is attached", {ViewPx, NoCaller}, ViewsPx, 5, true, false},
        {"caller's bitmap replaces the view", {ViewPx, Caller}, CallersPx, 4, false, false},
        {"handed bitmap never wraps into the caller's", {Caller, Handed}, Own, 6, false, false},
        {"handed bitmap never wraps into the view's", {ViewPx, Handed}, Own, 6, false, false},
        {"nil handed ignored while a view is attached", {ViewPx, NoHanded}, ViewsPx, 5, true, false},
        {"nil handed detaches", {Handed, NoHanded}, Own, 0, false, false},
        {"view detached after a caller's bitmap", {Caller, NoView}, Own, 0, false, false},
        {"control", {AttachControl}, Own, 2, false, true},
        {"control replaces the view", {ViewPx, AttachControl}, Own, 2, false, true},
        {"nil caller ignored while a control is attached", {AttachControl, NoCaller}, Own, 2, false, true},
        {"control goes", {AttachControl, ControlGoes}, Own, 0, false, false},
        {"view replaces the control", {AttachControl, ViewPx}, ViewsPx, 5, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Held by pointer so that ViewGoes can destroy the view in the middle of a case.
        auto view = std::make_unique<FakeView>();
        TPxBitmap caller;
        caller.Allocate(4, 4, Pixel24RGB);
        caller.Fill(0x123456);
        auto handed = Platform(6, 1);
        Control control;
        // Declared last and so destroyed first, while the bitmaps, the control and a remaining
        // view that it may point to still exist.
        TBitmapTarget t;
        for (Step s : c.steps) {
            switch (s) {
            case ViewPx: t.AttachView(view.get()); break;
            case ViewPlatform:
                view->offersPx = false;
                t.AttachView(view.get());
                break;
            case NoView: t.AttachView(nullptr); break;
            case ViewTurnsPx:
                // The flag must change before the notice, since the target can only see the new
                // answer when it asks again. Its width then goes from 3 to 5.
                view->offersPx = true;
                view->Notify();
                break;
            case ViewGoes: view.reset(); break;
            case Caller: t.AttachPxBitmap(&caller); break;
            case NoCaller: t.AttachPxBitmap(nullptr); break;
            case Handed: t.AttachTBitmap(handed.get()); break;
            case NoHanded: t.AttachTBitmap(nullptr); break;
            case AttachControl: t.AttachImageControl(&control); break;
            case ControlGoes: t.Forget(&control); break;
            }
        }
        switch (c.target) {
        case Own: EXPECT_TRUE(t.OwnsBitmap()); break;
        // The view still exists here, because no case with ViewGoes expects ViewsPx.
        case ViewsPx: EXPECT_EQ(t.Bitmap(), view->px.get()); break;
        case CallersPx: EXPECT_EQ(t.Bitmap(), &caller); break;
        case None: EXPECT_EQ(t.Bitmap(), nullptr); break;
        }
        if (c.target != Own) {
            EXPECT_FALSE(t.OwnsBitmap());
        }
        if (t.Bitmap()) {
            EXPECT_EQ(t.Bitmap()->GetWidth(), c.width);
        }
        EXPECT_EQ(t.View() != nullptr, c.viewAttached);
        EXPECT_EQ(t.ImageControl() != nullptr, c.controlAttached);
        // Nothing that belongs to someone else lost its pixels.
        EXPECT_EQ(caller.GetWidth(), 4);
        // The view is gone after ViewGoes. Otherwise exactly one listener may remain while
        // attached and none after detaching, so a leftover or doubled registration fails here.
        if (view) {
            EXPECT_EQ(view->listeners.size(), c.viewAttached ? 1u : 0u);
            EXPECT_EQ(view->px->GetWidth(), 5);
        }
        EXPECT_EQ(handed->Width(), 6);
        EXPECT_EQ(control.b->Width(), 2);
    }
}

// Resizing the platform bitmap does not go through the target, so Rewrap has to be called before
// the target's bitmap is used again.
TEST(BitmapTarget, RewrapSeesThePlatformBitmapsCurrentSize) {
    auto platform = Platform(3, 3);
    TBitmapTarget t;
    t.AttachTBitmap(platform.get());
    EXPECT_EQ(t.PlatformBitmap(), platform.get());
    platform->SetSize(8, 2);
    t.Rewrap();
    ASSERT_EQ(t.Bitmap()->GetWidth(), 8);
    // Byte 21 starts the pixel in column 7, the last of the new width 8, in the last row. Reading
    // the 9 back through the platform bitmap shows that both share memory and that no copy was
    // made.
    t.Bitmap()->Scanline(1)[3 * 7] = 9; // rows are the platform bitmap's own
    EXPECT_EQ(platform->ScanLine(1)[3 * 7], 9);
}

// The inner scope ends the target first. A listener left behind would be called by the view's
// destructor after its target is gone.
TEST(BitmapTarget, DestroyingTheTargetLeavesTheView) {
    FakeView view;
    {
        TBitmapTarget t;
        t.AttachView(&view);
        EXPECT_EQ(view.listeners.size(), 1u);
    }
    EXPECT_TRUE(view.listeners.empty());
}

} // namespace
} // namespace sx::bitmaptarget_test
