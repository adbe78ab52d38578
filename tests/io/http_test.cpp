// Loading "http://" addresses: one GET, the content decides the format, and
// every failed transfer ends with Aborting and a message naming the cause.
#include "httpserver.h"
#include "iotest.h"

#include "io/imagingio.h"

#include <gtest/gtest.h>

using namespace sx;
using namespace iotest;

namespace {

TEST(HttpAddress, SplitsHostPortAndPath) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        int port;
        const char* path;
    } cases[] = {
        {"http://example.org/a.png", true, "example.org", 80, "/a.png"},
        {"HTTP://example.org:8080/x/y.jpg?s=1", true, "example.org", 8080, "/x/y.jpg?s=1"},
        {"http://example.org:abc/x", true, "example.org", 80, "/x"}, // a port that is no number
        {"http://example.org:/x", true, "example.org", 80, "/x"},
        {"http://example.org", false, "", 0, ""},
        {"http://example.org:8080", false, "", 0, ""},
        {"https://example.org/a.png", false, "", 0, ""},
        {"ftp://example.org/a.png", false, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        THttpAddress a;
        ASSERT_EQ(SplitHttpAddress(c.url, a), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(a.host, c.host);
        EXPECT_EQ(a.port, c.port);
        EXPECT_EQ(a.path, c.path);
    }
}

class HttpLoad : public ::testing::Test {
protected:
    void SetUp() override {
        png_ = FileBytes(Fixture("png", "rgb8.png"));
        server_.Route("/photo.jpg", THttpRoute::Body, 200, std::string(png_.begin(), png_.end()));
    }
    Bytes png_;
    THttpTestServer server_;
};

TEST_F(HttpLoad, TheContentDecidesAndFailuresNameTheirCause) {
    const std::string https = "https://127.0.0.1:" + std::to_string(server_.Port()) + "/photo.jpg";
    server_.Route("/gone", THttpRoute::Body, 404, "not here");
    server_.Route("/broken", THttpRoute::Body, 500, "oops");
    server_.Route("/moved", THttpRoute::Body, 302, "", "Location: /photo.jpg\r\n");
    server_.Route("/secure", THttpRoute::Body, 301, "", "Location: " + https + "\r\n");
    server_.Route("/silent", THttpRoute::Silent);
    server_.Route("/endless", THttpRoute::Endless);
    server_.Route("/text", THttpRoute::Body, 200, "no image here");
    TPxBitmap want;
    {
        TImagingIO io;
        io.AttachPxBitmap(&want);
        io.LoadFromFile(Fixture("png", "rgb8.png"));
        ASSERT_FALSE(io.Aborting) << io.LastError();
    }
    const int64_t cap = IOMaxImageBytes;
    IOMaxImageBytes = 1 << 20;
    struct Case {
        std::string url;
        const char* said; // nullptr: loads the picture
        int requests;     // the server's count
    } cases[] = {
        {server_.Url("/photo.jpg"), nullptr, 1},
        {server_.Url("/moved"), nullptr, 2},
        {server_.Url("/gone"), "status 404", 1},
        {server_.Url("/broken"), "status 500", 1},
        {server_.Url("/secure"), "only \"http://\"", 1},
        {server_.Url("/silent"), "sent nothing for 300 ms", 1},
        {server_.Url("/endless"), "passes 1048576 bytes", 1},
        {server_.Url("/text"), "", 1}, // the content test finds no format
        {"http://127.0.0.1:" + std::to_string(server_.Port()), "no \"/\" after the host", 0},
        {https, "only \"http://\"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const size_t before = server_.Requests().size();
        TImagingIO io;
        io.FHttpLimits.stallTimeoutMs = 300;
        int finished = 0;
        io.OnFinishWork = [&](TImagingIO*) { ++finished; };
        const auto start = std::chrono::steady_clock::now();
        io.LoadFromURL(c.url);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(server_.Requests().size() - before, static_cast<size_t>(c.requests));
        if (!c.said) {
            ASSERT_FALSE(io.Aborting) << io.LastError();
            EXPECT_EQ(io.Params.FFileType, iffPNG);
            EXPECT_EQ(Pixels(*io.GetPxBitmap()), Pixels(want));
        } else {
            EXPECT_TRUE(io.Aborting);
            EXPECT_NE(io.LastError().find(c.said), std::string::npos) << io.LastError();
        }
    }
    IOMaxImageBytes = cap;

    // LoadFromFile hands "http://" names (any case) to the loader.
    TImagingIO io;
    io.LoadFromFile("HTTP://127.0.0.1:" + std::to_string(server_.Port()) + "/photo.jpg");
    ASSERT_FALSE(io.Aborting) << io.LastError();
    EXPECT_EQ(Pixels(*io.GetPxBitmap()), Pixels(want));
}

// The proxy gets the request and the login; the server sees neither.
TEST_F(HttpLoad, ProxyCredentialsGoToTheProxyOnly) {
    THttpTestServer proxy;
    proxy.Route("/photo.jpg", THttpRoute::Body, 200, std::string(png_.begin(), png_.end()));
    TImagingIO io;
    io.FProxyAddress = "127.0.0.1:" + std::to_string(proxy.Port());
    io.FProxyUser = "ann";
    io.FProxyPassword = "s3cret";
    io.LoadFromURL(server_.Url("/photo.jpg"));
    ASSERT_FALSE(io.Aborting) << io.LastError();
    EXPECT_EQ(io.Params.FFileType, iffPNG);
    EXPECT_TRUE(server_.Requests().empty());
    const auto seen = proxy.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].rfind("GET " + server_.Url("/photo.jpg") + " HTTP/1.1\r\n", 0), 0u) << seen[0];
    EXPECT_NE(seen[0].find("\r\nProxy-Authorization: Basic YW5uOnMzY3JldA==\r\n"), std::string::npos) << seen[0];
    EXPECT_EQ(seen[0].find("\r\nAuthorization:"), std::string::npos) << seen[0];
}

// Aborting set by a progress handler ends the transfer; progress is
// reported while the length is known.
TEST_F(HttpLoad, AbortingFromTheProgressHandlerStopsTheTransfer) {
    server_.Route("/slow", THttpRoute::Drip, 200, std::string(500, 'x')); // 10 s in full
    TImagingIO io;
    std::vector<int> percents;
    io.OnProgress = [&](void*, int percent) {
        percents.push_back(percent);
        if (percent > 0 && percent < 100) io.Aborting = true;
    };
    const auto start = std::chrono::steady_clock::now();
    io.LoadFromURL(server_.Url("/slow"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(io.Aborting);
    EXPECT_NE(io.LastError().find("stopped"), std::string::npos) << io.LastError();
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100); // the finish event
}

} // namespace
