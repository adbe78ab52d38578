#pragma once
// The base of the data-source editors: a "&Source:" choice and "&Apply".
// Closing with changes not applied asks "Apply Changes ?".
#include "ui_basesourceeditor.h"

#include <QDialog>

namespace sx {

class TChartSeries;

class TBaseSourceEditor : public QDialog, public Ui::BaseSourceEditor {
    Q_OBJECT
public:
    explicit TBaseSourceEditor(QWidget* parent = nullptr);

    TChartSeries* Tag = nullptr;
    TChartSeries* TheSeries = nullptr;

    // Whether the form may close now: Yes applies (and closes only when Apply
    // became disabled), No drops the changes, Cancel stays.
    bool CanClose();

protected:
    // What "&Apply" does; an editor disables the button once applied.
    virtual void ApplyChanges() {}
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

} // namespace sx
