#pragma once
// The card of canvas cases: every kind of drawing the canvas does (edges,
// hatches, dots, caps, text, bevels, mix modes, clips, mapping, ring
// sector, pie, arrow, rotated text) on 400 x 240 pixels. The pixel tests
// probe it drawn directly, recorded and played back, and written as
// metafiles.
#include "chart/base/chartmath.h"

namespace sx {

class TPlotCanvas3D;

// Where the text landed and what the bevels did, measured while drawing.
struct CardMeasures {
    int textWidth = 0, textHeight = 0;
    TRect bevel, bevelZero;
};

void DrawCard(TPlotCanvas3D& c, CardMeasures& m);

// Boxes round the card's two texts (the centred one and the rotated one)
// with a margin, for masks.
struct CardTextBoxes {
    TRect centred, rotated;
};
CardTextBoxes CardTexts(const CardMeasures& m, int margin);

} // namespace sx
