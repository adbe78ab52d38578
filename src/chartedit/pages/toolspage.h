#pragma once
// The chart editor's "Tools" page: the chart's tools with buttons to add,
// delete, activate and reorder them, and the selected tool's own editor
// form; and the gallery that offers the registered tool types by tab. No
// tool type exists in this program, so both work on an empty registry.
// The layouts are toolspage.ui and toolsgallery.ui.
#include "ui_toolsgallery.h"
#include "ui_toolspage.h"

#include <QDialog>
#include <QWidget>

namespace sx {

struct TClassInfo;
class TCustomAxisPanel;
class TPlotTool;

class TPlotToolsGallery : public QDialog, public Ui::PlotToolsGallery {
    Q_OBJECT
public:
    explicit TPlotToolsGallery(QWidget* parent = nullptr);

    // The tool class of the selected entry, or nothing.
    const TClassInfo* SelectedToolClass() const;
    // The entries of the active tab: "Series" the series tools, "Axis" the
    // axis tools, "Other" the rest.
    void FillTools();

protected:
    void showEvent(QShowEvent* e) override;
};

class TFormPlotTools : public QWidget, public Ui::FormPlotTools {
    Q_OBJECT
public:
    explicit TFormPlotTools(QWidget* parent = nullptr);

    TCustomAxisPanel* Tag = nullptr;

    // The list rebuilt from the chart's tools; the first one processed.
    void RefreshTools();
    // The selected tool's box and editor form, and the move buttons.
    void ToolSelected();
    // "&Add...": the gallery, then a new tool of the chosen type.
    void AddTool();
    void DeleteTool();
    void MoveTool(int delta);
    // The host shows the tab again: the list follows the chart's tools.
    void Resync();
    TPlotTool* SelectedTool() const;
    QWidget* ToolEditor() const { return FEditor; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void UpdateMoveButtons();
    void FreeEditor();

    QWidget* FEditor = nullptr;
};

} // namespace sx
