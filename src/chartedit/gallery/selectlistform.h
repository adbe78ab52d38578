#pragma once
// Two lists to choose and order items from (for example a function's source
// series): the items move between "Available" and "Selected" with their
// objects, and the selected ones can be reordered.
#include "ui_selectlistform.h"

#include <QDialog>

#include <functional>

namespace sx {

class TSelectListForm : public QDialog, public Ui::SelectListForm {
    Q_OBJECT
public:
    // Fills its parent when given one.
    explicit TSelectListForm(QWidget* parent = nullptr);

    // Fired after every move.
    std::function<void()> OnChange;

    void MoveRightOne();
    void MoveRightAll();
    void MoveLeftOne();
    void MoveLeftAll();
    void MoveUp();
    void MoveDown();
    void EnableButtons();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Moved();
    void Exchange(int delta);
};

} // namespace sx
