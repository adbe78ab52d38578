#pragma once
// The legend: one row per series (symbol and title, optionally a check box
// that switches the series on and off) or one row per point of a series
// (its colour and up to two text columns), beside, above or below the plot.
// It takes its room from the chart rectangle, pages with the chart and
// tells which row lies under a point.
#include "chart/control/wallstitles.h"
#include "chart/series/series.h"

#include <array>
#include <string>
#include <vector>

namespace sx {

class TCustomChart;

enum TLegendAlignment : uint8_t { laLeft, laRight, laTop, laBottom };
inline constexpr const char* LegendAlignmentNames[] = {"laLeft", "laRight", "laTop", "laBottom"};
enum TLegendStyle : uint8_t { lsAuto, lsSeries, lsValues, lsLastValues };
inline constexpr const char* LegendStyleNames[] = {"lsAuto", "lsSeries", "lsValues", "lsLastValues"};
enum TLegendSymbolPosition : uint8_t { spLeft, spRight };
inline constexpr const char* LegendSymbolPositionNames[] = {"spLeft", "spRight"};
enum TLegendSymbolSize : uint8_t { lcsPercent, lcsPixels };
inline constexpr const char* LegendSymbolSizeNames[] = {"lcsPercent", "lcsPixels"};
inline constexpr const char* LegendTextStyleNames[] = {
    "ltsPlain", "ltsLeftValue", "ltsRightValue", "ltsLeftPercent", "ltsRightPercent",
    "ltsXValue", "ltsValue", "ltsPercent", "ltsXAndValue", "ltsXAndPercent",
};

class TCustomChartLegend;

class TLegendSymbol : public TPersistent {
    SX_CLASS_INFO()
public:
    explicit TLegendSymbol(TCustomChartLegend* legend = nullptr, TNotifyEvent onChange = {});
    ~TLegendSymbol() override;

    // Adjacent symbols touch.
    bool Continuous() const { return FContinuous; }
    void SetContinuous(bool v) { Store(FContinuous, v); }
    // Series draw symbols with their own pen; false: with Pen.
    bool DefaultPen() const { return FDefaultPen; }
    void SetDefaultPen(bool v) { Store(FDefaultPen, v); }
    TChartPen& Pen() { return *FPen; }
    const TChartPen* PenIfAny() const { return FPen.get(); }
    void SetPen(const TChartPen* v);
    TLegendSymbolPosition Position() const { return FPosition; }
    void SetPosition(TLegendSymbolPosition v) { Store(FPosition, v); }
    // As wide as the row is high, less 5.
    bool Squared() const { return FSquared; }
    void SetSquared(bool v) { Store(FSquared, v); }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { Store(FVisible, v); }
    int Width() const { return FWidth; }
    void SetWidth(int v) { Store(FWidth, v); }
    TLegendSymbolSize WidthUnits() const { return FWidthUnits; }
    void SetWidthUnits(TLegendSymbolSize v) { Store(FWidthUnits, v); }

    // The symbol's width for the text width available.
    int CalcWidth(int availableWidth) const;

    // Everything but DefaultPen.
    void Assign(const TPersistent& source) override;

private:
    TCustomChartLegend* FLegend;
    bool FContinuous = false;
    bool FDefaultPen = true;
    std::unique_ptr<TChartPen> FPen;
    TLegendSymbolPosition FPosition = spLeft;
    bool FSquared = false;
    bool FVisible = true;
    int FWidth = 20;
    TLegendSymbolSize FWidthUnits = lcsPercent;
};

// Silver on the right fading to white on the left.
class TChartLegendGradient : public TPlotGradient {
    SX_CLASS_INFO()
public:
    explicit TChartLegendGradient(TNotifyEvent onChange = {});
};

// The two text columns of one row.
using TLegendItemText = std::array<std::string, 2>;

class TCustomChartLegend : public TPlotCustomShapePosition {
    SX_CLASS_INFO()
public:
    explicit TCustomChartLegend(TCustomChart* chart = nullptr);
    ~TCustomChartLegend() override;

    TCustomChart* Chart() const { return FChart; }

