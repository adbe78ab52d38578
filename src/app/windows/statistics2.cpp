/*
 * Lets the user pick a file system, a folder and a name mask, then measures the active image
 * against the matching files and appends their rows to the memo. Choosing a file system rebuilds
 * the folder tree; choosing a folder or editing the mask refills the file list. Both run buttons
 * enter Run, which lists the folder again and gets each file's figures through MeasureFile. FImage
 * exists only during a run, and AbortRequested carries a stop request from the keys and the Abort
 * button to the loop.
 */
#include "app/windows/statistics2.h"

#include "app/childwin.h"
#include "app/mainform.h"
#include "app/runs/runexecutor.h"
#include "app/windows/statistics.h"
#include "core/pxbitmap.h"
#include "noise/imagingprocnoise.h"
#include "platform/messages.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QStyle>
#include <algorithm>
#include <utility>

namespace sx {

// The columns after "file" must keep the order in which StatRowValues returns its values, since
// AddStatRow joins them unchecked.
const char* const kStat2Header = "file;NMSE;RMSE;MAE;SNR;PSNR;NCD;NCDLab";
// The leading % makes the title a LaTeX comment, so it can be pasted along with the rows.
const char* const kStat2TeXHeader = "% NMSE & RMSE & MAE & SNR & PSNR & NCD & NCD$_{LAB}$ \\\\ \\hline";

// "/data" becomes "/data/" and "/" stays as it is, so joining a name to the root does not give
// "//name". An empty path becomes "/".
QString AddPathDelimiter(const QString& path) { return path.endsWith('/') ? path : path + '/'; }

QStringList FolderFiles(const QString& folder, const QString& mask, bool byName) {
    if (mask.isEmpty()) return {};
    // Without QDir::CaseSensitive the mask ignores case; no System flag, so
    // no pipe or device is ever opened as an image.
    QDir d(folder, QString(), byName ? QDir::Name | QDir::IgnoreCase : QDir::Unsorted, QDir::Files | QDir::Hidden);
    // Set as a list of one, the mask stays one pattern even with a space or semicolon in it; the
    // constructor's filter argument would be split there.
    d.setNameFilters({mask});
    return d.entryList();
}

namespace {

// The full path of a tree item, whose text is only the last part, and the mark that its subfolders
// have been read.
constexpr int kPathRole = Qt::UserRole;
constexpr int kFilledRole = Qt::UserRole + 1;

// The TeX button's picture: the word itself.
QIcon TeXIcon(const QFont& font) {
    QPixmap p(32, 16);
    // A new pixmap holds undefined pixels until it is filled.
    p.fill(Qt::transparent);
    QPainter g(&p);
    QFont f = font;
    f.setBold(true);
    f.setPixelSize(12);
    g.setFont(f);
    g.drawText(p.rect(), Qt::AlignCenter, "TeX");
    return QIcon(p);
}

} // namespace

TFStatistics2::TFStatistics2(TMainForm* frame, TMDIChild* active) : QDialog(frame), FFrame(frame), FActive(active) {
    setupUi(this);
    setWindowTitle("Original Image: " + FileNamePart(active->windowTitle()));
    QStyle* st = style();
    TBTeXFormated->setIcon(TeXIcon(font()));
    // The size of the drawn pixmap; a smaller icon size would shrink the word.
    TBTeXFormated->setIconSize(QSize(32, 16));
    SaveToFileTB->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    Cleartb->setIcon(st->standardIcon(QStyle::SP_DialogResetButton));
    tbAbort->setIcon(st->standardIcon(QStyle::SP_BrowserStop));
    CloseFormTB->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));

    const std::pair<QToolButton*, void (TFStatistics2::*)()> commands[] = {
        {CompareButton1, &TFStatistics2::CompareButton1Click}, {TBTeXFormated, &TFStatistics2::TBTeXFormatedClick},
        {SaveToFileTB, &TFStatistics2::SaveToFileTBClick},     {Cleartb, &TFStatistics2::CleartbClick},
        {tbAbort, &TFStatistics2::tbAbortClick},               {CloseFormTB, &TFStatistics2::CloseFormTBClick},
    };
    // The init capture copies fn because a structured binding cannot be captured directly before
    // C++20.
    for (auto [button, fn] : commands) ConnectCommand(button, this, [this, fn = fn] { (this->*fn)(); });

    connect(dcbDrives, &QComboBox::currentIndexChanged, this, [this] { dcbDrivesChange(); });
    connect(dlbDirectories, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* i) { FillFolderItem(i); });
    connect(dlbDirectories, &QTreeWidget::currentItemChanged, this, [this] { dlbDirectoriesChange(); });
    connect(edtFileMask, &QLineEdit::textChanged, this, [this] { edtFileMaskChange(); });
    // Keys in these lists and the memo set or withdraw the stop request;
    // they keep their own meaning too.
    for (QWidget* w : std::initializer_list<QWidget*>{Memo1, dlbDirectories, flbFiles}) w->installEventFilter(this);

    // The list of file systems comes first: SetFolder looks its root up there and adds it only
    // when it is absent.
    FillDrives();
    SetFolder(QDir::currentPath());
}

