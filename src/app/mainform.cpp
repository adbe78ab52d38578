#include "app/mainform.h"

#include "app/actiontable.h"
#include "app/addressload.h"
#include "app/childwin.h"
#include "app/longio.h"
#include "app/windows/chartwindow.h"
#include "io/codecs/gif/giflzw.h"
#include "io/codecs/tiff/tifflzw.h"
#include "io/formats.h"
#include "io/net/http.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "platform/streams.h"
#include "qtglue/filenames.h"

#include <QAction>
#include <QButtonGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <utility>
#include <sys/stat.h>

namespace sx {

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent), FMdiArea(new QMdiArea(this)), FHooks(std::make_unique<QObject>()) {
    // The GIF codec reaches its LZW routines only through these hooks.
    GIFLZWDecodeHook = GIFLZWDecode;
    GIFLZWEncodeHook = GIFLZWEncode;
    UpdateGIFFormatHooks();
    setObjectName("MainForm");
    setWindowTitle("Seltrix 4.5");
    // The image library never calls the LZW routines by name.
    TIFFLZWDecodeHook = TIFFLZWDecode;
    TIFFLZWEncodeHook = TIFFLZWEncode;
    FMdiArea->setBackground(palette().brush(QPalette::Dark)); // the application-workspace colour
    setCentralWidget(FMdiArea);
    setAcceptDrops(true);
    BuildActions();
    BuildMenus();
    BuildToolBars();
    BuildStatusBar();
    BindFrameCommands();
    BindFileCommands();
    BindImageCommands();
    BindRunCommands();
    BindViewCommands();
    BindStatisticsCommands();
    BindBatchCommands();
    BindPrintScanCommands();
    BuildTestBar();
    // The rule runs when the active window changes: a dialog closing, an
    // image window activated or gone. These signals also come while a window
    // is being torn down, so the rule runs later, from the event loop.
    connect(FMdiArea, &QMdiArea::subWindowActivated, FHooks.get(), [this](QMdiSubWindow*) { ScheduleMenuUpdate(); });
    connect(qApp, &QGuiApplication::focusWindowChanged, FHooks.get(), [this](QWindow*) { ScheduleMenuUpdate(); });
    UpdateMenuItems();
}

void TMainForm::ScheduleMenuUpdate() {
    if (FClosing || FUpdateQueued) return;
    FUpdateQueued = true;
    QMetaObject::invokeMethod(
        FHooks.get(),
        [this] {
            FUpdateQueued = false;
            UpdateMenuItems();
        },
        Qt::QueuedConnection);
}

TMainForm::~TMainForm() {
    // No rule may run while the frame is being torn down.
    FClosing = true;
    FHooks.reset(); // ends every hook connection
}

QAction* TMainForm::Action(const std::string& name) const {
    auto it = FActions.find(name);
    return it == FActions.end() ? nullptr : it->second;
}

QMenu* TMainForm::Menu(const QString& title) const {
    for (QAction* a : menuBar()->actions())
        if (a->menu() && a->text() == title) return a->menu();
    return nullptr;
}

QToolBar* TMainForm::ToolBar(const QString& objectName) const {
    for (QToolBar* tb : FToolBars)
        if (tb->objectName() == objectName) return tb;
    return nullptr;
}

void TMainForm::BuildActions() {
    for (const ActionDef& d : ActionTable()) {
        auto* a = new QAction(QString::fromUtf8(d.caption.data(), int(d.caption.size())), this);
        a->setObjectName(QString::fromUtf8(d.name.data(), int(d.name.size())));
        if (!d.shortcut.empty()) a->setShortcut(QKeySequence(QString::fromUtf8(d.shortcut.data(), int(d.shortcut.size()))));
        QString hint = QString::fromUtf8(d.hint.data(), int(d.hint.size()));
        // A hint "Short|Long" shows its long part in the status bar.
        int bar = hint.indexOf('|');
        a->setToolTip(bar >= 0 ? hint.left(bar) : hint);
        a->setStatusTip(bar >= 0 ? hint.mid(bar + 1) : hint);
        a->setProperty("category", QString::fromUtf8(d.category.data(), int(d.category.size())));
        std::string name(d.name);
        connect(a, &QAction::triggered, this, [this, name] { RunHandler(name); });
        // Its keys work in the whole frame, also when only a hidden pop-up
        // menu shows the action (Unselect's Ctrl+R).
        addAction(a);
        FActions[name] = a;
    }
}

