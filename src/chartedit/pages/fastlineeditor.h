#pragma once
// The "Format" page of fast line series: the pen dialog on the series'
// line pen without OK and Cancel, with the series' own boxes below it
// (fastlineeditor.ui).
#include "chart/base/component.h"
#include "chartedit/dialogs/pendialog.h"

#include "ui_fastlineeditor.h"

namespace sx {

class TFastLineSeries;

class TFastLineSeriesEditor : public TPenDialog, public TObject {
    Q_OBJECT
public:
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    explicit TFastLineSeriesEditor(QWidget* parent = nullptr);

    TFastLineSeries* Series() const { return FSeries; }
    Ui::FastLineOptions Options;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TFastLineSeries* FSeries = nullptr;
    bool FLoading = true;
};

} // namespace sx
