// seltrix-chart sample: a chart of one series of a registered type, flat and
// in 3D, read back by an outside tool; bad arguments refused.
#include "tooltest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace seltrix_chart_sample_test {

using namespace sxtest;

// Runs the tool's sample command through one helper and judges each run by its exit status, its
// error text and the picture file. One test draws from four accepted argument lists and measures
// the result with identify; the other feeds in a table of refused ones and expects no picture.
class SeltrixChartSample : public ToolTest {
protected:
    SeltrixChartSample() : ToolTest("seltrix_chart_sample") {}
    ToolRun Sample(const std::string& args) const { return Chart("sample " + args); }
};

TEST_F(SeltrixChartSample, EachTypeFlatAndIn3DReadBack) {
    const bool identify = std::system("command -v identify >/dev/null") == 0;
    for (const std::string args : {"Bar", "Bar --3d", "'Fast Line' --3d", "'Horizontal Bar' --3d"}) {
        SCOPED_TRACE(args);
        const std::string png = File("sample.png");
        // Each round writes the same sample.png, so the last one goes first; otherwise the
        // existence check could pass on an old picture.
        std::filesystem::remove(png);
        const ToolRun r = Sample(args + " --png " + png);
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_TRUE(std::filesystem::exists(png));
        if (!identify) continue;
        const std::string size = File("size.txt");
        // Error text goes into the same file as the size, so a failing identify shows up in the
        // comparison.
        std::system(("identify -format '%wx%h' " + png + " >" + size + " 2>&1").c_str());
        EXPECT_EQ(Slurp(size), "600x400");
    }
}

TEST_F(SeltrixChartSample, BadArgumentsAreRefused) {
    const struct {
        const char* what;
        std::string args;
        int status;
        const char* said;
    } cases[] = {
        {"unknown type", "Pie3000 --png OUT", 1, "no series type 'Pie3000' (types: Line, Bar"},
        {"no output", "Bar --3d", 2, "usage"},
        {"two types", "Bar 'Fast Line' --png OUT", 2, "usage"},
        {"unknown option", "Bar --4d --png OUT", 2, "usage"},
        {"no type", "--png OUT", 2, "usage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string args = c.args;
        // A row without OUT, such as "Bar --3d", must skip the replace, which throws when given
        // npos.
        if (const size_t at = args.find("OUT"); at != std::string::npos) args.replace(at, 3, File("out.png"));
        const ToolRun r = Sample(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(File("out.png")));
    }
}

} // namespace seltrix_chart_sample_test
