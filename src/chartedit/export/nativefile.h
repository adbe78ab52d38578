#pragma once
// The native chart file (".plot"): the chart as one component stream with
// its published properties, its series as child components and, when asked
// for, each series' points ("Data"). The binary form starts with the header
// bytes 60 30 57 01 and the signature "TPF0"; the text form begins "object"
// and ends "end" and has no header.
#include "chart/control/chart.h"

#include <string>

namespace sx {

class TCustomAxisPanel;
class TStream;

// Classes that exist only so that streams naming them can be read.
class TChartChart : public TChart {
    SX_CLASS_INFO()
public:
    explicit TChartChart(TComponent* owner = nullptr, QWidget* parent = nullptr) : TChart(owner, parent) {}
};

class TODBCChart : public TChartChart {
    SX_CLASS_INFO()
public:
    explicit TODBCChart(TComponent* owner = nullptr, QWidget* parent = nullptr) : TChartChart(owner, parent) {}
};

// Registers the chart classes a native stream may name.
void RegisterNativeChartClasses();

// Writes the chart (binary, or the text form). During the write the chart's
// name is empty (unless designing) and every series is forced to write its
// points or told to omit them; both are put back however the write ends.
void WriteNativeChartStream(TCustomAxisPanel& chart, TStream& stream, bool includeData, bool textForm);
// Writes NativeChartFileName(fileName) beside itself and replaces the file
// only when all is written; a file that cannot be made raises EStreamError
// and an existing file stays as it was.
void SaveNativeChartFile(TCustomAxisPanel& chart, const std::string& fileName, bool includeData, bool textForm);
// The name unchanged when it has an extension, else with ".plot".
std::string NativeChartFileName(const std::string& fileName);
void WriteNativeHeader(TStream& stream);
// A binary native stream, or a text form (first byte 'O' or 'o'); the
// position is left where it was.
bool IsNativeChartStream(TStream& stream);
bool IsBinaryChartStream(TStream& stream);
// The text form of a native stream; raises ChartException "Wrong *.plot
// file format" for anything else. Text is copied unchanged.
void ConvertNativeToText(TStream& source, TStream& target);

// Reads a native stream, binary or text, into chart: its properties, and
// its series made by class name. Reached by the round-trip tests only.
void ReadNativeChartStream(TStream& stream, TCustomAxisPanel& chart);

} // namespace sx
