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

namespace {

bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// The characters between the first field of the given letters and the next
// field of a Qt pattern ("." of "dd.MM.yy", ". " of "yy. M. d.", ":" of
// "AP h:mm"); fallback without one.
QString FieldSeparator(const QString& qt, const char* fieldLetters, const QString& fallback) {
    const QString letters = QString::fromLatin1(fieldLetters);
    qsizetype i = 0;
    while (i < qt.size() && !letters.contains(qt[i])) {
        if (qt[i] == u'\'') i = qt.indexOf(u'\'', i + 1) < 0 ? qt.size() : qt.indexOf(u'\'', i + 1);
        ++i;
    }
    if (i >= qt.size()) return fallback;
    const QChar field = qt[i];
    while (i < qt.size() && qt[i] == field) ++i;
    const qsizetype start = i;
    while (i < qt.size() && qt[i] != u'\'' && !IsAsciiLetter(qt[i])) ++i;
    return i > start && i < qt.size() && qt[i] != u'\'' ? qt.mid(start, i - start) : fallback;
}

// Text written as it stands: quoted when it holds a letter or a separator
// token.
void AppendLiteral(std::string& out, const QString& text) {
    if (text.isEmpty()) return;
    bool plain = true;
    for (QChar c : text) plain = plain && !IsAsciiLetter(c) && c != u'/' && c != u':' && c != u'"' && c != u'\'';
    const std::string utf8 = text.toStdString();
    if (plain) out += utf8;
    else if (!text.contains(u'"')) out += '"' + utf8 + '"';
    else if (!text.contains(u'\'')) out += '\'' + utf8 + '\'';
    else for (QChar c : text) AppendLiteral(out, QString(c)); // both quotes: one piece each
}

// A Qt date or time pattern in FormatDateTime's tokens. The separator, where
// it stands between fields, becomes its token (separatorToken).
std::string QtPatternToTokens(const QString& qt, const QString& separator, char separatorToken) {
    std::string out;
    QString text; // literal text waiting to be written
    auto flush = [&] {
        AppendLiteral(out, text);
        text.clear();
    };
    qsizetype i = 0;
    while (i < qt.size()) {
        const QChar c = qt[i];
        if (c == u'\'') {
            const qsizetype end = qt.indexOf(u'\'', i + 1);
            if (end == i + 1) text += u'\''; // '' is a quote
            else text += qt.mid(i + 1, (end < 0 ? qt.size() : end) - i - 1);
            i = end < 0 ? qt.size() : end + 1;
            continue;
        }
        if (!IsAsciiLetter(c)) {
            if (separatorToken && !separator.isEmpty() && qt.mid(i, separator.size()) == separator) {
                flush();
                out += separatorToken;
                i += separator.size();
            } else {
                text += c;
                ++i;
            }
            continue;
        }
        qsizetype run = 1;
        while (i + run < qt.size() && qt[i + run] == c) ++run;
        const auto repeat = [&](char token, qsizetype n) { flush(); out.append(size_t(n), token); };
        switch (c.unicode()) {
        case u'd': repeat('d', std::min<qsizetype>(run, 4)); break;
        case u'M': repeat('m', std::min<qsizetype>(run, 4)); break;
        case u'y': repeat('y', run == 2 ? 2 : 4); break;
        case u'h': case u'H': repeat('h', std::min<qsizetype>(run, 2)); break;
        case u'm': repeat('n', std::min<qsizetype>(run, 2)); break;
        case u's': repeat('s', std::min<qsizetype>(run, 2)); break;
        case u'z': repeat('z', run >= 3 ? 3 : 1); break;
        case u'a': case u'A':
            flush();
            out += "ampm";
            if (run == 1 && i + 1 < qt.size() && (qt[i + 1] == u'p' || qt[i + 1] == u'P')) ++run;
            break;
        case u't': break; // the time zone: not written
        default: text += qt.mid(i, run); break;
        }
        i += run;
    }
    flush();
    // A dropped time zone leaves its blank behind.
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

} // namespace

TFormatSettings FormatSettingsFromLocale(const QLocale& locale) {
    TFormatSettings s;
    const QString d = locale.decimalPoint();
    s.DecimalSeparator = d.size() == 1 && d[0].unicode() < 128 ? static_cast<char>(d[0].unicode()) : DecimalSeparator();
    s.ThousandSeparator = locale.groupSeparator().toStdString();
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
    const QString dateSep = FieldSeparator(shortDate, "dMy", "/");
    const QString timeSep = FieldSeparator(shortTime, "hH", ":");
    s.DateSeparator = dateSep.toStdString();
    s.TimeSeparator = timeSep.toStdString();
    s.ShortDateFormat = QtPatternToTokens(shortDate, dateSep, '/');
    s.LongDateFormat = QtPatternToTokens(locale.dateFormat(QLocale::LongFormat), {}, 0);
    s.ShortTimeFormat = QtPatternToTokens(shortTime, timeSep, ':');
    const QString longTime = locale.timeFormat(QLocale::LongFormat);
    s.LongTimeFormat = QtPatternToTokens(longTime, timeSep, ':');
    // Times are read back between time separators: a long format that
    // writes units instead ("h시 m분 s초") is the short one with seconds.
    const size_t minutes = s.ShortTimeFormat.find_last_of('n');
    if (FieldSeparator(longTime, "hH", {}) != timeSep && minutes != std::string::npos)
        s.LongTimeFormat = std::string(s.ShortTimeFormat).insert(minutes + 1, ":ss");
    s.TimeAMString = locale.amText().toStdString();
    s.TimePMString = locale.pmText().toStdString();
    for (int m = 1; m <= 12; ++m) {
        s.ShortMonthNames[m - 1] = locale.monthName(m, QLocale::ShortFormat).toStdString();
        s.LongMonthNames[m - 1] = locale.monthName(m, QLocale::LongFormat).toStdString();
    }
    for (int day = 0; day < 7; ++day) {
        const int qtDay = day == 0 ? 7 : day; // Qt counts from Monday
        s.ShortDayNames[day] = locale.dayName(qtDay, QLocale::ShortFormat).toStdString();
        s.LongDayNames[day] = locale.dayName(qtDay, QLocale::LongFormat).toStdString();
    }
    return s;
}

void InstallLocaleFormatSettings() { SetFormatSettings(FormatSettingsFromLocale(QLocale::system())); }

void InstallLocaleDecimalSeparator() {
    QString d = QLocale::system().decimalPoint();
    if (d.size() == 1 && d[0].unicode() < 128) SetDecimalSeparator(static_cast<char>(d[0].unicode()));
}

} // namespace sx