// Defined here, where TPxBitmap is complete; the header only declares it, and unique_ptr needs the
// whole type to delete it.
TFStatistics2::~TFStatistics2() = default;

// ---- Drive, folder and file lists.

void TFStatistics2::FillDrives() {
    QStringList roots;
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes())
        if (s.isValid() && s.isReady() && QFileInfo(s.rootPath()).isDir()) roots << s.rootPath();
    roots.sort();
    roots.removeDuplicates();
    // Adding the first entry to an empty combo box selects it, which would already build a folder
    // tree through dcbDrivesChange.
    QSignalBlocker quiet(dcbDrives);
    dcbDrives->clear();
    for (const QString& r : roots) dcbDrives->addItem(r, r);
}

void TFStatistics2::dcbDrivesChange() { ShowDrive(dcbDrives->currentData().toString()); }

void TFStatistics2::ShowDrive(const QString& root) {
    dlbDirectories->clear();
    auto* top = new QTreeWidgetItem(dlbDirectories, {root});
    // The path must be stored before the item is filled or made current: FillFolderItem and,
    // through Folder, the file list both read it.
    top->setData(0, kPathRole, root);
    FillFolderItem(top);
    top->setExpanded(true);
    dlbDirectories->setCurrentItem(top);
}

void TFStatistics2::FillFolderItem(QTreeWidgetItem* item) {
    if (item->data(0, kFilledRole).toBool()) return;
    // Marked before reading, so an empty or unreadable folder is not read again at each expansion.
    // Folders created later show up only after ShowDrive rebuilds the tree.
    item->setData(0, kFilledRole, true);
    const QString path = item->data(0, kPathRole).toString();
    // An unreadable folder lists nothing.
    const QStringList names =
        QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QString& n : names) {
        auto* c = new QTreeWidgetItem(item, {n});
        c->setData(0, kPathRole, AddPathDelimiter(path) + n);
        // Children are read when the folder is opened.
        c->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    // Now that the subfolders are known, the expansion arrow stays only if there are some.
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QString TFStatistics2::Folder() const {
    QTreeWidgetItem* i = dlbDirectories->currentItem();
    return i ? i->data(0, kPathRole).toString() : QString();
}

void TFStatistics2::SetFolder(const QString& path) {
    // Symbolic links are resolved so that the parts of the path can be followed down the real
    // tree. The result is empty for a path that does not exist, which then is only made absolute
    // and tidied.
    QString p = QFileInfo(path).canonicalFilePath();
    if (p.isEmpty()) p = QDir::cleanPath(QDir(path).absolutePath());
    QString root = QStorageInfo(p).rootPath();
    if (root.isEmpty() || !p.startsWith(root)) root = "/";
    int d = dcbDrives->findData(root);
    {
        // With signals on, the new index would build the tree here and ShowDrive below would build
        // it a second time.
        QSignalBlocker quiet(dcbDrives);
        if (d < 0) {
            dcbDrives->addItem(root, root);
            d = dcbDrives->count() - 1;
        }
        dcbDrives->setCurrentIndex(d);
    }
    ShowDrive(root);
    QTreeWidgetItem* item = dlbDirectories->topLevelItem(0);
    // With root "/home" and path "/home/u/pics" the parts are "u" and "pics". Each level is filled
    // before its child is looked for by exact name; if one is missing, the deepest folder found is
    // chosen.
    for (const QString& part : p.mid(root.size()).split('/', Qt::SkipEmptyParts)) {
        FillFolderItem(item);
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < item->childCount() && !next; ++i)
            if (item->child(i)->text(0) == part) next = item->child(i);
        if (!next) break;
        item->setExpanded(true);
        item = next;
    }
    // The chosen folder shows its subfolders.
    FillFolderItem(item);
    item->setExpanded(true);
    dlbDirectories->setCurrentItem(item);
    dlbDirectories->scrollToItem(item);
}

void TFStatistics2::dlbDirectoriesChange() {
    // Only a preview: a run ignores the selection here and lists the folder itself, in file system
    // order, so its rows may come in another order.
    flbFiles->clear();
    flbFiles->addItems(FolderFiles(Folder(), edtFileMask->text(), true));
}

void TFStatistics2::edtFileMaskChange() { dlbDirectoriesChange(); }

// ---- Keys, size and closing.

