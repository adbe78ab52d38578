#pragma once
// The batch parameter dialog: the ranges and options of every batch sweep,
// and the memo where the rows of sweeps with statistics collect. The sweeps
// decide which inputs are enabled and what the captions say; the dialog
// itself only corrects the range boxes, enables the inputs of the ticked
// increments, shows or hides the statistics part and couples the diffusion
// settings. The layout is the form filtertestpar.ui.
#include "app/runs/outputname.h"
#include "ui_filtertestpar.h"

#include <QDialog>
#include <QSize>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

class QLineEdit;
class QMenu;

namespace sx {

class TfSweepChart;

class TFFilterTestPar : public QDialog, public Ui::FFilterTestPar {
    Q_OBJECT
public:
    explicit TFFilterTestPar(QWidget* parent = nullptr);
    ~TFFilterTestPar() override;

    // The range check of a group, run when the focus enters or leaves it;
    // callable from tests.
    void GBBetaExit();
    void GBAlphaExit();
    void GBLambdaExit();

    // The output name of "File".
    TOutputName SaveDialog1;
    // The reference image of "Org File"; "non" until one is chosen.
    QString OrgFileName = "non";
    // Tests replace the file choosers (an empty name when cancelled).
    std::function<QString()> ChooseOrgFile;
    std::function<QString()> ChooseSaveName;
    // While a sweep runs: what Esc does instead of closing the dialog.
    std::function<void()> OnEscape;
    // A row at the memo's end, scrolled into view: the rows of a sweep stay
    // in sight as they arrive, also while the dialog is hidden.
    void AppendRow(const QString& row);

    // The chart of the memo's rows (the "Chart" button and the memo's menu):
    // made on first use, then shown again; it follows the memo.
    TfSweepChart* SweepChart = nullptr;
    void ShowSweepChart();
    // Beside the dialog where the screen has room, never over OK, Cancel
    // and the memo (placement.h); done each time it opens.
    void PlaceSweepChart();
    // The memo's context menu: the editor's own items and "Chart".
    QMenu* MemoContextMenu();
    // Runs the dialogs the chart's commands open (the frame's runner).
    std::function<int(QDialog*)> RunDialog;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // The last value read without error from each range box: the fall-back
    // when a box holds no number.
    struct TRange {
        QLineEdit* Start;
        QLineEdit* End;
        QLineEdit* Step;
        QCheckBox* Increment;
        double LastStart = 0, LastEnd = 0, LastStep = 0;
    };
    void CheckRange(TRange& r);
    // The sweep chart's size as wanted, and as last placed.
    QSize FChartWanted, FChartPlacedSize;
    void IncrementClick(QCheckBox* box, QLineEdit* end, QLineEdit* step, QWidget* stepLabel, QCheckBox* other);
    void CBCalcStatClick();
    void FitStatGroup();
    // The increment boxes as wide as their captions ("Gamma" in the adaptive
    // sweeps): the right column and the form grow when the captions need it.
    void FitIncrementGroup();
    void FileOpenBBClick();
    void FocusChanged(QWidget* old, QWidget* now);

    TRange FBeta, FAlpha, FLambda;
    // Inputs whose label takes their enabled state.
    std::vector<std::pair<QWidget*, QWidget*>> FLabelled;
};

} // namespace sx
