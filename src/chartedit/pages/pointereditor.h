#pragma once
// The editor of a series pointer (the marker of point, line and similar
// series, and the marks' callout): as a series' own page, as a tab other
// type pages add to the series page, and as a modal dialog. The bubble
// series' page adds its transparency. The layout is pointereditor.ui.
#include "chart/base/component.h"

#include "ui_pointereditor.h"

#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

namespace sx {

class TChartSeries;
class TCustomPlotPanel;
class TSeriesPointer;

class TFormPlotSeries;

// Runs a property write; a refused value is shown with ShowMessage and
// false returned.
bool WriteOrTell(const std::function<void()>& write);

// Draws each style entry as the pointer's shape in its colour, then the text.
class TPointerStyleDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TPointerStyleDelegate(QObject* parent, TSeriesPointer* const* pointer)
        : QStyledItemDelegate(parent), FPointer(pointer) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TSeriesPointer* const* FPointer;
};

class TSeriesPointerEditor : public QWidget, public TObject, public Ui::SeriesPointerEditor {
    Q_OBJECT
public:
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    explicit TSeriesPointerEditor(QWidget* parent = nullptr);

    // Taken from the tag when shown: the pointer itself, or the series' one.
    TSeriesPointer* EditedPointer = nullptr;
    // The series the tag gave; none when the tag was a pointer.
    TChartSeries* Series() const { return FSeries; }

    // Hides the width and height with their labels.
    void HideSizeControls();

protected:
    void showEvent(QShowEvent* event) override;
    // Loads the controls from the tag; the bubble page adds its own.
    virtual void LoadFromTag();
    bool FFilling = true;

private:
    TCustomPlotPanel* Chart() const;
    void VisibilityRule(bool visible);
    void Rule3D();
    void CheckDefault();
    void DefaultClicked(bool on);
    void RepaintSamples();
    void GradientClicked();
    template <class F> void Write(F write);

    TChartSeries* FSeries = nullptr;
};

class TBubbleSeriesEditor : public TSeriesPointerEditor {
    Q_OBJECT
public:
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    explicit TBubbleSeriesEditor(QWidget* parent = nullptr);

protected:
    void LoadFromTag() override;
};

// A "caption" tab at index 1 of the series page that form sits in, with a
// pointer editor on pointer; none when form is not in a series page.
TSeriesPointerEditor* AddPointerPage(QWidget* form, TSeriesPointer* pointer, const QString& caption);
// The modal "Pointer" dialog on a callout, without "Inflate Margins" and
// "Color Each".
void ShowPointerDialog(QWidget* owner, TSeriesPointer& pointer);

// Registers the pointer, line, area, fast line, Gantt and arrow pages under
// the editor names their series give.
void RegisterPointerAndLinePages();

} // namespace sx
