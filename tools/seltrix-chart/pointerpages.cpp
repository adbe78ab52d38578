// The pointer page of `seltrix-chart page`, on the sample series' pointer
// (use a series with one: --sample Line, Point, Area...).
#include "pages.h"

#include "chart/control/chart.h"
#include "chartedit/pages/pointereditor.h"
#include "chartedit/pages/typeformtag.h"

namespace {

QWidget* PointerPage(sx::TChart& chart, QWidget* parent) {
    auto* page = new sx::TSeriesPointerEditor(parent);
    if (chart.SeriesCount() > 0) sx::typeform::SetTag(page, chart.GetSeries(0));
    return page;
}

} // namespace

SX_CHART_PAGE("pointer", "the pointer page on the sample series' pointer (--sample Line)", PointerPage);
