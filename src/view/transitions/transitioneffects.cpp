/*
 * Runs one timed transition at a time on a view. StartTransition turns both pictures into
 * equal-sized 24-bit shots, locks the view's updates and enables the timer; each tick then draws
 * the current step into the frame buffer and repaints, with PaintFrame handing that buffer to the
 * painter. The next step comes from the clock and not from a tick count, so late ticks skip steps
 * instead of lengthening the run. StopTransition undoes the lock, which is why a start first ends
 * a run in progress.
 */
#include "view/transitions/transitioneffects.h"

#include "core/pxhelpers.h"
#include "platform/system.h"
#include "view/pxview.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace sx {
namespace {

QImage OnePixel() { return QImage(1, 1, QImage::Format_BGR888); }

} // namespace

TPxTransitionEffects::TPxTransitionEffects(TPxView* view) : TickSource(GetTickCount), FView(view) {
    SetShots(OnePixel(), OnePixel(), OnePixel());
    SetTimer(NewViewTimer(1));
}

TPxTransitionEffects::~TPxTransitionEffects() {
    if (FTimer) FTimer->SetEnabled(false);
}

// The old timer is disabled first because its callback also captures this. The new one must not be
// null, and it takes over the running state, so a swap in mid-run keeps ticking.
void TPxTransitionEffects::SetTimer(std::unique_ptr<TViewTimer> timer) {
    if (FTimer) FTimer->SetEnabled(false);
    FTimer = std::move(timer);
    FTimer->OnTimer = [this] { TransitionStep(); };
    FTimer->SetEnabled(FRunning);
}

// Fills the row tables; the images are never shared, so the rows stay put.
void TPxTransitionEffects::SetShots(QImage source, QImage target, QImage frame) {
    FSourceShot = std::move(source);
    FTargetShot = std::move(target);
    FFrameBuffer = std::move(frame);
    const int h = FFrameBuffer.height();
    FSourceRows.resize(static_cast<size_t>(h));
    FTargetRows.resize(static_cast<size_t>(h));
    FFrameRows.resize(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        FSourceRows[static_cast<size_t>(y)] = FSourceShot.scanLine(y);
        FTargetRows[static_cast<size_t>(y)] = FTargetShot.scanLine(y);
        FFrameRows[static_cast<size_t>(y)] = FFrameBuffer.scanLine(y);
    }
}

QImage TPxTransitionEffects::Shot(const QImage& picture, int width, int height) const {
    QImage shot(width, height, QImage::Format_BGR888);
    const TRGBTriple bg = ColorToTriple(FView->GetBackground());
    const QImage p = picture.convertToFormat(QImage::Format_BGR888);
    const int w = std::min(width, p.width()), h = std::min(height, p.height());
    for (int y = 0; y < height; ++y) {
        uint8_t* row = shot.scanLine(y);
        int x = 0;
        if (y < h) {
            std::memcpy(row, p.constScanLine(y), static_cast<size_t>(w) * 3);
            x = w;
        }
        // Beside the picture x starts at w, below it at 0: a picture 2 wide in a shot 5 wide
        // leaves pixels 2 to 4 for the background.
        for (uint8_t* q = row + 3 * x; x < width; ++x, q += 3) q[0] = bg.rgbtBlue, q[1] = bg.rgbtGreen, q[2] = bg.rgbtRed;
    }
    return shot;
}

void TPxTransitionEffects::StartTransition(const QImage& start, const QImage& end, TPxTransitionType effect,
                                           int duration, bool updateAtEnd) {
    StopTransition();
    // pxttNone would never stop (StopTransition ignores it) and keep the
    // view's updates locked.
    if (effect <= pxttNone || effect > kLastTransition) return;
    const QSize area = FView->ClientArea();
    if (area.width() <= 0 || area.height() <= 0) return;
    FWidth = area.width();
    FHeight = area.height();
    QImage source = Shot(start, FWidth, FHeight);
    QImage frame = source.copy();  // the frame starts as the start picture
    SetShots(std::move(source), Shot(end, FWidth, FHeight), std::move(frame));
    FEffect = effect;
    FDuration = duration;
    FUpdateAtEnd = updateAtEnd;
    // Without a duration the first tick draws step 1024 and stops at once, so the division by
    // FDuration in TransitionStep is not reached.
    FStep = duration > 0 ? 0 : kTransitionEnd;
    FDrawn = 0;
    FFrames = 0;
    FStartTick = TickSource();
    FView->LockUpdate();
    FRunning = true;
    FTimer->SetEnabled(true);
}

void TPxTransitionEffects::StopTransition() {
    if (!FRunning || FEffect == pxttNone) return;
    FTimer->SetEnabled(false);
    // Cleared before the unlock and the update, so that a paint they cause finds PaintFrame
    // returning false.
    FRunning = false;
    SetShots(OnePixel(), OnePixel(), OnePixel());
    FView->UnlockUpdateNoPaint();
    if (FUpdateAtEnd) FView->Update();
}

void TPxTransitionEffects::TransitionStep() {
    if (!FRunning) return;
    ++FFrames;
    const TTransitionRows rows{FSourceRows.data(), FTargetRows.data(), FFrameRows.data(), FWidth, FHeight,
                               ColorToTriple(FView->GetBackground())};
    DrawTransitionFrame(FEffect, rows, FStep, FDrawn);
    // Painted now, as a copy onto the window would be: the last frame is
    // gone from the buffer once the transition stops below.
    FView->viewport()->repaint();
    // Unsigned 32-bit subtraction survives a wrap of the tick counter: a start at 0xFFFFFFF0 and a
    // tick at 0x10 give 32 ms.
    const int64_t elapsed = static_cast<uint32_t>(TickSource() - FStartTick);
    if (elapsed >= FDuration) {
        StopTransition();
        return;
    }
    // The product is formed in 64 bits before the division; 250 of 1000 ms give step 256.
    FStep = static_cast<int>(std::min<int64_t>(elapsed * kTransitionEnd / FDuration, kTransitionEnd));
}

bool TPxTransitionEffects::PaintFrame(QPainter& painter) const {
    if (!FRunning) return false;
    painter.drawImage(0, 0, FFrameBuffer);
    return true;
}

} // namespace sx
