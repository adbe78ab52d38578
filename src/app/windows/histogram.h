#pragma once
// The histogram window: the red, green, blue and gray counts of the active
// image (or of its selection's box) on the histogram chart, as lines or
// bars, with the chart's copy, save, print, preview, zoom reset and legend
// commands in its pop-up menu. Made once at start and kept, so the chart
// and its settings stay between showings. The layout is histogram.ui; the
// chart fills the room left of its right panel.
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

// One action of the window, in the pop-up menu's order; a row with the name
// "-" is a separator. An action the window gives no command ("Action1")
// shows disabled.
struct THistogramActionDef {
    enum TPicture { None, Save };
    std::string_view name;
    std::string_view caption;
    std::string_view shortcut;
    TPicture picture = None;
};
const std::vector<THistogramActionDef>& HistogramActionTable();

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
    QMenu* Popup1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;
    QColorDialog* ColorDialog1 = nullptr;
    std::unique_ptr<TChartPreviewer> ChartPreviewer1;
    std::unique_ptr<TChartEditor> ChartEditor1;

    QAction* Action(const std::string& name) const;
    // The histogram command: counts the view's image, redraws and shows the
    // window modally; the processor lets go of the view afterwards.
    void ShowHistogramOf(IPxView* view);
    void RedrawHist();

    void ACopyExecute();
    void ASaveExecute();
    void APrintExecute();
    void APreviewExecute();
    void AChartEditExecute();
    void ABackgroundExecute();
    void AZoom100Execute();
    void ALegendExecute();

protected:
    // The chart's right click (without a drag, which pans) opens Popup1; its
    // double click runs the editor command.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildActions();
    // A command's failure is shown and leaves the window open.
    void Run(const std::string& name);

    TMainForm* FFrame;
    std::map<std::string, QAction*> FActions;
    std::map<std::string, std::function<void()>> FHandlers;
    QPoint FRightPress{-100, -100}; // where the right button went down
};

} // namespace sx
