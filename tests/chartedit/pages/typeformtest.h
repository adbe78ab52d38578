#pragma once
// A chart with one series of a type shown in the series page, whose
// "Format" tab holds the type's own form.
#include "chart/control/chart.h"
#include "chart/series/registry.h"
#include "chartedit/chartedittest.h"
#include "chartedit/pages/seriespage.h"

#include <QTabWidget>
#include <gtest/gtest.h>

#include <string>

namespace sx::test {

template <class Series, class Form> struct TypeFormPage {
    explicit TypeFormPage(bool view3D = true, int samples = 6) {
        EnsureChartLibrary();
        chart.SetView3D(view3D);
        series = static_cast<Series*>(CreateNewSeries(&owner, &chart, Series::StaticClass()));
        series->FillWithSamples(samples);
        page.resize(460, 420);
        page.EditedSeries = series;
        page.SelectEditedSeries();
        page.PageSeries->setCurrentWidget(page.TheTabSheet);
        page.show();
        form = page.TheTabSheet->template findChild<Form*>();
    }
    // The tab captions in order, each followed by '|'.
    std::string Tabs() const {
        std::string all;
        for (int i = 0; i < page.PageSeries->count(); ++i)
            if (page.PageSeries->isTabVisible(i)) all += page.PageSeries->tabText(i).toStdString() + "|";
        return all;
    }
    template <class Other> Other* FormIn(int tab) const {
        return page.PageSeries->widget(tab)->template findChild<Other*>();
    }
    TChart chart;
    TComponent owner;
    Series* series = nullptr;
    TFormPlotSeries page;
    Form* form = nullptr;
};

} // namespace sx::test
