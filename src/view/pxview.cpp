/*
 * Keeps the shared state of a display control: frame style, resolution, background, change
 * listeners and calls posted from other threads. Listeners sit in one list under rising ids, and
 * both notification passes allow for handlers that edit that list while it is being walked. A
 * posted call travels through Qt's event queue and runs inside event(), on the thread the view
 * belongs to.
 */
#include "view/pxview.h"

#include <QCoreApplication>
#include <QEnterEvent>

#include <algorithm>

namespace sx {

TPxView::TPxView(QWidget* parent) : QAbstractScrollArea(parent) {
    ApplyFrame();
    // ApplyFrame counts every run, so the count is reset here to leave the initial styling out.
    FFrameRebuilds = 0;
}

// Does nothing if a descendant's destructor has already notified, because FDestroyNotified is then
// set.
TPxView::~TPxView() { NotifyDestroying(); }

namespace {
// A call posted from another thread. The type is registered, so that it
// cannot collide with another library's own event type.
class TPostedCall : public QEvent {
public:
    explicit TPostedCall(std::function<void()> call) : QEvent(Type()), FCall(std::move(call)) {}
    static QEvent::Type Type() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    void Run() const { FCall(); }

private:
    std::function<void()> FCall;
};
} // namespace

void TPxView::Post(std::function<void()> call) {
    // The event must come from the heap: postEvent takes ownership, and Qt deletes it after
    // delivery or together with the view.
    QCoreApplication::postEvent(this, new TPostedCall(std::move(call)));
}

bool TPxView::event(QEvent* event) {
    if (event->type() == TPostedCall::Type()) {
        static_cast<TPostedCall*>(event)->Run();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

void TPxView::NotifyDestroying() {
    if (FDestroyNotified) return;
    FDestroyNotified = true;
    // Each listener is told once and removed; a handler may unregister others.
    while (!FListeners.empty()) {
        // Taking the listener out of the list before the call keeps its handler alive even if that
        // handler unregisters itself.
        std::unique_ptr<TListener> first = std::move(FListeners.front());
        FListeners.erase(FListeners.begin());
        if (first->Handler) first->Handler(this, true);
    }
}

void TPxView::SetBackground(TColor colour) { FBackground = colour; }

QSize TPxView::ClientArea() const {
    // Setting the margins, though they stay zero, makes the scroll area lay out its viewport at
    // once. The setter is not const, hence the cast.
    const_cast<TPxView*>(this)->setViewportMargins(0, 0, 0, 0);
    return viewport()->size();
}

void TPxView::ApplyFrame() {
    if (FBorderStyle == bsNone) setFrameStyle(QFrame::NoFrame);
    else if (FCtl3D) setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    else setFrameStyle(QFrame::Box | QFrame::Plain);
    ++FFrameRebuilds;
}

void TPxView::SetBorderStyle(TBorderStyle value) {
    if (value == FBorderStyle) return;
    FBorderStyle = value;
    ApplyFrame();
}

void TPxView::SetCtl3D(bool value) {
    if (value == FCtl3D) return;
    FCtl3D = value;
    ApplyFrame();
}

void TPxView::SetDpiX(int dpi) {
    // Zero keeps the earlier value, so SetDPI(300, 0) changes the horizontal resolution only.
    if (dpi != 0) FDpiX = dpi;
}

void TPxView::SetDpiY(int dpi) {
    if (dpi != 0) FDpiY = dpi;
}

void TPxView::SetDPI(int dpiX, int dpiY) {
    SetDpiX(dpiX);
    SetDpiY(dpiY);
}

TPxChangeListenerHandle TPxView::AddChangeListener(TPxChangeListenerProc handler) {
    // Ids are not reused, so a stale handle can't remove a later listener.
    FListeners.push_back(std::make_unique<TListener>(TListener{FNextListenerId++, std::move(handler)}));
    return FListeners.back()->Id;
}

void TPxView::RemoveChangeListener(TPxChangeListenerHandle handle) {
    if (handle < 0) return;
    auto it = std::find_if(FListeners.begin(), FListeners.end(),
                           [handle](const std::unique_ptr<TListener>& l) { return l->Id == handle; });
    if (it != FListeners.end()) FListeners.erase(it);
}

void TPxView::NotifyChangeListeners() {
    // A handler may add or remove listeners: walk a snapshot of the handles.
    std::vector<intptr_t> handles;
    for (const auto& l : FListeners) handles.push_back(l->Id);
    for (intptr_t h : handles) {
        // Looked up again by id, since an earlier handler may have removed this listener; one
        // added during the pass waits for the next.
        auto it = std::find_if(FListeners.begin(), FListeners.end(),
                               [h](const std::unique_ptr<TListener>& l) { return l->Id == h; });
        if (it != FListeners.end() && (*it)->Handler) {
            // Called through a copy, because a handler that removes its own listener would
            // otherwise destroy the function being executed.
            TPxChangeListenerProc handler = (*it)->Handler;
            handler(this, false);
        }
    }
}

void TPxView::enterEvent(QEnterEvent* event) {
    QAbstractScrollArea::enterEvent(event);
    if (OnMouseEnter) OnMouseEnter(this);
}

void TPxView::leaveEvent(QEvent* event) {
    QAbstractScrollArea::leaveEvent(event);
    if (OnMouseLeave) OnMouseLeave(this);
}

} // namespace sx
