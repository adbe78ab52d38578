/*
 * Gives a chart window its popup menu, shortcuts and mouse gestures. One table describes the menu;
 * the constructor turns its rows into actions and ties them by name to a map of handlers. Menu
 * picks, keys and the double click all go through an action to Run, which calls the handler and
 * reports its failure. An event filter on the chart decides when the menu opens. Saving picks its
 * format from the dialog's type and, if the window asks for it, from the typed extension.
 */
#include "app/windows/chartcommands.h"

#include "chart/control/chart.h"
#include "chartedit/components.h"
#include "chartedit/export/nativefile.h"
#include "platform/atomicfile.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "qtglue/canvas.h"
#include "qtglue/dialoghooks.h"
#include "qtglue/filenames.h"
#include "qtglue/printsurface.h"

#include <QAction>
#include <QBuffer>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QStyle>

#include <algorithm>

namespace sx {

// The order here is the menu's order, and "-" makes a separator. A name must match a key of
// FHandlers for its action to be enabled.
const std::vector<TChartActionDef>& ChartActionTable() {
    static const std::vector<TChartActionDef> table = {
        {"ACopy", "&Copy", "Ctrl+C"},
        {"ASave", "&Save", "Ctrl+S", TChartActionDef::Save},
        {"APrint", "&Print", "Ctrl+P"},
        {"APreview", "Print Pre&view", ""},
        {"-", "", ""},
        {"ABackground", "Background Color", ""},
        {"AZoom100", "Zoom Reset", ""},
        {"ALegend", "Show Legend", ""},
        {"-", "", ""},
        {"AChartEdit", "&Edit", ""},
        {"Action1", "Action1", ""},
    };
    return table;
}

namespace {

// The extension has no dot and is in lower case, because ASaveExecute compares it with a
// lowercased suffix.
struct TSaveFilter {
    const char* filter;
    const char* extension;
};

TSaveFilter SaveFilter(TChartSaveKind kind) {
    switch (kind) {
    case TChartSaveKind::Wmf: return {"Windows Meta File (*.wmf)", "wmf"};
    case TChartSaveKind::Emf: return {"Enhanced Windows Meta File (*.emf)", "emf"};
    case TChartSaveKind::Bmp: return {"Windows Bitmap (*.bmp)", "bmp"};
    case TChartSaveKind::Png: return {"Portable Network Graphics (*.png)", "png"};
    case TChartSaveKind::Native: return {"Chart (*.plot)", "plot"};
    }
    return {"", ""};
}

// Red goes into the lowest byte and alpha is dropped: red 255, green 128, blue 0 gives 255 + 128 *
// 256 = 33023.
TColor TColorOf(const QColor& c) { return TColor(c.red() | (c.green() << 8) | (c.blue() << 16)); }

// As every save of the program: made whole in memory, then put in place.
void SavePng(TChart& chart, const std::string& file) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Throwing at this point leaves an existing file as it was, since nothing has been written to
    // disk yet.
    if (!chart.grab().toImage().save(&buffer, "PNG")) throw EInOutError("cannot encode " + file + " as PNG");
    WriteFileReplacing(file, [&](TStream& out) { out.WriteBuffer(bytes.constData(), bytes.size()); });
}

} // namespace

