#pragma once
// What the tests of the series-type pages share: a chart with one series of
// a type, and the series page showing it, so that the type's page and the
// tabs it adds are made as the editor makes them.
#include "chart/control/chart.h"
#include "chart/series/registry.h"
#include "chartedit/chartedittest.h"
#include "chartedit/gallery/gallerydialog.h"
#include "chartedit/pages/seriespage.h"

#include <QTabWidget>

#include <string>

namespace sx::test {

struct TypePageFixture {
    explicit TypePageFixture(const TClassInfo& type, bool view3D = false) {
        EnsureChartLibrary();
        InitGallery();
        chart.SetView3D(view3D);
        series = CreateNewSeries(&owner, &chart, type);
        series->FillWithSamples(5);
        page.resize(460, 400);
        page.EditedSeries = series;
        page.SelectEditedSeries();
        page.show();
    }
    // The tab captions, "|" after each visible one.
    std::string Tabs() const {
        std::string s;
        for (int i = 0; i < page.PageSeries->count(); ++i)
            if (page.PageSeries->isTabVisible(i)) s += page.PageSeries->tabText(i).toStdString() + "|";
        return s;
    }
    // The form embedded in the tab with that caption.
    template <class Form> Form* In(const QString& caption) const {
        for (int i = 0; i < page.PageSeries->count(); ++i)
            if (page.PageSeries->tabText(i) == caption) {
                page.PageSeries->setCurrentIndex(i);
                return page.PageSeries->widget(i)->findChild<Form*>();
            }
        return nullptr;
    }
    TChart chart;
    TComponent owner;
    TChartSeries* series = nullptr;
    TFormPlotSeries page;
};

} // namespace sx::test