QString MenuItemText(const QString& caption, const QAction* action) {
    const QKeySequence keys = action->shortcut();
    return keys.isEmpty() ? caption : caption + '\t' + keys.toString(QKeySequence::NativeText);
}

void TMainForm::BuildMenus() {
    for (const MenuDef& m : MenuBarTable()) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(m.title.data(), int(m.title.size())));
        std::vector<QMenu*> stack{menu};
        for (const MenuItemDef& it : m.items) {
            switch (it.kind) {
            case MenuItemDef::Separator: stack.back()->addSeparator(); break;
            case MenuItemDef::SubmenuBegin:
                stack.push_back(stack.back()->addMenu(QString::fromUtf8(it.name.data(), int(it.name.size()))));
                break;
            case MenuItemDef::SubmenuEnd: stack.pop_back(); break;
            case MenuItemDef::Action: {
                QAction* a = Action(std::string(it.name));
                if (!a) break;
                if (it.caption.empty()) {
                    stack.back()->addAction(a);
                } else {
                    // A menu item with its own caption that runs the action.
                    // The key stays the action's alone and the item only shows
                    // it: a copy would match too while the menu bar holds the
                    // keyboard, and Qt runs neither of two matching shortcuts.
                    auto* item = new QAction(MenuItemText(QString::fromUtf8(it.caption.data(), int(it.caption.size())), a),
                                             stack.back());
                    item->setObjectName(a->objectName() + "Item");
                    item->setStatusTip(a->statusTip());
                    item->setEnabled(a->isEnabled());
                    connect(item, &QAction::triggered, a, &QAction::trigger);
                    connect(a, &QAction::changed, item, [a, item] { item->setEnabled(a->isEnabled()); });
                    stack.back()->addAction(item);
                    if (it.name == "EditUndo") FUndoItem = item;
                    if (it.name == "EditRedo") FRedoItem = item;
                }
                break;
            }
            }
        }
    }
    // Pop-up menus: selection shapes and pan/zoom (their items come with the
    // view commands), and the image view's context menu.
    FPopup1 = new QMenu(this);
    FPopup1->setObjectName("PopupMenu1");
    FPopup2 = new QMenu(this);
    FPopup2->setObjectName("PopupMenu2");
    FPopup3 = new QMenu(this);
    FPopup3->setObjectName("PopupMenu3");
    for (const char* n : {"EditUnSelect1", "-", "EditCut1", "EditCopy1", "EditPaste1", "EditPasteRect", "EditCrop1",
                          "EditCropNew1", "-", "ZoomFit1", "Zoom100p", "ZoomSelection1"}) {
        if (std::string(n) == "-") FPopup3->addSeparator();
        else FPopup3->addAction(Action(n));
    }
}

