#pragma once
// The open and save dialogs with a preview: a non-native QFileDialog with a
// preview pane at its right (zoom choices, full-size preview, playback, the
// picture's size, colours and resolution) and an information pane below it
// (format, file and memory size; "Advanced" in the save dialog). What they
// decide comes from io/dialogs/filedialogs.h.
#include "core/util/dialogwords.h"
#include "io/dialogs/filedialogs.h"
#include "io/ioparams.h"

#include <QFileDialog>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace sx {

class TImagingIO;
class TImagingMIO;
class TImagingMView;
class TImagingView;

class TOpenImagingDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TOpenImagingDialog(QWidget* parent = nullptr);
    ~TOpenImagingDialog() override;

    // Runs the dialog modally; true when the user chose a file. The filter is
    // rebuilt from the registry first when AutoSetFilter is set.
    virtual bool Execute();
    // The chosen names in order (a typed "http://" address as it was typed).
    const QStringList& Files() const { return FFiles; }

    // ---- Settings
    std::string DefaultExt;
    std::string FileName;
    // Entries of a description and a pattern list, all joined by "|".
    std::string Filter;
    int FilterIndex = 1; // from 1
    std::string InitialDir;
    std::string Title;
    bool MultiSelect = false;
    bool AutoSetFilter = true;
    bool AlwaysAnimate = false;
    bool AutoAdjustDPI = false;
    bool FilteredAdjustDPI = false;
    // Without it the picture labels and the zoom choice are hidden.
    bool ExtendedDialog = true;
    bool ShowPlacesBar = true;
    TMsgLanguage MsgLanguage = msSystem;
    // Fired after each preview, with the current name.
    std::function<void(const QString& name)> OnSelectionChange;

    // ---- The preview (driven by the current file; public for tests)
    void DoSelectionChange(const QString& name);
    // The labels for params (nil clears them) and the selected file's size.
    void ShowInfo(const TIOParamsVals* params);
    int Frames() const { return FFrames; }
    // The full-size preview window of the visible preview.
    void PreviewButtonClick();
    // Is run instead of exec() by the full-size preview (tests close it).
    std::function<void(QDialog* preview)> ExecPreview;

    QWidget* PicturePanel = nullptr;
    QComboBox* ZoomCombo = nullptr;
    QToolButton* PreviewButton = nullptr;
    QToolButton* PlayButton = nullptr;
    TImagingView* ImagingView = nullptr;
    TImagingMView* ImagingMView = nullptr;
    QLabel* PicLabel1 = nullptr;
    QLabel* PicLabel2 = nullptr;
    QLabel* PicLabel3 = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QWidget* InfoPanel = nullptr;
    QLabel* InfoLabel1 = nullptr;
    QLabel* InfoLabel2 = nullptr;
    QPushButton* AdvancedButton = nullptr;
    QCheckBox* PreviewCheck = nullptr;

    // The Open or Save button: a typed "http://" address is taken as it is.
    void accept() override;

protected:
    // Runs the dialog in the given mode with the current settings and reads back the choice.
    bool DoExecute(AcceptMode mode);
    void done(int result) override;
    // The control texts in MsgLanguage.
    void SetTexts();
    // The pattern list of the filter now selected in the dialog.
    std::string SelectedPatterns() const;
    int SelectedFilterIndex() const;
    // The name in the dialog's name box.
    QString TypedName() const;
    void SetTypedName(const QString& name);

    bool FPreviewOn = true;
    QStringList FFiles;

private:
    void ClearPreview();
    void ZoomComboChange();
    void PlayButtonClick();
    void PreviewCheckClick();
    // The frames of a file in the thumbnail view, the first selected; false when none loaded.
    bool LoadFrames(const std::string& file);
    void MViewSelect(int index);

    QString FCurrentName; // the file previewed last
    bool FBusy = false;
    int64_t FFileSize = 0;
    int FFrames = 1;
};

class TSaveImagingDialog : public TOpenImagingDialog {
    Q_OBJECT
public:
    explicit TSaveImagingDialog(QWidget* parent = nullptr);
    ~TSaveImagingDialog() override;

    // The name chosen gets the selected type's extension when it has none;
    // Cancel gives the attached component back the parameters it had before.
    bool Execute() override;
    // The component whose parameters "Advanced" edits and Cancel restores:
    // an image's I/O component, or a multi-image one, whose every image takes
    // the first one's writer settings; nullptr: none. It gives its language.
    void SetAttachedImagingIO(TImagingIO* io);
    void SetAttachedImagingIO(TImagingMIO* mio);
    void SetAttachedImagingIO(std::nullptr_t);
    TImagingIO* GetAttachedImagingIO() const { return FAttached; }
    TImagingMIO* GetAttachedImagingMIO() const { return FAttachedM; }
    void AdvancedButtonClick();

    bool ShowPreview = true;  // sdShowPreview
    bool ShowAdvanced = true; // sdShowAdvanced

private:
    void TypeChange();

    TImagingIO* FAttached = nullptr;
    TImagingMIO* FAttachedM = nullptr;
    // The attached parameters before the dialog ran: one record per image.
    std::vector<std::unique_ptr<TIOParamsVals>> FBackup;
};

} // namespace sx
