#pragma once
// The OK and Cancel buttons of the parameter dialogs, right-aligned in a row;
// OK is the default button. The names are those that tests and scripts find
// the buttons by.
#include <QHBoxLayout>
#include <QPushButton>

namespace sx {
inline QHBoxLayout* OkCancelRow(QPushButton*& ok, QPushButton*& cancel) {
    ok = new QPushButton("OK");
    ok->setObjectName("BitBtn1");
    ok->setDefault(true);
    cancel = new QPushButton("Cancel");
    cancel->setObjectName("BitBtn2");
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}
} // namespace sx
