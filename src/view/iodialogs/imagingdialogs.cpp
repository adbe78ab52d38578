/*
 * Shows Qt's own file dialog with a preview panel on the right and an information strip below, for
 * opening and for saving pictures. Both dialogs run through DoExecute, which sets up the controls,
 * runs the dialog and writes the chosen names and type back to the fields. A selection change goes
 * to DoSelectionChange, which loads one image into the single view or several frames into the
 * thumbnail view, then shows their parameters through ShowInfo. The save dialog adds parameter
 * editing on an attached loader, and copies those parameters beforehand so that cancelling can
 * restore them.
 */
#include "view/iodialogs/imagingdialogs.h"

#include "core/pxbitmap.h"
#include "core/util/files.h"
#include "io/imagingio.h"
#include "io/mio/pxmio.h"
#include "io/net/http.h"
#include "platform/system.h"
#include "qtglue/dialoghooks.h"
#include "qtglue/filenames.h"
#include "view/dialogwordtext.h"
#include "view/imagingview.h"
#include "view/thumbnails/mview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace sx {

namespace {

// The registry's entries as Qt name filters: the description, then the
// patterns in brackets, which is where Qt looks for them.
QStringList QtFilters(const std::string& filter) {
    QStringList out;
    // An entry with the patterns "*.jpg;*.jpeg" gets "(*.jpg *.jpeg)" after its description. Qt
    // separates patterns by spaces, and skipping empty parts keeps a trailing semicolon from
    // leaving a blank pattern.
    for (const TFilterEntry& e : SplitFilter(filter))
        out << QString::fromStdString(e.Description) + " (" +
                   QString::fromStdString(e.Patterns).split(';', Qt::SkipEmptyParts).join(' ') + ")";
    return out;
}

// The zoom choices with their percentages ("Fit": 0).
const std::pair<const char*, int> kZooms[] = {{"Fit", 0},    {"25%", 25},   {"50%", 50},   {"75%", 75},
                                              {"100%", 100}, {"125%", 125}, {"150%", 150}, {"175%", 175},
                                              {"200%", 200}, {"300%", 300}, {"400%", 400}};

} // namespace

