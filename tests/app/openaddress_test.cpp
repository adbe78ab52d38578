// Opening an "http://" address in the workbench: the image window opens
// when the image has arrived, with the served pixels and the address as its
// title; a failed or stopped load shows its message and opens no window.
#include "app/childwin.h"
#include "app/mainform.h"
#include "core/pxbitmap.h"
#include "deadline.h"
#include "frametest.h"
#include "io/httpserver.h"
#include "io/imagingio.h"
#include "io/iotest.h"
#include "messagecheck.h"
#include "platform/messages.h"
#include "platform/streams.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace sx;
using namespace iotest;

namespace {

using deadline::PumpUntil;

class OpenAddress : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        MakePhoto(photo, 40, 30);
        TImagingIO io;
        io.AttachPxBitmap(&photo);
        TMemoryStream png;
        io.SaveToStreamPNG(png);
        ASSERT_FALSE(io.Aborting) << io.LastError();
        server.Route("/photo.png", THttpRoute::Body, 200, std::string(png.Data().begin(), png.Data().end()));
        hooks = std::make_unique<ScopedMessageHooks>(messagecheck::ErrorBoxes(shown));
    }
    TPxBitmap photo;
    THttpTestServer server;
    std::vector<std::string> shown;
    std::unique_ptr<ScopedMessageHooks> hooks;
};

TEST_F(OpenAddress, TheWindowOpensWithTheServedPixels) {
    const QString url = QString::fromStdString(server.Url("/photo.png"));
    form->OpenFiles({url});
    // The call returns before the transfer: no window yet.
    EXPECT_EQ(form->ImageWindowCount(), 0);
    ASSERT_TRUE(PumpUntil([&] { return form->ImageWindowCount() == 1; }, "the picture's window to open"));
    TMDIChild* c = form->ActiveChild();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->windowTitle(), url);
    EXPECT_EQ(Pixels(c->Bitmap()), Pixels(photo));
    EXPECT_FALSE(c->Modified);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(form->ProgressBar1()->value(), 0);
    // No file to write back: Save offers Save As, with the address's last part.
    QString offered;
    form->ChooseSaveName = [&](const QString& current) {
        offered = current;
        return QString();
    };
    form->Action("FileSave1")->trigger();
    EXPECT_EQ(offered, "photo.png");
    EXPECT_TRUE(shown.empty());
}

TEST_F(OpenAddress, AFailureShowsItsMessageAndOpensNoWindow) {
    server.Route("/drip", THttpRoute::Drip, 200, std::string(5000, 'x'));
    // A TIFF whose directory lies past its end: an error, never an empty window.
    std::ifstream damaged(std::string(SELTRIX_SOURCE_DIR) + "/tests/io/data/malformed/tiff_directory_past_end.tif",
                          std::ios::binary);
    server.Route("/damaged.tif", THttpRoute::Body, 200, std::string(std::istreambuf_iterator<char>(damaged), {}));
    struct Case {
        const char* name;
        std::string url;
        bool escape;
        const char* said;
    } cases[] = {
        {"missing", server.Url("/missing.png"), false, "status 404"},
        {"no image", server.Url("/drip"), true, "loading was stopped"},
        {"no http", "HTTP://127.0.0.1:1", false, "no \"/\" after the host"},
        {"damaged", server.Url("/damaged.tif"), false, "Error reading TIFF: the first page's directory lies outside the file"},
        // As a redirect to one would say.
        {"other scheme", "https://127.0.0.1:" + std::to_string(server.Port()) + "/photo.png", false,
         "only \"http://\" addresses are loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        form->OpenFiles({QString::fromStdString(c.url)});
        if (c.escape) {
            // Esc in the frame, wherever the focus is, once the bar moved.
            ASSERT_TRUE(PumpUntil([&] { return form->ProgressBar1()->value() > 0; }, "the progress bar to move"));
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(form->MdiArea(), &esc);
        }
        ASSERT_TRUE(PumpUntil([&] { return !shown.empty(); }, "the failure's message"));
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find(c.said), std::string::npos) << shown[0];
        QCoreApplication::processEvents();
        EXPECT_EQ(form->ImageWindowCount(), 0);
        EXPECT_EQ(form->ProgressBar1()->value(), 0);
    }
}

// The password of a login shows nowhere: not in the status bar while the
// image loads, the window's title (which the lists of windows show), nor a
// message.
TEST_F(OpenAddress, ThePasswordOfALoginShowsNowhere) {
    const std::string login = "http://ann:s3cret@127.0.0.1:" + std::to_string(server.Port());
    const QString display = QString::fromStdString("http://ann@127.0.0.1:" + std::to_string(server.Port()) + "/photo.png");
    form->OpenFiles({QString::fromStdString(login + "/photo.png")});
    EXPECT_EQ(form->StatusText(0), "Loading " + display + " (Esc stops)");
    ASSERT_TRUE(PumpUntil([&] { return form->ImageWindowCount() == 1; }, "the picture's window to open"));
    TMDIChild* c = form->ActiveChild();
    EXPECT_EQ(c->windowTitle(), display);
    EXPECT_EQ(form->MdiArea()->activeSubWindow()->windowTitle(), display);
    EXPECT_EQ(Pixels(c->Bitmap()), Pixels(photo));

    form->OpenFiles({QString::fromStdString(login + "/missing.png")});
    ASSERT_TRUE(PumpUntil([&] { return !shown.empty(); }, "the failure's message"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].find("s3cret"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("\"http://ann@127.0.0.1:"), std::string::npos) << shown[0];
}

} // namespace
