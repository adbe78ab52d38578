#pragma once
// Changes a long-lived dialog for one command and puts back what it changed
// when it goes, whichever way the command ends (OK, Cancel, an error, Esc).
// Texts, hints, spin limits, visibility, the width and the caption (when
// asked) come back; enabled states and ticks stay as the command set them,
// except those given to EnableAfter, which are set when it goes.
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QDialog>

class QComboBox;

namespace sx {

// A text a command gives a label, a group or a button, or a hint it gives an
// input.
struct TRunText {
    std::string_view Widget;
    std::string_view Text;
};

// Limits a command gives a spin edit; parts not given stay.
struct TRunLimits {
    std::string_view Spin;
    std::optional<int> Min{}, Max{}, Value{};
};

inline QString Text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

class TDialogSetup {
public:
    explicit TDialogSetup(QDialog& d) : FDialog(d) {}
    ~TDialogSetup();
    TDialogSetup(const TDialogSetup&) = delete;
    TDialogSetup& operator=(const TDialogSetup&) = delete;

    template <class W> W* Child(std::string_view name) const {
        auto* w = FDialog.findChild<W*>(Text(name));
        // A row naming a widget the dialog lacks is a fault of the table.
        if (!w) throw std::logic_error("No widget " + std::string(name) + " in " + FDialog.objectName().toStdString());
        return w;
    }

    void Caption(std::string_view caption, bool back = true);
    void Enable(std::string_view name, bool on);
    // A label's or button's text, a group's title.
    void SetText(const TRunText& t);
    void SetHint(const TRunText& t);
    void Limits(const TRunLimits& l);
    void Visible(std::string_view name, bool show);
    void Widen(int pixels);
    // The list's items for this command.
    void Items(QComboBox* list, const std::vector<std::string_view>& items);
    void EnableAfter(std::string_view name, bool on);
    void Remember(std::function<void()> restore) { FRestore.push_back(std::move(restore)); }

private:
    QDialog& FDialog;
    std::vector<std::function<void()>> FRestore;
    std::vector<std::pair<QWidget*, bool>> FAfter;
};

} // namespace sx
