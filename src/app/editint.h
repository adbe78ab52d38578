#pragma once
// A one-line edit for whole numbers within MinInt..MaxInt. Its own check
// runs on every change (a bad text falls back to the last accepted number, a
// number out of range is clamped); the form's own reaction comes after it
// through valueChanged.
#include <QLineEdit>

namespace sx {

class TEditInt : public QLineEdit {
    Q_OBJECT
    // Properties, so that forms set the limits.
    Q_PROPERTY(int MinInt MEMBER MinInt)
    Q_PROPERTY(int MaxInt MEMBER MaxInt)
public:
    explicit TEditInt(QWidget* parent = nullptr);

    int MinInt = 0;
    int MaxInt = 255;

    int Value() const;
    void SetValue(int v);
    int LastValid() const { return FLastValid; }

signals:
    // After the check, whenever the text changed (by the user or by code).
    void valueChanged(int value);

private:
    void CheckText();
    int Clamp(int v) const;
    int FLastValid = 0;
    bool FChecking = false;
};

} // namespace sx
