#pragma once
// Colour gradients on the chart canvas: the band fill of the eight
// directions (TPlotCanvas3D::GradientFill), a gradient's settings painted
// into a rectangle (TCustomPlotGradient::Draw, with its middle colour and
// the radial form) and into a four-sided polygon.
#include "chart/base/gradientsettings.h"
#include "chart/canvas/plotcanvas3d.h"

#include <array>

namespace sx {

// The share of the way from the start colour to the end colour at step i
// of n for a balance other than 50: ((i + 1) / (n + 1)) ^ (0.5 + 0.015 x
// balance).
double BalancedFraction(int n, int balance, int i);

// The gradient painted into the bounds of the polygon, clipped to it.
void GradientFillPolygon(const TCustomPlotGradient& gradient, TPlotCanvas3D& canvas,
                         const std::array<TPoint, 4>& points);
// The same with the points projected at depth z first.
void GradientFillPlane(const TCustomPlotGradient& gradient, TPlotCanvas3D& canvas,
                       const std::array<TPoint, 4>& points, int z);

} // namespace sx
