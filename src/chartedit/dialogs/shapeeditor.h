#pragma once
// The framed-shape editor: tabs "Format" (colour, frame, pattern, round
// frame, transparency, bevel), "Text", "Gradient" and "Shadow" with the
// embedded font, gradient and shadow editors.
#include "ui_shapeeditor.h"

#include <QDialog>

namespace sx {

class TPlotCustomShape;
class TPlotGradientEditor;
class TPlotFontEditor;
class TPlotShadowEditor;

class TFormPlotShape : public QDialog, public Ui::FormPlotShape {
    Q_OBJECT
public:
    explicit TFormPlotShape(QWidget* parent = nullptr);

    TPlotCustomShape* Tag = nullptr;
    TPlotCustomShape* EditedShape = nullptr;
    // Mutes the handlers while the controls are filled.
    bool Filling = true;

    TPlotGradientEditor* GradientEditor = nullptr;
    TPlotFontEditor* FontEditor = nullptr;
    TPlotShadowEditor* ShadowEditor = nullptr;

    void RefreshControls(TPlotCustomShape* shape);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void EnableBevel();
};

} // namespace sx
