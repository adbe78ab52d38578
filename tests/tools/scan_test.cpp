// seltrix-filter --scan from the SANE test scanner, as a user scans: the
// same pixels as scanimage with the same options, and a clear failure for a
// device that is not there.
#include "../io/iotest.h"
#include "../io/scan/sanetest.h"
#include "tooltest.h"

namespace {

using namespace sxtest;

// The scanner configuration is a member, so it is set up before the test body runs the tool and
// stays until the test ends.
class ScanToolTest : public ToolTest {
protected:
    ScanToolTest() : ToolTest("sx_scan_") {}
    sanetest::TSaneConfig sane{"tool_"};
};

} // namespace

TEST_F(ScanToolTest, WritesScanimagesPixels) {
    // The expected pixels come from scanimage itself, so without it there is nothing to compare
    // with.
    if (!sanetest::HaveScanimage()) GTEST_SKIP() << "scanimage is not installed";
    // Each case is one scan written in both syntaxes. The second also gives the mode in lower
    // case, and sets the right edge with br-x where scanimage takes a width; the two agree when
    // the scan starts at the left edge.
    const struct {
        std::string ours, theirs;
    } cases[] = {
        {"mode=Color resolution=75 test-picture=\"Color pattern\"", "--mode Color --resolution 75 --test-picture 'Color pattern'"},
        {"mode=gray depth=1 resolution=50 test-picture=Grid br-x=30", "--mode Gray --depth 1 --resolution 50 --test-picture Grid -x 30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ours);
        const std::string png = (dir_ / "scan.png").string();
        const ToolRun r = Tool("--scan test:0 " + png + " " + c.ours);
        ASSERT_EQ(r.status, 0) << r.err;
        sanetest::TRgbImage want;
        ASSERT_TRUE(sanetest::Scanimage("test:0", c.theirs, dir_, want));
        sx::TImagingIO io;
        io.LoadFromFile(png);
        ASSERT_FALSE(io.Aborting) << io.LastError();
        EXPECT_EQ(io.GetPxBitmap()->GetWidth(), want.width);
        EXPECT_EQ(io.GetPxBitmap()->GetHeight(), want.height);
        // The sizes are compared first, since equal pixel data alone would not show a wrong width.
        EXPECT_TRUE(iotest::Pixels(*io.GetPxBitmap()) == want.px);
    }
}

TEST_F(ScanToolTest, FailuresExitNonZeroWithTheReason) {
    // Status 1 stands for a device or value that is refused, status 2 for a command line that
    // cannot be read as written. In neither case may an output file appear.
    const struct {
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        {"nosuch:0 " + Out(), 1, "Invalid argument"},
        {"test:0 " + Out() + " resolution=high", 1, "option 'resolution': 'high' is not a valid value"},
        {"test:0 " + Out() + " resolution", 2, "'resolution' is not OPTION=VALUE"},
        {"test:0", 2, "usage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun r = Tool("--scan " + c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(Out()));
    }
}
