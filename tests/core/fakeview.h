/*
 * Stands in for a view in memory, without a window, so that tests can set its state and read back
 * what the processor did to it. The constructor fills one of the two bitmaps, and the getter of
 * the other returns null. Update, image change and alpha removal requests are counted, and
 * listeners stay in a map under their handles until they are removed or the view is destroyed.
 */
#pragma once
// A view as the processor sees it, for the tests of the processor's operations.
#include "core/imagingintf.h"
#include "core/pxbitmap.h"
#include "core/pxmask.h"
#include "core/tbitmap.h"
#include "platform/streams.h"

#include <map>
#include <memory>
#include <vector>

namespace sx {

// A view as the processor sees it: a bitmap (own TPxBitmap or only a
// platform bitmap), listeners, and a selection.
class FakeView : public IPxView, public IPxImagingView {
public:
    // With imaging false, GetImagingView returns null, as for a view that has no selection to
    // offer.
    explicit FakeView(bool imaging = true, bool platformOnly = false) : imaging_(imaging) {
        if (platformOnly) {
            tbitmap = NewMemoryTBitmap();
            tbitmap->SetPixelFormat(pf24bit);
            tbitmap->SetSize(4, 3);
        } else {
            px = std::make_unique<TPxBitmap>();
        }
    }
    ~FakeView() override {
        // Tell every listener once, then drop them, as a view does when it goes.
        auto copy = listeners;
        // Runs over the copy because a listener may answer by removing itself, which would erase
        // from the map during the loop.
        for (auto& [h, f] : copy) f(this, true);
        listeners.clear();
    }

    TBitmap* GetTBitmap() override { return tbitmap.get(); }
    TPxBitmap* GetPxBitmap() override { return px.get(); }
    TColor GetBackground() const override { return background; }
    void SetBackground(TColor c) override { background = c; }
    void RemoveAlphaChannel(bool) override {
        ++alphaRemovals;
        if (px) px->RemoveAlphaChannel();
    }
    TPxChangeListenerHandle AddChangeListener(TPxChangeListenerProc p) override {
        // Handles count up from 1 and are not reused, so removing an old one again cannot hit a
        // newer listener.
        listeners[++lastHandle] = std::move(p);
        return lastHandle;
    }
    void RemoveChangeListener(TPxChangeListenerHandle h) override { listeners.erase(h); }
    void Update() override { ++updates; }
    void ImageChange() override { ++imageChanges; }
    IPxImagingView* GetImagingView() override { return imaging_ ? this : nullptr; }

    bool GetSelected() override { return selected; }
    TPxMask* GetSelectionMask() override { return &mask; }
    const TPxPoint* GetSelectionPolygon() override { return polygon.data(); }
    int GetSelectionPolygonCount() override { return static_cast<int>(polygon.size()); }
    void SaveSelectionToStream(TStream& s) override {
        // Writes a token of the selection, not the mask: the selected flag, then the mask's X1, or
        // -1 when it is empty.
        int32_t v[2] = {selected ? 1 : 0, mask.IsEmpty() ? -1 : mask.X1};
        s.WriteBuffer(v, sizeof v);
    }
    bool LoadSelectionFromStream(TStream& s) override {
        int32_t v[2];
        s.ReadBuffer(v, sizeof v);
        selected = v[0] != 0;
        // Kept apart from the mask, which loading leaves as it was.
        loadedX1 = v[1];
        return true;
    }

    std::unique_ptr<TPxBitmap> px;
    std::unique_ptr<TBitmap> tbitmap;
    std::map<TPxChangeListenerHandle, TPxChangeListenerProc> listeners;
    TPxChangeListenerHandle lastHandle = 0;
    TColor background = clWhite;
    int updates = 0;
    int imageChanges = 0;
    int alphaRemovals = 0;
    bool selected = false;
    TPxMask mask;
    std::vector<TPxPoint> polygon;
    // Starts at a value other than the -1 of an empty mask, so a load that never happened can be
    // told apart.
    int loadedX1 = -100;

private:
    bool imaging_;
};

} // namespace sx
