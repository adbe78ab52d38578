/*
 * Ties a chart's 3D view options to sliders, spin boxes and check boxes, in both directions. The
 * constructor fits the bars to the kind of canvas, connects handlers that write straight to the
 * chart, then calls Load, which copies the chart's state back into the controls. FShowing and
 * signal blockers keep Load's own setValue calls from reaching the chart. FShowing turns true only
 * at the end of a Load on a visible page, so the handlers it guards stay silent until the page has
 * been shown.
 */
#include "chartedit/pages/threedpage.h"

#include "chart/control/chart.h"
#include "chart/types/pie.h"

namespace sx {

// Rotation 0 maps to position 270, 90 to 360, 270 to 180 and 359 to 269. Both 0 and 360 land on
// 270, and TrackToRotation reads 270 back as 360, so a round trip can turn 0 into 360, which is
// the same angle.
int RotationToTrack(int rotation) { return rotation < 270 ? rotation + 270 : rotation - 90; }
int TrackToRotation(int position) { return position <= 270 ? position + 90 : position - 270; }

namespace {

bool Solid(TCustomChart& chart) { return chart.Canvas().SupportsSolid3D(); }

} // namespace

TFormPlot3D::TFormPlot3D(QWidget* owner, TCustomChart* chart) : QWidget(owner), FChart(chart) {
    setupUi(this);
    // A solid-3D canvas turns all the way round with angles as positions.
    const bool solid = Solid(*FChart);
    // The ranges are set before the handlers are connected, so a bar that clamps its value here
    // writes nothing to the chart. The rotation minimum of 180 is the lowest position
    // RotationToTrack gives, for a rotation of 270.
    TBRotation->setMinimum(solid ? 0 : 180);
    TBElevation->setMinimum(solid ? 0 : 270);
    TBRotation->setTickInterval(solid ? 20 : 10);
    TBElevation->setTickInterval(solid ? 20 : 10);

    // The handlers that capture view refer to the chart's own options object, not to a copy, so
    // the chart must outlive any use of these controls.
    TView3DOptions& view = FChart->View3DOptions();
    // The check boxes use clicked, which setChecked does not emit, so Load can tick them without
    // running these handlers or needing a guard.
    connect(CBView3D, &QCheckBox::clicked, this, [this](bool on) {
        FChart->SetView3D(on);
        const bool ortho = FChart->View3DOptions().Orthogonal();
        L3DPercent->setEnabled(on);
        SE3D->setEnabled(on);
        CBOrthogonal->setEnabled(on && AllowRotation);
        EnableRotation(on && !ortho && AllowRotation);
        EnableElevation(on && !ortho);
        EnablePerspective(on && !ortho);
        for (QWidget* w : std::initializer_list<QWidget*>{LHorizOffsetCap, TBHorizOffset, LHorizOffset, LVertOffsetCap,
                                                          TBVertOffset, LVertOffset, LZoomCap, TBZoom, LZoom, CBZoomText})
            w->setEnabled(on);
        LAngle->setEnabled(CBOrthogonal->isEnabled());
        SEOrthoAngle->setEnabled(CBOrthogonal->isEnabled());
    });
    // A spin box emits valueChanged for setValue too, and Load does not block its signals, so
    // FShowing has to tell the user's input from loading.
    connect(SE3D, &QSpinBox::valueChanged, this, [this](int v) {
        if (FShowing) FChart->SetChart3DPercent(v);
    });
    connect(CBOrthogonal, &QCheckBox::clicked, this, [this](bool on) {
        FChart->View3DOptions().SetOrthogonal(on);
        EnableRotation(!on && AllowRotation);
        EnableElevation(!on);
        EnablePerspective(!on);
        LAngle->setEnabled(on);
        SEOrthoAngle->setEnabled(on);
    });
    connect(TBZoom, &QSlider::valueChanged, this, [this, &view](int v) {
        view.SetZoom(v);
        ShowLabels();
    });
    connect(TBRotation, &QSlider::valueChanged, this, [this, &view](int v) {
        if (!FShowing) return;
        view.SetRotation(Solid(*FChart) ? v : TrackToRotation(v));
        // The text is read back from the view options rather than taken from v, so without solid
        // 3D position 300 shows as rotation 30.
        ShowLabels();
    });
    connect(TBElevation, &QSlider::valueChanged, this, [this, &view](int v) {
        view.SetElevation(v);
        ShowLabels();
    });
    connect(TBHorizOffset, &QSlider::valueChanged, this, [this, &view](int v) {
        view.SetHorizOffset(v);
        ShowLabels();
    });
    connect(TBVertOffset, &QSlider::valueChanged, this, [this, &view](int v) {
        view.SetVertOffset(v);
        ShowLabels();
    });
    connect(TBPerspective, &QSlider::valueChanged, this, [this, &view](int v) {
        view.SetPerspective(v);
        ShowLabels();
    });
    connect(CBZoomText, &QCheckBox::clicked, this, [&view](bool on) { view.SetZoomText(on); });
    connect(SEOrthoAngle, &QSpinBox::valueChanged, this, [this, &view](int v) {
        if (FShowing) view.SetOrthoAngle(v);
    });
    connect(CBClipPoints, &QCheckBox::clicked, this, [this](bool on) { FChart->SetClipPoints(on); });
    connect(SEFontZoom, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FShowing) return;
        FChart->Canvas().FontZoom = v;
        FChart->Invalidate();
    });
    Load();
}

