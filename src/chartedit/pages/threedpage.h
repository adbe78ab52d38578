#pragma once
// The chart editor's 3D page: depth, orthogonal or rotated view, zoom,
// offsets, perspective, clipping and the text zoom. Each control writes at
// once. The layout is threedpage.ui.
#include "ui_threedpage.h"

#include <QWidget>

namespace sx {

class TCustomChart;

// The rotation track bar's positions on a canvas without solid 3D: the bar
// runs 180..360 and wraps round at 270.
int RotationToTrack(int rotation);
int TrackToRotation(int position);

class TFormPlot3D : public QWidget, public Ui::FormPlot3D {
    Q_OBJECT
public:
    TFormPlot3D(QWidget* owner, TCustomChart* chart);

    TCustomChart* Chart() const { return FChart; }
    // Written by the host each time the page is activated, then
    // CheckRotation: a pie first on a canvas without solid 3D cannot rotate.
    bool AllowRotation = true;
    static bool RotationAllowed(TCustomChart& chart);
    void CheckRotation();
    void Load();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void EnableRotation(bool on);
    void EnableElevation(bool on);
    void EnablePerspective(bool on);
    void ShowLabels();

    TCustomChart* FChart;
    bool FShowing = false;
};

} // namespace sx
