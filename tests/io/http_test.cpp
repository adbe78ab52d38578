// Loading "http://" addresses: one GET, the content decides the format, and
// every failed transfer ends with Aborting and a message naming the cause.
#include "httpserver.h"
#include "iotest.h"

#include "io/imagingio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <utility>

// Helpers keep to this file when test files are compiled together.
namespace http_test {

using namespace sx;
using namespace iotest;

namespace {

// The process's peak resident size since the last reset, from its own counters.
int64_t PeakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    int64_t kb = 0;
    while (status >> key)
        if (key == "VmHWM:" && status >> kb) return kb * 1024;
    return 0;
}
void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

TEST(HttpAddress, LibcurlsParserReadsIt) {
    struct Case {
        const char* url;
        bool ok;
        const char* user;
        const char* host;
        int port;
        const char* path;
    } cases[] = {
        {"http://example.org/a.png", true, "", "example.org", 80, "/a.png"},
        {"HTTP://example.org:8080/x/y.jpg?s=1", true, "", "example.org", 8080, "/x/y.jpg?s=1"},
        {"http://example.org:/x", true, "", "example.org", 80, "/x"},
        // The login names no host: the request goes to the one after "@".
        {"http://ann:s3cret@example.org:8080/a.png", true, "ann", "example.org", 8080, "/a.png"},
        {"http://[::1]:8080/a.png", true, "", "[::1]", 8080, "/a.png"},
        {"http://example.org:abc/x", false, "", "", 0, ""}, // a port that is no number
        {"http://example.org", false, "", "", 0, ""},
        {"http://example.org:8080", false, "", "", 0, ""},
        {"http://example.org?a=/b", false, "", "", 0, ""},
        {"https://example.org/a.png", false, "", "", 0, ""},
        {"ftp://example.org/a.png", false, "", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        THttpAddress a;
        std::string error;
        ASSERT_EQ(ParseHttpAddress(c.url, a, error), c.ok) << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(a.user, c.user);
        EXPECT_EQ(a.host, c.host);
        EXPECT_EQ(a.port, c.port);
        EXPECT_EQ(a.path, c.path);
    }
}

// Any "scheme://" name is an address; titles and messages show it without
// the password of its login, other names as they are.
TEST(HttpAddress, AddressesAndWhatTheyShow) {
    const struct {
        const char* name;
        bool address;
        const char* shown;
    } cases[] = {
        {"http://ann:s3cret@example.org:8080/a.png", true, "http://ann@example.org:8080/a.png"},
        {"HTTPS://ann:@example.org/a.png", true, "HTTPS://ann@example.org/a.png"},
        {"http://ann@example.org/a.png", true, "http://ann@example.org/a.png"},
        {"http://ann:p@ss@example.org/x", true, "http://ann@example.org/x"},
        {"http://example.org/a:b@c.png", true, "http://example.org/a:b@c.png"}, // the path's "@" is no login
        {"http://ann:s3cret@example.org", true, "http://ann@example.org"},
        {"svn+ssh://u:p@h/r", true, "svn+ssh://u@h/r"},
        {"file:///tmp/a.png", true, "file:///tmp/a.png"},
        {"/tmp/user:pw@host/a.png", false, "/tmp/user:pw@host/a.png"},
        {"c://a.png", false, "c://a.png"},
        {"1http://a/b", false, "1http://a/b"},
        {"pictures/http://a.png", false, "pictures/http://a.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsAddress(c.name), c.address);
        EXPECT_EQ(AddressWithoutPassword(c.name), c.shown);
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
        {server_.Url("/silent"), "time-out: the server sent less than 1024 bytes in 1 s", 1},
        {server_.Url("/endless"), "passes 1048576 bytes", 1},
        {server_.Url("/text"), "", 1}, // the content test finds no format
        {"http://127.0.0.1:" + std::to_string(server_.Port()), "no \"/\" after the host", 0},
        {"http://127.0.0.1:x" + std::to_string(server_.Port()) + "/photo.jpg", "cannot be read", 0},
        {https, "only \"http://\"", 0},
        // The password of a login shows in no message.
        {"http://ann:s3cret@127.0.0.1:" + std::to_string(server_.Port()) + "/gone",
         "Cannot load \"http://ann@127.0.0.1:", 1},
        {"http://ann:s3cret@127.0.0.1:" + std::to_string(server_.Port()), "Cannot load \"http://ann@127.0.0.1:", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const size_t before = server_.Requests().size();
        TImagingIO io;
        io.FHttpLimits.lowSpeedSeconds = 1;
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
            EXPECT_EQ(io.LastError().find("s3cret"), std::string::npos) << io.LastError();
        }
    }
    IOMaxImageBytes = cap;

    // LoadFromFile hands "http://" names (any case) to the loader, and every
    // other address too, which it refuses as it refuses a redirect to one.
    TImagingIO io;
    io.LoadFromFile("HTTP://127.0.0.1:" + std::to_string(server_.Port()) + "/photo.jpg");
    ASSERT_FALSE(io.Aborting) << io.LastError();
    EXPECT_EQ(Pixels(*io.GetPxBitmap()), Pixels(want));
    for (const std::string& other : {https, std::string("file:///tmp/a.png"), std::string("ftp://ann:pw@h/a.png")}) {
        SCOPED_TRACE(other);
        TImagingIO refused;
        refused.LoadFromFile(other);
        EXPECT_TRUE(refused.Aborting);
        EXPECT_EQ(refused.LastError(),
                  "Cannot load \"" + AddressWithoutPassword(other) + "\": only \"http://\" addresses are loaded");
    }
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

// Servers that drip, announce too much, never end or send a large error
// page: each transfer ends within its limit with its message, holding no
// more than the 64 MB a body may keep in memory (peak below 600 MB, read
// from the process's own counters).
TEST_F(HttpLoad, HostileServersEndInTimeAndMemory) {
    server_.Route("/drip", THttpRoute::Drip, 200, std::string(5000, 'x')); // 50 bytes a second
    server_.Route("/overlong", THttpRoute::Overlong);
    server_.Route("/endless", THttpRoute::Endless);
    server_.Route("/missing", THttpRoute::Endless, 404);
    constexpr int64_t MiB = int64_t(1) << 20;
    const int64_t cap = IOMaxImageBytes;
    struct Case {
        const char* path;
        int64_t cap;     // the size limit of the test (0: the program's own)
        const char* said;
        int64_t maxPeak; // growth of the peak resident size
        bool timed;      // ends within its limit (the endless body ends at the cap, however fast it comes)
    } cases[] = {
        {"/drip", 0, "time-out: the server sent less than 1024 bytes in 1 s", 64 * MiB, true},
        {"/overlong", 0, "passes 2147483648 bytes", 64 * MiB, true},
        // Past the first 64 MB the body goes to a temporary file: an endless
        // one fills the whole 2 GiB of the program's own limit there. (The
        // sanitizers keep up to 256 MB of freed blocks resident.)
        {"/endless", 0, "passes 2147483648 bytes", 600 * MiB, false},
        {"/missing", 0, "status 404", 64 * MiB, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.cap) IOMaxImageBytes = c.cap;
        TImagingIO io;
        io.FHttpLimits.lowSpeedSeconds = 1;
        ResetPeakResident();
        const int64_t before = PeakResidentBytes(); // what the process holds now
        const auto start = std::chrono::steady_clock::now();
        io.LoadFromURL(server_.Url(c.path));
        const auto took = std::chrono::steady_clock::now() - start;
        const int64_t grown = PeakResidentBytes() - before;
        IOMaxImageBytes = cap;
        if (c.timed) {
            EXPECT_LT(took, std::chrono::seconds(8));
        }
        EXPECT_TRUE(io.Aborting);
        EXPECT_NE(io.LastError().find(c.said), std::string::npos) << io.LastError();
        EXPECT_LT(grown, c.maxPeak);
        EXPECT_LT(grown, 600 * MiB);
    }
}

// A body past what is held in memory goes to a temporary file without a
// name and loads from there; a 3 GiB one (the limit raised past it) arrives
// whole in bounded memory and leaves no file. A temporary file that cannot
// be made ends the load with its message; a body of just the bytes held
// needs none.
TEST_F(HttpLoad, LongBodiesGoToAnUnnamedTemporaryFile) {
    constexpr int64_t MiB = int64_t(1) << 20;
    server_.Route("/long", THttpRoute::Long, 200, "", "", 3 * 1024 * MiB);
    const std::string tmp = ::testing::TempDir() + "http_spool_" + std::to_string(::getpid());
    std::filesystem::create_directories(tmp);
    const char* saved = std::getenv("TMPDIR");
    const std::string before = saved ? saved : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);
    TPxBitmap want;
    {
        TImagingIO io;
        io.AttachPxBitmap(&want);
        io.LoadFromFile(Fixture("png", "rgb8.png"));
        ASSERT_FALSE(io.Aborting) << io.LastError();
    }
    {
        TImagingIO io;
        io.FHttpLimits.memoryBytes = 100;
        io.LoadFromURL(server_.Url("/photo.jpg"));
        ASSERT_FALSE(io.Aborting) << io.LastError();
        EXPECT_EQ(Pixels(*io.GetPxBitmap()), Pixels(want));
    }
    {
        const int64_t cap = IOMaxImageBytes;
        IOMaxImageBytes = 4 * 1024 * MiB;
        TImagingIO io;
        ResetPeakResident();
        const int64_t held = PeakResidentBytes();
        io.LoadFromURL(server_.Url("/long"));
        const int64_t grown = PeakResidentBytes() - held;
        IOMaxImageBytes = cap;
        EXPECT_TRUE(io.Aborting);
        EXPECT_EQ(io.LastError(), "Unknown image format"); // no format begins with "xxx"
        EXPECT_LT(grown, 600 * MiB);
    }
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
    ::setenv("TMPDIR", (tmp + "/gone").c_str(), 1);
    {
        TImagingIO io;
        io.FHttpLimits.memoryBytes = 100;
        io.LoadFromURL(server_.Url("/photo.jpg"));
        EXPECT_TRUE(io.Aborting);
        EXPECT_NE(io.LastError().find("the download cannot be kept: Cannot create a temporary file in \"" + tmp +
                                      "/gone/\""),
                  std::string::npos)
            << io.LastError();
    }
    // A body of exactly the bytes held in memory stays there, so the missing
    // folder does not matter; a byte less held and it does.
    const int64_t body = static_cast<int64_t>(png_.size());
    for (const auto& [memory, loads] : {std::pair{body, true}, std::pair{body - 1, false}}) {
        SCOPED_TRACE(memory);
        TImagingIO io;
        io.FHttpLimits.memoryBytes = memory;
        io.LoadFromURL(server_.Url("/photo.jpg"));
        EXPECT_EQ(io.Aborting, !loads) << io.LastError();
    }
    if (saved) ::setenv("TMPDIR", before.c_str(), 1);
    else ::unsetenv("TMPDIR");
    std::filesystem::remove_all(tmp);
}

// A login in the address goes to its host alone, not to the host a redirect
// names; an IPv6 literal reaches the server on ::1.
TEST_F(HttpLoad, TheLoginGoesToItsHostOnly) {
    THttpTestServer other;
    other.Route("/photo.jpg", THttpRoute::Body, 200, std::string(png_.begin(), png_.end()));
    server_.Route("/away", THttpRoute::Body, 302, "", "Location: " + other.Url("/photo.jpg") + "\r\n");
    const std::string login = "http://ann:s3cret@127.0.0.1:" + std::to_string(server_.Port());
    const std::string basic = "\r\nAuthorization: Basic YW5uOnMzY3JldA==";
    for (const char* path : {"/photo.jpg", "/away"}) {
        SCOPED_TRACE(path);
        const size_t seen = server_.Requests().size();
        TImagingIO io;
        io.LoadFromURL(login + path);
        ASSERT_FALSE(io.Aborting) << io.LastError();
        EXPECT_EQ(io.Params.FFileType, iffPNG);
        const auto requests = server_.Requests();
        ASSERT_EQ(requests.size(), seen + 1);
        EXPECT_NE(requests.back().find(basic), std::string::npos) << requests.back();
        EXPECT_NE(requests.back().find("\r\nHost: 127.0.0.1:" + std::to_string(server_.Port())), std::string::npos);
    }
    ASSERT_EQ(other.Requests().size(), 1u);
    EXPECT_EQ(other.Requests()[0].find("Authorization"), std::string::npos) << other.Requests()[0];

    THttpTestServer six(true);
    if (six.Port() == 0) GTEST_SKIP() << "no IPv6 loopback";
    six.Route("/photo.jpg", THttpRoute::Body, 200, std::string(png_.begin(), png_.end()));
    TImagingIO io;
    io.LoadFromURL("http://[::1]:" + std::to_string(six.Port()) + "/photo.jpg");
    ASSERT_FALSE(io.Aborting) << io.LastError();
    EXPECT_EQ(io.Params.FFileType, iffPNG);
    EXPECT_EQ(six.Requests().size(), 1u);
}

} // namespace

} // namespace http_test
