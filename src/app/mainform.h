#pragma once
// The workbench frame: the MDI area with one window per image, the actions
// built from the action table, tool bars, status bar and progress bar.
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class QSlider;
class QToolBar;
class QToolButton;
class QUrl;

namespace sx {

class TMDIChild;
class TOpenImagingDialog;
class TSaveImagingDialog;

// The text of a menu item with a caption of its own that runs action: the
// caption and, after a tab, the action's key, which QMenu shows at the right.
QString MenuItemText(const QString& caption, const QAction* action);

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    QMdiArea* MdiArea() const { return FMdiArea; }
    QAction* Action(const std::string& name) const;
    QMenu* Menu(const QString& title) const;
    QToolBar* ToolBar(const QString& objectName) const;
    QProgressBar* ProgressBar1() const { return FProgress; }
    QComboBox* ComboBox1() const { return FZoomCombo; }
    QSlider* TrackBar1() const { return FZoomTrack; }
    QToolButton* TBSelect() const { return FTBSelect; }
    QToolButton* TBZoom() const { return FTBZoom; }
    QMenu* PopupMenu1() const { return FPopup1; }
    QMenu* PopupMenu2() const { return FPopup2; }
    QMenu* PopupMenu3() const { return FPopup3; }

    // The progress bar's position, 0..100, painted with the next events:
    // QProgressBar paints each new value at once, waiting for the display,
    // and a run reports a hundred of them.
    void SetProgress(int per);
    // Status panel 0 (hints, pixel readout) and panel 1 (run times).
    void SetStatusText(int panel, const QString& text);
    QString StatusText(int panel) const;

    // Binds an action to its command; an action without a command stays
    // disabled whatever the enabling rule says.
    void SetHandler(const std::string& name, std::function<void()> fn);
    bool HasHandler(const std::string& name) const { return FHandlers.count(name) != 0; }

    // Image windows.
    TMDIChild* ActiveChild() const;
    int ImageWindowCount() const;
    // Opens a file (or a blank 300 x 300 page) in a new image window.
    TMDIChild* OpenImageWindow(const QString& fileName, bool blank);
    // Adds a window to the frame and sizes it to the image where it can.
    QMdiSubWindow* AddChild(TMDIChild* child, bool fitToImage);
    // Opens each file in order; one that fails is reported, the others open;
    // Esc while one loads stops it and the rest.
    // An "http://" address loads on an I/O thread (progress bar, Esc stops
    // it); its window opens when the image has arrived.
    void OpenFiles(const QStringList& files);
    // A native chart file in a new chart window, shown; raises the reader's
    // error, and then no window is made.
    class TfChartWindow* OpenChartWindow(const QString& fileName);
    // Files dropped on the frame, in the order the drop lists them.
    void DropFiles(const QList<QUrl>& urls);

    // Saves a window's image to the file its caption names; raises on failure.
    void SaveChild(TMDIChild* child);
    // Save with the fall-back to Save As when the format cannot be written.
    void FileSaveItemClick();
    void FileSaveAs();

    // Shows a modal dialog and returns its result; tests replace it to
    // fill the dialog and answer it.
    std::function<int(class QDialog* dialog)> ExecDialog;
    int RunDialog(QDialog* dialog);

    // The long-lived utility dialogs of the image and colour commands.
    class TAboutBox* AboutBox() const { return FAboutBox; }
    class TfHistogram* fHistogram() const { return FHistogram; }
    class TfColorSel* fColorSel() const { return FColorSel; }
    class TfConvBW* fConvBW() const { return FConvBW; }
    class TfResize* fResize() const { return FResize; }
    class TfRotate* fRotate() const { return FRotate; }
    class TfMergeDialog* fMergeDialog() const { return FMergeDialog; }
    class TfZProp* fZProp() const { return FZProp; }
    // The tool bars, in the order the customisation lists them.
    const std::vector<QToolBar*>& ToolBars() const { return FToolBars; }
    // The component name of a new image window: "MDIChild", else "MDIChild_"
    // and the smallest number from 1 that no image window bears.
    QString FreeChildName() const;

    // The long-lived dialogs of the filter runs and the add-noise command.
    class TFTemp* FTemp() const { return FTempDialog; }
    class TFVMF* FVMF() const { return FVmfDialog; }
    class TFAddNoiseDLG* FAddNoiseDLG() const { return FAddNoiseDialog; }
    // The batch parameter dialog, whose memo collects the rows of every run with statistics.
    class TFFilterTestPar* FFilterTestPar() const { return FFilterTestParDialog; }
    // The Print dialog and the scanner dialog.
    class TfPrint* fPrint() const { return FPrintDialog; }
    class TTWAIN_Form* TWAIN_Form() const { return FTwainForm; }
    // One page from the window's scanner into its image, scanned as every
    // long I/O runs (app/longio.h). A failed or cancelled scan leaves the
    // image and Modified as they were and raises with the scanner's reason;
    // one stopped with Esc raises EAbort.
    void AcquireInto(TMDIChild* child);
    // The norm chosen last in the vector median dialog (start: L2), and the
    // vector directional filter type (start: DDF).
    int LastNormIndex = 1;
    int LastVDFType = 1;

