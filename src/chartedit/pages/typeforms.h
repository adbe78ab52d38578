#pragma once
// Registers the bar, stacked bar, pie, circled and shape series forms under
// the class names their series give, for the series page to find.
namespace sx {

void RegisterBarPieShapeForms();

} // namespace sx
