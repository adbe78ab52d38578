#include "platform/messages.h"

#include <cstdio>
#include <mutex>

namespace sx {
namespace {
std::mutex g_mutex;
MessageHooks g_hooks;

int DefaultAnswer(TMsgDlgButtons b) {
    if (b & mbYes) return mrYes;
    if (b & mbOK) return mrOk;
    if (b & mbNo) return mrNo;
    return mrCancel;
}
} // namespace

void SetMessageHooks(MessageHooks hooks) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_hooks = std::move(hooks);
}

MessageHooks GetMessageHooks() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_hooks;
}

namespace {
// One hook, copied alone: a run pumps messages a hundred times a pass, and
// the others' copies (their captures on the heap) cost more than the pump.
template <class F>
F Hook(F MessageHooks::*member) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_hooks.*member;
}
} // namespace

void ShowMessage(const std::string& text) {
    auto h = Hook(&MessageHooks::showMessage);
    if (h) h(text);
    else std::fprintf(stderr, "%s\n", text.c_str());
}

void ShowError(const std::string& text) { MessageDlg(text, TMsgDlgType::Error, mbOK); }

int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    auto h = Hook(&MessageHooks::messageDlg);
    if (h) return h(text, type, buttons);
    std::fprintf(stderr, "%s\n", text.c_str());
    return DefaultAnswer(buttons);
}

void ProcessMessages() {
    auto h = Hook(&MessageHooks::processMessages);
    if (h) h();
}

void OutputDebugString(const std::string& text) {
    auto h = Hook(&MessageHooks::debugOutput);
    if (h) h(text);
    else std::fprintf(stderr, "%s\n", text.c_str());
}

} // namespace sx