void TMainForm::BuildToolBars() {
    auto bar = [this](const char* objectName, const char* title, std::initializer_list<const char*> names) {
        QToolBar* tb = addToolBar(title);
        tb->setObjectName(objectName);
        FToolBars.push_back(tb);
        for (const char* n : names) {
            if (std::string(n) == "-") tb->addSeparator();
            else if (QAction* a = Action(n)) tb->addAction(a);
        }
        return tb;
    };
    QStyle* st = style();
    Action("FileNew1")->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    Action("FileOpen1")->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
    Action("FileSave1")->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    Action("EditUndo")->setIcon(st->standardIcon(QStyle::SP_ArrowBack));
    Action("EditRedo")->setIcon(st->standardIcon(QStyle::SP_ArrowForward));

    QToolBar* standard = bar("TBStandard", "Standard Toolbar",
                             {"FileNew1", "FileOpen1", "FileSave1", "FilePrint1", "EditCut1", "EditCopy1", "EditPaste1"});
    FZoomCombo = new QComboBox(standard);
    FZoomCombo->setObjectName("ComboBox1");
    FZoomCombo->setEditable(true);
    FZoomCombo->addItems({"Fit", "25", "33", "50", "100", "200", "300", "400", "600", "1600"});
    standard->addWidget(FZoomCombo);
    standard->addWidget(new QLabel("%", standard));
    FZoomTrack = new QSlider(Qt::Horizontal, standard);
    FZoomTrack->setObjectName("TrackBar1");
    FZoomTrack->setRange(1, 2000);
    FZoomTrack->setValue(1);
    FZoomTrack->setTickInterval(100);
    FZoomTrack->setTickPosition(QSlider::TicksBelow);
    FZoomTrack->setMaximumWidth(150);
    standard->addWidget(FZoomTrack);
    standard->addAction(Action("EditUndo"));
    standard->addAction(Action("EditRedo"));
    standard->addSeparator();
    FTBSelect = new QToolButton(standard);
    FTBSelect->setObjectName("TBSelect");
    FTBSelect->setText("Selection");
    FTBSelect->setCheckable(true);
    FTBSelect->setChecked(true);
    FTBSelect->setMenu(FPopup1);
    // A click opens the menu; its items press the button.
    FTBSelect->setPopupMode(QToolButton::InstantPopup);
    FTBZoom = new QToolButton(standard);
    FTBZoom->setObjectName("TBZoom");
    FTBZoom->setText("Pan && Zoom");
    FTBZoom->setCheckable(true);
    FTBZoom->setMenu(FPopup2);
    FTBZoom->setPopupMode(QToolButton::InstantPopup);
    auto* group = new QButtonGroup(this);
    group->addButton(FTBSelect);
    group->addButton(FTBZoom);
    group->setExclusive(true);
    standard->addWidget(FTBSelect);
    standard->addWidget(FTBZoom);

    bar("TBar_Image", "Image Toolbar",
        {"ImageEffects1", "ImageHistogram1", "ImageRotate1", "ImageRotate90cw", "ImageRotate90ccw", "ImageRotate180",
         "ImageHorizontalFlip1", "ImageVerticalFlip1", "ImageDiagonalFlip1", "ImageResample1", "ImageMerge1",
         "ImageStatistics", "ImageStatistics2"});
    bar("TBar_Colors", "Colors Toolbar",
        {"NoiseAddNoise1", "ColorsColorAdjust1", "ColorsCalccolornumber1", "ColorsReducecolors1",
         "ColorsConverttoTruecolor1", "ColorsConverttoBW1", "ColorsGrayScale1", "ColorsNegative1", "ColorsBackground1",
         "ColorsGetHSVchannels1", "ColorsGetRGBchannels1"});
    addToolBarBreak();
    bar("TB_Rank_Order_Filters", "Rank Order Filters",
        {"NoiseVMF", "NoiseWVMF", "NoiseCWVMF", "NoiseVDF", "NoiseFMVMF", "NoiseCWFMVMF", "NoiseCLMMF"});
    QToolBar* test = bar("TBTest", "Test Toolbar", {});
    test->setVisible(false);
    auto* showTest = new QAction("Show/Hide Test Toolbar", standard);
    showTest->setObjectName("TBShowTestBar");
    showTest->setCheckable(true);
    connect(showTest, &QAction::toggled, test, &QToolBar::setVisible);
    standard->addAction(showTest);
}