// The window becomes the Qt parent of this object, the two dialogs, the menu and the actions, and
// so deletes them; the previewer and editor belong to this object. saveKinds must hold at least
// one kind, because its first one supplies the default suffix.
TChartCommands::TChartCommands(QWidget* window, TChart* chart, std::function<int(QDialog*)> runDialog,
                               std::vector<TChartSaveKind> saveKinds, bool suffixFollowsType)
    : QObject(window), FWindow(window), FChart(chart), FRunDialog(std::move(runDialog)),
      FSaveKinds(std::move(saveKinds)), FNameDecides(suffixFollowsType) {
    SaveDialog1 = new QFileDialog(window, "Save");
    SaveDialog1->setObjectName("SaveDialog1");
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    QStringList filters;
    // The filters keep the order of FSaveKinds, so a filter's index is also its kind's index, here
    // and in ASaveExecute.
    for (TChartSaveKind k : FSaveKinds) filters << SaveFilter(k).filter;
    SaveDialog1->setNameFilters(filters);
    SaveDialog1->setDefaultSuffix(SaveFilter(FSaveKinds.front()).extension);
    if (suffixFollowsType)
        connect(SaveDialog1, &QFileDialog::filterSelected, this, [this](const QString& filter) {
            const qsizetype i = SaveDialog1->nameFilters().indexOf(filter);
            if (i >= 0) SaveDialog1->setDefaultSuffix(SaveFilter(FSaveKinds[size_t(i)]).extension);
        });
    WatchFoldersWhileShown(*SaveDialog1);
    ColorDialog1 = new QColorDialog(window);
    ColorDialog1->setObjectName("ColorDialog1");
    ChartPreviewer1 = std::make_unique<TChartPreviewer>();
    ChartPreviewer1->SetChart(chart);
    ChartEditor1 = std::make_unique<TChartEditor>();
    ChartEditor1->SetChart(chart);
    chart->installEventFilter(this);

    // Filled before the actions are made, because the loop below looks names up here to decide
    // which actions are enabled.
    FHandlers = {
        {"ACopy", [this] { ACopyExecute(); }},
        {"ASave", [this] { ASaveExecute(); }},
        {"APrint", [this] { APrintExecute(); }},
        {"APreview", [this] { APreviewExecute(); }},
        {"ABackground", [this] { ABackgroundExecute(); }},
        {"AZoom100", [this] { AZoom100Execute(); }},
        {"ALegend", [this] { ALegendExecute(); }},
        {"AChartEdit", [this] { AChartEditExecute(); }},
        // "Action1" has no command.
    };
    Popup1 = new QMenu(window);
    Popup1->setObjectName("Popup1");
    // The editor may have shown or hidden the legend since.
    connect(Popup1, &QMenu::aboutToShow, this,
            [this] { Action("ALegend")->setChecked(FChart->Legend().Visible()); });
    for (const TChartActionDef& d : ChartActionTable()) {
        if (d.name == "-") {
            Popup1->addSeparator();
            continue;
        }
        const std::string name(d.name);
        auto* a = new QAction(QString::fromUtf8(d.caption.data(), qsizetype(d.caption.size())), window);
        a->setObjectName(QString::fromStdString(name));
        if (!d.shortcut.empty())
            a->setShortcut(QKeySequence(QString::fromUtf8(d.shortcut.data(), qsizetype(d.shortcut.size()))));
        // The keys belong to this window; the frame keeps its own Ctrl+S.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        if (d.picture == TChartActionDef::Save)
            a->setIcon(window->style()->standardIcon(QStyle::SP_DialogSaveButton));
        // The menu item ticks itself on each use.
        if (name == "ALegend") a->setCheckable(true);
        a->setEnabled(FHandlers.count(name) != 0);
        connect(a, &QAction::triggered, this, [this, name] { Run(name); });
        // Adding the action to the window as well as to the menu is what lets its shortcut work
        // while the menu is closed.
        window->addAction(a);
        Popup1->addAction(a);
        FActions[name] = a;
    }
}

TChartCommands::~TChartCommands() = default;

// Gives null for an unknown name, separators included. The callers in this class use the result
// unchecked, so "ALegend" and "AChartEdit" must stay in the table.
QAction* TChartCommands::Action(const std::string& name) const {
    auto it = FActions.find(name);
    return it == FActions.end() ? nullptr : it->second;
}

