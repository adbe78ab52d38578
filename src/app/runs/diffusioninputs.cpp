/*
 * Keeps conduction function and diffusion direction matched through two signal rules, and draws
 * the formula of a function as a small picture. The rules cannot loop, because a function set from
 * code does not emit activated.
 */
#include "app/runs/diffusioninputs.h"

#include "app/radiogroup.h"

#include <QComboBox>
#include <QPainter>
#include <QTextDocument>
#include <algorithm>

namespace sx {

void CoupleDiffusionInputs(QComboBox* function, TRadioGroup* direction, QWidget* beta2) {
    // `activated` comes from the user only, so a function set by the second
    // rule does not start the first one.
    QObject::connect(function, &QComboBox::activated, direction, [function, direction](int f) {
        // Picking function 2 under Forward switches to both directions; picking 0 then returns to
        // Forward. Backward stays for a one-sided function. Enabling beta2 is left to the Click
        // rule below.
        if (TwoSidedDiffFunction(f)) {
            if (direction->ItemIndex() != ddForwardAndBackward) direction->SetItemIndex(ddForwardAndBackward);
        } else if (direction->ItemIndex() == ddForwardAndBackward) {
            direction->SetItemIndex(ddForward);
        }
    });
    // beta2 is captured as a plain pointer and is not the connection's context, so it must live as
    // long as the clicks can arrive.
    QObject::connect(direction, &TRadioGroup::Click, function, [function, direction, beta2] {
        bool both = direction->ItemIndex() == ddForwardAndBackward;
        beta2->setEnabled(both);
        bool twoSided = TwoSidedDiffFunction(function->currentIndex());
        // Only a mismatch changes the function: 0 or 1 becomes 2 for both directions, and 2 or 3
        // becomes 1 for a single one.
        if (both && !twoSided) function->setCurrentIndex(2);
        else if (!both && twoSided) function->setCurrentIndex(1);
    });
}

QPixmap DiffFunctionPicture(int function) {
    static const char* const formulas[] = {
        "c<sub>n</sub> = exp(-grad<sup>2</sup>/&beta;<sup>2</sup>)",
        "c<sub>n</sub> = (1 + grad<sup>2</sup>/&beta;<sup>2</sup>)<sup>-1</sup>",
        "c<sub>n</sub> = 2&middot;exp(-grad<sup>2</sup>/&beta;<sub>1</sub><sup>2</sup>) - "
        "exp(-grad<sup>2</sup>/&beta;<sub>2</sub><sup>2</sup>)",
        "c<sub>n</sub> = 2&middot;(1 + grad<sup>2</sup>/&beta;<sub>1</sub><sup>2</sup>)<sup>-1</sup> - "
        "(1 + grad<sup>2</sup>/&beta;<sub>2</sub><sup>2</sup>)<sup>-1</sup>",
    };
    QPixmap pm(202, 16);
    pm.fill(Qt::transparent);
    // An unknown function gives a blank picture of the usual size.
    if (function < 0 || function > 3) return pm;
    QTextDocument doc;
    doc.setDocumentMargin(0);
    QFont font = doc.defaultFont();
    font.setPixelSize(10);
    doc.setDefaultFont(font);
    doc.setHtml(QString("<span style=\"color:black\">%1</span>").arg(formulas[function]));
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Scaled down to the picture when the font makes the formula wider.
    const double w = doc.idealWidth(), h = doc.size().height();
    const double scale = std::min({1.0, 202 / w, 16 / h});
    // Centres the scaled height, in picture pixels because it precedes the scaling: a formula 404
    // wide and 16 high gets scale 0.5, is drawn 8 high and starts at 4.
    p.translate(0, (16 - h * scale) / 2);
    p.scale(scale, scale);
    doc.drawContents(&p, QRectF(0, 0, w, h));
    return pm;
}

} // namespace sx
