#pragma once
// The shadow editor ("Shadow editor"): offsets, transparency and colour of
// a shadow. Embedded in pages; modal with its OK button shown.
#include "ui_shadoweditor.h"

#include <QDialog>

namespace sx {

class TPlotShadow;

class TPlotShadowEditor : public QDialog, public Ui::ShadowEditor {
    Q_OBJECT
public:
    explicit TPlotShadowEditor(QWidget* parent = nullptr);

    TPlotShadow* Tag = nullptr;
    TPlotShadow* Shadow() const { return FShadow; }
    void RefreshShadow(TPlotShadow* shadow);

protected:
    void showEvent(QShowEvent* event) override;

private:
    TPlotShadow* FShadow = nullptr;
    // Until the first show the handlers do nothing.
    bool FCreating = true;
};

} // namespace sx