TOpenImagingDialog::TOpenImagingDialog(QWidget* parent) : QFileDialog(parent) {
    // The Qt-drawn dialog is required: the panels are added to its grid layout, and the name and
    // type boxes are found among its child widgets.
    setOption(DontUseNativeDialog);
    setOption(HideNameFilterDetails);
    Filter = BuildFilter(false);

    PicturePanel = new QWidget(this);
    PicturePanel->setObjectName("PicturePanel");
    auto* pic = new QVBoxLayout(PicturePanel);
    pic->setContentsMargins(6, 6, 6, 6);
    auto* bar = new QHBoxLayout;
    ZoomCombo = new QComboBox(PicturePanel);
    ZoomCombo->setObjectName("ZoomCombo");
    ZoomCombo->setToolTip("Zoom");
    // The percentage travels as item data, so ZoomComboChange reads a number and does not parse
    // the text.
    for (const auto& [text, percent] : kZooms) ZoomCombo->addItem(text, percent);
    PreviewButton = new QToolButton(PicturePanel);
    PreviewButton->setObjectName("PreviewButton");
    PreviewButton->setAutoRaise(true);
    PreviewButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    PreviewButton->setEnabled(false);
    PlayButton = new QToolButton(PicturePanel);
    PlayButton->setObjectName("PlayButton");
    PlayButton->setAutoRaise(true);
    PlayButton->setCheckable(true);
    PlayButton->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    PlayButton->setEnabled(false);
    bar->addWidget(ZoomCombo);
    bar->addWidget(PreviewButton);
    bar->addWidget(PlayButton);
    bar->addStretch();
    pic->addLayout(bar);

    ImagingView = new TImagingView(PicturePanel);
    ImagingView->setObjectName("ImagingView");
    ImagingView->setFixedSize(157, 139);
    ImagingView->SetMouseInteract({miScroll});
    ImagingView->SetBackground(clWhite);
    ImagingView->SetBackgroundStyle(pxbsSolid);
    ImagingView->SetBorderStyle(bsSingle);
    ImagingView->SetCenter(true);
    ImagingView->SetZoomFilter(rfFastLinear);
    ImagingView->DelayZoomFilter = false;
    ImagingMView = new TImagingMView(PicturePanel);
    ImagingMView->setObjectName("ImagingMView");
    ImagingMView->setFixedSize(157, 139);
    ImagingMView->hide();
    ImagingMView->SetBorderStyle(bsSingle);
    ImagingMView->SetMouseInteract({mmiScroll, mmiSelect});
    ImagingMView->SetScrollBars(ssHorizontal);
    ImagingMView->SetKeyInteract({mkiMoveSelected});
    ImagingMView->SetThumbWidth(100);
    ImagingMView->SetThumbHeight(109);
    ImagingMView->SetBackground(clWhite);
    pic->addWidget(ImagingView);
    pic->addWidget(ImagingMView);
    // The bar lies over the view and belongs to no layout, so its place is set by hand.
    // DoSelectionChange moves it to whichever view is loading.
    ProgressBar = new QProgressBar(ImagingView);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setRange(0, 100);
    ProgressBar->setGeometry(0, 55, 157, 19);
    ProgressBar->hide();
    ImagingView->SetOnProgress([this](void*, int percent) { ProgressBar->setValue(percent); });
    ImagingMView->SetOnProgress([this](void*, int percent) { ProgressBar->setValue(percent); });
    for (QLabel** l : {&PicLabel1, &PicLabel2, &PicLabel3}) {
        *l = new QLabel(PicturePanel);
        pic->addWidget(*l);
    }
    PicLabel1->setObjectName("PicLabel1");
    PicLabel2->setObjectName("PicLabel2");
    PicLabel3->setObjectName("PicLabel3");
    pic->addStretch();
    PicturePanel->setFixedWidth(169);

    InfoPanel = new QWidget(this);
    InfoPanel->setObjectName("InfoPanel");
    auto* info = new QGridLayout(InfoPanel);
    info->setContentsMargins(6, 6, 6, 6);
    InfoLabel1 = new QLabel(InfoPanel);
    InfoLabel1->setObjectName("InfoLabel1");
    InfoLabel2 = new QLabel(InfoPanel);
    InfoLabel2->setObjectName("InfoLabel2");
    PreviewCheck = new QCheckBox(InfoPanel);
    PreviewCheck->setObjectName("PreviewCheck");
    PreviewCheck->setChecked(true);
    PreviewCheck->hide();
    AdvancedButton = new QPushButton(InfoPanel);
    AdvancedButton->setObjectName("AdvancedButton");
    AdvancedButton->hide();
    info->addWidget(InfoLabel1, 0, 0);
    info->addWidget(InfoLabel2, 1, 0);
    info->addWidget(AdvancedButton, 0, 1, Qt::AlignRight);
    info->addWidget(PreviewCheck, 1, 1, Qt::AlignRight);
    info->setColumnStretch(0, 1);

    // The standard controls keep their places; the preview goes to their
    // right over all their rows, the information below all of them.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        // Both sizes are read before anything is added, because adding a widget enlarges the grid.
        // With 4 rows and 3 columns, the preview takes column 3 over rows 0 to 3, and the
        // information takes row 4 across 4 columns.
        const int rows = grid->rowCount(), cols = grid->columnCount();
        grid->addWidget(PicturePanel, 0, cols, rows, 1);
        grid->addWidget(InfoPanel, rows, 0, 1, cols + 1);
    }

    connect(this, &QFileDialog::currentChanged, this, &TOpenImagingDialog::DoSelectionChange);
    // The activated signal comes only from a user's choice, so the reset to "Fit" in DoExecute
    // does not trigger a zoom.
    connect(ZoomCombo, &QComboBox::activated, this, [this] { ZoomComboChange(); });
    connect(PreviewButton, &QToolButton::clicked, this, [this] { PreviewButtonClick(); });
    // Unlike clicked, toggled also fires when code changes the button. LoadFrames and ClearPreview
    // rely on this to start and stop playback through setChecked.
    connect(PlayButton, &QToolButton::toggled, this, [this] { PlayButtonClick(); });
    connect(PreviewCheck, &QCheckBox::clicked, this, [this] { PreviewCheckClick(); });
    ImagingMView->OnImageSelect = [this](void*, int index) { MViewSelect(index); };
    SetTexts();
    // The frame keeps its open and save dialogs from one use to the next.
    WatchFoldersWhileShown(*this);
}

