#pragma once
// The base of the property dialogs that edit their object in place and keep
// a copy of it: every way out that is not OK (Cancel, Esc, the window's
// close button) gives the copy back, as all of them end in done().
#include <QDialog>

#include <functional>

namespace sx {

class TEditorDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    // A rejection restores the copy first; embedded in a page the form has
    // no way out of its own, so it restores nothing.
    void done(int result) override;

    // What gives the copy back, for a dialog put together on the spot.
    std::function<void()> OnRestore;

protected:
    virtual void RestoreCopy() {
        if (OnRestore) OnRestore();
    }
};

} // namespace sx
