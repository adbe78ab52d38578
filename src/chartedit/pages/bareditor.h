#pragma once
// The bar series' own pages: the "Format" form (style, widths, bevel,
// pens and fills) and the "Stack" form it adds beside it (how the bar
// series of a chart share a category, stack groups and the origin). Both
// take their series from the tag the series page gives them.
#include "chart/base/component.h"
#include "ui_bareditor.h"
#include "ui_stackbareditor.h"

#include <QWidget>

#include <functional>

namespace sx {

class TCustomBarSeries;

class TBarSeriesEditor : public QWidget, public Ui::BarSeriesEditor, public TObject {
    Q_OBJECT
    SX_CLASS_INFO()
public:
    explicit TBarSeriesEditor(QWidget* parent = nullptr);

    TCustomBarSeries* Series() const { return FBar; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Load();
    // Bevel size only for "Bevel", the gradient only for "Rect. Gradient".
    void StyleRule();
    void Write(const std::function<void(TCustomBarSeries&)>& write);

    TCustomBarSeries* FBar = nullptr;
    bool FFilling = true;
    bool FStackAdded = false;
};

class TStackBarSeriesEditor : public QWidget, public Ui::StackBarSeriesEditor, public TObject {
    Q_OBJECT
    SX_CLASS_INFO()
public:
    explicit TStackBarSeriesEditor(QWidget* parent = nullptr);

    TCustomBarSeries* Series() const { return FBar; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Load();
    // A stack group means something only to stacked bars.
    void StackGroupRule();
    void Write(const std::function<void(TCustomBarSeries&)>& write);

    TCustomBarSeries* FBar = nullptr;
    bool FFilling = true;
};

} // namespace sx
