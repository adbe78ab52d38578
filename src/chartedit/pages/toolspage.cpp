/*
 * Lists a chart's tools with the chosen tool's editor beside them, and offers a gallery for adding
 * new ones. The gallery sorts the registered tool classes into three tabs and returns the chosen
 * class; the page creates the tool, gives it an owner and attaches it to the chart in Tag. List
 * items carry raw pointers, so the list is rebuilt after a tool is added or deleted. Selecting a
 * row goes through ToolSelected, which replaces the embedded editor. List changes made in code
 * mostly block signals and then call ToolSelected once themselves.
 */
#include "chartedit/pages/toolspage.h"
#include "chartedit/pages/typeformtag.h"

#include "chart/base/plotutils.h"
#include "chart/control/charttool.h"
#include "chart/series/registry.h"
#include "chartedit/dialogs/editorutils.h"
#include "chartedit/pages/pagetext.h"
#include "qtglue/dialoghooks.h"

#include <QImage>
#include <QPixmap>
#include <QSignalBlocker>

#include <memory>

namespace sx {

namespace {

// The pointer travels as void*, so T must be exactly the type that was stored. A null item, as
// with no selection, gives null.
template <class T> T* ItemObject(const QListWidgetItem* item) {
    return item ? static_cast<T*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

// A tool of the class, or nothing when the class cannot be made.
std::unique_ptr<TPlotTool> MakeTool(const TClassInfo& toolClass) {
    TObject* made = toolClass.Create ? toolClass.Create() : nullptr;
    auto* tool = dynamic_cast<TPlotTool*>(made);
    // An object that is not a TPlotTool is destroyed here, as the cast result no longer leads to
    // it. Deleting null is harmless when nothing was created.
    if (!tool) delete made;
    return std::unique_ptr<TPlotTool>(tool);
}
} // namespace

// ---------------------------------------------------------------- gallery

TPlotToolsGallery::TPlotToolsGallery(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    LBTools->setIconSize(QSize(16, 16));
    connect(TabControl1, &QTabBar::currentChanged, this, [this] { FillTools(); });
    connect(LBTools, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(BOk, &QPushButton::clicked, this, [this] { accept(); });
    connect(BCancel, &QPushButton::clicked, this, [this] { reject(); });
}

void TPlotToolsGallery::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    {
        // Removing and adding tabs emits currentChanged, which would fill the list again and
        // again. The signals are blocked and FillTools runs once afterwards.
        const QSignalBlocker quiet(TabControl1);
        while (TabControl1->count() > 0) TabControl1->removeTab(0);
        TabControl1->addTab("Series");
        TabControl1->addTab("Axis");
        TabControl1->addTab("Other");
        TabControl1->setCurrentIndex(0);
    }
    FillTools();
    ApplyControlHook(this);
}

void TPlotToolsGallery::FillTools() {
    LBTools->clear();
    if (!ToolTypeRegistry) return;
    const int tab = TabControl1->currentIndex();
    for (int i = 0; i < ToolTypeRegistry->Count(); ++i) {
        const TPlotToolType* type = ToolTypeRegistry->GetToolType(i);
        if (!type->ToolClass) continue;
        // The kind and description are virtual answers of an instance, so a temporary tool is made
        // for each class and destroyed at the end of the pass.
        const std::unique_ptr<TPlotTool> tool = MakeTool(*type->ToolClass);
        if (!tool) continue;
        // The numbers match the order in which showEvent adds the tabs. The series test comes
        // first, so a tool that is both kinds is listed only under "Series".
        const int kind = tool->IsSeriesTool() ? 0 : tool->IsAxisTool() ? 1 : 2;
        if (kind != tab) continue;
        auto* item = new QListWidgetItem(Q(tool->Description()), LBTools);
        item->setData(Qt::UserRole, QVariant::fromValue(const_cast<void*>(static_cast<const void*>(type->ToolClass))));
        QImage bitmap;
        if (LoadClassBitmap(*type->ToolClass, bitmap)) item->setIcon(QPixmap::fromImage(bitmap));
    }
    if (LBTools->count() > 0) LBTools->setCurrentRow(0);
}

// Null when the tab has no tools; the dialog can still be accepted then, and AddTool checks for
// it.
const TClassInfo* TPlotToolsGallery::SelectedToolClass() const {
    const QListWidgetItem* item = LBTools->currentItem();
    return item ? static_cast<const TClassInfo*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

// ---------------------------------------------------------------- page

TFormPlotTools::TFormPlotTools(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    QImage up, down;
    if (LoadArrowBitmaps(up, down)) {
        BMoveUp->setIcon(QPixmap::fromImage(up));
        BMoveDown->setIcon(QPixmap::fromImage(down));
    }
    connect(LBTools, &QListWidget::currentRowChanged, this, [this] { ToolSelected(); });
    connect(BAdd, &QPushButton::clicked, this, [this] { AddTool(); });
    connect(BDelete, &QPushButton::clicked, this, [this] { DeleteTool(); });
    connect(CBActive, &QCheckBox::clicked, this, [this](bool on) {
        if (TPlotTool* tool = SelectedTool()) tool->SetActive(on);
    });
    connect(BMoveUp, &QToolButton::clicked, this, [this] { MoveTool(-1); });
    connect(BMoveDown, &QToolButton::clicked, this, [this] { MoveTool(1); });
}

void TFormPlotTools::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    RefreshTools();
    ApplyControlHook(this);
}

TPlotTool* TFormPlotTools::SelectedTool() const { return ItemObject<TPlotTool>(LBTools->currentItem()); }

void TFormPlotTools::RefreshTools() {
    {
        // Clearing and refilling would otherwise emit row changes and build editors for passing
        // selections.
        const QSignalBlocker quiet(LBTools);
        LBTools->clear();
        if (Tag)
            for (TChartTool* t : Tag->Tools())
                if (auto* tool = dynamic_cast<TPlotTool*>(t)) {
                    auto* item = new QListWidgetItem(Q(tool->Description()), LBTools);
                    item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(tool)));
                }
    }
    BDelete->setEnabled(Tag && !Tag->Tools().empty());
    CBActive->setEnabled(BDelete->isEnabled());
    if (LBTools->count() > 0) {
        const QSignalBlocker quiet(LBTools);
        LBTools->setCurrentRow(0);
        ToolSelected();
    } else {
        // ToolSelected is not called for an empty list, so the old editor is removed and the move
        // buttons are updated here.
        FreeEditor();
        UpdateMoveButtons();
    }
}

