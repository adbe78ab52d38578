// The loader against outside peers on loopback: Python's file server and
// tinyproxy with a login. Skipped where a peer is not installed.
#include "httpserver.h"
#include "iotest.h"

#include "io/imagingio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

// Helpers keep to this file when test files are compiled together.
namespace http_external_test {

using namespace sx;
using namespace iotest;

namespace {

// Every fixture the file loader reads loads from the server with the same
// pixels; a missing file ends with the 404.
TEST(HttpPeers, PythonFileServerServesEveryFixture) {
    if (!OnPath("python3")) GTEST_SKIP() << "python3 is not installed";
    // Our own free port and a generous wait: a loaded machine can take
    // more than ten seconds to start Python.
    const int port = FreeLoopbackPort();
    TChildProcess server({"python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                          SELTRIX_TEST_DATA, std::to_string(port)});
    ASSERT_TRUE(WaitForPort(port, 60000)) << server.ReadUntil("\n", 100);
    const std::string root = "http://127.0.0.1:" + std::to_string(port) + "/";
    int loaded = 0;
    for (const char* family : {"bmp", "pnm", "png", "jpeg"}) {
        for (const auto& entry : std::filesystem::directory_iterator(std::string(SELTRIX_TEST_DATA) + "/" + family)) {
            const std::string name = entry.path().filename().string();
            TImagingIO byFile;
            byFile.LoadFromFile(entry.path().string());
            if (byFile.Aborting) continue; // broken fixtures and other files
            SCOPED_TRACE(name);
            TImagingIO byUrl;
            byUrl.LoadFromURL(root + family + "/" + name);
            ASSERT_FALSE(byUrl.Aborting) << byUrl.LastError();
            EXPECT_EQ(byUrl.Params.FFileType, byFile.Params.FFileType);
            EXPECT_EQ(Pixels(*byUrl.GetPxBitmap()), Pixels(*byFile.GetPxBitmap()));
            ++loaded;
        }
    }
    EXPECT_GT(loaded, 20);
    TImagingIO missing;
    missing.LoadFromURL(root + "png/no_such.png");
    EXPECT_TRUE(missing.Aborting);
    EXPECT_NE(missing.LastError().find("status 404"), std::string::npos) << missing.LastError();
}

// The right login loads through the proxy; a wrong one ends with the
// proxy's refusal (tinyproxy answers 401).
TEST(HttpPeers, TinyproxyWithBasicAuth) {
    if (!OnPath("tinyproxy")) GTEST_SKIP() << "tinyproxy is not installed";
    THttpTestServer origin;
    const Bytes png = FileBytes(Fixture("png", "rgb8.png"));
    origin.Route("/photo.png", THttpRoute::Body, 200, std::string(png.begin(), png.end()));
    const int port = FreeLoopbackPort();
    const std::string conf = TempPath("tinyproxy.conf");
    std::ofstream(conf) << "Port " << port << "\nListen 127.0.0.1\nTimeout 10\nAllow 127.0.0.1\n"
                        << "BasicAuth ann s3cret\nLogLevel Error\nMaxClients 4\n";
    TChildProcess proxy({"tinyproxy", "-d", "-c", conf});
    ASSERT_TRUE(WaitForPort(port, 10000)) << proxy.ReadUntil("\n", 100);
    struct Case {
        const char* password;
        const char* said; // nullptr: loads
    } cases[] = {{"s3cret", nullptr}, {"wrong", "status 401"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        TImagingIO io;
        io.FProxyAddress = "127.0.0.1:" + std::to_string(port);
        io.FProxyUser = "ann";
        io.FProxyPassword = c.password;
        io.LoadFromURL(origin.Url("/photo.png"));
        if (!c.said) {
            ASSERT_FALSE(io.Aborting) << io.LastError();
            EXPECT_EQ(io.Params.FFileType, iffPNG);
        } else {
            EXPECT_TRUE(io.Aborting);
            EXPECT_NE(io.LastError().find(c.said), std::string::npos) << io.LastError();
        }
    }
    EXPECT_EQ(origin.Requests().size(), 1u); // the refused one never reached it
    for (const std::string& head : origin.Requests())
        EXPECT_EQ(head.find("uthorization"), std::string::npos) << head;
    std::remove(conf.c_str());
}

} // namespace

} // namespace http_external_test
