#pragma once
// The chart tests run with the chart library started (its texts filled)
// and one QApplication, made once for the test program and never destroyed.
namespace sx::test {
void EnsureChartLibrary();
} // namespace sx::test
