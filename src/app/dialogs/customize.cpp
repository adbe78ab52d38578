/*
 * Shows the toolbars with check boxes beside the actions of one category, and applies each change
 * to the live toolbars at once, so closing has nothing to confirm or undo. A toolbar is found by
 * its row, which is its index in FBars, and an action by the pointer stored in its list item.
 * Picking a category refills the action list; a new selection, an addition or a removal ends in
 * UpdateButtons, which decides from the chosen pair what can be pressed.
 */
#include "app/dialogs/customize.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace sx {

namespace {
// A caption as a list shows it: no accelerator marks.
QString Plain(const QString& caption) {
    QString s = caption;
    // A doubled mark stands for a real ampersand, so it is parked as \x01 while the single ones
    // go: "Save && E&xit" becomes "Save & Exit".
    s.replace("&&", "\x01").remove('&').replace('\x01', '&');
    return s.trimmed();
}
const char* const kNoCategory = "(No category)";
} // namespace

// The dialog works on the caller's bars and actions through their pointers, so these must outlive
// it.
TCustomizeDlg::TCustomizeDlg(const std::vector<QToolBar*>& bars, const std::vector<QAction*>& actions,
                             QWidget* parent)
    : QDialog(parent), FBars(bars), FActions(actions) {
    setObjectName("CustomizeDlg");
    setWindowTitle("Customize");

    auto* barsBox = new QGroupBox("Toolbars", this);
    ToolBarList = new QListWidget(barsBox);
    ToolBarList->setObjectName("ToolBarList");
    // Rows follow the order of FBars; sorting this list would make a check box switch another bar.
    for (QToolBar* b : FBars) {
        auto* item = new QListWidgetItem(b->windowTitle(), ToolBarList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // isHidden tells whether the bar itself was hidden; isVisible would also be false while
        // its window is not shown.
        item->setCheckState(b->isHidden() ? Qt::Unchecked : Qt::Checked);
    }
    ToolBarList->setCurrentRow(0);
    (new QVBoxLayout(barsBox))->addWidget(ToolBarList);

    auto* actionsBox = new QGroupBox("Commands", this);
    CategoryList = new QComboBox(actionsBox);
    CategoryList->setObjectName("CategoryList");
    QStringList categories;
    for (QAction* a : FActions) {
        QString c = a->property("category").toString();
        if (c.isEmpty()) c = kNoCategory;
        // Categories appear in the order in which the actions first name them.
        if (!categories.contains(c)) categories << c;
    }
    CategoryList->addItems(categories);
    ActionList = new QListWidget(actionsBox);
    ActionList->setObjectName("ActionList");
    ActionList->setIconSize(QSize(16, 16));
    auto* actionsLay = new QVBoxLayout(actionsBox);
    actionsLay->addWidget(new QLabel("Categories:", actionsBox));
    actionsLay->addWidget(CategoryList);
    actionsLay->addWidget(new QLabel("Actions:", actionsBox));
    actionsLay->addWidget(ActionList);

    AddButton = new QPushButton("Add to toolbar", this);
    AddButton->setObjectName("AddButton");
    RemoveButton = new QPushButton("Remove from toolbar", this);
    RemoveButton->setObjectName("RemoveButton");
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(barsBox, 0, 0);
    grid->addWidget(actionsBox, 0, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddButton);
    buttons->addWidget(RemoveButton);
    buttons->addStretch();
    buttons->addWidget(close);
    grid->addLayout(buttons, 1, 0, 1, 2);
    resize(560, 420);

    // Close has the reject role, so its click arrives as rejected.
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ToolBarList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int row = ToolBarList->row(item);
        if (row >= 0 && row < int(FBars.size())) FBars[size_t(row)]->setVisible(item->checkState() == Qt::Checked);
    });
    connect(CategoryList, &QComboBox::currentIndexChanged, this, [this] { FillActions(); });
    connect(ToolBarList, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    connect(ActionList, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    connect(AddButton, &QPushButton::clicked, this, [this] {
        QToolBar* bar = ChosenBar();
        QAction* a = ChosenAction();
        // Adding an action that a widget already has would move it to the end; the test keeps its
        // place.
        if (bar && a && !bar->actions().contains(a)) bar->addAction(a);
        // The selection did not move, so no signal refreshes the buttons here.
        UpdateButtons();
    });
    connect(RemoveButton, &QPushButton::clicked, this, [this] {
        QToolBar* bar = ChosenBar();
        QAction* a = ChosenAction();
        // This only takes the action off the bar; it still exists and stays in the list to be
        // added again.
        if (bar && a) bar->removeAction(a);
        UpdateButtons();
    });
    // The first category became current before the signal was connected, so the first fill is made
    // by hand.
    FillActions();
}

QToolBar* TCustomizeDlg::ChosenBar() const {
    const int row = ToolBarList->currentRow();
    // The row is -1 when nothing is selected, which gives null.
    return row >= 0 && row < int(FBars.size()) ? FBars[size_t(row)] : nullptr;
}

QAction* TCustomizeDlg::ChosenAction() const {
    QListWidgetItem* item = ActionList->currentItem();
    return item ? item->data(Qt::UserRole).value<QAction*>() : nullptr;
}

void TCustomizeDlg::FillActions() {
    ActionList->clear();
    const QString chosen = CategoryList->currentText();
    for (QAction* a : FActions) {
        QString c = a->property("category").toString();
        if (c.isEmpty()) c = kNoCategory;
        if (c != chosen) continue;
        auto* item = new QListWidgetItem(a->icon(), Plain(a->text()), ActionList);
        item->setData(Qt::UserRole, QVariant::fromValue(a));
        // Two actions may share a caption; the name tells them apart.
        item->setToolTip(a->objectName());
    }
    ActionList->setCurrentRow(0);
    // With an empty list no row change is signalled, so the buttons are set here in any case.
    UpdateButtons();
}

void TCustomizeDlg::UpdateButtons() {
    QToolBar* bar = ChosenBar();
    QAction* a = ChosenAction();
    // A missing bar or action makes this false, and both buttons are then disabled.
    const bool onBar = bar && a && bar->actions().contains(a);
    AddButton->setEnabled(bar && a && !onBar);
    RemoveButton->setEnabled(onBar);
}

} // namespace sx
