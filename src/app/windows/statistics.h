#pragma once
// The statistics window: the active image measured against another image
// window or image files, written as plain lines, LaTeX rows or semicolon rows.
// The layout is the form statistics.ui; this class adds its commands.
#include "noise/measures.h"
#include "ui_statistics.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QAbstractButton;
class QPlainTextEdit;

namespace sx {

class TMainForm;
class TMDIChild;

// The row values in the fixed format: NMSE x 10000, RMSE, MAE, SNR, PSNR,
// NCD x 1000 and, with lab, NCDLab x 1000.
QStringList StatRowValues(const TQualityMeasures& m, bool lab);
// name + ":" and the values as LaTeX table cells, each cell in {\bf ...} when bold.
QString LatexRow(const QString& name, const QStringList& values, bool bold);

// Output lines; numbers in the statistics window's formats.
QStringList StatPlainBlock(const QString& first, const QString& second, const TQualityMeasures& m);
QString StatLatexRow(const QString& name, const TQualityMeasures& m);
QString StatSemicolonRow(const QString& name, const TQualityMeasures& m);
extern const char* const kStatLatexHeaderCompF; // "NMSE & RMSE &MAE &  SNR & PSNR & NCD  \\ \hline"
extern const char* const kStatLatexHeaderF2;    // "NMSE & RMSE & MAE &  SNR & PSNR & NCD  \\ \hline"
extern const char* const kStatSemicolonHeader;  // "NMSE;RMSE;MAE;SNR;PSNR;NCD"
// The file-name part of a path.
QString FileNamePart(const QString& path);
// Writes lines with CR LF line ends.
void SaveLinesCrLf(const QString& fileName, const QStringList& lines);

// What both statistics windows share: the memo's lines, its save through a
// text-file dialog (choose replaces the dialog), and buttons whose failing
// command shows its message and leaves the window open.
QStringList MemoLines(const QPlainTextEdit* memo);
void SaveResults(QWidget* parent, const std::function<QString()>& choose, const QStringList& lines);
void ConnectCommand(QAbstractButton* button, QObject* context, std::function<void()> command);

class TFStatistics : public QDialog, public Ui::FStatistics {
    Q_OBJECT
public:
    TFStatistics(TMainForm* frame, TMDIChild* active);

    // Commands of the buttons, callable from tests.
    void BCompareClick();
    void BitBtn2Click(); // F1: files, plain blocks
    void Button2Click(); // CompF: target window, LaTeX row
    void BitBtn3Click(); // F2: files, LaTeX rows
    void BitBtn5Click(); // F3: files, semicolon rows
    void BitBtn4Click(); // Save
    void Button1Click(); // Clear
    void FillTargets();

    QStringList Lines() const;

    // Tests replace the save chooser; the files come from the frame's open dialog.
    std::function<QString()> ChooseSaveName;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    TMDIChild* Target() const;
    // Measures the active image against a reference; false when the sizes differ.
    bool Measure(TMDIChild* target, const QString& file, TQualityMeasures& m);
    QStringList FilesToMeasure();
    // F2 and F3: the title and header, then one row per chosen file.
    void FileRows(const char* header, QString (*row)(const QString& name, const TQualityMeasures& m));
    void Append(const QString& line);

    TMainForm* FFrame;
    TMDIChild* FActive;
};

} // namespace sx
