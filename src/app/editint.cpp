/*
 * Checks the text at each change and reports the outcome through valueChanged. CheckText() stores
 * the accepted number in FLastValid, which Value() returns while the text is empty or a lone "-".
 */
#include "app/editint.h"

#include "platform/numtext.h"

namespace sx {

TEditInt::TEditInt(QWidget* parent) : QLineEdit(parent) {
    setText("0");
    connect(this, &QLineEdit::textChanged, this, [this] { CheckText(); });
}

int TEditInt::Clamp(int v) const {
    if (MinInt == MaxInt) return v; // equal limits mean no limits
    if (v > MaxInt) return MaxInt;
    if (v < MinInt) return MinInt;
    return v;
}

int TEditInt::Value() const {
    int v = 0;
    return TryStrToInt(text().toStdString(), v) ? v : FLastValid;
}

void TEditInt::SetValue(int v) { setText(QString::number(Clamp(v))); }

void TEditInt::CheckText() {
    // The setText() calls below re-enter through textChanged; the guard stops that, so one edit
    // emits valueChanged once.
    if (FChecking) return;
    FChecking = true;
    int v = 0;
    if (TryStrToInt(text().toStdString(), v)) {
        FLastValid = v;
        if (MinInt != MaxInt) {
            // With limits 0..255, typing 300 stores 255 and the text is rewritten to match.
            if (v > MaxInt) FLastValid = MaxInt;
            else if (v < MinInt) FLastValid = MinInt;
        }
        if (FLastValid != v) setText(QString::number(FLastValid));
    } else if (!text().isEmpty() && text() != "-") {
        // An empty text or a lone sign is a number being typed: leave it.
        setText(QString::number(FLastValid));
    }
    FChecking = false;
    emit valueChanged(Value());
}

} // namespace sx
