#pragma once
// The histogram window: the red, green, blue and gray counts of the active
// image (or of its selection's box) on the histogram chart, as lines or
// bars, with the chart's copy, save, print, preview, zoom reset and legend
// commands in its pop-up menu. Made once at start and kept, so the chart
// and its settings stay between showings. The layout is histogram.ui; the
// chart fills the room left of its right panel.
#include "app/windows/chartcommands.h"
#include "app/windows/histogramchart.h"
#include "core/imagingproc.h"
#include "ui_histogram.h"

#include <QDialog>
#include <QPoint>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

class QAction;
class QColorDialog;
class QFileDialog;
class QMenu;

namespace sx {

class IPxView;
class TChartEditor;
class TChartPreviewer;
class TMainForm;

class TfHistogram : public QDialog, public Ui::Histogram {
    Q_OBJECT
public:
    // Dialogs it opens go through the frame's RunDialog.
    explicit TfHistogram(TMainForm* frame);
    ~TfHistogram() override;

    TChart* Chart1 = nullptr;
    THistogramSeries Series;
    TPxHistogram HistogramTable{};
    TImagingProc ImagingProc1;
    // The chart's commands and their dialogs (owned by Commands).
    TChartCommands* Commands = nullptr;
    QMenu* Popup1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;
    QColorDialog* ColorDialog1 = nullptr;
    TChartPreviewer* ChartPreviewer1 = nullptr;
    TChartEditor* ChartEditor1 = nullptr;

    QAction* Action(const std::string& name) const;
    // The histogram command: counts the view's image, redraws and shows the
    // window modally; the processor lets go of the view afterwards.
    void ShowHistogramOf(IPxView* view);
    void RedrawHist();

private:
    TMainForm* FFrame;
};

} // namespace sx
