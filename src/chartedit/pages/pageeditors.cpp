/*
 * Sends the pages' requests to edit a pen, brush, gradient or picture through one shared set of
 * hooks. PageEditors returns that set by reference, so assigning to it changes what later calls
 * open.
 */
#include "chartedit/pages/pageeditors.h"

#include "chart/base/drawsettings.h"
#include "chart/base/gradientsettings.h"
#include "chart/base/picture.h"
#include "chartedit/dialogs/editorutils.h"

namespace sx {

TPageEditors& PageEditors() {
    // Built on the first call, so it does not depend on the order in which static objects start
    // up.
    static TPageEditors editors{
        [](QWidget* owner, TChartPen& pen) { return ShowPenEditor(owner, pen); },
        [](QWidget* owner, TChartBrush& brush) { return ShowBrushEditor(owner, brush); },
        [](QWidget* owner, TPlotGradient& gradient) { return ShowGradientEditor(owner, gradient); },
        [](QWidget* owner, TPicture& picture) { TogglePicture(owner, picture); },
    };
    return editors;
}

// Calling an empty std::function would throw, so it is tested first and gives false.
bool EditPagePen(QWidget* owner, TChartPen& pen) { return PageEditors().pen && PageEditors().pen(owner, pen); }

bool EditPageBrush(QWidget* owner, TChartBrush& brush) {
    return PageEditors().brush && PageEditors().brush(owner, brush);
}

bool EditPageGradient(QWidget* owner, TPlotGradient& gradient) {
    return PageEditors().gradient && PageEditors().gradient(owner, gradient);
}

void TogglePagePicture(QWidget* owner, TPicture& picture) {
    if (PageEditors().togglePicture) PageEditors().togglePicture(owner, picture);
}

} // namespace sx