// Exceptions end here because Qt does not support throwing through its signal delivery. Handlers
// can therefore simply throw, as SavePng does.
void TChartCommands::Run(const std::string& name) {
    auto it = FHandlers.find(name);
    if (it == FHandlers.end()) return;
    try {
        it->second();
    } catch (const EAbort&) {
        // silent: the operation has told the user already
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

void TChartCommands::ACopyExecute() { FChart->CopyMetafileToClipboard(false); }

void TChartCommands::ASaveExecute() {
    if (FRunDialog(SaveDialog1) != QDialog::Accepted) return;
    const QStringList files = SaveDialog1->selectedFiles();
    if (files.isEmpty()) return;
    // A filter that is not found gives -1, which is raised to 0 before the cast; as a size_t it
    // would become huge and the cap below would pick the last kind.
    const size_t index = static_cast<size_t>(
        std::max<int>(0, static_cast<int>(SaveDialog1->nameFilters().indexOf(SaveDialog1->selectedNameFilter()))));
    TChartSaveKind kind = FSaveKinds[std::min(index, FSaveKinds.size() - 1)];
    QString name = files.first();
    // With the BMP type selected and PNG among the kinds, "a.PNG" is written as PNG under its
    // typed name, while "a.v2" becomes "a.v2.bmp". Without FNameDecides the selected type alone
    // sets the format, whatever the name ends in.
    if (FNameDecides) {
        // What is written is what the name says: a typed extension of a
        // kind this window writes chooses it, any other gets the type's.
        const QString typed = QFileInfo(name).suffix().toLower();
        const auto named = std::find_if(FSaveKinds.begin(), FSaveKinds.end(),
                                        [&](TChartSaveKind k) { return typed == SaveFilter(k).extension; });
        if (named != FSaveKinds.end()) kind = *named;
        else name += QString(".") + SaveFilter(kind).extension;
        // The next use starts from this kind, its type and its extension alike.
        SaveDialog1->selectNameFilter(SaveFilter(kind).filter);
    }
    // The extension of this kind is the default of the dialog's next use.
    SaveDialog1->setDefaultSuffix(SaveFilter(kind).extension);
    const std::string file = FileNameToBytes(name);
    switch (kind) {
    case TChartSaveKind::Wmf: FChart->SaveToWindowsMetafile(file); break;
    case TChartSaveKind::Emf: FChart->SaveToEnhancedMetafile(file); break;
    case TChartSaveKind::Bmp: FChart->SaveToBitmapFile(file); break;
    case TChartSaveKind::Png: SavePng(*FChart, file); break;
    // With its points, so that the file opens again as it was.
    case TChartSaveKind::Native: SaveNativeChartFile(*FChart, file, true, false); break;
    }
}

// The choices reach PrintChart through the shared current printer, not as an argument. The inner
// block destroys the dialog before the job starts, and a cancel returns without printing.
void TChartCommands::APrintExecute() {
    QPrinter& printer = CurrentPrinter();
    {
        // Qt's dialog writes its choices into the printer only on OK.
        QPrintDialog d(&printer, FWindow);
        if (FRunDialog(&d) != QDialog::Accepted) return;
    }
    // Without a printer the job asks for its PDF file.
    FChart->PrintChart();
}

void TChartCommands::APreviewExecute() { ChartPreviewer1->Execute(); }

void TChartCommands::AChartEditExecute() { ChartEditor1->Execute(); }

// The dialog starts from the chart's present colour, and a cancel leaves the chart unchanged.
void TChartCommands::ABackgroundExecute() {
    ColorDialog1->setCurrentColor(QColorOf(FChart->Color()));
    if (FRunDialog(ColorDialog1) != QDialog::Accepted) return;
    FChart->SetColor(TColorOf(ColorDialog1->currentColor()));
}

void TChartCommands::AZoom100Execute() { FChart->UndoZoom(); }

// Flips the chart's own state instead of copying the action's tick, which may be out of date until
// the menu next opens.
void TChartCommands::ALegendExecute() { FChart->Legend().SetVisible(!FChart->Legend().Visible()); }

// Sees the chart's events before the chart does. Returning true swallows an event; false lets it
// through, so presses and releases still reach the chart for its own zooming and panning.
bool TChartCommands::eventFilter(QObject* watched, QEvent* event) {
    if (watched != FChart) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(event);
        if (m->button() == Qt::RightButton) FRightPress = m->position().toPoint();
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(event);
        // A right drag pans the chart; only a click opens the menu.
        if (m->button() != Qt::RightButton) break;
        // The distance is the sum of both offsets: a press at (100, 50) released at (102, 51)
        // gives 3 and opens the menu, while a release at (102, 52) gives 4 and counts as a drag.
        if ((m->position().toPoint() - FRightPress).manhattanLength() <= 3) Popup1->popup(m->globalPosition().toPoint());
        // Moves the stored point well outside the chart, so that a later release without its own
        // press is not taken for a click.
        FRightPress = {-100, -100};
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
        // Triggering the action instead of calling the handler keeps the error reporting of Run.
        Action("AChartEdit")->trigger();
        // Its press would start a zoom whose release went to the editor.
        return true;
    case QEvent::ContextMenu: {
        auto* c = static_cast<QContextMenuEvent*>(event);
        // Requests from the keyboard have no button release to wait for, so the menu opens at once
        // at the position the event gives.
        if (c->reason() != QContextMenuEvent::Mouse) Popup1->popup(c->globalPos());
        return true; // the mouse's menu comes with the release
    }
    default: break;
    }
    return false;
}

} // namespace sx
