#pragma once
// The pen, brush and gradient editors and the picture browser that the
// pages open from their buttons, through one replaceable set of hooks (the
// modal dialogs of chartedit/dialogs by default) so that tests can answer
// them. Empty hooks open nothing.
#include <functional>

class QWidget;

namespace sx {

class TChartPen;
class TChartBrush;
class TPlotGradient;
class TPicture;

struct TPageEditors {
    // Each edits the object in place and returns true on OK.
    std::function<bool(QWidget* owner, TChartPen& pen)> pen;
    std::function<bool(QWidget* owner, TChartBrush& brush)> brush;
    std::function<bool(QWidget* owner, TPlotGradient& gradient)> gradient;
    // Clears a picture that holds a graphic, else browses for one to load.
    std::function<void(QWidget* owner, TPicture& picture)> togglePicture;
};

TPageEditors& PageEditors();

// Installs editors for the lifetime of the object and restores the old ones.
class ScopedPageEditors {
public:
    explicit ScopedPageEditors(TPageEditors editors) : FSaved(PageEditors()) { PageEditors() = std::move(editors); }
    ~ScopedPageEditors() { PageEditors() = FSaved; }
    ScopedPageEditors(const ScopedPageEditors&) = delete;
    ScopedPageEditors& operator=(const ScopedPageEditors&) = delete;

private:
    TPageEditors FSaved;
};

bool EditPagePen(QWidget* owner, TChartPen& pen);
bool EditPageBrush(QWidget* owner, TChartBrush& brush);
bool EditPageGradient(QWidget* owner, TPlotGradient& gradient);
void TogglePagePicture(QWidget* owner, TPicture& picture);

} // namespace sx
