#pragma once
// Chart windows beside the histogram window: a chart with the chart
// commands (chartcommands.h: editor, zoom, copy, save, print, preview) on a
// window of its own, without modality. TfChartWindow shows a chart read from
// a native file; TfSweepChart the rows of the batch dialog's memo, one
// measure at a time, redrawn as rows arrive. Esc leaves either.
#include "app/windows/chartcommands.h"
#include "app/windows/sweeprows.h"

#include <QDialog>

#include <functional>
#include <string>

class QComboBox;
class QPlainTextEdit;
class QVBoxLayout;

namespace sx {

class TChart;

class TfChartWindow : public QDialog {
    Q_OBJECT
public:
    // runDialog runs the dialogs of the commands (the frame's, for tests).
    TfChartWindow(QWidget* parent, std::function<int(QDialog*)> runDialog);
    ~TfChartWindow() override;

    TChart* Chart1 = nullptr;
    TChartCommands* Commands = nullptr;
    QAction* Action(const std::string& name) const { return Commands->Action(name); }

protected:
    QVBoxLayout* FLayout = nullptr;
};

// Reads a native chart file, binary or text, into a new window (not yet
// shown); raises the reader's error, and then no window is made.
TfChartWindow* OpenChartFile(const std::string& fileName, QWidget* parent, std::function<int(QDialog*)> runDialog);
// Whether the frame opens fileName as a chart: a ".plot" name, or the
// binary native header.
bool IsChartFileName(const std::string& fileName);

class TfSweepChart : public TfChartWindow {
    Q_OBJECT
public:
    // Follows memo's text until the window goes.
    TfSweepChart(QPlainTextEdit* memo, QWidget* parent, std::function<int(QDialog*)> runDialog);

    QComboBox* CBMeasure = nullptr; // NMSE, RMSE, SNR, PSNR, NCD
    TSweepMeasure Measure() const;
    // Reads the memo again and redraws.
    void Refresh();

protected:
    void showEvent(QShowEvent* e) override;

private:
    QPlainTextEdit* FMemo;
    bool FRefreshPending = false;
    bool FStale = false;   // the memo changed while the window was hidden
    qint64 FRefreshMs = 0; // what the last redraw took
};

} // namespace sx
