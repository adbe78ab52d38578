/*
 * Builds one constexpr row per setting from the TCustomSeries getter and setter named as template
 * arguments. A type's property table then picks rows by name, as the point series does with
 * ClickableLine, Pointer and Stacked. Plain values go through Prop, enumerations through NamedProp
 * with a table of names, and settings that are objects through ObjectProp with a further IfAny
 * getter.
 */
#pragma once
// The published settings the line, area and point types share, each a
// row the types pick from.
#include "chart/types/customseries.h"

namespace sx::seriesprops {

inline constexpr const char* StackNames[] = {"cssNone", "cssOverlap", "cssStack", "cssStack100"};
// LineBrush and AreaBrush both read this table, so a change to it reaches the two settings.
inline constexpr const char* BrushStyles[] = {"bsSolid",     "bsClear",     "bsHorizontal", "bsVertical",
                                              "bsFDiagonal", "bsBDiagonal", "bsCross",      "bsDiagCross"};

using C = TCustomSeries;
// The cast spells out the signature, which picks the non-const getter where a name has several
// overloads; a bare member address would then be ambiguous.
inline constexpr auto PointerOf = static_cast<TSeriesPointer& (C::*)()>(&C::Pointer);
inline constexpr auto AreaBrushOf = static_cast<TChartBrush& (C::*)()>(&C::AreaChartBrush);
inline constexpr auto AreaLinesOf = static_cast<TChartPen& (C::*)()>(&C::AreaLinesPen);
// The outline's type is TChartHiddenPen, not TChartPen, and the cast has to name the getter's
// exact return type to compile.
inline constexpr auto OutLineOf = static_cast<TChartHiddenPen& (C::*)()>(&C::OutLine);
inline constexpr auto GradientOf = static_cast<TPlotGradient& (C::*)()>(&C::Gradient);

inline constexpr TPropInfo ClickableLine =
    Prop<&C::ClickableLine, &C::SetClickableLine>("ClickableLine", TPropKind::Boolean, 1);
inline constexpr TPropInfo ColorEachLine =
    Prop<&C::ColorEachLine, &C::SetColorEachLine>("ColorEachLine", TPropKind::Boolean, 1);
inline constexpr TPropInfo Dark3D = Prop<&C::Dark3D, &C::SetDark3D>("Dark3D", TPropKind::Boolean, 1);
inline constexpr TPropInfo InvertedStairs =
    Prop<&C::InvertedStairs, &C::SetInvertedStairs>("InvertedStairs", TPropKind::Boolean, 0);
inline constexpr TPropInfo LineBrush =
    NamedProp<&C::LineBrush, &C::SetLineBrush>("LineBrush", TPropKind::Enumeration, BrushStyles, bsSolid);
inline constexpr TPropInfo LineHeight = Prop<&C::LineHeight, &C::SetLineHeight>("LineHeight", TPropKind::Integer, 0);
inline constexpr TPropInfo OutLine = ObjectProp<OutLineOf, &C::SetOutLine, &C::OutLineIfAny>("OutLine");
// The row has the same name as the member it describes. The C:: prefix here and the namespace
// prefix in the types' tables keep the two apart.
inline constexpr TPropInfo Pointer = ObjectProp<PointerOf, &C::SetPointer, &C::PointerIfAny>("Pointer");
inline constexpr TPropInfo Stacked =
    NamedProp<&C::Stacked, &C::SetStacked>("Stacked", TPropKind::Enumeration, StackNames, cssNone);
inline constexpr TPropInfo Stairs = Prop<&C::Stairs, &C::SetStairs>("Stairs", TPropKind::Boolean, 0);
inline constexpr TPropInfo AreaBrush =
    NamedProp<&C::AreaBrush, &C::SetAreaBrush>("AreaBrush", TPropKind::Enumeration, BrushStyles, bsSolid);
inline constexpr TPropInfo AreaChartBrush =
    ObjectProp<AreaBrushOf, &C::SetAreaChartBrush, &C::AreaChartBrushIfAny>("AreaChartBrush");
inline constexpr TPropInfo AreaColor = Prop<&C::AreaColor, &C::SetAreaColor>("AreaColor", TPropKind::Color, clPlotColor);
inline constexpr TPropInfo AreaLinesPen =
    ObjectProp<AreaLinesOf, &C::SetAreaLinesPen, &C::AreaLinesPenIfAny>("AreaLinesPen");
inline constexpr TPropInfo DrawArea = Prop<&C::DrawArea, &C::SetDrawArea>("DrawArea", TPropKind::Boolean, 1);
inline constexpr TPropInfo Gradient = ObjectProp<GradientOf, &C::SetGradient, &C::GradientIfAny>("Gradient");
inline constexpr TPropInfo Transparency =
    Prop<&C::Transparency, &C::SetTransparency>("Transparency", TPropKind::Integer, 0);

} // namespace sx::seriesprops
