#pragma once
// Checks of Designer forms: every named widget's class, caption, hint and
// start state.
#include <QAction>
#include <QDialog>
#include <QKeySequence>
#include <QMenu>
#include <QSlider>
#include <QVariant>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace formcheck {

struct Named {
    const char* name;
    const char* cls;
    const char* text; // caption, title or the edit's text
    const char* hint = "";
    bool enabled = true;
};

inline void ExpectWidgets(QWidget& d, const std::vector<Named>& table) {
    for (const Named& n : table) {
        auto* w = d.findChild<QWidget*>(n.name);
        ASSERT_NE(w, nullptr) << n.name;
        EXPECT_STREQ(w->metaObject()->className(), n.cls) << n.name;
        QVariant text = w->property("text");
        if (!text.isValid()) text = w->property("title");
        if (!text.isValid()) text = QString();
        EXPECT_EQ(text.toString(), n.text) << n.name;
        EXPECT_EQ(w->toolTip(), n.hint) << n.name;
        EXPECT_EQ(w->isEnabled(), n.enabled) << n.name;
    }
}

inline void ExpectSlider(QSlider* s, int min, int max, int page, int value) {
    EXPECT_EQ(s->minimum(), min) << s->objectName().toStdString();
    EXPECT_EQ(s->maximum(), max) << s->objectName().toStdString();
    EXPECT_EQ(s->pageStep(), page) << s->objectName().toStdString();
    EXPECT_EQ(s->value(), value) << s->objectName().toStdString();
    EXPECT_EQ(s->tickPosition(), QSlider::TicksBelow);
}

// The access keys that open more than one item of a menu, each with its
// items ("Alt+P: &Print, &Print Preview"); none in a good menu.
inline std::vector<std::string> SharedAccessKeys(const QMenu& menu) {
    std::map<QString, QStringList> items;
    for (const QAction* a : menu.actions()) {
        const QKeySequence key = QKeySequence::mnemonic(a->text());
        if (!a->isSeparator() && a->isVisible() && !key.isEmpty()) items[key.toString()] << a->text();
    }
    std::vector<std::string> shared;
    for (const auto& [key, texts] : items)
        if (texts.size() > 1) shared.push_back((key + ": " + texts.join(", ")).toStdString());
    return shared;
}

} // namespace formcheck
