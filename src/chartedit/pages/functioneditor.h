#pragma once
// The editor that turns a series into a calculated series, shown in the
// series page's data-source area: the function (or plain copying), the
// source series, and the function's own options form in "Options". Only
// the choice of the function class reaches the series at once; the rest
// waits for "&Apply".
//
// The options forms are found by the names the functions give:
// "TPlotFunctionEditor" (period settings), "TAverageFuncEditor" (period
// settings and null values) and "TCustomFunctionEditor" ("y = f(x)").
// The layouts are functioneditor.ui, periodoptions.ui and customfunction.ui.
#include "chart/base/component.h"
#include "chart/panel/plotpanel.h"
#include "chartedit/dialogs/basesourceeditor.h"
#include "ui_customfunction.h"
#include "ui_functioneditor.h"
#include "ui_periodoptions.h"

#include <QWidget>

class QComboBox;

namespace sx {

class TChartSeries;
class TPlotFunction;
class TSelectListForm;
class TPlotFuncEditor;

// "Copy" (no class), then each registered function type once, its line
// separators made blanks, with its function class; sorted.
void FillFunctionCombo(QComboBox* combo);
// The class of the combo's selected entry; nothing for "Copy" or none.
const TClassInfo* SelectedFunctionClass(const QComboBox* combo);
// Registers the options forms and the function editor by their names.
void RegisterFunctionEditors();

// The base of the options forms.
class TBaseFunctionEditor : public QWidget, public TObject {
    Q_OBJECT
    SX_CLASS_INFO()
public:
    explicit TBaseFunctionEditor(QWidget* parent = nullptr);

    // Set by the host before the form is shown.
    TPlotFunction* Tag = nullptr;
    TPlotFuncEditor* Host = nullptr;
    TPlotFunction* EditedFunction = nullptr;

    // Takes the function from Tag and loads the controls from it.
    void LoadFromTag();
    // Called by the host's Apply: the controls are stored into the
    // function (made first when there is none). A text that is no number
    // raises and leaves the function as it was.
    virtual bool CloseQuery();

protected:
    virtual void StoreControls() {}
    virtual void LoadControls() {}
    void EnableApply();
    void showEvent(QShowEvent* e) override;
    bool FFilling = false;
};

// Period settings.
class TPlotFunctionEditor : public TBaseFunctionEditor, public Ui::PlotFunctionEditor {
    Q_OBJECT
    SX_CLASS_INFO()
public:
    explicit TPlotFunctionEditor(QWidget* parent = nullptr);
    // "&Change...": the increment dialog on the period.
    void ChangeRange();

protected:
    void StoreControls() override;
    void LoadControls() override;

private:
    void StyleChanged();
    void EnableControls();
};

// Period settings and "&Include Null values".
class TAverageFuncEditor : public TPlotFunctionEditor {
    Q_OBJECT
    SX_CLASS_INFO()
public:
    explicit TAverageFuncEditor(QWidget* parent = nullptr);

protected:
    void StoreControls() override;
    void LoadControls() override;
};

// The "y = f(x)" function: start, step and number of points.
class TCustomFunctionEditor : public TBaseFunctionEditor, public Ui::CustomFunctionEditor {
    Q_OBJECT
    SX_CLASS_INFO()
public:
    explicit TCustomFunctionEditor(QWidget* parent = nullptr);
    bool CloseQuery() override;

protected:
    void LoadControls() override;
};

class TPlotFuncEditor : public TBaseSourceEditor, public TObject, public Ui::PlotFuncEditor,
                        public TPlotEventListener {
    Q_OBJECT
    SX_CLASS_INFO()
public:
    explicit TPlotFuncEditor(QWidget* parent = nullptr);
    ~TPlotFuncEditor() override;

    TChartSeries* EditedSeries = nullptr;
    TSelectListForm* Selector() const { return FSelector; }
    TBaseFunctionEditor* OptionsEditor() const { return FOptions; }
    QComboBox* FunctionCombo() const { return CBSources; }
    const TClassInfo* SelectedClass() const { return SelectedFunctionClass(CBSources); }

    // Takes the series from the base's Tag and shows its function and
    // sources (done on show; callable before).
    void Prepare();
    // The function chosen in the combo.
    void FunctionChanged();
    // "&Apply": the options, the sources and the function stored. A
    // refused source or a bad option shows its message and keeps Apply
    // enabled; the series is never left suspended.
    void ApplyChanges() override;
    void FillSources();

    void PlotEvent(TPlotEvent& event) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void SetListened(TCustomPlotPanel* chart);
    void SetFunctionClass(const TClassInfo* functionClass);
    void CheckSources(const std::vector<TComponent*>& sources) const;

    TSelectListForm* FSelector = nullptr;
    TBaseFunctionEditor* FOptions = nullptr;
    TCustomPlotPanel* FChart = nullptr;
    bool FPrepared = false;
    bool FDestroying = false;
};

} // namespace sx
