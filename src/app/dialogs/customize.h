#pragma once
// The customisation of the tool bars: each bar shown or hidden, and any
// action, chosen by category, added to or removed from a chosen bar.
// Nothing is stored; the bars are as customised until the program ends.
#include <QDialog>

#include <vector>

class QAction;
class QComboBox;
class QListWidget;
class QPushButton;
class QToolBar;

namespace sx {

class TCustomizeDlg : public QDialog {
    Q_OBJECT
public:
    // bars: the frame's tool bars; actions: every action, in table order,
    // with its category in the property "category".
    TCustomizeDlg(const std::vector<QToolBar*>& bars, const std::vector<QAction*>& actions, QWidget* parent = nullptr);

    QListWidget* ToolBarList;  // one check box per bar: shown
    QComboBox* CategoryList;   // the action categories
    QListWidget* ActionList;   // the actions of the chosen category
    QPushButton* AddButton;    // the chosen action onto the chosen bar
    QPushButton* RemoveButton; // the chosen action off the chosen bar

    QToolBar* ChosenBar() const;
    QAction* ChosenAction() const;

private:
    void FillActions();
    void UpdateButtons();
    std::vector<QToolBar*> FBars;
    std::vector<QAction*> FActions;
};

} // namespace sx