TOpenImagingDialog::~TOpenImagingDialog() = default;

void TOpenImagingDialog::SetTexts() {
    PreviewButton->setToolTip(DialogWordText(0, MsgLanguage));
    PlayButton->setToolTip(DialogWordText(87, MsgLanguage));
    AdvancedButton->setText(DialogWordText(45, MsgLanguage) + "...");
    PreviewCheck->setText(DialogWordText(0, MsgLanguage));
}

bool TOpenImagingDialog::Execute() {
    SetTexts();
    PreviewCheck->show();
    // A list the caller put in Filter survives only with AutoSetFilter off; otherwise it is
    // rebuilt on each run.
    if (AutoSetFilter) Filter = BuildFilter(false);
    return DoExecute(AcceptOpen);
}

// Shared run of both dialogs. The caller must have settled Filter, the texts and the visibility of
// the optional controls first, since the panel layout and the type list are derived from them
// here.
bool TOpenImagingDialog::DoExecute(AcceptMode mode) {
    // Emptied so that a name found here after the run can only come from accept, which stores a
    // typed address itself.
    FFiles.clear();
    FFrames = 1;
    // Under AlwaysAnimate the button is hidden but still holds the playing state, which LoadFrames
    // sets and DoSelectionChange reads.
    PlayButton->setVisible(!AlwaysAnimate);
    PicturePanel->setVisible(FPreviewOn);
    for (QWidget* w : {static_cast<QWidget*>(PicLabel1), static_cast<QWidget*>(PicLabel2),
                       static_cast<QWidget*>(PicLabel3), static_cast<QWidget*>(ZoomCombo)})
        w->setVisible(ExtendedDialog);
    // The dialog is not on screen yet, so isVisible would answer false. isVisibleTo tells whether
    // the button would show once its panel does.
    InfoPanel->setVisible(ExtendedDialog || AdvancedButton->isVisibleTo(InfoPanel));

    setAcceptMode(mode);
    setOption(DontConfirmOverwrite);
    setFileMode(mode == AcceptSave ? AnyFile : MultiSelect ? ExistingFiles : ExistingFile);
    const QStringList filters = QtFilters(Filter);
    setNameFilters(filters);
    // FilterIndex counts from 1, so 2 selects filters[1]. A value of 0 or one past the end leaves
    // the choice that setNameFilters made.
    if (FilterIndex >= 1 && FilterIndex <= filters.size()) selectNameFilter(filters[FilterIndex - 1]);
    setWindowTitle(!Title.empty() ? QString::fromStdString(Title) : mode == AcceptSave ? "Save As" : "Open");
    if (!InitialDir.empty()) setDirectory(QString::fromStdString(InitialDir));
    // After the type: choosing one gives the typed name its extension. An
    // open dialog starts in the last file's folder with nothing chosen.
    const QString name = FileNameFromBytes(FileName);
    if (mode == AcceptSave) {
        selectFile(name);
    } else {
        SetTypedName(QString());
        // Coming after InitialDir, the folder of an absolute FileName wins over it. A relative or
        // empty name leaves the folder alone.
        if (QFileInfo(name).isAbsolute()) setDirectory(QFileInfo(name).absolutePath());
    }

    ZoomCombo->setCurrentIndex(0);
    // The dialog object is reused, so the remains of an earlier run are removed before it appears.
    ClearPreview();
    const bool ok = exec() == Accepted;
    if (ok) {
        // For ordinary files the list is still empty here and comes from Qt. For an address it is
        // already filled, and Qt's list is not consulted.
        if (FFiles.isEmpty()) FFiles = selectedFiles();
        FileName = FileNameToBytes(FFiles.value(0));
        // Stored even if the user never touched the type box, so the next run starts with the same
        // type and the save dialog can derive an extension from it.
        FilterIndex = SelectedFilterIndex();
    }
    return ok && !FFiles.isEmpty();
}