    // File choosers; tests replace them.
    std::function<QStringList()> ChooseOpenFiles;
    // The files chosen in the open dialog with preview (none when cancelled);
    // also the statistics window's file chooser. With charts, File > Open's:
    // the native chart files are offered too.
    QStringList OpenImageFiles(QWidget* parent, bool charts = false);
    std::function<QString(const QString& current)> ChooseSaveName;
    // The open and save dialogs, made on first use and kept, so that each
    // remembers its folder and type; the save dialog starts at type 8.
    TOpenImagingDialog* OpenImagingDialog1();
    TSaveImagingDialog* SaveImagingDialog1();

    // The zoom controls: an edit or pick of the combo box's text, and every
    // position change of the track bar.
    void ComboBox1Change(const QString& text);
    void TrackBar1Change(int position);

    // The enabling rule and the Undo/Redo captions.
    void UpdateMenuItems();
    void updateUndo();
    // A run, sweep or folder run is working: image commands are refused.
    void SetBusy(bool busy);
    bool Busy() const { return FBusy; }
    // A close of the frame or of an image window asked while the frame is
    // busy: during a long load or scan (app/longio.h) the run is stopped as
    // Esc stops it and the window closed once the frame is free again (true);
    // any other work keeps the window open (false).
    bool CloseWhenFree(QWidget* window);

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildActions();
    void BuildMenus();
    void BuildToolBars();
    void BuildStatusBar();
    void BindFrameCommands();
    void BindFileCommands();
    void BindImageCommands();
    void BindRunCommands();
    void BindViewCommands();
    // The mouse modes on a window's view: the checked selection shape, or
    // the checked one of pan and zoom.
    void SelectState1(TMDIChild* child);
    void SelectState2(TMDIChild* child);
    void BindStatisticsCommands();
    void BindBatchCommands();
    // Print, printer setup and the scanner commands, with their dialogs.
    void BindPrintScanCommands();
    // The Test Toolbar's buttons and the test buttons of "Rank Order Filters".
    void BuildTestBar();
    void RunHandler(const std::string& name);
    // Runs the enabling rule once from the event loop, however often asked.
    void ScheduleMenuUpdate();
    void ShowProgress();

    QMdiArea* FMdiArea;
    std::map<std::string, QAction*> FActions;
    std::map<std::string, std::function<void()>> FHandlers;
    QProgressBar* FProgress = nullptr;
    int FPendingProgress = 0;
    bool FProgressArmed = false; // a timer shows FPendingProgress
    std::chrono::steady_clock::time_point FProgressShown;
    TOpenImagingDialog* FOpenDialog = nullptr;
    TSaveImagingDialog* FSaveDialog = nullptr;
    QLabel* FPanel0 = nullptr;
    QLabel* FPanel1 = nullptr;
    QComboBox* FZoomCombo = nullptr;
    QSlider* FZoomTrack = nullptr;
    QToolButton* FTBSelect = nullptr;
    QToolButton* FTBZoom = nullptr;
    QMenu* FPopup1 = nullptr;
    QMenu* FPopup2 = nullptr;
    QMenu* FPopup3 = nullptr;
    // Kept here so that no rule has to search the frame's children, some of
    // which may be half destroyed when the rule runs.
    std::vector<QToolBar*> FToolBars;
    // Plain tool buttons that follow the rule as the image commands do.
    std::vector<QToolButton*> FTestButtons;
    QAction* FUndoItem = nullptr;
    QAction* FRedoItem = nullptr;
    // The context of the connections that run the rule: freed first, so that
    // no hook reaches a frame that is being destroyed.
    std::unique_ptr<QObject> FHooks;
    class TAboutBox* FAboutBox = nullptr;
    class TfHistogram* FHistogram = nullptr;
    class TfColorSel* FColorSel = nullptr;
    class TfConvBW* FConvBW = nullptr;
    class TfResize* FResize = nullptr;
    class TfRotate* FRotate = nullptr;
    class TfMergeDialog* FMergeDialog = nullptr;
    class TfZProp* FZProp = nullptr;
    class TFTemp* FTempDialog = nullptr;
    class TFVMF* FVmfDialog = nullptr;
    class TFAddNoiseDLG* FAddNoiseDialog = nullptr;
    class TFFilterTestPar* FFilterTestParDialog = nullptr;
    class TfPrint* FPrintDialog = nullptr;
    class TTWAIN_Form* FTwainForm = nullptr;
    bool FBusy = false;
    std::vector<QPointer<QWidget>> FCloseWhenFree;
    bool FClosing = false;
    bool FUpdateQueued = false;
};

} // namespace sx
