#pragma once
// The folder statistics window: the active image measured against every file
// of a folder that matches a mask, one semicolon or LaTeX row per file with
// NCD in L*a*b* as an eighth measure. The layout is the form statistics2.ui;
// this class adds the folder lists and the runs.
#include "ui_statistics2.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

namespace sx {

class TMainForm;
class TMDIChild;
class TPxBitmap;
struct TQualityMeasures;

// The title lines of the two runs.
extern const char* const kStat2Header;    // "file;NMSE;RMSE;MAE;SNR;PSNR;NCD;NCDLab"
extern const char* const kStat2TeXHeader; // "% NMSE & RMSE & MAE & SNR & PSNR & NCD & NCD$_{LAB}$ \\ \hline"

// A folder path with one '/' at its end.
QString AddPathDelimiter(const QString& path);
// The files of a folder whose names match a wildcard mask, ignoring case,
// hidden files included; by name or in the order the file system gives them.
QStringList FolderFiles(const QString& folder, const QString& mask, bool byName);

class TFStatistics2 : public QDialog, public Ui::FStatistics2 {
    Q_OBJECT
public:
    TFStatistics2(TMainForm* frame, TMDIChild* active);
    ~TFStatistics2() override;

    // Commands of the tool buttons, callable from tests.
    void CompareButton1Click(); // semicolon rows
    void TBTeXFormatedClick();  // LaTeX rows
    void SaveToFileTBClick();
    void CleartbClick();
    void CloseFormTBClick();
    void tbAbortClick();

    // The folder list's folder; setting it chooses its file system too.
    QString Folder() const;
    void SetFolder(const QString& path);

    QStringList Lines() const;
    bool Running() const { return FRunning; }

    // Tests replace the save chooser.
    std::function<QString()> ChooseSaveName;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    // Refused while a run works: the run writes into this window.
    void done(int r) override;

private:
    void Run(bool tex);
    void SetRunning(bool running);
    void AddStatRow(const QString& file);
    void AddTeXRow(const QString& file, bool bold);
    // Loads a file into the run's bitmap and measures the original against
    // it; false when the file is gone or its size differs.
    bool MeasureFile(const QString& file, TQualityMeasures& m);

    void FillDrives();
    void dcbDrivesChange();
    void dlbDirectoriesChange();
    void edtFileMaskChange();
    void ShowDrive(const QString& root);
    void FillFolderItem(QTreeWidgetItem* item);

    TMainForm* FFrame;
    TMDIChild* FActive;
    // The hidden image of a run: one file at a time, freed when the run ends.
    std::unique_ptr<TPxBitmap> FImage;
    bool FRunning = false;
    bool FSizeReported = false;
};

} // namespace sx
