/*
 * Edits one chart font in place, writing each choice straight to it, with no copy kept to undo
 * from. RefreshControls binds a font and loads its values, and the handlers wired in the
 * constructor act on that font. Setting Tag before the widget is shown is enough, since showing it
 * loads the tagged font.
 */
#include "chartedit/dialogs/fonteditor.h"

#include "chart/base/drawsettings.h"
#include "chart/base/plotutils.h"
#include "chart/widgets/plotbutton.h"
#include "chartedit/dialogs/editorutils.h"
#include "core/pxhelpers.h"
#include "qtglue/canvas.h"

#include <QEvent>
#include <QMouseEvent>

namespace sx {

TPlotFontEditor::TPlotFontEditor(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    SColor->installEventFilter(this);
    SColor->setCursor(Qt::PointingHandCursor);
    connect(BFont, &QPushButton::clicked, this, [this] {
        if (EditedFont && ShowFontDialog(this, *EditedFont)) ShowSwatch();
    });
    // Besides the filling guard, a value that changes while the editor is not visible never
    // reaches the font.
    connect(SEInterChar, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FFilling && EditedFont && isVisible()) EditedFont->SetInterCharSize(v);
    });
    connect(BShadow, &QPushButton::clicked, this, [this] {
        if (EditedFont) ShowShadowEditor(this, EditedFont->Shadow());
    });
    connect(BGradient, &QPushButton::clicked, this, [this] {
        if (EditedFont) ShowGradientEditor(this, EditedFont->Gradient());
    });
    connect(CBOutlineGradient, &QCheckBox::toggled, this, [this](bool on) {
        if (!FFilling && EditedFont) EditedFont->Gradient().SetOutline(on);
    });
}

void TPlotFontEditor::RefreshControls(TPlotFont* font) {
    EditedFont = font;
    if (!font) return;
    // setValue and setChecked emit the same signals as the user does, so the flag keeps the
    // handlers from writing half-loaded values back.
    FFilling = true;
    ShowSwatch();
    SEInterChar->setValue(font->InterCharSize());
    BOutline->LinkPen(&font->OutLine());
    // A font may have no gradient yet; the null pointer then shows as an unchecked box.
    CBOutlineGradient->setChecked(font->GradientIfAny() && font->GradientIfAny()->Outline());
    FFilling = false;
}

void TPlotFontEditor::ShowSwatch() {
    QPalette palette = SColor->palette();
    palette.setColor(QPalette::Window, EditedFont ? QColorOf(ColorToRGB(EditedFont->Color())) : Qt::black);
    SColor->setPalette(palette);
}

void TPlotFontEditor::EditColor() {
    if (!EditedFont) return;
    TColor colour = EditedFont->Color();
    if (EditColorDialog(this, colour)) EditedFont->SetColor(colour);
    ShowSwatch();
}

bool TPlotFontEditor::eventFilter(QObject* watched, QEvent* event) {
    // The swatch has no click signal of its own, so a mouse release on it opens the colour dialog
    // and is consumed here.
    if (watched == SColor && event->type() == QEvent::MouseButtonRelease) {
        EditColor();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TPlotFontEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Showing the same font again, as when switching tabs, skips the reload.
    if (Tag && Tag != EditedFont) RefreshControls(Tag);
    ApplyControlHook(this);
}

} // namespace sx