void TOpenImagingDialog::accept() {
    // An address goes to the loader as typed, which also names the schemes
    // it refuses; the file list knows no such name.
    const QString typed = TypedName().trimmed();
    if (IsAddress(FileNameToBytes(typed))) {
        FFiles = {typed};
        // Calling the QDialog version skips QFileDialog's own check of the name against the file
        // system, yet still ends in the done override below.
        QDialog::accept();
        return;
    }
    QFileDialog::accept();
}

// Accepting and cancelling both end here, so playback stops and the pictures are released before
// the dialog closes. The chosen names are kept in FFiles and Qt's own state, not in the views.
void TOpenImagingDialog::done(int result) {
    ImagingMView->SetPlaying(false);
    ImagingMView->Clear();
    ImagingView->Blank();
    QFileDialog::done(result);
}

// The type box's place: with the details hidden it shows only descriptions.
int TOpenImagingDialog::SelectedFilterIndex() const {
    auto* types = findChild<QComboBox*>("fileTypeCombo");
    // Turns Qt's place, counted from 0, into the 1-based FilterIndex. An empty box reports -1 and
    // so gives 0, the same as a missing box.
    return types ? types->currentIndex() + 1 : 0;
}

std::string TOpenImagingDialog::SelectedPatterns() const { return FilterPatterns(Filter, SelectedFilterIndex()); }

QString TOpenImagingDialog::TypedName() const {
    // Qt's dialog offers no access to the raw text, so its edit field is looked up by object name.
    // If it is not found, the name reads as empty and SetTypedName does nothing.
    auto* edit = findChild<QLineEdit*>("fileNameEdit");
    return edit ? edit->text() : QString();
}

void TOpenImagingDialog::SetTypedName(const QString& name) {
    if (auto* edit = findChild<QLineEdit*>("fileNameEdit")) edit->setText(name);
}

// Returns the panel to its idle state: single view visible but blank, controls disabled, texts
// without a picture. It runs before each preview load and again after a failed one, so it must
// work from any half-loaded state.
void TOpenImagingDialog::ClearPreview() {
    // Stopping playback first: it enables the buttons and selects a frame again.
    PlayButton->setChecked(false);
    ImagingMView->SetPlaying(false);
    ImagingMView->Clear();
    ShowInfo(nullptr);
    PreviewButton->setEnabled(false);
    ZoomCombo->setEnabled(false);
    PlayButton->setEnabled(false);
    ImagingView->SetBackground(clWhite);
    ImagingView->Blank();
    // The next picture is painted while it loads, before the zoom choice applies.
    ImagingView->SetZoom(100);
    ImagingView->show();
    ImagingMView->hide();
    ProgressBar->hide();
    FFrames = 1;
}

