#include "qtglue/qthooks.h"

#include "platform/messages.h"
#include "platform/numtext.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>

namespace sx {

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
    h.processMessages = [] { QApplication::processEvents(); };
    SetMessageHooks(std::move(h));
}

void InstallLocaleDecimalSeparator() {
    QString d = QLocale::system().decimalPoint();
    if (d.size() == 1 && d[0].unicode() < 128) SetDecimalSeparator(static_cast<char>(d[0].unicode()));
}

} // namespace sx