// Solid 3D canvases pass at once. Otherwise only the first active series is looked at, and a null
// one fails the cast too, so a chart without active series counts as allowed.
bool TFormPlot3D::RotationAllowed(TCustomChart& chart) {
    return Solid(chart) || !dynamic_cast<TPieSeries*>(chart.FirstActiveSeries());
}

void TFormPlot3D::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    Load();
}

void TFormPlot3D::Load() {
    // Cleared before any control is touched, because the setValue calls on the spin boxes below
    // would otherwise write back to the chart halfway through loading.
    FShowing = false;
    // The bars write the chart only through their handlers: quiet while loading.
    const QSignalBlocker z(TBZoom), r(TBRotation), el(TBElevation), h(TBHorizOffset), v(TBVertOffset),
        p(TBPerspective);
    const TView3DOptions& view = FChart->View3DOptions();
    CBView3D->setChecked(FChart->View3D());
    SE3D->setValue(FChart->Chart3DPercent());
    CBOrthogonal->setChecked(view.Orthogonal());
    // A slider clamps a value outside its range. With its signals blocked the clamped position
    // stays in the control, and the chart keeps its own value.
    TBZoom->setValue(view.Zoom());
    TBRotation->setValue(Solid(*FChart) ? view.Rotation() : RotationToTrack(view.Rotation()));
    TBElevation->setValue(view.Elevation());
    TBHorizOffset->setValue(view.HorizOffset());
    TBVertOffset->setValue(view.VertOffset());
    TBPerspective->setValue(view.Perspective());
    CBZoomText->setChecked(view.ZoomText());
    SEOrthoAngle->setValue(view.OrthoAngle());
    CBClipPoints->setChecked(FChart->ClipPoints());
    // The cast drops any fraction for display only. The handler returns early while FShowing is
    // false, so the cut value is not stored in the canvas.
    SEFontZoom->setValue(int(FChart->Canvas().FontZoom));
    // The blocked sliders did not run their handlers, so the labels have to be refreshed by hand.
    ShowLabels();

    const bool on = FChart->View3D();
    L3DPercent->setEnabled(on);
    SE3D->setEnabled(on);
    CBOrthogonal->setEnabled(on && AllowRotation);
    EnableRotation(CBOrthogonal->isEnabled() && !CBOrthogonal->isChecked());
    LAngle->setEnabled(CBOrthogonal->isEnabled());
    SEOrthoAngle->setEnabled(CBOrthogonal->isEnabled());
    // False when the constructor loads a page that is not yet visible. The load in showEvent then
    // sets it to true.
    FShowing = isVisible();
}

// Applies a changed AllowRotation without reloading values. With AllowRotation false, the
// orthogonal box, its angle and the rotation and elevation bars are all disabled, even if View3D
// is on.
void TFormPlot3D::CheckRotation() {
    CBOrthogonal->setEnabled(FChart->View3D() && AllowRotation);
    const bool turn = CBOrthogonal->isEnabled() && !FChart->View3DOptions().Orthogonal();
    EnableRotation(turn);
    EnableElevation(turn);
    LAngle->setEnabled(CBOrthogonal->isEnabled());
    SEOrthoAngle->setEnabled(CBOrthogonal->isEnabled());
}

void TFormPlot3D::EnableRotation(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{LRotationCap, TBRotation, LRotation}) w->setEnabled(on);
}

void TFormPlot3D::EnableElevation(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{LElevationCap, TBElevation, LElevation}) w->setEnabled(on);
}

void TFormPlot3D::EnablePerspective(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{LPerspectiveCap, TBPerspective, LPerspective}) w->setEnabled(on);
}

void TFormPlot3D::ShowLabels() {
    const TView3DOptions& view = FChart->View3DOptions();
    LZoom->setText(QString::number(view.Zoom()) + "%");
    LRotation->setText(QString::number(view.Rotation()));
    LElevation->setText(QString::number(view.Elevation()));
    LHorizOffset->setText(QString::number(view.HorizOffset()));
    LVertOffset->setText(QString::number(view.VertOffset()));
    LPerspective->setText(QString::number(view.Perspective()));
}

} // namespace sx