void TFStatistics2::keyPressEvent(QKeyEvent* e) {
    // Any key but Esc withdraws an earlier request that the loop in Run has not yet seen.
    AbortRequested = e->key() == Qt::Key_Escape;
    // Esc asks a run to stop; it does not close the window.
    if (e->key() == Qt::Key_Escape) {
        // QDialog::keyPressEvent would reject the dialog on Esc, so the key must not reach it.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TFStatistics2::eventFilter(QObject* o, QEvent* e) {
    // Sees the key before the list or memo does and passes it on. If the widget leaves it
    // unhandled, keyPressEvent sets the same value again.
    if (e->type() == QEvent::KeyPress) AbortRequested = static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape;
    return QDialog::eventFilter(o, e);
}

void TFStatistics2::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // The nested resize event meets both limits, so this ends after one correction: 400 x 500
    // becomes 480 x 500.
    if (height() < 300 || width() < 480) resize(std::max(width(), 480), std::max(height(), 300));
}

void TFStatistics2::done(int r) {
    // Abort or Esc ends the run first.
    if (FRunning) return;
    QDialog::done(r);
}

// ---- Commands.

void TFStatistics2::CompareButton1Click() { Run(false); }
void TFStatistics2::TBTeXFormatedClick() { Run(true); }
void TFStatistics2::SaveToFileTBClick() { SaveResults(this, ChooseSaveName, Lines()); }
void TFStatistics2::CleartbClick() { Memo1->clear(); }
void TFStatistics2::CloseFormTBClick() { reject(); }
void TFStatistics2::tbAbortClick() { AbortRequested = true; }

QStringList TFStatistics2::Lines() const { return MemoLines(Memo1); }

void TFStatistics2::SetRunning(bool running) {
    FRunning = running;
    // Abort, Clear and Close stay enabled.
    for (QToolButton* b : {CompareButton1, TBTeXFormated, SaveToFileTB}) b->setEnabled(!running);
}

void TFStatistics2::Run(bool tex) {
    // A request left from before must not end the new run at its first poll.
    AbortRequested = false;
    FSizeReported = false;
    SetRunning(true);
    FImage = std::make_unique<TPxBitmap>();
    // Image windows and the frame stay open while the run measures; the
    // progress bar is reset at the end.
    TRunGuard busy(*FFrame);
    // Ends the run on a normal finish and on an exception alike. Declared after busy, it is
    // destroyed first, so the image is freed and the buttons are back before the guard goes.
    struct TRunEnd {
        TFStatistics2& w;
        ~TRunEnd() {
            w.FImage.reset();
            w.SetRunning(false);
        }
    } end{*this};

    const QString name = FileNamePart(FActive->windowTitle());
    Memo1->appendPlainText(tex ? "% Original Image: " + name : "Original Image: " + name);
    Memo1->appendPlainText(tex ? kStat2TeXHeader : kStat2Header);
    // Folder and mask are read once, so changing them later does not alter the files of this run;
    // CBBold is read again for each row.
    const QString folder = AddPathDelimiter(Folder());
    const QStringList files = FolderFiles(folder, edtFileMask->text(), false);
    // The stop request is polled before each file and once after the last.
    for (qsizetype i = 0;; ++i) {
        if (AbortRequested) {
            // Three files are polled four times. The last poll clears a request made during the
            // final file, which would otherwise stay set after the run.
            AbortRequested = false;
            break;
        }
        if (i == files.size()) break;
        if (tex) AddTeXRow(folder + files[i], CBBold->isChecked());
        else AddStatRow(folder + files[i]);
    }
}

bool TFStatistics2::MeasureFile(const QString& file, TQualityMeasures& m) {
    // A file may vanish between the listing and its turn; it is passed over without a message.
    if (!QFileInfo(file).isFile()) return false;
    // Needs the bitmap that Run creates, so this method works only within a run. Each load reuses
    // it.
    LoadImageFile(file, *FImage);
    TPxBitmap& original = FActive->Bitmap();
    // Sizes are compared here so that a folder of other sizes gives one
    // message per run, not one per file, and no row of unset figures.
    if (FImage->GetWidth() != original.GetWidth() || FImage->GetHeight() != original.GetHeight()) {
        if (!FSizeReported) ShowError("Wrong Image Sizes");
        FSizeReported = true;
        return false;
    }
    // The figures come back through reference arguments, in an order that differs from the
    // columns; swapping two would compile and mislabel the results.
    return FActive->ImagingProc1->QualityMeasuresLab(*FImage, m.NCD, m.RMSE, m.NMSE, m.SNR, m.PSNR, m.MSE, m.MAE,
                                                     m.NCDLab);
}

void TFStatistics2::AddStatRow(const QString& file) {
    TQualityMeasures m;
    // The name and seven values make the eight fields of kStat2Header. A file that could not be
    // measured adds no row.
    if (MeasureFile(file, m)) Memo1->appendPlainText(FileNamePart(file) + ";" + StatRowValues(m, true).join(';'));
}

void TFStatistics2::AddTeXRow(const QString& file, bool bold) {
    TQualityMeasures m;
    if (MeasureFile(file, m)) Memo1->appendPlainText(LatexRow(FileNamePart(file), StatRowValues(m, true), bold));
}

} // namespace sx
