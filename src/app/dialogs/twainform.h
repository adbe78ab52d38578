#pragma once
// The scanner dialog: the source, the options and the acquire frame of an
// image window's scanner parameters, negotiated with the source, and the
// acquisition into that window. The layout is twainform.ui.
#include "ui_twainform.h"

#include <QDialog>
#include <QString>
#include <functional>

namespace sx {

class TImagingIO;

class TTWAIN_Form : public QDialog, public Ui::TWAIN_Form {
    Q_OBJECT
public:
    explicit TTWAIN_Form(QWidget* parent = nullptr);

    // The I/O component whose scanner parameters are shown; not owned.
    TImagingIO* SourceIO = nullptr;
    // The acquisition into the window, after the settings are applied.
    std::function<void()> OnAcquire;

    // The names of the pixel types 0, 1, 2; any other shows as its number.
    static QString PixelTypeName(int type);

    // Each showing: the sources listed anew, the first one selected.
    void FormActivate();
    void ComboBox1Change();
    // "Negotiate parameters", "Acquire" and "Enable"; a value that is no
    // number raises, leaving the settings before it applied.
    void Button2Click();
    void Button1Click();
    void CheckBox5Click();
    void ShowTwainParams();
    void ApplyTwainParams();

    // Esc and the close button: during a scan they stop the scan and the
    // dialog stays; otherwise they close it.
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Sends the settings to the source; its complaint raises.
    void UpdateSource();
    // The controls that reach the source are off while a scan lets events run.
    void SetAcquiring(bool on);
    // Runs a handler, showing what it raises.
    void Guarded(void (TTWAIN_Form::*handler)());
    bool FFilling = false;
    bool FAcquiring = false;
};

} // namespace sx
