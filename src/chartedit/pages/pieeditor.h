#pragma once
// The pie series' own pages: the "Format" form (explosion, angle, pens,
// shadow and the grouped small slices) and the "Circled" form it adds
// beside it (circle, 3D, rotation and radii). Both take their series from
// the tag the series page gives them.
#include "chart/base/component.h"
#include "ui_circlededitor.h"
#include "ui_pieeditor.h"

#include <QWidget>

#include <functional>

namespace sx {

class TCircledSeries;
class TPieSeries;

class TCircledSeriesEditor : public QWidget, public Ui::CircledSeriesEditor, public TObject {
    Q_OBJECT
    SX_CLASS_INFO()
public:
    explicit TCircledSeriesEditor(QWidget* parent = nullptr);

    TCircledSeries* Series() const { return FCircled; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Load();
    void TransparentRule(bool transparent);
    void Write(const std::function<void(TCircledSeries&)>& write);

    TCircledSeries* FCircled = nullptr;
    bool FFilling = true;
};

class TPieSeriesEditor : public QWidget, public Ui::PieSeriesEditor, public TObject {
    Q_OBJECT
    SX_CLASS_INFO()
public:
    explicit TPieSeriesEditor(QWidget* parent = nullptr);

    TPieSeries* Series() const { return FPie; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Load();
    // Value and label mean something only while slices are grouped.
    void OtherRule();
    void Write(const std::function<void(TPieSeries&)>& write);
    void ShowOtherLegend();

    TPieSeries* FPie = nullptr;
    bool FFilling = true;
    bool FCircledAdded = false;
};

} // namespace sx
