#pragma once
// What the I/O component needs of an image view. The view (a Qt widget in
// src/view) implements it; the I/O component itself stays free of Qt.
#include "core/pxtypes.h"

#include <functional>

namespace sx {

class TPxBitmap;
class TBitmap;

class IImagingIOView {
public:
    // Called with destroying = false whenever the view's bitmap may have been
    // replaced, and once with destroying = true before the view goes away.
    using ChangeHandler = std::function<void(bool destroying)>;

    virtual ~IImagingIOView() = default;
    virtual TPxBitmap* GetPxBitmap() = 0;
    // The platform bitmap the view draws from when it has no TPxBitmap.
    virtual TBitmap* GetTBitmap() = 0;
    virtual int AddChangeListener(ChangeHandler handler) = 0;
    virtual void RemoveChangeListener(int handle) = 0;
    virtual void SetDPI(int dpiX, int dpiY) = 0;
    virtual void Update() = 0;
    // From a worker thread: ask the view's own thread to Update (message 8024).
    virtual void PostUpdate() = 0;
    virtual void ImageChange() = 0;
    virtual TColor GetBackground() const = 0;
};

} // namespace sx
