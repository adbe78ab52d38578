#pragma once
// What a series stores beside its published properties: its points as the
// binary "Data" property, the flags that say which columns the points need
// (the data exporters read them too), and the defined properties of series,
// marks and value lists.
//
// "Data" layout, little-endian: flags (1 byte: 1 positions, 2 colours,
// 4 labels, 8 mark positions), count (int32), then per point the position
// (flag 1), the mandatory value, the stored colour (flag 2), the label as a
// length byte and Windows-1252 text (flag 4), one double per extra value
// list, and a 34-byte mark position record (flag 8).
#include <cstdint>
#include <string>
#include <vector>

namespace sx {

class TChartSeries;
class TSeriesMarks;
class TStream;

enum TSeriesDataFlag : uint8_t {
    sdXValues = 1,
    sdPointColors = 2,
    sdLabels = 4,
    sdMarkPositions = 8,
};

// Positions other than 0, 1, 2 ... (never for series whose positions do not
// matter, or without points). Every position is compared with its index.
bool SeriesHasXValues(const TChartSeries& series);
// A point with a stored colour other than clPlotColor and the series
// colour (every point is looked at, so a late colour is not lost).
bool SeriesHasPointColors(const TChartSeries& series);
// A label that is not empty (every label is looked at).
bool SeriesHasLabels(const TChartSeries& series);
// The flags byte of the point stream.
uint8_t SeriesDataFlags(const TChartSeries& series);

// Whether the series writes "Data" now: forced, or its own points unless
// told to omit them.
bool SeriesStoresData(const TChartSeries& series);

// The point stream of the series.
void WritePointData(const TChartSeries& series, TStream& stream);
std::vector<uint8_t> PointDataBytes(const TChartSeries& series);
// Clears the series and adds the stored points (OnBeforeAdd may refuse
// them); a stream that ends early raises its read error and leaves the
// points read so far. The points become the series' own.
void ReadPointData(TChartSeries& series, TStream& stream);

// UTF-8 text as Windows-1252 bytes ('?' for characters it lacks) and back.
std::string ToCp1252(const std::string& utf8);
std::string FromCp1252(const std::string& bytes);

} // namespace sx
