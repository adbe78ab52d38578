#pragma once
// Deadlines for the tests' waits: on another thread, on a condition, on the
// event loop and on modal dialogs. A wait that passes its deadline fails the
// test at the caller's line, saying what it waited for, instead of hanging
// it; modal dialogs still open then are closed, so that their exec() returns.
// The event-loop and dialog waits are there in programs that use Qt.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <source_location>
#include <sstream>
#include <string>
#include <thread>

#ifdef QT_CORE_LIB
#include <QCoreApplication>
#endif
#ifdef QT_WIDGETS_LIB
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#endif

namespace deadline {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Where = std::source_location;

// Far beyond what a passing test needs, also under the sanitizers on a
// loaded machine; well within the ctest entry's TIMEOUT.
inline constexpr std::chrono::milliseconds kWait = 30s;

inline void Fail(const std::string& what, std::chrono::milliseconds limit, const Where& where,
                 const std::string& then = "") {
    std::ostringstream s;
    s << "gave up after " << static_cast<double>(limit.count()) / 1000 << " s waiting for " << what << then;
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << s.str();
}

// Polls done() on this thread until it holds: true; false, with a failure
// naming what, once limit has passed.
template <class Done>
bool WaitUntil(Done&& done, const std::string& what, std::chrono::milliseconds limit = kWait,
               Where where = Where::current()) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= end) {
            Fail(what, limit, where);
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The same on a condition variable, lock held by the caller. done() is also
// checked every millisecond: a flag such as an abort may change unnotified.
template <class Done>
bool WaitOn(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Done&& done, const std::string& what,
            std::chrono::milliseconds limit = kWait, Where where = Where::current()) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        const auto now = Clock::now();
        if (now >= end) {
            Fail(what, limit, where);
            return false;
        }
        cv.wait_until(lock, std::min(end, now + 1ms));
    }
    return true;
}

#ifdef QT_CORE_LIB
// Processes this thread's events until done() holds: true; false, with a
// failure naming what, once limit has passed.
template <class Done>
bool PumpUntil(Done&& done, const std::string& what, std::chrono::milliseconds limit = kWait,
               Where where = Where::current()) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= end) {
            Fail(what, limit, where);
            return false;
        }
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}
#endif

#ifdef QT_WIDGETS_LIB
// Closes the modal dialogs open, the innermost first: each exec() returns
// (rejected).
inline void CloseModalDialogs() {
    for (int i = 0; i < 16; ++i) {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) return;
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        else w->close();
        if (QApplication::activeModalWidget() == w) w->hide(); // one that refuses
    }
}

// Runs answer once ready() holds, checked from the event loop every 10 ms
// (also while a modal dialog runs its own). The test fails naming what, and
// the modal dialogs are closed, when by limit ready() has not held, the
// answer has not returned, or the modal dialog it answered is still open.
// Dropped with context, and when its test has ended.
inline void WhenReady(QObject* context, std::function<bool()> ready, std::function<void()> answer,
                      const std::string& what, std::chrono::milliseconds limit = kWait,
                      Where where = Where::current()) {
    struct TWatch {
        std::function<bool()> ready;
        std::function<void()> answer;
        std::string what;
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        Clock::time_point end;
        bool answering = false, answered = false, failed = false;
        QPointer<QWidget> dialog; // the modal dialog answered
    };
    auto w = std::make_shared<TWatch>();
    w->ready = std::move(ready);
    w->answer = std::move(answer);
    w->what = what;
    w->end = Clock::now() + limit;
    auto* timer = new QTimer(context);
    const auto stop = [timer] {
        timer->stop();
        timer->deleteLater();
    };
    const auto giveUp = [=](const std::string& then) {
        if (!w->failed) Fail(w->what, limit, where, then);
        w->failed = true;
        CloseModalDialogs();
    };
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        if (::testing::UnitTest::GetInstance()->current_test_info() != w->test) return stop();
        const bool late = Clock::now() >= w->end;
        if (w->answering) { // the answer runs a modal dialog of its own
            if (late) giveUp("; the answer did not return (the dialogs open were closed)");
            return;
        }
        if (!w->answered) {
            if (w->ready()) {
                w->dialog = QApplication::activeModalWidget();
                w->answering = true;
                w->answer();
                w->answering = false;
                w->answered = true;
            } else if (late) {
                giveUp(" (the dialogs open were closed)");
                return stop();
            }
        }
        if (w->answered) {
            if (!w->dialog || !w->dialog->isVisible()) return stop();
            if (late) {
                giveUp("; the dialog answered stayed open (the dialogs open were closed)");
                return stop();
            }
        }
    });
    timer->start(10);
}

// Answers the next modal dialog of class T once it is up.
template <class T>
void WhenModal(std::function<void(T*)> answer, const std::string& what, std::chrono::milliseconds limit = kWait,
               Where where = Where::current()) {
    WhenReady(
        QCoreApplication::instance(),
        [] {
            auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
            return d && d->isVisible();
        },
        [answer = std::move(answer)] { answer(qobject_cast<T*>(QApplication::activeModalWidget())); }, what, limit,
        where);
}
#endif

} // namespace deadline
