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
    return TryStrToInt(text().toStdString(), v) ? v : lastValid_;
}

void TEditInt::SetValue(int v) { setText(QString::number(Clamp(v))); }

void TEditInt::CheckText() {
    if (checking_) return;
    checking_ = true;
    int v = 0;
    if (TryStrToInt(text().toStdString(), v)) {
        lastValid_ = v;
        if (MinInt != MaxInt) {
            if (v > MaxInt) lastValid_ = MaxInt;
            else if (v < MinInt) lastValid_ = MinInt;
        }
        if (lastValid_ != v) setText(QString::number(lastValid_));
    } else if (!text().isEmpty() && text() != "-") {
        // An empty text or a lone sign is a number being typed: leave it.
        setText(QString::number(lastValid_));
    }
    checking_ = false;
    emit valueChanged(Value());
}

} // namespace sx
