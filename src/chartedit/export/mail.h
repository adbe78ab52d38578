#pragma once
// Mailing an export: the file is handed to the user's mail client with a
// subject and no recipient; the client's own window collects the addresses.
// On this desktop the hand-off is xdg-email (xdg-utils); its exit status
// stands for the mail interface's error number.
#include <QProcessEnvironment>

#include <string>

namespace sx {

class MailSender {
public:
    virtual ~MailSender() = default;
    // Whether a mail client can be reached at all.
    virtual bool Available() = 0;
    // Hands the file over; 0 on success, else the error number.
    virtual int Send(const std::string& fileName, const std::string& subject) = 0;
};

// Runs "xdg-email --subject SUBJECT --attach FILE".
class DesktopMailSender : public MailSender {
public:
    // The child's environment (the system's by default).
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    bool Available() override;
    int Send(const std::string& fileName, const std::string& subject) override;
};

// The sender in use (the desktop's by default); nullptr restores it. Not
// owned. A new sender is asked again whether mail is available.
void SetMailSender(MailSender* sender);
MailSender& CurrentMailSender();

// Asked of the sender once, then remembered.
bool MailAvailable();
// Raises Exception "Can not email PlotChart. Mapi Error: %d" on failure.
void SendMailWithAttachment(const std::string& fileName, const std::string& subject);

// A folder of our own for the attachments, under TempDirectory(), made with
// mode 0700, with the trailing '/'. A fixed name in the shared folder could
// be planted, so a symlink or a folder of another user is refused: Exception
// "Can not find Temp folder".
std::string MailFolder();

} // namespace sx
