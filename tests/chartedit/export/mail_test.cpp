// Mailing an export: the attachment's name and contents, a failed hand-off,
// the private folder, and the real xdg-email with a recording hook.
#include "app/windows/histogramchart.h"
#include "chartedit/chartedittest.h"
#include "chartedit/export/exportdialog.h"
#include "chartedit/export/mail.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "qtglue/dialoghooks.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace mail_test {
using namespace sx;

// Clicks the export dialog's Send button and checks which file a mail sender is handed, what it
// holds and what the user is told. A fixture points TMPDIR at a fresh folder, puts a recording
// sender and a message hook in place and shows the dialog on a histogram chart; a test then picks
// a format, clicks and reads the recorders. The sender and TMPDIR belong to the whole process, so
// the fixture sets them before the dialog is shown and takes them back when it goes. The last test
// swaps in the desktop sender, with a shell script at the far end instead of a mail program.
std::string Contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Records each hand-off with the file's contents at that moment.
class RecordingMail : public MailSender {
public:
    int Result = 0, Asked = 0;
    std::vector<std::string> Files, Subjects, Bodies;
    // The comma operator counts the question first and then answers yes, so Asked tells how often
    // a sender was looked for.
    bool Available() override { return ++Asked, true; }
    int Send(const std::string& file, const std::string& subject) override {
        Files.push_back(file);
        Subjects.push_back(subject);
        // Read during the call, because a second send writes to the same path and would replace
        // what the first one handed over.
        Bodies.push_back(Contents(file));
        return Result;
    }
};

// TMPDIR in a fresh folder, the mail sender and the messages recorded.
struct MailFixture {
    QTemporaryDir tmp;
    // A std::string cannot be built from the null that getenv gives for an unset variable, so
    // unset is kept as empty and the destructor unsets it again.
    std::string oldTmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    RecordingMail mail;
    std::vector<std::string> errors;
    std::unique_ptr<ScopedMessageHooks> messages;
    TChart chart;
    TPlotExportForm d;
    MailFixture() {
        test::EnsureChartLibrary();
        ::setenv("TMPDIR", tmp.path().toUtf8().constData(), 1);
        // Put in place before d.show(), so that the question whether mail is available reaches
        // this recorder, which the Asked count relies on.
        SetMailSender(&mail);
        MessageHooks hooks;
        // Keeps the text and answers OK at once; no message box waits for a click.
        hooks.messageDlg = [this](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
            errors.push_back(text);
            return int(mrOk);
        };
        messages = std::make_unique<ScopedMessageHooks>(hooks);
        const THistogramSeries series = SetupHistogramChart(chart);
        chart.resize(300, 200);
        TPxHistogram table{};
        for (int i = 0; i < 256; ++i) table[size_t(i)] = {i, 2 * i, 3, 4};
        RedrawHist(chart, series, table, THistogramStyle::Bars, {});
        d.Tag = &chart;
        d.show();
    }
    // The body runs before the members are destroyed, so the sender is withdrawn while mail still
    // exists. tmp is the first member and thus goes last, after the dialog and the chart.
    ~MailFixture() {
        SetMailSender(nullptr);
        if (oldTmp.empty()) ::unsetenv("TMPDIR");
        else ::setenv("TMPDIR", oldTmp.c_str(), 1);
    }
    // The folder the tests expect the export to make, one per user: user id 1000 gives
    // seltrix-mail-1000 under TMPDIR.
    std::string Folder() const { return tmp.path().toStdString() + "/seltrix-mail-" + std::to_string(::getuid()); }
};

