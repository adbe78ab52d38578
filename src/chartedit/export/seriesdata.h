#pragma once
// Series data exporters: the points of one series, or of every series of a
// chart side by side, as delimited text, XML, an HTML table or an Excel
// (BIFF2) worksheet. The export dialog makes one for a copy or a save and
// frees it afterwards.
//
// Decisions beyond the plain layouts, each so that the file reads back:
// - delimited text quotes a field holding the delimiter, a double quote or
//   a line break (quotes doubled);
// - XML and HTML escape &, < and > (XML also " in attributes); XML writes
//   characters outside ISO-8859-1 as character references, HTML those
//   outside ASCII;
// - a worksheet has 16-bit rows and columns: more than 65535 of either
//   raises before any byte is written; text cells keep 255 characters.
#include "chart/base/plotutils.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sx {

class TChartSeries;
class TCustomAxisPanel;
class TStream;

// "#RRGGBB" of a colour (system colours resolved), upper-case digits.
std::string ColorToHtml(TColor colour);

class TSeriesData : public TPlotExportData {
public:
    // series nothing: every series of chart.
    TSeriesData(TCustomAxisPanel* chart, TChartSeries* series);

    bool WithColors = false;
    bool WithIndex = false;
    bool WithHeader = false;
    bool WithLabels = true;
    TCustomAxisPanel* SourceChart = nullptr;
    TChartSeries* SourceSeries = nullptr;
    // Optional columns: 1 X values, 2 point colours, 4 labels.
    unsigned Columns = 0;

    // Columns from the reference series (SourceSeries, else the chart's
    // first), without labels or colours unless asked for.
    void PrepareColumns();
    // The points of SourceSeries; with every series the longest count.
    int RowCount() const;
    // The text of one data row (empty here).
    virtual std::string RowText(int index);
    std::string AsString() override { return {}; }
    // Writes beside the file and replaces it only when every byte is
    // written, so a failed save leaves an existing file as it was.
    void SaveToFile(const std::string& fileName) override;

protected:
    // The series exported, in chart order.
    std::vector<TChartSeries*> ExportedSeries() const;
    // A value as the general float text.
    static std::string Number(double value);
};

class TSeriesDataText : public TSeriesData {
public:
    TSeriesDataText(TCustomAxisPanel* chart, TChartSeries* series);
    char Delimiter = '\t';
    std::string AsString() override;
    std::string RowText(int index) override;

private:
    std::string HeaderText();
    void AddField(std::string& line, bool& first, const std::string& field) const;
};

class TSeriesDataXML : public TSeriesData {
public:
    TSeriesDataXML(TCustomAxisPanel* chart, TChartSeries* series);
    std::string AsString() override;

private:
    std::string SeriesText(TChartSeries& series);
    // Escaped for an attribute, in the file's encoding.
    std::string Attribute(const std::string& text) const;
};

class TSeriesDataHTML : public TSeriesData {
public:
    TSeriesDataHTML(TCustomAxisPanel* chart, TChartSeries* series) : TSeriesData(chart, series) {}
    std::string AsString() override;
    std::string RowText(int index) override;

private:
    std::string HeaderRow();
};

class TSeriesDataXLS : public TSeriesData {
public:
    TSeriesDataXLS(TCustomAxisPanel* chart, TChartSeries* series) : TSeriesData(chart, series) {}
    // The worksheet's bytes (the clipboard takes no worksheet).
    std::string AsString() override;
    void SaveToStream(TStream& stream) override;
    // The worksheet; raises ChartException when rows or columns exceed 65535.
    std::vector<uint8_t> Bytes();
};

} // namespace sx
