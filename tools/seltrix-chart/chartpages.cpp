// The general, paging and 3D pages of `seltrix-chart page`.
#include "pages.h"

#include "chart/control/chart.h"
#include "chart/series/series.h"
#include "chartedit/pages/generalpage.h"
#include "chartedit/pages/pagingpage.h"
#include "chartedit/pages/threedpage.h"
#include "platform/exceptions.h"
#include "platform/messages.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

QWidget* GeneralPage(sx::TChart& chart, QWidget* parent) { return new sx::TFormPlotGeneral(parent, &chart); }

// A long sample (250 points, 100 a page) and a button that prints through
// the navigator, as the print preview would.
QWidget* PagingPage(sx::TChart& chart, QWidget* parent) {
    // Only the first series gets the sample; a chart without series still gets its page, with
    // nothing refilled.
    if (chart.SeriesCount() > 0) {
        sx::TChartSeries* s = chart.GetSeries(0);
        s->ClearPoints();
        // Dividing by 12.0 keeps the fraction, so the values follow a smooth wave between 10 and
        // 90.
        for (int i = 0; i < 250; ++i) s->AddValue(50 + 40 * std::sin(i / 12.0));
    }
    // 250 points at 100 a page make three pages, the last one holding 50.
    chart.SetMaxPointsPerPage(100);
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    auto* page = new sx::TFormPlotPage(box, &chart);
    // The size the form has after construction becomes its minimum, so the layout cannot squeeze
    // it smaller.
    page->setMinimumSize(page->size());
    column->addWidget(page);
    auto* print = new QPushButton("Print pages...", box);
    column->addWidget(print, 0, Qt::AlignLeft);
    column->addStretch();
    // With box as the context object the connection ends when box is destroyed, so the lambda does
    // not outlive the page it captures. Errors are caught inside because an exception must not
    // travel through Qt's event loop.
    QObject::connect(print, &QPushButton::clicked, box, [page] {
        try {
            page->Navigator->Print();
        } catch (const sx::Exception& e) {
            sx::ShowMessage(e.what());
        }
    });
    return box;
}

QWidget* ThreeDPage(sx::TChart& chart, QWidget* parent) {
    auto* page = new sx::TFormPlot3D(parent, &chart);
    // The answer depends on the chart, so it is stored in the page before CheckRotation() runs.
    page->AllowRotation = sx::TFormPlot3D::RotationAllowed(chart);
    page->CheckRotation();
    return page;
}

} // namespace

SX_CHART_PAGE("general", "the general page on the chart's margins, zoom and scroll", GeneralPage);
SX_CHART_PAGE("paging", "the paging page and its navigator on a long sample (250 points)", PagingPage);
SX_CHART_PAGE("3d", "the 3D page on the chart's view", ThreeDPage);
