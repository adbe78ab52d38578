#pragma once
// Two-colour frames and soft gray shadows painted on a canvas.
#include "core/pxtypes.h"

namespace sx {

class TCanvas;

// The lines (x1, y2)-(x1, y1)-(x2, y1) in topLeft and (x1, y2)-(x2, y2)-
// (x2, y1) in bottomRight, each without its end point as LineTo draws: the
// second colour takes the bottom-left corner and the top-right one stays
// unpainted.
void Draw3DFrame(TCanvas& canvas, int x1, int y1, int x2, int y2, TColor topLeft, TColor bottomRight);

// A shadow strip right of an image, (x1, y1)-(x2, y2) inclusive, starting a
// strip width below y1. Kind 1 fills it with the canvas's brush; kind 2
// draws a gray ramp of columns, 93 next to the image and brighter outward,
// the lower end slanting; kind 3 also fades toward the bottom. Other kinds
// draw nothing.
void DrawShadowRight(TCanvas& canvas, int x1, int y1, int x2, int y2, int kind);
// The same below an image, rows and columns exchanged.
void DrawShadowBottom(TCanvas& canvas, int x1, int y1, int x2, int y2, int kind);

} // namespace sx
