/*
 * Hands an exported file to a mail client through a replaceable sender, which by default runs
 * xdg-email as a child process. The sender's answer about availability is cached until
 * SetMailSender clears it, while a send does not consult the cache and turns a non-zero result
 * into an Exception. MailFolder works apart from the sender and prepares the per-user folder for
 * attachments.
 */
#include "chartedit/export/mail.h"

#include "platform/exceptions.h"
#include "platform/system.h"

#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace sx {

namespace {

DesktopMailSender& Desktop() {
    static DesktopMailSender sender;
    return sender;
}

MailSender* gSender = nullptr;
// -1 untested, 0 unavailable, 1 available.
int gAvailable = -1;

} // namespace

bool DesktopMailSender::Available() {
    const QStringList path = Environment.value("PATH").split(':', Qt::SkipEmptyParts);
    return !QStandardPaths::findExecutable("xdg-email", path).isEmpty();
}

int DesktopMailSender::Send(const std::string& fileName, const std::string& subject) {
    QProcess process;
    process.setProcessEnvironment(Environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    const QStringList path = Environment.value("PATH").split(':', Qt::SkipEmptyParts);
    const QString program = QStandardPaths::findExecutable("xdg-email", path);
    // 127 is the shell's status for a command not found; here it also stands for a failed start, a
    // timeout and a crash.
    if (program.isEmpty()) return 127;
    process.start(program, {"--subject", QString::fromStdString(subject), "--attach", QString::fromStdString(fileName)});
    // xdg-email returns as soon as the client has the message.
    if (!process.waitForFinished(120000)) {
        process.kill();
        // Reaps the killed child before process is destroyed.
        process.waitForFinished();
        return 127;
    }
    if (process.exitStatus() != QProcess::NormalExit) return 127;
    return process.exitCode();
}

void SetMailSender(MailSender* sender) {
    gSender = sender;
    gAvailable = -1;
}

MailSender& CurrentMailSender() { return gSender ? *gSender : Desktop(); }

bool MailAvailable() {
    if (gAvailable < 0) gAvailable = CurrentMailSender().Available() ? 1 : 0;
    return gAvailable == 1;
}

void SendMailWithAttachment(const std::string& fileName, const std::string& subject) {
    const int result = CurrentMailSender().Send(fileName, subject);
    if (result != 0) throw Exception("Can not email PlotChart. Mapi Error: " + std::to_string(result));
}

std::string MailFolder() {
    const std::string folder = TempDirectory() + "seltrix-mail-" + std::to_string(::getuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw Exception("Can not find Temp folder");
    struct stat st {};
    // mkdir accepts whatever already bears the name, so the checks come here; lstat does not
    // follow a symlink, which therefore fails S_ISDIR.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw Exception("Can not find Temp folder");
    // An existing folder of mode 0755 gives 0755 & 077 = 055 and is narrowed to 0700.
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) throw Exception("Can not find Temp folder");
    return folder + "/";
}

} // namespace sx
