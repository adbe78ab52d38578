#pragma once
// Message boxes and the message pump as replaceable hooks, so that core code
// runs headless and tests can script the answers. The application installs
// Qt-backed hooks (qtglue/qthooks.h).
#include <functional>
#include <string>

namespace sx {

enum class TMsgDlgType { Warning, Error, Information, Confirmation, Custom };

// Button sets and results, as bit flags / values.
enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0, mbNo = 1u << 1, mbOK = 1u << 2, mbCancel = 1u << 3,
    mbAbort = 1u << 4, mbRetry = 1u << 5, mbIgnore = 1u << 6, mbAll = 1u << 7,
};
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;

enum TModalResult : int {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7, mrAll = 8,
};

// Hooks left out of an initialiser stay empty (the defaults below).
struct MessageHooks {
    // A plain informational box.
    std::function<void(const std::string& text)> showMessage{};
    // A box with a choice of buttons; returns one of TModalResult.
    std::function<int(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons)> messageDlg{};
    // Lets the user interface process pending events (keys, paints).
    std::function<void()> processMessages{};
    // Text for the developer, not the user (a worker's swallowed exception, a
    // failed paint); any thread may call it.
    std::function<void(const std::string& text)> debugOutput{};
};

// Installs hooks; empty members fall back to the headless defaults
// (print to stderr; answer the first of Yes/OK/...; pump nothing; debug
// text to stderr).
void SetMessageHooks(MessageHooks hooks);
MessageHooks GetMessageHooks();

void ShowMessage(const std::string& text);
// What went wrong, in the error box with its OK button (MessageDlg of type
// Error): every failure is told this way, as one that reaches the message
// loop is; ShowMessage is for news that is no failure.
void ShowError(const std::string& text);
int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons);
void ProcessMessages();
void OutputDebugString(const std::string& text);

// Installs hooks for the lifetime of the object and restores the previous ones.
class ScopedMessageHooks {
public:
    explicit ScopedMessageHooks(MessageHooks hooks) : saved_(GetMessageHooks()) { SetMessageHooks(std::move(hooks)); }
    ~ScopedMessageHooks() { SetMessageHooks(saved_); }
    ScopedMessageHooks(const ScopedMessageHooks&) = delete;
    ScopedMessageHooks& operator=(const ScopedMessageHooks&) = delete;
private:
    MessageHooks saved_;
};

} // namespace sx
