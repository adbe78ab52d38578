/*
 * Registers the editor forms of five series types, and finds the series page that holds such a
 * form by climbing its parent widgets.
 */
#include "chartedit/pages/typeforms.h"

#include "chartedit/pages/bareditor.h"
#include "chartedit/pages/chartshapeeditor.h"
#include "chartedit/pages/pieeditor.h"
#include "chartedit/pages/seriespage.h"
#include "chartedit/pages/typeformtag.h"

namespace sx {

namespace typeform {
// The climb starts at the parent, so the form itself is never the answer; a null form gives null.
TFormPlotSeries* SeriesPageOf(QWidget* form) {
    for (QWidget* w = form ? form->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* page = qobject_cast<TFormPlotSeries*>(w)) return page;
    return nullptr;
}
} // namespace typeform

void RegisterBarPieShapeForms() {
    RegisterClass(TBarSeriesEditor::StaticClass());
    RegisterClass(TStackBarSeriesEditor::StaticClass());
    RegisterClass(TPieSeriesEditor::StaticClass());
    RegisterClass(TCircledSeriesEditor::StaticClass());
    RegisterClass(TChartShapeEditor::StaticClass());
}

} // namespace sx
