/*
 * Hosts a view that tests drive directly, without showing it: events are sent synchronously, so
 * their effect can be checked as soon as the call returns, and painting goes into an image. The
 * host owns the parent widget, the parent owns the view, and the view owns the fake timer. The raw
 * pointers kept for the tests are therefore valid only while the host lives.
 */
#pragma once
// A thumbnail view in a parent window with a frameless client of a given
// size, a fake playback timer, pictures made to order and events sent to it.
#include "core/pxbitmap.h"
#include "qtglue/canvas.h"
#include "view/thumbnails/mview.h"
#include "view/viewtestutil.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <memory>
#include <vector>

namespace sx::test {

class FakePlayTimer : public TPlayTimer {
public:
    // Every interval asked for is recorded, so a test can check the whole sequence.
    void Start(int ms) override {
        active = true;
        intervals.push_back(ms);
    }
    void Stop() override { active = false; }
    bool Active() const override { return active; }
    // Acts as a single shot: active is cleared before the callback, so a Start made inside OnTimer
    // remains in force afterwards.
    void Fire() {
        active = false;
        if (OnTimer) OnTimer();
    }
    bool active = false;
    std::vector<int> intervals;
};

struct MViewHost {
    std::unique_ptr<QWidget> parent;
    TImagingMView* view = nullptr;
    FakePlayTimer* timer = nullptr;

    explicit MViewHost(int clientW = 440, int clientH = 220) {
        App();
        parent = std::make_unique<QWidget>();
        parent->resize(clientW + 40, clientH + 40);
        view = new TImagingMView(parent.get());
        view->SetBorderStyle(bsNone);
        auto t = std::make_unique<FakePlayTimer>();
        // Taken before the move below empties t.
        timer = t.get();
        view->SetPlayTimer(std::move(t));
        view->setGeometry(0, 0, clientW, clientH);
        view->Update();
    }
    // count images, each with a w x h picture of a colour of its own.
    void Fill(int count, int w = 40, int h = 30) {
        for (int i = 0; i < count; ++i) {
            view->InsertImage(view->GetImageCount());
            TPxBitmap b;
            b.Allocate(w, h, Pixel24RGB);
            // Unsigned arithmetic, cut to 24 bits: the second image gets 0x204060.
            b.Fill(static_cast<int>(0x102030u * static_cast<unsigned>(i + 1) & 0xFFFFFFu));
            view->SetImage(view->GetImageCount() - 1, b);
        }
    }
    // The client area as painted.
    QImage Grab() {
        QImage image(view->ClientWidth(), view->ClientHeight(), QImage::Format_RGB32);
        // Magenta gives away any spot that the paint leaves untouched.
        image.fill(Qt::magenta);
        {
            // The block destroys the canvas before the image is returned.
            TCanvas canvas(&image);
            view->PaintImages(canvas);
        }
        return image;
    }
    void Send(QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* vp = view->viewport();
        QMouseEvent e(type, QPointF(x, y), vp->mapToGlobal(QPointF(x, y)), button, buttons, mods);
        QCoreApplication::sendEvent(vp, &e);
    }
    void Click(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Send(QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton, mods);
        // Qt reports the buttons still held after the event, hence NoButton on release.
        Send(QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton, mods);
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, key, mods);
        QCoreApplication::sendEvent(view, &e);
    }
    void Wheel(int delta) {
        QWheelEvent e(QPointF(10, 10), view->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view->viewport(), &e);
    }
};

// Drops the alpha byte so that colours compare as 0xRRGGBB.
inline uint32_t Rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }

} // namespace sx::test
