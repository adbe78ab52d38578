// Pages of `seltrix-chart page` for the gallery, the series list and the
// series page, each on the sample chart.
#include "pages.h"

#include "chart/control/chart.h"
#include "chart/series/registry.h"
#include "chartedit/gallery/gallerydialog.h"
#include "chartedit/pages/seriespage.h"
#include "chartedit/serieslistbox.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The gallery as it opens to change the chart's first series; OK changes it.
QWidget* GalleryPage(sx::TChart& chart, QWidget* parent) {
    // The gallery is set up before it is returned: the panel is told which series is being
    // changed, or null on an empty chart, and the work itself waits in the accepted handler.
    auto* gallery = new sx::TPlotGallery(parent);
    gallery->HideFunctions();
    sx::TChartSeries* first = chart.SeriesCount() > 0 ? chart.GetSeries(0) : nullptr;
    gallery->ChartGalleryPanel1->ChangingSeries = first;
    gallery->ChartGalleryPanel1->CheckSeries = true;
    // The gallery is the connection's context object, so the handler goes away with it. The chart
    // is held by reference and has to live as long as the gallery can be accepted.
    QObject::connect(gallery, &QDialog::accepted, gallery, [gallery, &chart] {
        const sx::TClassInfo* seriesClass = nullptr;
        const sx::TClassInfo* functionClass = nullptr;
        int variant = 0;
        // The count is tested first, so GetSeries(0) is not reached on an empty chart. A false
        // GetSelected ends the handler before seriesClass, still null at its start, could be
        // dereferenced.
        if (chart.SeriesCount() == 0 || !gallery->ChartGalleryPanel1->GetSelected(seriesClass, functionClass, variant))
            return;
        // The series is fetched again at each OK instead of being captured, so a second OK works
        // on the series the chart holds by then.
        sx::TChartSeries* series = chart.GetSeries(0);
        sx::ChangeSeriesClass(series, *seriesClass);
        // The variant goes on after the class change because it has to apply to the new class.
        // Variant 0 leaves the series as the change made it.
        if (variant > 0) series->ApplySubGalleryVariant(variant);
        gallery->ChartGalleryPanel1->ChangingSeries = series;
    });
    return gallery;
}

// The series list with the buttons the chart editor puts beside it.
QWidget* SeriesListPage(sx::TChart& chart, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    auto* list = new sx::TChartListBox(box);
    list->setMinimumSize(300, 240);
    list->SetChart(&chart);
    row->addWidget(list);
    auto* buttons = new QVBoxLayout;
    row->addLayout(buttons);
    // The lambda's own references to box and buttons are used only while this function runs. Each
    // action captures the list pointer by value and is copied into its connection, so it stays
    // valid after the return; box ends the connections when it is destroyed.
    const auto button = [&](const char* text, auto act) {
        auto* b = new QPushButton(text, box);
        QObject::connect(b, &QPushButton::clicked, box, act);
        buttons->addWidget(b);
    };
    button("&Add...", [list] { list->AddNewSeries(); });
    button("&Delete", [list] { list->DeleteSelected(); });
    button("C&lone", [list] { list->CloneSelected(); });
    button("&Change...", [list] { list->ChangeTypeOfSelected(); });
    button("&Title...", [list] { list->RenameSelected(); });
    button("Move &up", [list] { list->MoveUp(); });
    button("Move do&wn", [list] { list->MoveDown(); });
    // The stretch takes the spare height, which keeps the buttons together at the top.
    buttons->addStretch(1);
    return box;
}

// EditedSeries is set before SelectEditedSeries, which takes no argument and has to find its
// series on the page. An empty chart gives it null.
QWidget* SeriesPage(sx::TChart& chart, QWidget* parent) {
    auto* page = new sx::TFormPlotSeries(parent);
    page->EditedSeries = chart.SeriesCount() > 0 ? chart.GetSeries(0) : nullptr;
    page->SelectEditedSeries();
    return page;
}

} // namespace

// These registrations run during static initialization and add to the table that the page command
// searches. The first argument is the exact name to type.
SX_CHART_PAGE("gallery", "the gallery, to change the sample series' type", GalleryPage);
SX_CHART_PAGE("serieslist", "the series list with add, delete, clone, change type, title and move", SeriesListPage);
SX_CHART_PAGE("series", "the series page on the sample series", SeriesPage);