void TOpenImagingDialog::DoSelectionChange(const QString& name) {
    // Loading may let further selection signals through. They are dropped, not queued, so one load
    // cannot start inside another.
    if (FBusy) return;
    if (!FPreviewOn) {
        if (OnSelectionChange) OnSelectionChange(name);
        return;
    }
    FBusy = true;
    // Remembered for PreviewCheckClick, which reloads it, and for the title of the large preview.
    FCurrentName = name;
    bool shown = false;
    const std::string file = FileNameToBytes(name);
    // A name with no file behind it leaves shown false, and the preview is cleared below.
    if (FileExists(file)) {
        try {
            // Set before ClearPreview and the loaders, because each of them can lead to ShowInfo,
            // which reads FFileSize.
            FFileSize = GetFileSizeIE(file);
            TImagingIO& io = *ImagingView->GetOwnIO();
            io.AutoAdjustDPI = AutoAdjustDPI;
            io.FilteredAdjustDPI = FilteredAdjustDPI;
            if (PreviewCheck->isChecked()) {
                QApplication::setOverrideCursor(Qt::WaitCursor);
                // The destructor pops the wait cursor on leaving this block, also when a reader
                // throws. Override cursors stack in Qt, so a missed restore would leave the wait
                // cursor on the whole application.
                struct RestoreCursor {
                    ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
                } restore;
                ClearPreview();
                const TPreviewChoice choice = ChoosePreview(file, io);
                // Several frames go to the thumbnail view, one image to the single view.
                TPxView* view = choice.Multi ? static_cast<TPxView*>(ImagingMView) : ImagingView;
                ImagingView->setVisible(!choice.Multi);
                ImagingMView->setVisible(choice.Multi);
                PlayButton->setEnabled(choice.Multi);
                // Changing the parent hides a widget in Qt, so the show call further down is
                // needed even if the bar was visible before.
                ProgressBar->setParent(view);
                ProgressBar->setGeometry(0, 55, view->width(), 19);
                ProgressBar->setValue(0);
                ProgressBar->show();
                if (choice.Multi) {
                    shown = LoadFrames(file);
                } else {
                    // A file whose reader raised or found no image is a failed preview.
                    shown = LoadPreview(io, file, ImagingView->width(), ImagingView->height());
                    // Must precede ShowInfo, which passes the frame count on to the texts.
                    FFrames = 1;
                    if (shown) ShowInfo(&io.Params);
                }
                ProgressBar->hide();
                if (shown) {
                    // Applies the chosen zoom now that an image is there, since ClearPreview had
                    // set 100. With frames it returns at once because the single view is hidden.
                    ZoomComboChange();
                    // Both stay off while frames play.
                    PreviewButton->setEnabled(!PlayButton->isChecked());
                    ZoomCombo->setEnabled(!PlayButton->isChecked());
                }
            } else {
                // With the preview box off only the parameters are read. An unknown type shows
                // empty information but still counts as shown, so ClearPreview is not run for it.
                io.ReadParamsFromFile(file);
                FFrames = 1;
                ShowInfo(io.Params.FFileType != iffUnknown ? &io.Params : nullptr);
                shown = true;
            }
        } catch (const std::exception&) {
            shown = false;
        }
    }
    // After an exception this also hides the progress bar and brings back the single view, which
    // the code above did not reach.
    if (!shown) ClearPreview();
    // The handler runs while FBusy is still set, so a selection change it causes itself is
    // ignored.
    if (OnSelectionChange) OnSelectionChange(name);
    FBusy = false;
}

// Loads the file into the thumbnail view and returns false when it yields no frames. Reader
// exceptions pass to DoSelectionChange, which treats them as a failed preview.
bool TOpenImagingDialog::LoadFrames(const std::string& file) {
    TImagingMIO& mio = *ImagingMView->GetOwnMIO();
    mio.AutoAdjustDPI = AutoAdjustDPI;
    mio.FilteredAdjustDPI = FilteredAdjustDPI;
    mio.LoadFromFile(file);
    // Set before the selection below, whose handler shows the count through ShowInfo.
    FFrames = mio.ParamsCount();
    if (FFrames == 0) return false;
    // Selecting shows the first frame's parameters.
    ImagingMView->SetSelectedImage(0);
    const std::string ext = ExtractFileExtLower(file);
    // Checking the button fires toggled, so PlayButtonClick starts the playback and disables the
    // zoom and preview controls.
    if (AlwaysAnimate && (ext == ".avi" || ext == ".gif")) PlayButton->setChecked(true);
    return true;
}

void TOpenImagingDialog::MViewSelect(int index) {
    // A negative index means that nothing is selected; the texts of the last frame then stay.
    if (index >= 0) ShowInfo(ImagingMView->GetOwnMIO()->GetParams(index));
}

void TOpenImagingDialog::ShowInfo(const TIOParamsVals* params) {
    // The sx:: prefix is needed: inside the class the member of the same name hides the free
    // function that builds the texts. Null params stand for no picture.
    const TPreviewInfo info = sx::ShowInfo(params, FFileSize, FFrames, MsgLanguage);
    PicLabel1->setText(QString::fromStdString(info.PicLabel1));
    PicLabel2->setText(QString::fromStdString(info.PicLabel2));
    PicLabel3->setText(QString::fromStdString(info.PicLabel3));
    InfoLabel1->setText(QString::fromStdString(info.InfoLabel1));
    InfoLabel2->setText(QString::fromStdString(info.InfoLabel2));
}