    // ---- Settings
    TLegendAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TLegendAlignment v) { Store(FAlignment, v); }
    bool CheckBoxes() const { return FCheckBoxes; }
    void SetCheckBoxes(bool v);
    int ColorWidth() const { return FSymbol->Width(); }
    void SetColorWidth(int v) { FSymbol->SetWidth(v); }
    bool CurrentPage() const { return FCurrentPage; }
    void SetCurrentPage(bool v) { Store(FCurrentPage, v); }
    TChartHiddenPen& DividingLines() { return *FDividingLines; }
    const TChartHiddenPen* DividingLinesIfAny() const { return FDividingLines.get(); }
    void SetDividingLines(const TChartHiddenPen* v);
    // Negative raises LegendException and keeps the value.
    int FirstValue() const { return FFirstValue; }
    void SetFirstValue(int v);
    bool FontSeriesColor() const { return FFontSeriesColor; }
    void SetFontSeriesColor(bool v) { Store(FFontSeriesColor, v); }
    // Gap to a side legend; 0 means 3 % of the chart width.
    int HorizMargin() const { return FHorizMargin; }
    void SetHorizMargin(int v) { Store(FHorizMargin, v); }
    bool Inverted() const { return FInverted; }
    void SetInverted(bool v) { Store(FInverted, v); }
    TLegendStyle LegendStyle() const { return FLegendStyle; }
    void SetLegendStyle(TLegendStyle v);
    int MaxNumRows() const { return FMaxNumRows; }
    void SetMaxNumRows(int v) { Store(FMaxNumRows, v); }
    bool ResizeChart() const { return FResizeChart; }
    void SetResizeChart(bool v) { Store(FResizeChart, v); }
    TLegendSymbol& Symbol() { return *FSymbol; }
    const TLegendSymbol* SymbolIfAny() const { return FSymbol.get(); }
    void SetSymbol(const TLegendSymbol* v);
    TLegendTextStyle TextStyle() const { return FTextStyle; }
    void SetTextStyle(TLegendTextStyle v) { Store(FTextStyle, v); }
    // Percent down a side legend, across a top or bottom one.
    int TopPos() const { return FTopPos; }
    void SetTopPos(int v) { Store(FTopPos, v); }
    // Gap to a top or bottom legend; 0 means 4 % of the chart height.
    int VertMargin() const { return FVertMargin; }
    void SetVertMargin(int v) { Store(FVertMargin, v); }
    int VertSpacing() const { return FVertSpacing; }
    void SetVertSpacing(int v) { Store(FVertSpacing, v); }

    // The series of a values legend (nothing: the first active one).
    TChartSeries* Series() const { return FSeries; }
    void SetLegendSeries(TChartSeries* series);
    TChartSeries* LegendSeries() const;

    // ---- Layout
    TLegendStyle CalcLegendStyle() const;
    bool IsVerticalLayout() const { return FAlignment == laLeft || FAlignment == laRight; }
    bool ShowsCheckBoxes() const { return FCheckBoxes && CalcLegendStyle() != lsValues; }
    // Row height in the legend font (the canvas takes the font).
    int ItemHeight();
    int ItemCount() const;
    std::string GetItemText(int index) const;
    // The row under (x, y) of the last drawing; -1 for none.
    int ClickedItem(int x, int y);
    // Switches the series of the check box row under (x, y); false when
    // there is none.
    bool ToggleCheckBox(int x, int y);
    // Draws the legend and takes its room from the chart rectangle.
    void DrawLegend();

    // The last drawing's results.
    TLegendStyle LegendStyleInEffect() const { return FStyleInEffect; }
    int LastValue() const { return FLastValue; }
    int TotalItems() const { return FTotalItems; }
    int NumCols() const { return FColumns; }
    int NumRows() const { return FRows; }
    int SymbolWidth() const { return FSymbolWidth; }
    int ColumnWidth(int column) const { return FColumnWidths.at(size_t(column)); }
    const std::vector<TLegendItemText>& Items() const { return FItems; }

    // The legend settings, then the positioned shape.
    void Assign(const TPersistent& source) override;

protected:
    std::unique_ptr<TPlotGradient> NewGradient() const override;

private:
    // The n-th series with ShowInLegend, counting inactive ones when asked.
    TChartSeries* NthLegendSeries(int n, bool onlyActive) const;
    // The texts of the shown rows in drawing order, split into columns.
    void GatherTexts();
    void MeasureColumns();
    void DrawItems(int textX, int symbolX, int checkX, int spaceWidth, int itemHeight, int textWidth);
    void ResizeChartRect();

    TCustomChart* FChart;
    TLegendAlignment FAlignment = laRight;
    bool FCheckBoxes = false;
    bool FCurrentPage = true;
    std::unique_ptr<TChartHiddenPen> FDividingLines;
    int FFirstValue = 0;
    bool FFontSeriesColor = false;
    int FHorizMargin = 0;
    bool FInverted = false;
    TLegendStyle FLegendStyle = lsAuto;
    int FMaxNumRows = 10;
    bool FResizeChart = true;
    std::unique_ptr<TLegendSymbol> FSymbol;
    TLegendTextStyle FTextStyle = ltsLeftValue;
    int FTopPos = 10;
    int FVertMargin = 0;
    int FVertSpacing = 0;
    TChartSeries* FSeries = nullptr;

    TLegendStyle FStyleInEffect = lsAuto;
    int FLastValue = -1;
    int FTotalItems = 0;
    int FColumns = 0, FRows = 0;
    int FSymbolWidth = 0;
    std::array<int, 2> FColumnWidths{};
    std::vector<TLegendItemText> FItems;
    int FGatheredLast = -1;
};

class TChartLegend : public TCustomChartLegend {
    SX_CLASS_INFO()
public:
    explicit TChartLegend(TCustomChart* chart = nullptr) : TCustomChartLegend(chart) {}
};

} // namespace sx