void TMainForm::BuildStatusBar() {
    FPanel0 = new QLabel(this);
    FPanel0->setObjectName("StatusPanel0");
    FPanel0->setMinimumWidth(400);
    FPanel1 = new QLabel(this);
    FPanel1->setObjectName("StatusPanel1");
    FPanel1->setMinimumWidth(100);
    FPanel1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FProgress = new QProgressBar(this);
    FProgress->setObjectName("ProgressBar1");
    FProgress->setRange(0, 100);
    FProgress->setValue(0);
    FProgress->setTextVisible(false);
    FProgress->setMaximumWidth(200);
    statusBar()->addWidget(FPanel0, 1);
    statusBar()->addWidget(FPanel1);
    statusBar()->addPermanentWidget(FProgress);
    // Hints of the action under the mouse go to panel 0.
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& m) {
        if (!m.isEmpty()) FPanel0->setText(m);
    });
}

// A run reports a hundred times a pass or more, and the bar is drawn only
// when events come in: a value goes to the bar at most every few
// milliseconds, the latest one when the event loop runs, 0 at once.
void TMainForm::SetProgress(int per) {
    FPendingProgress = per;
    if (per != 0 && std::chrono::steady_clock::now() - FProgressShown < std::chrono::milliseconds(15)) {
        if (!FProgressArmed) {
            FProgressArmed = true;
            QTimer::singleShot(0, this, [this] {
                FProgressArmed = false;
                ShowProgress();
            });
        }
        return;
    }
    ShowProgress();
}

void TMainForm::ShowProgress() {
    FProgressShown = std::chrono::steady_clock::now();
    if (FProgress->value() == FPendingProgress) return;
    FProgress->setUpdatesEnabled(false);
    FProgress->setValue(FPendingProgress);
    FProgress->setUpdatesEnabled(true); // schedules the paint
}

void TMainForm::SetStatusText(int panel, const QString& text) { (panel == 0 ? FPanel0 : FPanel1)->setText(text); }

QString TMainForm::StatusText(int panel) const { return (panel == 0 ? FPanel0 : FPanel1)->text(); }

void TMainForm::SetHandler(const std::string& name, std::function<void()> fn) {
    FHandlers[name] = std::move(fn);
    UpdateMenuItems();
}

