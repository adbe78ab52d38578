#include "qtglue/qthooks.h"

#include "platform/messages.h"
#include "platform/numtext.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <chrono>
#include <utility>

namespace sx {

namespace {

using Clock = std::chrono::steady_clock;

// Long work reports its progress about a hundred times a run and pumps the
// events each time: on a fast filter that is every few hundred microseconds,
// and a pump that repaints waits for the display. So the pump lets events in
// at most once an interval. The interval starts at the first call after the
// event loop last ran (the loop has just handled the command's own click):
// work shorter than an interval is left alone, and on longer work the
// progress bar still moves and Esc still arrives within an interval.
constexpr Clock::duration kPumpInterval = std::chrono::milliseconds(40);
Clock::time_point gLastPump;
bool gLoopRan = true; // since the last call
bool gPumping = false;

void PumpEvents() {
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        QCoreApplication::processEvents(); // the thread's own events, as they come
        return;
    }
    const Clock::time_point now = Clock::now();
    if (gLoopRan) {
        gLoopRan = false;
        gLastPump = now;
        return;
    }
    if (now - gLastPump < kPumpInterval) return;
    struct Pumping {
        bool saved = std::exchange(gPumping, true);
        ~Pumping() { gPumping = saved; }
    } pumping;
    QApplication::processEvents();
    gLastPump = Clock::now();
}

} // namespace

void InstallQtMessageHooks(QWidget* parent) {
    QPointer<QWidget> owner(parent);
    MessageHooks h;
    h.showMessage = [owner](const std::string& text) {
        QMessageBox::information(owner.data(), QApplication::applicationName(), QString::fromStdString(text));
    };
    h.messageDlg = [owner](const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) -> int {
        QMessageBox::StandardButtons qb;
        if (buttons & mbYes) qb |= QMessageBox::Yes;
        if (buttons & mbNo) qb |= QMessageBox::No;
        if (buttons & mbOK) qb |= QMessageBox::Ok;
        if (buttons & mbCancel) qb |= QMessageBox::Cancel;
        if (buttons & mbAbort) qb |= QMessageBox::Abort;
        if (buttons & mbRetry) qb |= QMessageBox::Retry;
        if (buttons & mbIgnore) qb |= QMessageBox::Ignore;
        if (buttons & mbAll) qb |= QMessageBox::YesToAll;
        QMessageBox::Icon icon = type == TMsgDlgType::Warning ? QMessageBox::Warning
                               : type == TMsgDlgType::Error ? QMessageBox::Critical
                               : type == TMsgDlgType::Confirmation ? QMessageBox::Question
                               : type == TMsgDlgType::Information ? QMessageBox::Information
                                                                  : QMessageBox::NoIcon;
        QMessageBox box(icon, QApplication::applicationName(), QString::fromStdString(text), qb, owner.data());
        switch (box.exec()) {
        case QMessageBox::Yes: return mrYes;
        case QMessageBox::No: return mrNo;
        case QMessageBox::Ok: return mrOk;
        case QMessageBox::Abort: return mrAbort;
        case QMessageBox::Retry: return mrRetry;
        case QMessageBox::Ignore: return mrIgnore;
        case QMessageBox::YesToAll: return mrAll;
        default: return mrCancel;
        }
    };
    h.processMessages = PumpEvents;
    static QPointer<QAbstractEventDispatcher> watched;
    QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
    if (loop && loop != watched) {
        watched = loop;
        QObject::connect(loop, &QAbstractEventDispatcher::awake, [] {
            if (!gPumping) gLoopRan = true;
        });
    }
    SetMessageHooks(std::move(h));
}

void InstallLocaleDecimalSeparator() {
    QString d = QLocale::system().decimalPoint();
    if (d.size() == 1 && d[0].unicode() < 128) SetDecimalSeparator(static_cast<char>(d[0].unicode()));
}

} // namespace sx
