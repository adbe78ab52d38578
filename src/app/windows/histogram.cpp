#include "app/windows/histogram.h"

#include "app/mainform.h"
#include "chartedit/components.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "qtglue/canvas.h"
#include "qtglue/dialoghooks.h"
#include "qtglue/printsurface.h"

#include <QAction>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QStyle>

#include <algorithm>

namespace sx {

const std::vector<THistogramActionDef>& HistogramActionTable() {
    static const std::vector<THistogramActionDef> table = {
        {"ACopy", "&Copy", "Ctrl+C"},
        {"ASave", "&Save", "Ctrl+S", THistogramActionDef::Save},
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

// The save dialog's filters, in the order of their default extensions.
const char* const kSaveFilters[3] = {"Windows Meta File (*.wmf)", "Enhanced Windows Meta File (*.emf)",
                                     "Windows Bitmap (*.bmp)"};
const char* const kSaveExtensions[3] = {"wmf", "emf", "bmp"};

TColor TColorOf(const QColor& c) { return TColor(c.red() | (c.green() << 8) | (c.blue() << 16)); }

} // namespace

TfHistogram::TfHistogram(TMainForm* frame) : QDialog(frame), FFrame(frame) {
    setupUi(this);
    Chart1 = new TChart(nullptr, this);
    Chart1->setObjectName("Chart1");
    Chart1->SetName("Chart1");
    mainLayout->insertWidget(0, Chart1, 1);
    Series = SetupHistogramChart(*Chart1);
    Chart1->installEventFilter(this);

    SaveDialog1 = new QFileDialog(this, "Save");
    SaveDialog1->setObjectName("SaveDialog1");
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setNameFilters({kSaveFilters[0], kSaveFilters[1], kSaveFilters[2]});
    SaveDialog1->setDefaultSuffix("wmf");
    WatchFoldersWhileShown(*SaveDialog1);
    ColorDialog1 = new QColorDialog(this);
    ColorDialog1->setObjectName("ColorDialog1");
    ChartPreviewer1 = std::make_unique<TChartPreviewer>();
    ChartPreviewer1->SetChart(Chart1);
    ChartEditor1 = std::make_unique<TChartEditor>();
    ChartEditor1->SetChart(Chart1);

    BuildActions();
    ComboBox2->setCurrentIndex(1); // "Lines"
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] { RedrawHist(); });
    for (QCheckBox* box : {CBRed, CBGreen, CBBlue, CBGray})
        connect(box, &QCheckBox::clicked, this, [this] { RedrawHist(); });
}

TfHistogram::~TfHistogram() = default;

void TfHistogram::BuildActions() {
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
    Popup1 = new QMenu(this);
    Popup1->setObjectName("Popup1");
    for (const THistogramActionDef& d : HistogramActionTable()) {
        if (d.name == "-") {
            Popup1->addSeparator();
            continue;
        }
        const std::string name(d.name);
        auto* a = new QAction(QString::fromUtf8(d.caption.data(), qsizetype(d.caption.size())), this);
        a->setObjectName(QString::fromStdString(name));
        if (!d.shortcut.empty()) a->setShortcut(QKeySequence(QString::fromUtf8(d.shortcut.data(), qsizetype(d.shortcut.size()))));
        // The keys belong to this window; the frame keeps its own Ctrl+S.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        if (d.picture == THistogramActionDef::Save) a->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
        // The menu item ticks itself on each use.
        if (name == "ALegend") a->setCheckable(true);
        a->setEnabled(FHandlers.count(name) != 0);
        connect(a, &QAction::triggered, this, [this, name] { Run(name); });
        addAction(a);
        Popup1->addAction(a);
        FActions[name] = a;
    }
}

QAction* TfHistogram::Action(const std::string& name) const {
    auto it = FActions.find(name);
    return it == FActions.end() ? nullptr : it->second;
}

void TfHistogram::Run(const std::string& name) {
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

void TfHistogram::ShowHistogramOf(IPxView* view) {
    struct TDetach {
        TImagingProc& proc;
        ~TDetach() { proc.SetAttachedImaging(nullptr); }
    } detach{ImagingProc1};
    ImagingProc1.SetAttachedImaging(view);
    // A processor without an image leaves the table as it is.
    HistogramTable.fill(TPxHistogramEntry{0, 0, 0, 0});
    ImagingProc1.GetHistogram(HistogramTable);
    RedrawHist();
    FFrame->RunDialog(this);
}

void TfHistogram::RedrawHist() {
    const THistogramStyle style = ComboBox2->currentIndex() == 0 ? THistogramStyle::Bars : THistogramStyle::Lines;
    sx::RedrawHist(*Chart1, Series, HistogramTable, style,
                   {CBRed->isChecked(), CBGreen->isChecked(), CBBlue->isChecked(), CBGray->isChecked()});
}

void TfHistogram::ACopyExecute() { Chart1->CopyMetafileToClipboard(false); }

void TfHistogram::ASaveExecute() {
    if (FFrame->RunDialog(SaveDialog1) != QDialog::Accepted) return;
    const QStringList files = SaveDialog1->selectedFiles();
    if (files.isEmpty()) return;
    const int kind = std::max<int>(0, static_cast<int>(SaveDialog1->nameFilters().indexOf(SaveDialog1->selectedNameFilter())));
    // The extension of this kind is the default of the dialog's next use.
    SaveDialog1->setDefaultSuffix(kSaveExtensions[kind]);
    const std::string file = files.first().toStdString();
    switch (kind) {
    case 0: Chart1->SaveToWindowsMetafile(file); break;
    case 1: Chart1->SaveToEnhancedMetafile(file); break;
    default: Chart1->SaveToBitmapFile(file); break;
    }
}

void TfHistogram::APrintExecute() {
    QPrinter& printer = CurrentPrinter();
    {
        // Qt's dialog writes its choices into the printer only on OK.
        QPrintDialog d(&printer, this);
        if (FFrame->RunDialog(&d) != QDialog::Accepted) return;
    }
    // Without a printer the job asks for its PDF file.
    Chart1->PrintChart();
}

void TfHistogram::APreviewExecute() { ChartPreviewer1->Execute(); }

void TfHistogram::AChartEditExecute() { ChartEditor1->Execute(); }

void TfHistogram::ABackgroundExecute() {
    ColorDialog1->setCurrentColor(QColorOf(Chart1->Color()));
    if (FFrame->RunDialog(ColorDialog1) != QDialog::Accepted) return;
    Chart1->SetColor(TColorOf(ColorDialog1->currentColor()));
}

void TfHistogram::AZoom100Execute() { Chart1->UndoZoom(); }

void TfHistogram::ALegendExecute() { Chart1->Legend().SetVisible(!Chart1->Legend().Visible()); }

bool TfHistogram::eventFilter(QObject* watched, QEvent* event) {
    if (watched != Chart1) return QDialog::eventFilter(watched, event);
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
        if ((m->position().toPoint() - FRightPress).manhattanLength() <= 3) Popup1->popup(m->globalPosition().toPoint());
        FRightPress = {-100, -100};
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
        Action("AChartEdit")->trigger();
        // Its press would start a zoom whose release went to the editor.
        return true;
    case QEvent::ContextMenu: {
        auto* c = static_cast<QContextMenuEvent*>(event);
        if (c->reason() != QContextMenuEvent::Mouse) Popup1->popup(c->globalPos());
        return true; // the mouse's menu comes with the release
    }
    default: break;
    }
    return false;
}

} // namespace sx
