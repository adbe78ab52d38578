#pragma once
// Base of every image display control: background colour, frame, mouse enter
// and leave events, resolution of the shown image, change listeners, and the
// image interface through which attached components reach the pixels.
#include "core/imagingintf.h"
#include "core/pxtypes.h"

#include <QAbstractScrollArea>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace sx {

class TBitmap;
class TPxBitmap;
class TCanvas;

enum TBorderStyle : int { bsNone, bsSingle };

using TNotifyEvent = std::function<void(void* sender)>;

// The processors and the file component attach to a view through IPxView.
class TPxView : public QAbstractScrollArea, public IPxView {
    Q_OBJECT
public:
    explicit TPxView(QWidget* parent = nullptr);
    ~TPxView() override;

    TColor GetBackground() const override { return FBackground; }
    void SetBackground(TColor colour) override;
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    bool GetCtl3D() const { return FCtl3D; }
    void SetCtl3D(bool value);

    TBitmap* GetTBitmap() override { return nullptr; }
    TPxBitmap* GetPxBitmap() override { return nullptr; }
    virtual TPxBitmap* GetAlphaChannel() = 0;
    virtual bool HasAlphaChannel() = 0;
    void RemoveAlphaChannel(bool merge) override = 0;
    virtual void LockUpdate() = 0;
    virtual int UnlockUpdate() = 0;
    virtual int UnlockUpdateNoPaint() = 0;
    virtual void SetDpiX(int dpi);
    virtual void SetDpiY(int dpi);
    void SetDPI(int dpiX, int dpiY) override;
    void ImageChange() override {}

    int GetDpiX() const override { return FDpiX; }
    int GetDpiY() const override { return FDpiY; }
    // Thread-safe: queued as an event to this view, so a view deleted first
    // takes its pending calls along.
    void Post(std::function<void()> call) override;

    TPxChangeListenerHandle AddChangeListener(TPxChangeListenerProc handler) override;
    void RemoveChangeListener(TPxChangeListenerHandle handle) override;
    void NotifyChangeListeners();
    int ChangeListenerCount() const { return static_cast<int>(FListeners.size()); }

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

    // The size of the drawing area, laid out now even while the control is
    // hidden (a hidden widget gets no layout pass).
    QSize ClientArea() const;

    // How often the frame was rebuilt (a changed border or 3-D setting).
    int FrameRebuildCount() const { return FFrameRebuilds; }

protected:
    bool event(QEvent* event) override;
    // Tells every listener, once, that the view goes; descendants call it at
    // the start of their destructor so listeners still see a whole view.
    void NotifyDestroying();
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void ApplyFrame();

    struct TListener {
        intptr_t Id;
        TPxChangeListenerProc Handler;
    };
    intptr_t FNextListenerId = 1;
    TBorderStyle FBorderStyle = bsSingle;
    bool FCtl3D = true;
    std::vector<std::unique_ptr<TListener>> FListeners;
    TColor FBackground = clBtnFace;
    int FDpiX = 0;
    int FDpiY = 0;
    bool FDestroyNotified = false;
    int FFrameRebuilds = 0;
};

} // namespace sx
