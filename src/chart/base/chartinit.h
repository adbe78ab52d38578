#pragma once
// Start and end of the chart library. InitChartLibrary runs once before any
// chart exists (InitLibraries, and the chart tests); calling it again fills
// the tables afresh. ShutdownChartLibrary empties what it filled.
namespace sx {

void InitChartLibrary();
void ShutdownChartLibrary();

} // namespace sx