void TOpenImagingDialog::ZoomComboChange() {
    // Only the single view zooms: fitting it hidden and blank would zoom it beyond measure.
    if (ImagingView->isHidden()) return;
    // "Fit" carries 0 and falls to the else branch; "150%" carries 150 and is set directly.
    const int percent = ZoomCombo->currentData().toInt();
    if (percent > 0)
        ImagingView->SetZoom(percent);
    else
        ImagingView->Fit();
}

// Also runs when code toggles the button. Releasing it enables the zoom and preview controls, so
// callers that want them off must disable them after unchecking.
void TOpenImagingDialog::PlayButtonClick() {
    const bool up = !PlayButton->isChecked();
    ImagingMView->SetPlaying(!up);
    PreviewButton->setEnabled(up);
    ZoomCombo->setEnabled(up);
}

void TOpenImagingDialog::PreviewCheckClick() {
    if (PreviewCheck->isChecked()) {
        // Goes through the normal selection path, so OnSelectionChange is called again for the
        // same name.
        DoSelectionChange(FCurrentName);
        return;
    }
    PlayButton->setChecked(false);
    ImagingMView->Clear();
    ShowInfo(nullptr);
    ImagingView->SetBackground(clWhite);
    ImagingView->Blank();
    ImagingView->SetZoom(100);
    PreviewButton->setEnabled(false);
    ZoomCombo->setEnabled(false);
    PlayButton->setEnabled(false); // no frames left to play
}

// Opens the current picture in a separate window with its own copy, so zooming there leaves the
// small preview untouched. The form lives on the stack and destroys its child widgets when the
// method returns.
void TOpenImagingDialog::PreviewButtonClick() {
    QDialog form(this);
    form.setObjectName("PreviewForm");
    form.setWindowFlag(Qt::Tool);
    form.setWindowTitle(": " + QFileInfo(FCurrentName).fileName());
    auto* lay = new QVBoxLayout(&form);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* view = new TImagingView(&form);
    view->setObjectName("ImagingView");
    view->SetMouseInteract({miZoom, miScroll});
    view->SetScrollBars(ssBoth);
    view->SetBackground(clWhite);
    view->SetCenter(true);
    lay->addWidget(view);
    if (ImagingMView->isHidden()) {
        ImagingView->CopyImageTo(view);
    } else {
        // The frame selected in the thumbnail view, the first when none is.
        if (ImagingMView->GetSelectedImage() < 0) ImagingMView->SetSelectedImage(0);
        if (TBitmap* frame = ImagingMView->GetTBitmap()) view->GetPxBitmap()->Assign(frame);
    }
    // Each side: at least 100, the image's own while it fits the screen, else the screen's.
    const QRect screen = (this->screen() ? this->screen() : QApplication::primaryScreen())->availableGeometry();
    // On a side with 1920 pixels of room, an image of 60 gives 100, one of 800 gives 800 and one
    // of 3000 gives 1920.
    auto side = [](int image, int room) { return image <= 100 ? 100 : std::min(image, room); };
    const TPxBitmap& b = *view->GetPxBitmap();
    form.resize(side(b.GetWidth(), screen.width()), side(b.GetHeight(), screen.height()));
    // The form's rectangle must already have its final size, so the move follows the resize.
    form.move(screen.center() - form.rect().center());
    view->Update();
    // A set ExecPreview replaces the modal run. It must be finished with the form when it returns,
    // because the form is destroyed right after.
    if (ExecPreview)
        ExecPreview(&form);
    else
        form.exec();
}

// ---- Save dialog

TSaveImagingDialog::TSaveImagingDialog(QWidget* parent) : TOpenImagingDialog(parent) {
    // Replaces the list for opening that the base constructor has just set. With AutoSetFilter on,
    // Execute builds it anew.
    Filter = FixedSaveFilter();
    // Only a type the user picks: the one preset by Execute leaves the name alone.
    connect(this, &QFileDialog::filterSelected, this, [this] { TypeChange(); });
    connect(AdvancedButton, &QPushButton::clicked, this, [this] { AdvancedButtonClick(); });
}

