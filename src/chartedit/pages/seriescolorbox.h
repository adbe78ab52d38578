#pragma once
// The series page's colour box: the series' legend symbol on the box's
// background; a click picks the series colour.
#include <QWidget>

namespace sx {

class TChartSeries;

class TSeriesColorBox : public QWidget {
    Q_OBJECT
public:
    explicit TSeriesColorBox(QWidget* parent = nullptr) : QWidget(parent) { setCursor(Qt::PointingHandCursor); }
    // Not owned; the page clears it before the series goes.
    TChartSeries* Series = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace sx