// The pointer is reset so that a repeated call does nothing. DeleteTool relies on this, since it
// frees the editor before RefreshTools and ToolSelected do so again.
void TFormPlotTools::FreeEditor() {
    delete FEditor;
    FEditor = nullptr;
}

void TFormPlotTools::ToolSelected() {
    TPlotTool* tool = SelectedTool();
    FreeEditor();
    if (tool) {
        CBActive->setChecked(tool->Active);
        const std::string name = tool->EditorClassName();
        // A tool without an editor class name leaves the panel empty. An object that turns out not
        // to be a widget is deleted below.
        TObject* made = name.empty() ? nullptr : CreateObjectOfClass(name);
        if (auto* form = dynamic_cast<QWidget*>(made)) {
            typeform::SetTag(form, tool);
            ApplyControlHook(form);
            EmbedEditorForm(form, P1, tool);
            FEditor = form;
        } else {
            delete made;
        }
    }
    UpdateMoveButtons();
}

void TFormPlotTools::UpdateMoveButtons() {
    // The row is -1 with no selection, which disables both buttons. With three tools, row 0 allows
    // only down and row 2 only up.
    const int row = LBTools->currentRow();
    BMoveUp->setEnabled(row > 0);
    BMoveDown->setEnabled(row >= 0 && row < LBTools->count() - 1);
}

