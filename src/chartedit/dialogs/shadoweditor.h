#pragma once
// The shadow editor ("Shadow editor"): offsets, transparency and colour of
// a shadow. Embedded in pages; modal with its OK button shown, where any
// other way out gives back the shadow as it was.
#include "chartedit/dialogs/editordialog.h"
#include "ui_shadoweditor.h"

#include <memory>

namespace sx {

class TPlotShadow;

class TPlotShadowEditor : public TEditorDialog, public Ui::ShadowEditor {
    Q_OBJECT
public:
    explicit TPlotShadowEditor(QWidget* parent = nullptr);
    ~TPlotShadowEditor() override;

    TPlotShadow* Tag = nullptr;
    TPlotShadow* Shadow() const { return FShadow; }
    void RefreshShadow(TPlotShadow* shadow);

protected:
    void showEvent(QShowEvent* event) override;
    void RestoreCopy() override;

private:
    TPlotShadow* FShadow = nullptr;
    // The shadow as the modal dialog found it.
    std::unique_ptr<TPlotShadow> FBackup;
    // Until the first show the handlers do nothing.
    bool FCreating = true;
};

} // namespace sx
