#pragma once
// Names and the cast shared by the property tables of several chart classes.
#include "chart/base/component.h"

namespace sx {

inline constexpr const char* GradientDirectionNames[] = {"gdTopBottom",  "gdBottomTop",   "gdLeftRight",      "gdRightLeft",
                                                         "gdFromCenter", "gdFromTopLeft", "gdFromBottomLeft", "gdRadial"};
inline constexpr const char* BrushStyleNames[] = {"bsSolid",     "bsClear",     "bsHorizontal", "bsVertical",
                                                  "bsFDiagonal", "bsBDiagonal", "bsCross",      "bsDiagCross"};

template <class C> constexpr const C& As(const TObject& o) { return static_cast<const C&>(o); }

} // namespace sx
