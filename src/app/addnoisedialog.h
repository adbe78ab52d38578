#pragma once
// The add-noise dialog: model, channel mode, four ratio sliders with number
// boxes, the sigma box and the lock that ties the ratios together.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;

namespace sx {

class TEditInt;

class TFAddNoiseDLG : public QDialog {
    Q_OBJECT
public:
    explicit TFAddNoiseDLG(QWidget* parent = nullptr);

    QSlider* TBP;
    TEditInt* EIP;
    QLineEdit* ESigma;
    QSlider* TBP1;
    TEditInt* EIP1;
    QSlider* TBP2;
    TEditInt* EIP2;
    QSlider* TBP3;
    TEditInt* EIP3;
    QComboBox* CBNoiseType;
    QComboBox* CBNoiseChannel;
    QCheckBox* CBlock;
    QPushButton* BitBtn1; // OK
    QPushButton* BitBtn2; // Cancel

    int Model() const;
    // The chosen channel mode; the list always has a valid choice.
    int Channel() const;
    // The sigma typed in the box; raises the conversion error for a bad text.
    double Sigma() const;

    void accept() override;

private:
    void CBNoiseTypeChange();
    void CBlockClick();
    void TBPChange(int v);
    void TBP1Change(int v);
    void TBP2Change(int v);
    void TBP3Change(int v);
    void ESigmaChange();
    bool FSigmaTyping = false;
};

} // namespace sx
