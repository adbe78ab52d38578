#pragma once
// Failures told to the user: each comes in the error box (MessageDlg of type
// Error with OK alone), as one that reaches the message loop does. A failure
// shown otherwise (ShowMessage's information box, another icon) fails the
// test; every text is kept, in order. A question (a box of several buttons)
// gets the headless answer.
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace messagecheck {

// The answer the headless default gives a box.
inline int FirstAnswer(sx::TMsgDlgButtons buttons) {
    return buttons & sx::mbYes ? sx::mrYes : buttons & sx::mbOK ? sx::mrOk : buttons & sx::mbNo ? sx::mrNo : sx::mrCancel;
}

inline sx::MessageHooks ErrorBoxes(std::function<void(const std::string&)> told) {
    sx::MessageHooks h;
    h.showMessage = [told](const std::string& text) {
        ADD_FAILURE() << "a failure in an information box: " << text;
        told(text);
    };
    h.messageDlg = [told](const std::string& text, sx::TMsgDlgType type, sx::TMsgDlgButtons buttons) {
        if (buttons != sx::mbOK) return FirstAnswer(buttons);
        EXPECT_EQ(int(type), int(sx::TMsgDlgType::Error)) << "not the error icon: " << text;
        told(text);
        return int(sx::mrOk);
    };
    return h;
}

inline sx::MessageHooks ErrorBoxes(std::vector<std::string>& told) {
    return ErrorBoxes([&told](const std::string& text) { told.push_back(text); });
}

// Every message in order, as its text: ShowMessage's news and the error
// boxes' failures; another box (a question) gets the headless answer.
inline sx::MessageHooks NewsAndErrors(std::function<void(const std::string&)> told) {
    sx::MessageHooks h;
    h.showMessage = told;
    h.messageDlg = [told](const std::string& text, sx::TMsgDlgType type, sx::TMsgDlgButtons buttons) {
        if (type == sx::TMsgDlgType::Error && buttons == sx::mbOK) told(text);
        return FirstAnswer(buttons);
    };
    return h;
}

inline sx::MessageHooks NewsAndErrors(std::vector<std::string>& told) {
    return NewsAndErrors([&told](const std::string& text) { told.push_back(text); });
}

} // namespace messagecheck
