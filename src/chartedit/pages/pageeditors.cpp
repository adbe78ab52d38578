#include "chartedit/pages/pageeditors.h"

namespace sx {

TPageEditors& PageEditors() {
    static TPageEditors editors;
    return editors;
}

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
