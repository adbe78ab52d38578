#pragma once
// The add-noise dialog: model, channel mode, four ratio sliders with number
// boxes, the sigma box and the lock that ties the ratios together. The
// layout is the form addnoisedialog.ui; this class adds its rules.
#include "ui_addnoisedialog.h"

#include <QDialog>

namespace sx {

class TFAddNoiseDLG : public QDialog, public Ui::FAddNoiseDLG {
    Q_OBJECT
public:
    explicit TFAddNoiseDLG(QWidget* parent = nullptr);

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
