#pragma once
// The gradient editor ("Gradient Editor"): visibility, direction, the
// three colours, balance and radial offset. Modal with OK and Cancel (any
// way out but OK gives back the gradient), or embedded in a page's tab
// without them.
#include "chart/base/gradientsettings.h"
#include "chartedit/dialogs/editordialog.h"

#include "ui_gradienteditor.h"

#include <memory>

namespace sx {

class TPlotGradientEditor : public TEditorDialog, public Ui::GradientEditor {
    Q_OBJECT
public:
    // Modal: the gradient is taken from Tag when shown.
    explicit TPlotGradientEditor(QWidget* parent = nullptr);
    // Embedded: no OK and Cancel.
    TPlotGradientEditor(QWidget* parent, TCustomPlotGradient* gradient);
    ~TPlotGradientEditor() override;

    TCustomPlotGradient* Tag = nullptr;
    TCustomPlotGradient* Gradient() const { return FGradient; }
    // The start and middle colours only: no end colour, no swap.
    bool NoEndColor = false;
    bool Changed() const { return FChanged; }

    // Shows the gradient's values and keeps a copy of it to give back.
    void RefreshGradient(TCustomPlotGradient* gradient);
    void EnableControls();

protected:
    void showEvent(QShowEvent* event) override;
    void RestoreCopy() override;

private:
    void Setup();
    void Change() { FChanged = true; }
    void ShowBalance();

    TCustomPlotGradient* FGradient = nullptr;
    std::unique_ptr<TCustomPlotGradient> FBackup;
    bool FChanged = false;
    bool FRefreshing = false;
};

} // namespace sx
