#pragma once
// TPxTransitionEffects: an animated transition between two pictures on a
// view. Each tick of a 1 ms timer draws frame Step of the effect into the
// frame buffer and has the view repaint, which shows that buffer at (0, 0)
// instead of its own while the transition runs; when the duration has passed
// the transition stops. The view's updates stay locked while it runs.
#include "view/transitions/transitionframes.h"
#include "view/viewtimer.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace sx {

class TPxView;

class TPxTransitionEffects {
public:
    explicit TPxTransitionEffects(TPxView* view);
    ~TPxTransitionEffects();
    TPxTransitionEffects(const TPxTransitionEffects&) = delete;
    TPxTransitionEffects& operator=(const TPxTransitionEffects&) = delete;

    // Runs effect from start to end over duration ms. The pictures are taken
    // at the view's client size: a picture of another size sits at the top
    // left over the background. A running transition is stopped first;
    // pxttNone, an unknown effect or a view without area start nothing. A
    // duration of 0 or less shows the last frame at the first tick and stops.
    void StartTransition(const QImage& start, const QImage& end, TPxTransitionType effect, int duration,
                         bool updateAtEnd);
    // Ends a running transition: the pictures go back to 1 x 1 and the view
    // gets its painting back (and an Update when the start asked for one).
    void StopTransition();
    // One timer tick: draws the frame, repaints the view, moves Step on.
    void TransitionStep();
    // The view's paint while running: the frame at (0, 0); false when idle.
    bool PaintFrame(QPainter& painter) const;

    bool Running() const { return FRunning; }
    int Step() const { return FStep; }
    int FrameCount() const { return FFrames; }
    TPxTransitionType Effect() const { return FEffect; }
    int Duration() const { return FDuration; }
    const QImage& SourceShot() const { return FSourceShot; }
    const QImage& TargetShot() const { return FTargetShot; }
    const QImage& FrameBuffer() const { return FFrameBuffer; }

    // The 1 ms timer and the clock; tests install fakes.
    void SetTimer(std::unique_ptr<TViewTimer> timer);
    TViewTimer& Timer() { return *FTimer; }
    std::function<uint32_t()> TickSource;

private:
    QImage Shot(const QImage& picture, int width, int height) const;
    void SetShots(QImage source, QImage target, QImage frame);

    QImage FSourceShot, FTargetShot, FFrameBuffer;
    std::vector<const uint8_t*> FSourceRows, FTargetRows;
    std::vector<uint8_t*> FFrameRows;
    int FWidth = 0, FHeight = 0;
    bool FRunning = false;
    TPxView* FView;
    std::unique_ptr<TViewTimer> FTimer;
    int FStep = 0;
    int FDrawn = 0;  // random points or boxes drawn so far
    TPxTransitionType FEffect = pxttNone;
    int FDuration = 1000;
    uint32_t FStartTick = 0;
    bool FUpdateAtEnd = false;
    int FFrames = 0;
};

} // namespace sx
