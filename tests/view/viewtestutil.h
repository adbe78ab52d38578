#pragma once
// Shared helpers of the view tests: the application object, a parent window
// holding a frameless view of a given client size, and image filling.
#include "core/pxbitmap.h"
#include "view/dialogwords.h"
#include "view/imagingview.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <functional>
#include <memory>

namespace sx::test {

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "test_view";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        ReadScreenMetrics();
        FillDialogWords();
        return a;
    }();
    return *app;
}

class FakeTimer : public TViewTimer {
public:
    void SetEnabled(bool enabled) override { enabled_ = enabled; }
    bool Enabled() const override { return enabled_; }
    void Fire() {
        if (OnTimer) OnTimer();
    }

private:
    bool enabled_ = false;
};

// A view inside a parent window, frameless, so that the client area is the
// given size while no scroll bar is shown.
struct ViewHost {
    std::unique_ptr<QWidget> parent;
    TImagingView* view = nullptr;
    FakeTimer* timer = nullptr;

    explicit ViewHost(int clientW = 200, int clientH = 100) {
        App();
        parent = std::make_unique<QWidget>();
        parent->resize(clientW + 20, clientH + 20);
        view = new TImagingView(parent.get());
        view->SetBorderStyle(bsNone);
        auto t = std::make_unique<FakeTimer>();
        timer = t.get();
        view->SetTimer(std::move(t));
        view->setGeometry(0, 0, clientW, clientH);
        view->Update();
    }
};

// Fills a 24-bit image of w x h with colour(x, y) (returns red, green, blue
// packed as 0xRRGGBB) and updates the view.
inline void SetImage(TImagingView& view, int w, int h, const std::function<uint32_t(int, int)>& colour) {
    TPxBitmap* bmp = view.GetPxBitmap();
    bmp->Allocate(w, h, Pixel24RGB);
    for (int y = 0; y < h; ++y) {
        auto* row = static_cast<uint8_t*>(bmp->GetScanline(y));
        for (int x = 0; x < w; ++x) {
            const uint32_t c = colour(x, y);
            row[x * 3 + 0] = static_cast<uint8_t>(c);
            row[x * 3 + 1] = static_cast<uint8_t>(c >> 8);
            row[x * 3 + 2] = static_cast<uint8_t>(c >> 16);
        }
    }
    view.Update();
}

// A pattern with a different colour in every pixel of a small image.
inline uint32_t Pattern(int x, int y) {
    return static_cast<uint32_t>(((x * 5) & 0xFF) << 16 | ((y * 3) & 0xFF) << 8 | 0x21);
}

// Pixel of the rendered buffer as 0xRRGGBB.
inline uint32_t BufferPixel(const TImagingView& view, int x, int y) {
    return view.Buffer().pixel(x, y) & 0xFFFFFFu;
}

// Mouse events on the view's viewport, in client coordinates, with the
// keyboard modifiers of the moment.
struct Mouse {
    TImagingView& view;
    Qt::KeyboardModifiers mods = Qt::NoModifier;

    void Send(QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(x, y), view.viewport()->mapToGlobal(QPointF(x, y)), button, buttons, mods);
        QCoreApplication::sendEvent(view.viewport(), &e);
    }
    void Press(int x, int y) { Send(QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton); }
    void Move(int x, int y) { Send(QEvent::MouseMove, x, y, Qt::NoButton, Qt::LeftButton); }
    void Release(int x, int y) { Send(QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton); }
    void Hover(int x, int y) { Send(QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton); }
    void Drag(int x1, int y1, int x2, int y2) {
        Press(x1, y1);
        Move(x2, y2);
        Release(x2, y2);
    }
    void Click(int x, int y) {
        Press(x, y);
        Release(x, y);
    }
    // As the toolkit reports one: press, release, double click, release.
    void DoubleClick(int x, int y) {
        Click(x, y);
        Send(QEvent::MouseButtonDblClick, x, y, Qt::LeftButton, Qt::LeftButton);
        Release(x, y);
    }
    void RightClick(int x, int y) {
        Send(QEvent::MouseButtonPress, x, y, Qt::RightButton, Qt::RightButton);
        Send(QEvent::MouseButtonRelease, x, y, Qt::RightButton, Qt::NoButton);
    }
};

} // namespace sx::test
