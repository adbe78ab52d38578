#pragma once
// TfPreviews: the modal dialog that adjusts the colours of a picture or
// applies an effect to it with a live preview. The source view shows the
// picture; the result view shows the visible part of it, at the source's
// zoom, through the active page's operation. OK applies that operation to
// the whole picture. The pages come from the table in previewpages.h.
#include "core/fft/ftimage.h"
#include "core/imagingintf.h"
#include "core/pxprogress.h"
#include "view/previews/previewpages.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSlider;
class QTabWidget;
class QToolButton;

namespace sx {

class THSVBox;
class THistogramBox;
class TImagingProc;
class TImagingView;
class TRulerBox;

class TfPreviews : public QDialog, public IPxPreviewsDialog {
    Q_OBJECT
public:
    explicit TfPreviews(QWidget* parent = nullptr);
    ~TfPreviews() override;

    // ---- What the processor sets before the showing.
    void SetLockPreview(bool locked) override { LockPreview = locked; }
    void SetLanguage(TMsgLanguage language) override;
    void SetPreviewFont(const TPxFont& font) override;
    void SetProgress(TPxProgressEvent onProgress, void* sender) override;
    void SetBackground(TColor colour) override;
    void SetFilterDirectory(const std::string& directory) override { FilterDirectory = directory; }
    void SetSourcePicture(TPxBitmap& picture) override;
    void SetPageSet(TPxPreviewsPageSet pages) override { PageSet = pages; }
    bool RunModal() override;
    TPxBitmap& ResultPicture() override;

    // The showing; tests answer it in place of the event loop (fill the
    // controls, press OK or Cancel, return result()).
    std::function<int(TfPreviews&)> OnExec;
    // The ".flt" file to load or to save under; empty: none. Tests replace them.
    std::function<QString(TfPreviews&)> ChooseLoadFile;
    std::function<QString(TfPreviews&)> ChooseSaveFile;

    // ---- Dialog state.
    TPxPreviewsPageSet PageSet = 0;
    bool LockPreview = false;
    TPxProgressRec ProgressRec;
    QWidget* StartPage = nullptr;  // null: the first visible page
    bool ControlsReady = false;
    bool ApplyWithProgress = false;
    std::string FilterDirectory;
    QString LoadTitle = "Load filter", SaveTitle = "Save filter";
    TPreviewParams Params;

    // ---- Components (named as on the form; the rest by Child<T>(name)).
    TImagingView* Imaging1;  // source
    TImagingView* Imaging2;  // result
    QPushButton* Button1;    // OK
    QPushButton* Button2;    // Cancel
    QPushButton* Button3;    // Preview
    QPushButton* Button6;    // <<
    QToolButton* SpeedButton1;  // Lock preview
    QTabWidget* PageControl1;
    TImagingView* ImagingView1;  // the spectrum
    TImagingProc* ImagingProc2;  // the spectrum view's processor
    QProgressBar* ProgressBar1;
    THistogramBox* HistogramBox1;
    TRulerBox* RulerBox1;  // threshold
    TRulerBox* RulerBox2;  // equalisation
    QListWidget* CheckListBox1;
    THSVBox* HSVBox1;  // new colour
    THSVBox* HSVBox2;  // light colour
    THSVBox* HSVBox3;  // base colour
    QListWidget* ListBox1;  // user filter presets
    QListWidget* ListBox2;  // morph filters
    template <class T>
    T* Child(const char* name) const { return findChild<T*>(QString::fromLatin1(name)); }

    // The active page's tag (0 when no page is shown).
    TPreviewTag ActiveTag() const;
    // The tab of a page.
    QWidget* Page(TPreviewTag tag) const;
    TPxFtImage* FtImage() const { return FFtImage.get(); }
    // The side of the last spectrum thumbnail's transform.
    int ThumbnailSide() const { return FThumbnailSide; }

    // ---- Behaviour.
    void FormActivate();
    void ResetPageParams(bool all);
    void PageControl1Change();
    void RefreshPreview();
    // The active page's operation on the view's whole picture; on the
    // result view with the positions moved to the preview.
    void ApplyPage(TImagingView& view);
    // The unprocessed preview again, through the page, and painted.
    void Preview();
    void Button1Click();  // OK
    void Button6Click();  // <<
    void ShowUserFilter();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildForm();
    // RefreshPreview's work: the preview drawn anew and processed.
    void BuildPreview();
    QWidget* BuildPage(TPreviewTag tag);
    void PreviewWhenLocked(bool changed);
    void SetSourceInteract(bool fit);
    void TrackChanged(const TTrackRow& row, int position);
    void TrackEditChanged(const TTrackRow& row);
    void SpinChanged(const TSpinRow& row);
    void UserFilterEdited(int tag);
    void RulerChanged(TRulerBox* ruler, int grip);
    void Imaging2Mouse(int x, int y, bool left);
    void HistogramChannels();
    void ColourDifference();
    void PlaceRulers();
    // The spectrum's transform of a thumbnail of the source, when the
    // source or the gray choice changed since the last.
    void BuildThumbnailTransform();
    void FftOnResult();
    void FftOnSource();
    void ClearSpectrum();
    void LoadFilter();
    void SaveFilter();
    TPxProgressRec Progress() const;

    std::unique_ptr<TPxFtImage> FFtImage;
    int FThumbnailSide = 0;
    bool FThumbnailStale = true;
    bool FActivated = false;
    bool FRefreshing = false;
    bool FUserFilterEditsOn = true;
    bool FPageInitialised[12] = {};
};

// Makes TfPreviews the dialog that processors open.
void InstallPreviewsDialog();

} // namespace sx
