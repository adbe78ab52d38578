#pragma once
// The process-wide lists of series types (and calculated-function types)
// that the gallery offers and the editors use to name and make series, and
// of tool types (none exist in this program, so that list stays empty).
// InitChartLibrary creates both lists; its shutdown frees them.
//
// An entry holds references to texts of the chart messages, not copies: a
// text replaced after registration shows at its next use.
#include "chart/base/chartmessages.h"
#include "chart/base/component.h"
#include "chart/base/chartmath.h"

#include <memory>
#include <string>
#include <vector>

namespace sx {

class TChartSeries;
class TCustomAxisPanel;
class TPlotCanvas3D;
class TPlotFunction;

class TPlotSeriesType : public TObject {
public:
    // Nothing for a function type.
    const TClassInfo* SeriesClass = nullptr;
    // Nothing for a plain series type.
    const TClassInfo* FunctionClass = nullptr;
    // Entries of ChartMessages; line separators break the gallery caption.
    const std::string* Description = nullptr;
    const std::string* GalleryPage = nullptr;
    // How many sample series the gallery preview makes.
    int NumGallerySeries = 1;
};

// Owns its entries: Clear frees them.
template <class TEntry> class TPlotTypeList {
public:
    int Count() const { return int(FItems.size()); }
    TEntry* Item(int index) const { return FItems.at(size_t(index)).get(); }
    int Add(std::unique_ptr<TEntry> entry) {
        FItems.push_back(std::move(entry));
        return Count() - 1;
    }
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TEntry>> FItems;
};

class TPlotSeriesTypes : public TPlotTypeList<TPlotSeriesType> {
public:
    TPlotSeriesType* GetSeriesType(int index) const { return Item(index); }
    // The first entry of the series class with no function; nothing.
    TPlotSeriesType* FindSeriesType(const TClassInfo& seriesClass) const;
};

// A tool type: what the tools gallery would offer.
class TPlotToolType : public TObject {
public:
    const TClassInfo* ToolClass = nullptr;
    const std::string* Description = nullptr;
};

class TPlotToolTypes : public TPlotTypeList<TPlotToolType> {
public:
    TPlotToolType* GetToolType(int index) const { return Item(index); }
};

// Nothing before InitChartLibrary and after its shutdown.
extern TPlotSeriesTypes* SeriesTypeRegistry;
extern TPlotToolTypes* ToolTypeRegistry;
// Called by the library's start (empty lists) and end.
void CreateTypeRegistries();
void FreeTypeRegistries();

// Registers each class given with the class registry (so that streams make
// them by name); a pair already listed keeps its first entry and gives its
// index, else a new entry is appended and its index returned.
int RegisterSeriesOrFunction(const TClassInfo* seriesClass, const TClassInfo* functionClass,
                             TChartMessage description, TChartMessage galleryPage, int sampleSeries);
int RegisterSeriesType(const TClassInfo& seriesClass, TChartMessage description, TChartMessage galleryPage,
                       int sampleSeries);
int RegisterFunctionType(const TClassInfo& functionClass, TChartMessage description, TChartMessage galleryPage,
                         int sampleSeries);
// On the "Standard" page with two sample series.
int RegisterStandardFunctionType(const TClassInfo& functionClass, TChartMessage description);
// The standard series types on the "Standard" page, in the gallery's order.
void RegisterStandardSeries();

// The registered description of the series' class, else its class name.
std::string GetSeriesTypeName(const TChartSeries& series);
// "Series" and the lowest number from 1 that no component of owner bears,
// nor any series of chart, whatever its owner.
std::string NewSeriesName(const TComponent* owner, const TCustomAxisPanel* chart = nullptr);
// A new series of the class, named NewSeriesName of its owner and chart, on
// the chart.
// Its owner is the one given, else the chart; a chart that owns any of its
// series owns the new one too. With a function class the series gets a new
// function (CreateSeriesFunction). Nothing for a class that cannot be made.
TChartSeries* CreateNewSeries(TComponent* owner, TCustomAxisPanel* chart, const TClassInfo& seriesClass,
                              const TClassInfo* functionClass = nullptr);
// A function of the class, owned by the series' owner, attached to the
// series and named "PlotFunction" and the lowest free number; nothing for a
// class that cannot be made.
TPlotFunction* CreateSeriesFunction(TChartSeries& series, const TClassInfo& functionClass);
// A new series of the same class (and function class) on the same chart,
// with every setting and point of series.
TChartSeries* CloneSeries(TChartSeries& series);
// Replaces series by a new one of the class (ReplaceSeries); series then
// refers to the new one. Nothing when it has that class already or the
// class cannot be made.
void ChangeSeriesClass(TChartSeries*& series, const TClassInfo& newClass);
// newSeries takes old's settings, points, eight handlers (not the mouse
// enter and leave ones), dependents, place in the chart's list and name;
// old is freed and cleared. Nothing when both are the same.
void ReplaceSeries(TChartSeries*& oldSeries, TChartSeries*& newSeries);
// The series' legend symbol for the whole series drawn into r on canvas.
void PaintSeriesSymbol(TChartSeries& series, TPlotCanvas3D& canvas, const TRect& r);

} // namespace sx
