/*
 * Keeps the image list in memory and records what a caller does to it, so tests can read the
 * results straight from public fields. Inserting or deleting an image edits the list first, then
 * stores the kind and index of the change, then calls the listeners, which fetch both through the
 * last-change methods. Setting a picture, background or delay alters the entry without calling
 * anyone. Update, repaint and reserve requests are only counted or logged.
 */
#pragma once
// A thumbnail view as the multi-image component sees it: a list of images
// with their pictures, delays and backgrounds, a selection, the last
// structural change and the change listeners.
#include "core/imagingintf.h"
#include "core/pxbitmap.h"

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace iotest {

class FakeMView : public sx::IPxView, public sx::IPxMView {
public:
    struct Image {
        std::shared_ptr<sx::TPxBitmap> picture; // null until SetImage
        int delay = 0;
        sx::TColor background = -1;
        int tag = 0; // which image this is, for the tests
    };

    // Starting images are tagged from 100 up, while inserted ones keep tag 0, so a test can tell
    // them apart after the list shifts.
    explicit FakeMView(int count = 0) {
        for (int i = 0; i < count; ++i) images.push_back({nullptr, 0, -1, 100 + i});
    }
    ~FakeMView() override {
        // The map is emptied before the calls, so a listener that removes itself in response
        // cannot disturb the loop. The true argument marks the view's end; ordinary changes pass
        // false.
        auto ls = std::move(listeners);
        listeners.clear();
        for (auto& [h, fn] : ls) fn(this, true);
    }

    // ---- IPxView
    sx::TBitmap* GetTBitmap() override { return nullptr; }
    sx::TPxBitmap* GetPxBitmap() override { return nullptr; }
    sx::TColor GetBackground() const override { return sx::clWhite; }
    void SetBackground(sx::TColor) override {}
    void RemoveAlphaChannel(bool) override {}
    sx::TPxChangeListenerHandle AddChangeListener(sx::TPxChangeListenerProc h) override {
        listeners[next] = std::move(h);
        return next++;
    }
    void RemoveChangeListener(sx::TPxChangeListenerHandle handle) override { listeners.erase(handle); }
    void Update() override { ++updates; }
    void ImageChange() override { ++changes; }
    sx::IPxMView* GetMView() override { return this; }

    // ---- IPxMView
    int GetImageCount() const override { return static_cast<int>(images.size()); }
    int GetSelectedImage() const override { return selected; }
    void SetSelectedImage(int index) override { selected = index; }
    // Reading resets the kind to 0, so with several listeners only the first to ask sees it; the
    // index stays.
    int TakeLastChange() override { return std::exchange(lastChange, 0); }
    int GetLastChangeIndex() const override { return lastIndex; }
    // As the real view: the change index is the one asked for.
    void InsertImage(int index) override {
        // Only the upper end is clamped, so the index must not be negative. With 4 images, index
        // 99 appends at position 4, yet listeners are told 99.
        images.insert(images.begin() + std::min(index, GetImageCount()), Image{});
        Changed(1, index);
    }
    void DeleteImage(int index) override {
        // An index outside the list returns before any notification.
        if (index < 0 || index >= GetImageCount()) return;
        images.erase(images.begin() + index);
        Changed(2, index);
    }
    void SetImage(int index, sx::TPxBitmap& bitmap) override {
        if (index < 0 || index >= GetImageCount()) return;
        images[size_t(index)].picture = std::make_shared<sx::TPxBitmap>();
        images[size_t(index)].picture->Assign(&bitmap);
    }
    void SetImageBackground(int index, sx::TColor colour) override {
        if (index >= 0 && index < GetImageCount()) images[size_t(index)].background = colour;
    }
    void SetImageDelay(int index, int ms) override {
        if (index >= 0 && index < GetImageCount()) images[size_t(index)].delay = ms;
    }
    void ReserveImageSpace(int width, int height, int bitCount, int count) override {
        reserved.emplace_back(width, height, bitCount, count);
    }

    // A change of something else than the list (a selection, a repaint).
    void NotifyOther() { Changed(0, lastIndex); }

    std::vector<Image> images;
    int selected = -1;
    // Kind of change: 1 insert, 2 delete, 0 neither or already taken.
    int lastChange = 0, lastIndex = 0;
    int updates = 0, changes = 0;
    std::vector<std::tuple<int, int, int, int>> reserved;
    std::map<sx::TPxChangeListenerHandle, sx::TPxChangeListenerProc> listeners;
    sx::TPxChangeListenerHandle next = 0;

private:
    void Changed(int change, int index) {
        lastChange = change;
        lastIndex = index;
        // Iterating over a copy lets listeners add or remove entries meanwhile.
        auto ls = listeners;
        for (auto& [h, fn] : ls) fn(this, false);
    }
};

} // namespace iotest