void TFormPlotTools::AddTool() {
    if (!Tag) return;
    TPlotToolsGallery gallery(this);
    PrepareEditorDialog(&gallery, this);
    if (RunModalDialog(&gallery) != QDialog::Accepted) return;
    const TClassInfo* toolClass = gallery.SelectedToolClass();
    if (!toolClass) return;
    // A chart that owns one of its tools owns the new one too.
    TComponent* owner = Tag->Owner();
    // The owner starts as the chart's own owner and becomes the chart if one of its tools already
    // belongs to it. A chart without an owner takes the tool itself.
    for (TChartTool* t : Tag->Tools())
        if (auto* tool = dynamic_cast<TPlotTool*>(t); tool && tool->Owner() == Tag) owner = Tag;
    if (!owner) owner = Tag;
    std::unique_ptr<TPlotTool> made = MakeTool(*toolClass);
    if (!made) return;
    // The unique_ptr lets go because the owner component takes over the tool on the next line.
    TPlotTool* tool = made.release();
    owner->InsertComponent(tool);
    tool->SetParentChart(Tag);
    tool->SetName(UniqueComponentName(owner, "ChartTool"));
    RefreshTools();
    // RefreshTools leaves row 0 selected, so the selection moves to the last row, where an
    // appended tool appears.
    LBTools->setCurrentRow(LBTools->count() - 1);
    LBTools->setFocus();
    ToolSelected();
}

void TFormPlotTools::DeleteTool() {
    TPlotTool* tool = SelectedTool();
    if (!tool || !ConfirmDelete(tool->Description(), this)) return;
    const int row = LBTools->currentRow();
    // The editor is tagged with this tool, so it goes first and never holds a deleted one.
    // RefreshTools then reads the chart's list, which the tool must have left by the end of its
    // destructor.
    FreeEditor();
    delete tool;
    RefreshTools();
    const int next = row >= 2 ? row - 1 : LBTools->count() - 1;
    if (next >= 0) {
        // ToolSelected is called once at the end, so the row change itself stays silent.
        const QSignalBlocker quiet(LBTools);
        LBTools->setCurrentRow(next);
    }
    BDelete->setEnabled(LBTools->currentRow() >= 0);
    ToolSelected();
}

void TFormPlotTools::MoveTool(int delta) {
    const int row = LBTools->currentRow();
    const int other = row + delta;
    if (!Tag || row < 0 || other < 0 || other >= LBTools->count()) return;
    auto* a = ItemObject<TPlotTool>(LBTools->item(row));
    auto* b = ItemObject<TPlotTool>(LBTools->item(other));
    {
        const QSignalBlocker quiet(LBTools);
        // After takeItem the later rows move up by one, and inserting at other still gives a swap
        // of neighbours: moving row 1 down takes it out, the old row 2 becomes 1, and the item
        // goes in at 2. The same tool stays selected, so its editor is kept.
        QListWidgetItem* item = LBTools->takeItem(row);
        LBTools->insertItem(other, item);
        LBTools->setCurrentRow(other);
    }
    ExchangeChartTools(*Tag, row, other);
    if (a && b && a->Owner() && a->Owner() == b->Owner()) {
        // Both indexes are read before either is set, because moving a can shift b. The exchange
        // makes sense only within one owner's component list, hence the owner test.
        const int ia = a->ComponentIndex(), ib = b->ComponentIndex();
        a->SetComponentIndex(ib);
        b->SetComponentIndex(ia);
    }
    Tag->Invalidate();
    UpdateMoveButtons();
}

// Brings the page in line with a chart changed elsewhere. A different number of tools rebuilds the
// list and selects row 0; otherwise the row stays and only its editor is built anew.
void TFormPlotTools::Resync() {
    if (!Tag) return;
    if (LBTools->count() != int(Tag->Tools().size())) RefreshTools();
    else if (LBTools->currentRow() >= 0) ToolSelected();
}

} // namespace sx
