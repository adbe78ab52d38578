#pragma once
// The frames of the transition effects: plain functions over 24-bit rows
// (blue, green, red) that the engine, the tests and the benchmarks drive
// with no display. A frame mixes the start picture S and the end picture T
// into F by 10-bit weights: Step 0 is all S, 1024 the end of the effect.
#include "core/pxtypes.h"

#include <cstdint>

namespace sx {

enum TPxTransitionType : int {
    pxttNone,
    pxttCrossDissolve,
    pxttFadeOut,
    pxttFadeIn,
    pxttFadeOutIn,
    pxttLeftRight1,
    pxttLeftRight2,
    pxttRightLeft1,
    pxttRightLeft2,
    pxttUpDown1,
    pxttUpDown2,
    pxttDownUp1,
    pxttDownUp2,
    pxttFromUpLeft,
    pxttFromUpRight,
    pxttFromBottomLeft,
    pxttFromBottomRight,
    pxttMoveLeftRight1,
    pxttMoveLeftRight2,
    pxttMoveRightLeft1,
    pxttMoveRightLeft2,
    pxttMoveUpDown1,
    pxttMoveUpDown2,
    pxttMoveDownUp1,
    pxttMoveDownUp2,
    pxttRandomPoints,
    pxttRandomBoxes,
    pxttCenter1,
    pxttCenter2,
    pxttCenterZoom1,
    pxttCenterZoom2,
};
constexpr TPxTransitionType kLastTransition = pxttCenterZoom2;
constexpr int kTransitionEnd = 1024;  // the last Step

// The three pictures of a transition, all Width x Height, as row tables.
struct TTransitionRows {
    const uint8_t* const* Source = nullptr;  // S, the start picture
    const uint8_t* const* Target = nullptr;  // T, the end picture
    uint8_t* const* Frame = nullptr;         // F, drawn into
    int Width = 0;
    int Height = 0;
    TRGBTriple Background{};  // the view's background colour (the fades)
};

// Draws frame step (0..1024) of effect into Frame. The wipes, slides, boxes
// and centre effects draw S whole only at step 0 and then add to what F
// holds, so a run draws its steps in order. drawn is the count of random
// points or boxes already drawn, carried from frame to frame; the random
// effects draw their positions from the process-wide generator.
void DrawTransitionFrame(TPxTransitionType effect, const TTransitionRows& rows, int step, int& drawn);

} // namespace sx