TEST(MailExport, TheAttachmentIsNamedAfterTheExportAndHoldsIt) {
    const struct {
        const char* what;
        std::function<void(TPlotExportForm&)> choose;
        const char* name;
    } cases[] = {
        {"bitmap", [](TPlotExportForm& d) { d.LBFormat->setCurrentRow(0); }, "PlotChart.bmp"},
        {"metafile",
         [](TPlotExportForm& d) {
             d.LBFormat->setCurrentRow(1);
             // With Enhanced unticked the same format row yields a .wmf name.
             static_cast<TEMFOptions*>(d.Formats()[1]->Options())->CBEnhanced->setChecked(false);
         },
         "PlotChart.wmf"},
        {"comma",
         [](TPlotExportForm& d) {
             d.PageControl1->setCurrentWidget(d.TabData);
             d.CBDelim->setCurrentIndex(2);
         },
         "PlotChart.csv"},
        {"tab",
         [](TPlotExportForm& d) {
             d.PageControl1->setCurrentWidget(d.TabData);
             d.CBDelim->setCurrentIndex(1);
         },
         "PlotChart.txt"},
        {"custom",
         [](TPlotExportForm& d) {
             d.PageControl1->setCurrentWidget(d.TabData);
             d.CBDelim->setCurrentIndex(4);
         },
         "PlotChart.txt"},
        {"native",
         [](TPlotExportForm& d) { d.PageControl1->setCurrentWidget(d.TabNative); },
         "PlotChart.plot"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each case: the recorder starts empty, so exactly one entry is
        // expected, and the mail folder does not exist yet.
        MailFixture f;
        c.choose(f.d);
        // click() does nothing on a disabled button, so this tells a button left disabled from a
        // send that went wrong.
        ASSERT_TRUE(f.d.BSend->isEnabled());
        f.d.BSend->click();
        EXPECT_TRUE(f.errors.empty()) << (f.errors.empty() ? "" : f.errors[0]);
        ASSERT_EQ(f.mail.Files.size(), 1u);
        EXPECT_EQ(f.mail.Files[0], f.Folder() + "/" + c.name);
        EXPECT_EQ(f.mail.Subjects[0], "PlotChart");
        // The same export saved with Save.
        const std::string saved = f.tmp.filePath("saved").toStdString() + std::filesystem::path(c.name).extension().string();
        DialogHooks hooks;
        // Answers the save dialog with a path of the same extension, such as saved.csv for
        // PlotChart.csv, then accepts it.
        hooks.saveFileDialog = [&](QWidget*, TFileDialogRequest& request) { return request.FileName = saved.c_str(), true; };
        ScopedDialogHooks scoped(hooks);
        f.d.BSave->click();
        EXPECT_EQ(Contents(saved), f.mail.Bodies[0]);
        EXPECT_TRUE(std::filesystem::exists(f.mail.Files[0])) << "kept after the hand-off";
        // The mask keeps the permission bits; only the owner's three may be set, none for group or
        // others.
        EXPECT_EQ(std::filesystem::status(f.Folder()).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
    }
}

TEST(MailExport, FailuresSayWhyAndKeepTheFileTwoSendsShareOneName) {
    MailFixture f;
    f.mail.Result = 4;
    f.d.BSend->click();
    ASSERT_EQ(f.errors, std::vector<std::string>{"Can not email PlotChart. Mapi Error: 4"});
    EXPECT_TRUE(std::filesystem::exists(f.mail.Files[0]));
    f.mail.Result = 0;
    f.d.BSend->click();
    ASSERT_EQ(f.mail.Files.size(), 2u);
    // The second send accepts the folder the first one made and uses the same path again.
    EXPECT_EQ(f.mail.Files[0], f.mail.Files[1]);
    // Asked once however often the dialog enables its buttons.
    f.d.hide();
    f.d.show();
    f.d.PageControl1->setCurrentWidget(f.d.TabNative);
    EXPECT_EQ(f.mail.Asked, 1);
}

TEST(MailExport, APlantedFolderIsRefusedAndNothingWritten) {
    // Two things can already stand at the folder's path: a link to another directory, or a plain
    // file.
    for (const bool symlink : {true, false}) {
        MailFixture f;
        const std::string elsewhere = f.tmp.filePath("elsewhere").toStdString();
        std::filesystem::create_directory(elsewhere);
        if (symlink) std::filesystem::create_directory_symlink(elsewhere, f.Folder());
        else std::ofstream(f.Folder()) << "a file in its place";
        f.d.BSend->click();
        EXPECT_EQ(f.errors, std::vector<std::string>{"Can not find Temp folder"});
        EXPECT_TRUE(f.mail.Files.empty());
        // With the link in place, an export that followed it would have left its file here.
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    }
}

// The real xdg-email hands its mailto URI to xdg-email-hook.sh, found first
// on the child's PATH; the hook records it and the attachment at that moment.
TEST(MailExport, XdgEmailHandsTheFileToItsHook) {
    if (QStandardPaths::findExecutable("xdg-email").isEmpty()) GTEST_SKIP() << "xdg-email is not installed";
    for (const int hookExit : {0, 1}) {
        SCOPED_TRACE(hookExit);
        MailFixture f;
        QTemporaryDir bin;
        const std::string record = bin.filePath("uri").toStdString(), copy = bin.filePath("copy").toStdString();
        const std::string hook = bin.filePath("xdg-email-hook.sh").toStdString();
        // The script stores the URI, cuts it down to what follows attach=, undoes the percent
        // encoding and copies that file. The temporary stream closes at the end of the statement,
        // so the script is complete before it is run.
        std::ofstream(hook) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << record << "'\n"
                            << "f=$(printf '%s' \"$1\" | sed 's/.*attach=//' | python3 -c "
                               "'import sys, urllib.parse; print(urllib.parse.unquote(sys.stdin.read()), end=\"\")')\n"
                            << "cp \"$f\" '" << copy << "'\nexit " << hookExit << "\n";
        std::filesystem::permissions(hook, std::filesystem::perms::owner_all);
        DesktopMailSender desktop;
        // Changes the PATH of the child process only; the test's own stays as it was.
        desktop.Environment.insert("PATH", bin.path() + ":" + desktop.Environment.value("PATH"));
        SetMailSender(&desktop);
        f.d.PageControl1->setCurrentWidget(f.d.TabData);
        f.d.CBDelim->setCurrentIndex(2);
        f.d.BSend->click();
        const std::string file = f.Folder() + "/PlotChart.csv";
        const std::string uri = Contents(record);
        EXPECT_EQ(uri.rfind("mailto:?subject=PlotChart&attach=", 0), 0u) << uri;
        EXPECT_NE(uri.find("PlotChart.csv"), std::string::npos) << uri;
        EXPECT_EQ(Contents(copy), Contents(file));
        // A hook that exits with 1 must reach the user as error 4, while exit 0 leaves no message.
        const std::vector<std::string> expected =
            hookExit == 0 ? std::vector<std::string>{} : std::vector<std::string>{"Can not email PlotChart. Mapi Error: 4"};
        EXPECT_EQ(f.errors, expected);
        EXPECT_TRUE(std::filesystem::exists(file));
    }
}

} // namespace mail_test
