#pragma once
// Custom axis labels: fixed values with texts (or the value's own label when
// the text is empty) that an axis shows in place of its computed labels,
// each in its own font and frame, with one format shape for the labels as a
// whole.
#include "chart/panel/plotshape.h"

#include <memory>
#include <string>
#include <vector>

namespace sx {

class TChartAxis;

class TAxisItem : public TPlotCustomShape {
    SX_CLASS_INFO()
public:
    // Transparent, white.
    explicit TAxisItem(TCustomPlotPanel* parent = nullptr);

    double Value() const { return FValue; }
    void SetValue(double v);
    // Empty: the axis' label of Value.
    const std::string& Text() const { return FText; }
    void SetText(const std::string& v);

private:
    double FValue = 0;
    std::string FText;
};

class TAxisItems {
public:
    explicit TAxisItems(TChartAxis& axis);
    ~TAxisItems();

    TChartAxis& Axis() const { return FAxis; }
    // The labels' frame (transparent: none); its font is the axis' labels
    // font as the axis draws.
    TPlotShape& Format() { return *FFormat; }

    int Count() const { return static_cast<int>(FItems.size()); }
    // A negative index or one past the end raises EListError.
    TAxisItem& Item(int index) const;
    TAxisItem& Add(double value);
    TAxisItem& Add(double value, const std::string& text);
    // Frees every item and repaints.
    void Clear();
    // The format shape, then every item again with its value and text.
    void Assign(const TAxisItems& source);

private:
    TChartAxis& FAxis;
    std::unique_ptr<TPlotShape> FFormat;
    std::vector<std::unique_ptr<TAxisItem>> FItems;
};

} // namespace sx
