// The scanner chooser the application installs: a list dialog of the
// device names, answered from a timer as a user would answer it.
#include "io/scan/twainparams.h"

#include "deadline.h"

#include <QApplication>
#include <QInputDialog>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Answers the next modal list dialog once it is up.
void AnswerNextInputDialog(std::function<void(QInputDialog*)> answer,
                           deadline::Where where = deadline::Where::current()) {
    deadline::WhenModal<QInputDialog>(std::move(answer), "the scanner list dialog", deadline::kWait, where);
}

} // namespace

TEST(ScanSourceChooser, ListsTheNamesAndReturnsTheChoice) {
    ASSERT_TRUE(sx::ScanSourceChooser);
    const std::vector<std::string> names{"test:0", "test:1", "net:host:plustek:libusb:001:004"};
    const struct {
        int current;
        const char* pick; // nullptr: cancel
        int result;
    } cases[] = {{1, "test:1", 1}, {0, "net:host:plustek:libusb:001:004", 2}, {2, nullptr, -1}, {7, "test:0", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        QStringList shown;
        QString preset;
        AnswerNextInputDialog([&](QInputDialog* d) {
            shown = d->comboBoxItems();
            preset = d->textValue();
            if (!c.pick) return d->reject();
            d->setTextValue(c.pick);
            d->accept();
        });
        EXPECT_EQ(sx::ScanSourceChooser(names, c.current), c.result);
        EXPECT_EQ(shown, (QStringList{"test:0", "test:1", "net:host:plustek:libusb:001:004"}));
        EXPECT_EQ(preset.toStdString(), names[c.current < 3 ? size_t(c.current) : 0]);
    }
}
