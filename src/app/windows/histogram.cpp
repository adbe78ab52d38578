/*
 * Puts a chart and its commands into the designed dialog and plots the counts of one image.
 * ShowHistogramOf counts once per showing into HistogramTable; the style box and the channel boxes
 * afterwards replot that table through RedrawHist, without counting again.
 */
#include "app/windows/histogram.h"

#include "app/mainform.h"
#include "chartedit/components.h"

namespace sx {

TfHistogram::TfHistogram(TMainForm* frame) : QDialog(frame), FFrame(frame) {
    setupUi(this);
    Chart1 = new TChart(nullptr, this);
    Chart1->setObjectName("Chart1");
    Chart1->SetName("Chart1");
    mainLayout->insertWidget(0, Chart1, 1);
    Series = SetupHistogramChart(*Chart1);

    Commands = new TChartCommands(
        this, Chart1, [frame](QDialog* d) { return frame->RunDialog(d); },
        {TChartSaveKind::Wmf, TChartSaveKind::Emf, TChartSaveKind::Bmp});
    // These five are borrowed from Commands and end with it in the destructor.
    Popup1 = Commands->Popup1;
    SaveDialog1 = Commands->SaveDialog1;
    ColorDialog1 = Commands->ColorDialog1;
    ChartPreviewer1 = Commands->ChartPreviewer1.get();
    ChartEditor1 = Commands->ChartEditor1.get();

    // Set before the connection below, so that it starts no redraw.
    ComboBox2->setCurrentIndex(1); // "Lines"
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] { RedrawHist(); });
    // The clicked signal answers the user only; setChecked from code redraws nothing.
    for (QCheckBox* box : {CBRed, CBGreen, CBBlue, CBGray})
        connect(box, &QCheckBox::clicked, this, [this] { RedrawHist(); });
}

TfHistogram::~TfHistogram() {
    // The editor and the preview let go of the chart before it goes.
    delete Commands;
}

QAction* TfHistogram::Action(const std::string& name) const { return Commands->Action(name); }

void TfHistogram::ShowHistogramOf(IPxView* view) {
    // Lets go of the view on every way out, an exception from the count or the dialog included.
    struct TDetach {
        TImagingProc& proc;
        ~TDetach() { proc.SetAttachedImaging(nullptr); }
    } detach{ImagingProc1};
    ImagingProc1.SetAttachedImaging(view);
    // A processor without an image leaves the table as it is.
    HistogramTable.fill(TPxHistogramEntry{0, 0, 0, 0});
    ImagingProc1.GetHistogram(HistogramTable);
    RedrawHist();
    FFrame->RunDialog(this);
}

void TfHistogram::RedrawHist() {
    const THistogramStyle style = ComboBox2->currentIndex() == 0 ? THistogramStyle::Bars : THistogramStyle::Lines;
    sx::RedrawHist(*Chart1, Series, HistogramTable, style,
                   {CBRed->isChecked(), CBGreen->isChecked(), CBBlue->isChecked(), CBGray->isChecked()});
}

} // namespace sx