void TMainForm::RunHandler(const std::string& name) {
    auto it = FHandlers.find(name);
    if (it == FHandlers.end()) return;
    if (FBusy && !ActionWorksWithoutImage(name)) return;
    try {
        it->second();
    } catch (const EAbort&) {
        // silent: the operation has told the user already
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
    SetProgress(0);
}

void TMainForm::BindFrameCommands() {
    SetHandler("FileExit1", [this] { close(); });
    SetHandler("WindowCascade1", [this] { FMdiArea->cascadeSubWindows(); });
    SetHandler("WindowTileHorizontal1", [this] {
        // One above the other, each the full width of the frame.
        auto wins = FMdiArea->subWindowList();
        int n = 0;
        for (auto* w : wins) n += w->isMinimized() ? 0 : 1;
        if (n == 0) return;
        int h = FMdiArea->viewport()->height() / n, y = 0;
        for (auto* w : wins) {
            if (w->isMinimized()) continue;
            w->showNormal();
            w->setGeometry(0, y, FMdiArea->viewport()->width(), h);
            y += h;
        }
    });
    SetHandler("WindowTileVertical1", [this] { FMdiArea->tileSubWindows(); });
    SetHandler("WindowMinimizeAll1", [this] {
        for (auto* w : FMdiArea->subWindowList()) w->showMinimized();
    });
    SetHandler("WindowArrangeAll1", [this] {
        // Lines up the icons of minimised windows along the bottom.
        int x = 0;
        for (auto* w : FMdiArea->subWindowList()) {
            if (!w->isMinimized()) continue;
            w->move(x, FMdiArea->viewport()->height() - w->height());
            x += w->width();
        }
    });
}

TMDIChild* TMainForm::ActiveChild() const {
    QMdiSubWindow* s = FMdiArea->activeSubWindow();
    if (!s) {
        auto list = FMdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
        s = list.isEmpty() ? nullptr : list.last();
    }
    return s ? qobject_cast<TMDIChild*>(s->widget()) : nullptr;
}

int TMainForm::ImageWindowCount() const {
    int n = 0;
    for (auto* s : FMdiArea->subWindowList())
        if (qobject_cast<TMDIChild*>(s->widget())) ++n;
    return n;
}

void TMainForm::UpdateMenuItems() {
    if (FClosing) return;
    bool has = ImageWindowCount() > 0;
    bool enabled = has && !FBusy;
    for (auto& [name, a] : FActions) {
        bool bound = FHandlers.count(name) != 0;
        if (name == "EditUndo" || name == "EditRedo") continue;
        if (name == "ToolsHiddenText1") {
            a->setEnabled(false);
            continue;
        }
        if (ActionWorksWithoutImage(name)) a->setEnabled(bound && !(FBusy && name != "FileExit1" && name != "HelpAbout1"));
        else a->setEnabled(bound && enabled);
    }
    FZoomCombo->setEnabled(enabled);
    FZoomTrack->setEnabled(enabled);
    FTBSelect->setEnabled(enabled);
    FTBZoom->setEnabled(enabled);
    for (QToolButton* b : FTestButtons) b->setEnabled(enabled && HasHandler(b->objectName().toStdString()));
    if (has) {
        if (TMDIChild* c = ActiveChild()) {
            int z = static_cast<int>(std::lround(c->Zoom()));
            FZoomCombo->setCurrentText(QString::number(z));
            FZoomTrack->setValue(z);
        }
        updateUndo();
    } else {
        Action("EditUndo")->setEnabled(false);
        Action("EditRedo")->setEnabled(false);
    }
}

void TMainForm::updateUndo() {
    TMDIChild* c = ActiveChild();
    QAction* undo = Action("EditUndo");
    QAction* redo = Action("EditRedo");
    int uc = c ? c->UndoCount() : 0;
    int rc = c ? c->RedoCount() : 0;
    QString uCap = uc > 0 ? c->UndoCaption(0) : QString();
    QString rCap = rc > 0 ? c->RedoCaption(0) : QString();
    undo->setText("&Undo " + uCap);
    undo->setStatusTip("Undo " + uCap);
    undo->setEnabled(uc > 0 && !FBusy && HasHandler("EditUndo"));
    redo->setText("&Redo " + rCap);
    redo->setStatusTip("Redo " + rCap);
    redo->setEnabled(rc > 0 && !FBusy && HasHandler("EditRedo"));
    // The menu items carry the action's caption too.
    if (FUndoItem) FUndoItem->setText(MenuItemText(undo->text(), undo));
    if (FRedoItem) FRedoItem->setText(MenuItemText(redo->text(), redo));
}

void TMainForm::SetBusy(bool busy) {
    FBusy = busy;
    UpdateMenuItems();
    if (busy) return;
    // From the event loop: the stopped run's callers are still unwinding.
    for (const QPointer<QWidget>& w : std::exchange(FCloseWhenFree, {}))
        if (w) QMetaObject::invokeMethod(w, [w] { if (w) w->close(); }, Qt::QueuedConnection);
}

bool TMainForm::CloseWhenFree(QWidget* window) {
    if (!StopLongIO()) return false;
    if (std::find(FCloseWhenFree.begin(), FCloseWhenFree.end(), window) == FCloseWhenFree.end())
        FCloseWhenFree.emplace_back(window);
    return true;
}

QMdiSubWindow* TMainForm::AddChild(TMDIChild* child, bool fitToImage) {
    QMdiSubWindow* sub = FMdiArea->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // New windows open cascaded: each one step below and right of the last.
    const int step = 24;
    int n = static_cast<int>(FMdiArea->subWindowList().size()) - 1;
    int room = std::max(1, std::min(FMdiArea->viewport()->width(), FMdiArea->viewport()->height()) / 2 / step);
    sub->move((n % room) * step, (n % room) * step);
    connect(sub, &QObject::destroyed, FHooks.get(), [this] { ScheduleMenuUpdate(); });
    sub->show();
    if (fitToImage && !sub->isMaximized() && !sub->isMinimized()) {
        // Client size := the view's extent, clipped to the frame's room.
        QSize extent = child->ViewExtent();
        QSize frameExtra = sub->size() - child->size();
        int w = extent.width() + frameExtra.width();
        int h = extent.height() + frameExtra.height();
        QSize client = FMdiArea->viewport()->size();
        if (client.width() < w) w = client.width();
        if (client.height() < h) h = client.height();
        sub->resize(w, h);
    }
    FMdiArea->setActiveSubWindow(sub);
    return sub;
}

TMDIChild* TMainForm::OpenImageWindow(const QString& fileName, bool blank) {
    auto* child = new TMDIChild(this);
    child->SetFileName(fileName);
    // Only a name with no file behind it is a new page.
    const std::string bytes = FileNameToBytes(fileName);
    struct stat st {};
    const bool there = ::stat(bytes.c_str(), &st) == 0 || errno != ENOENT;
    if (blank || !there) {
        child->MakeBlank(300, 300);
        AddChild(child, false);
    } else {
        try {
            // A FIFO, socket, device or folder gets the file stream's refusal
            // ("Not a regular file"), whatever its extension says.
            if (!S_ISREG(st.st_mode)) TFileStream refused(bytes, TFileStream::fmOpenRead);
            child->LoadFile(fileName);
        } catch (...) {
            // A window that could not be filled is not opened, so that Save
            // can never overwrite the file with an empty image.
            delete child;
            SetProgress(0);
            throw;
        }
        SetProgress(0);
        AddChild(child, true);
    }
    child->Modified = false;
    child->ResetUndo(5);
    updateUndo();
    UpdateMenuItems();
    // The new view takes the mouse mode the buttons show.
    if (FTBSelect->isChecked()) SelectState1(child);
    else SelectState2(child);
    return child;
}

TfChartWindow* TMainForm::OpenChartWindow(const QString& fileName) {
    TfChartWindow* w = OpenChartFile(FileNameToBytes(fileName), this, [this](QDialog* d) { return RunDialog(d); });
    w->show();
    return w;
}

void TMainForm::OpenFiles(const QStringList& files) {
    for (const QString& f : files) {
        // An address of another scheme gets the loader's refusal.
        if (IsAddress(FileNameToBytes(f))) {
            new TAddressLoad(*this, f); // opens its window when the image has arrived
            continue;
        }
        try {
            // A native chart file opens in a chart window of its own.
            if (IsChartFileName(FileNameToBytes(f))) {
                OpenChartWindow(f);
                continue;
            }
            OpenImageWindow(f, false);
        } catch (const EAbort&) {
            return; // Esc stopped a load: the files after it are not opened either
        } catch (const std::exception& e) {
            ShowError(e.what());
        }
    }
}

void TMainForm::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* e) {
    e->acceptProposedAction();
    DropFiles(e->mimeData()->urls());
}

void TMainForm::DropFiles(const QList<QUrl>& urls) {
    QStringList files;
    for (const QUrl& u : urls)
        if (u.isLocalFile()) files << FileNameFromUrl(u);
    OpenFiles(files);
}

void TMainForm::closeEvent(QCloseEvent* e) {
    if (FBusy) {
        e->ignore();
        CloseWhenFree(this);
        return;
    }
    FMdiArea->closeAllSubWindows();
    if (!FMdiArea->subWindowList().isEmpty()) {
        e->ignore(); // a window refused to close
        return;
    }
    FClosing = true;
    e->accept();
}

} // namespace sx