TSaveImagingDialog::~TSaveImagingDialog() = default;

// Runs the dialog over the attached loader, whose parameters "Advanced" may edit in place. They
// are copied first, kept on acceptance and put back on cancel.
bool TSaveImagingDialog::Execute() {
    FPreviewOn = ShowPreview;
    if (AutoSetFilter) Filter = BuildFilter(true);
    // Must come before DoExecute, which shows the information panel for this button even when
    // ExtendedDialog is off.
    AdvancedButton->setVisible(ShowAdvanced);
    SetTexts();
    PreviewCheck->setVisible(ShowPreview);
    // A multi-image component without images has nothing to save.
    if (FAttachedM && FAttachedM->ParamsCount() == 0) return false;
    FBackup.clear();
    // The setters allow only one attachment at a time, so FBackup holds either a single entry for
    // FAttached or one per image in index order. The restore below depends on entry i belonging to
    // image i.
    auto backup = [this](const TIOParamsVals& params) {
        FBackup.push_back(std::make_unique<TIOParamsVals>());
        FBackup.back()->Assign(params);
    };
    if (FAttached) backup(FAttached->Params);
    for (int i = 0; FAttachedM && i < FAttachedM->ParamsCount(); ++i) backup(*FAttachedM->GetParams(i));
    const bool ok = DoExecute(AcceptSave);
    if (!ok) {
        // Whatever "Advanced" changed is undone, on every image.
        if (FAttached) FAttached->Params.Assign(*FBackup.front());
        for (size_t i = 0; FAttachedM && i < FBackup.size(); ++i) FAttachedM->AssignParams(int(i), *FBackup[i]);
        return false;
    }
    // DoExecute has just stored the type the user ended on, so a missing extension is taken from
    // that type's patterns.
    FileName = WithDefaultExt(FileName, FilterPatterns(Filter, FilterIndex));
    // Keeps the file list in step with the name, which may have gained an extension after the
    // dialog closed.
    FFiles = {FileNameFromBytes(FileName)};
    return true;
}

void TSaveImagingDialog::TypeChange() {
    SetTypedName(QString::fromStdString(RenameForType(TypedName().toStdString(), SelectedPatterns())));
}

void TSaveImagingDialog::AdvancedButtonClick() {
    // The format is decided by the typed extension, then by DefaultExt, then by the first pattern
    // of the selected type. With "a.png" typed, the other two are not consulted.
    std::string ext = ExtractFileExtLower(TypedName().toStdString());
    if (ext.empty()) ext = DefaultExt;
    if (ext.empty()) ext = FirstPatternExt(SelectedPatterns());
    const int pages = AdvancedPages(ext);
    // No pages means that the format has nothing to adjust, so no parameter dialog opens.
    if (pages == 0) return;
    if (FAttached) FAttached->DoPreviews(TIOPreviewsPageSet(pages));
    if (FAttachedM) FAttachedM->DoPreviews(-1, TIOPreviewsPageSet(pages));
}

// Attaching one kind of loader detaches the other, which Execute relies on for its backup. The
// pointer is kept, so the loader must outlive its use here. A null pointer detaches both and keeps
// the current language.
void TSaveImagingDialog::SetAttachedImagingIO(TImagingIO* io) {
    FAttached = io;
    FAttachedM = nullptr;
    if (io) MsgLanguage = io->MsgLanguage;
}

void TSaveImagingDialog::SetAttachedImagingIO(TImagingMIO* mio) {
    FAttached = nullptr;
    FAttachedM = mio;
    if (mio) MsgLanguage = mio->MsgLanguage;
}

// Without this overload a literal nullptr would fit both pointer versions equally and the call
// would not compile.
void TSaveImagingDialog::SetAttachedImagingIO(std::nullptr_t) {
    FAttached = nullptr;
    FAttachedM = nullptr;
}

} // namespace sx
