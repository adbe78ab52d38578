#pragma once
// Start of the chart editors: registers their pictures (":/chart/..."),
// which a static library does not do by itself. Runs after
// InitChartLibrary; calling it again does no harm.
namespace sx {

void InitChartEditLibrary();

} // namespace sx
