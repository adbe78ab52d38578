#pragma once
// The save-parameters dialog ("Parameters Preview"): the source picture and
// the picture as the chosen writer would leave it, side by side, above a tab
// per format whose controls edit the writer's options. The pages are built
// from one table of controls for the full and the simplified mode; the
// rules, the working copy and the preview are the model's
// (io/dialogs/savepreviews.h).
#include "io/dialogs/previewsdialog.h"
#include "io/dialogs/savepreviews.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace sx {

class TImagingView;

class TfIOPreviews : public QDialog, public IIOPreviewsDialog {
    Q_OBJECT
public:
    explicit TfIOPreviews(QWidget* parent = nullptr);
    ~TfIOPreviews() override;

    // ---- IIOPreviewsDialog
    void SetLockPreview(bool locked) override;
    void SetApplyVisible(bool visible) override;
    void SetParams(TIOParamsVals& params) override { FModel.SetParams(&params); }
    void SetSimplified(bool simplified) override { FModel.Simplified = simplified; }
    void SetBWConversion(uint8_t conversion) override { FModel.BWConversion = conversion; }
    void SetLanguage(TMsgLanguage language) override;
    void SetPreviewFont(const TPxFont& font) override;
    void SetSourcePicture(TPxBitmap& picture) override;
    bool SetPages(TIOPreviewsPageSet pages) override;
    // Prepare, then the dialog runs modally; OK writes the active page.
    bool RunModal() override;

    // Builds the tabs of the page set and shows the first (RunModal's
    // start; tests call it to work the dialog without a modal loop).
    void Prepare();

    TIOPreviewsModel& Model() { return FModel; }
    TImagingView* SourceView() const { return FSourceView; }
    TImagingView* ResultView() const { return FResultView; }
    QTabWidget* Pages() const { return FTabs; }
    // The control of a page by its object name ("Quality", "Colors", ...);
    // nullptr when the page has none in this mode.
    QWidget* Control(TSaveParamsPage page, const QString& name) const;
    QLabel* OriginalSizeLabel() const { return FOriginalSize; }
    QLabel* CompressedSizeLabel() const { return FCompressedSize; }
    QPushButton* PreviewButton() const { return FPreviewButton; }
    QPushButton* ApplyButton() const { return FApplyButton; }
    QPushButton* OKButton() const { return FOKButton; }
    QPushButton* CancelButton() const { return FCancelButton; }
    QToolButton* LockButton() const { return FLockButton; }

    // The control of a field, as the page table builds it.
    struct TField;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::string Word(int index) const;
    QWidget* BuildPage(TSaveParamsPage page);
    QWidget* BuildControl(const TField& field);
    void PageChanged(int tab);
    // The working copy into the page's controls (handlers ignored meanwhile).
    void ShowWork(QWidget* except = nullptr);
    // A control changed: the field's setter, then Changed.
    void FieldChanged(const TField& field, QWidget* control);
    // After a field's setter: the model's reaction, then the controls again.
    void Changed(const TField& field, QWidget* control);
    void ChooseColour(const TField& field);
    void ShowPreview();
    void ShowSizes();
    void FollowSourceView();

    TIOPreviewsModel FModel;
    TMsgLanguage FLanguage = msSystem;
    bool FUpdating = false;
    bool FBuilding = false;
    bool FApplyVisible = false;
    std::vector<TSaveParamsPage> FTabPages;
    // The controls built for each tab, by field.
    std::vector<std::vector<std::pair<const TField*, QWidget*>>> FControls;

    TImagingView* FSourceView = nullptr;
    TImagingView* FResultView = nullptr;
    QLabel* FSourceLabel = nullptr;
    QLabel* FResultLabel = nullptr;
    QProgressBar* FProgress = nullptr;
    QTabWidget* FTabs = nullptr;
    QLabel* FOriginalSize = nullptr;
    QLabel* FCompressedSize = nullptr;
    QToolButton* FLockButton = nullptr;
    QPushButton* FPreviewButton = nullptr;
    QPushButton* FApplyButton = nullptr;
    QPushButton* FOKButton = nullptr;
    QPushButton* FCancelButton = nullptr;
};

// Installs the dialog as the one the I/O components open (InitLibraries).
void InstallIOPreviewsDialog();

} // namespace sx
