#include "qtglue/qthooks.h"

#include "platform/messages.h"
#include "qtapp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <chrono>

namespace sx {
namespace {

// Counts the rounds of events: each delivery posts the next event, which
// waits for the following round.
class TRounds : public QObject {
public:
    int Count = 0;
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        ++Count;
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        return true;
    }
};

TEST(QtPump, LongWorkProcessesEventsEveryFewTensOfMilliseconds) {
    EnsureQApplication();
    ScopedMessageHooks restore(GetMessageHooks());
    InstallQtMessageHooks(nullptr);
    TRounds rounds;
    QCoreApplication::postEvent(&rounds, new QEvent(QEvent::User));
    QCoreApplication::processEvents(); // the command's own click
    ASSERT_EQ(rounds.Count, 1);
    // Work of 200 ms that pumps all the time, as a fast filter's progress does.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    long calls = 0;
    while (Clock::now() - start < std::chrono::milliseconds(200)) {
        ProcessMessages();
        ++calls;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    const int pumped = rounds.Count - 1;
    // Events still come (the progress bar, Esc), but not on every call, and
    // none before the work has run for a while.
    EXPECT_GE(pumped, 2);
    EXPECT_LE(pumped, ms / 40);
    EXPECT_GT(calls, 100 * pumped);
}

} // namespace
} // namespace sx
