// seltrix-chart sweep: the rows seltrix-filter --stat prints and the rows
// saved from the batch dialog's memo drawn as charts; files without rows and
// bad options refused with no picture left behind.
#include "tooltest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace sxtest::seltrix_chart_sweep_test {
namespace {

class SeltrixChartSweep : public ToolTest {
protected:
    SeltrixChartSweep() : ToolTest("seltrix_chart_sweep") {}
    // The PNG's width and height from its IHDR chunk.
    static std::string PngSize(const std::string& bytes) {
        if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return "not a PNG";
        auto be = [&](size_t at) {
            return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
                   uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
        };
        return std::to_string(be(16)) + "x" + std::to_string(be(20));
    }
};

TEST_F(SeltrixChartSweep, StatRowsAndMemoRowsDrawn) {
    // A sweep of beta as a script runs it: one filter run per value.
    ASSERT_EQ(Tool("--noise impulsive " + In() + " " + File("noisy.bmp") + " 7 0.2 0.2").status, 0);
    std::string rows;
    for (const char* beta : {"1", "2"}) {
        const ToolRun r = Tool("DPA1st2Steps " + File("noisy.bmp") + " " + Out() + " --stat " + In() + " 2 1 " + beta +
                               " 1 1");
        ASSERT_EQ(r.status, 0) << r.err;
        rows += r.out;
    }
    std::ofstream(File("stat.txt")) << rows;
    // The same rows as the memo holds them: a title and the header first.
    std::string memo = "DPA_1st 2 Steps\nBeta;Alpha;iter;NMSE;RMSE;SNR;PSNR;NCD\n";
    for (size_t at = 0, nl; (nl = rows.find('\n', at)) != std::string::npos; at = nl + 1)
        if (rows.compare(at, 3, "DPA") != 0) memo += rows.substr(at, nl - at + 1);
    std::ofstream(File("memo.txt")) << memo;

    const struct {
        const char* what;
        std::string rows, options, out, size;
        bool notice; // the time lines of seltrix-filter are named as no rows
    } cases[] = {
        {"--stat rows", "stat.txt", "", "psnr.png", "600x400", true},
        {"--stat rows, parameters named", "stat.txt", "--params Beta,Alpha", "named.png", "600x400", true},
        {"memo rows, NCD, a size", "memo.txt", "--measure ncd --size 320x240", "ncd.png", "320x240", false},
        {"memo rows", "memo.txt", "", "memo.png", "600x400", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun r = Chart("sweep " + File(c.rows) + " " + c.options + " --png " + File(c.out));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("are no rows") != std::string::npos, c.notice) << r.err;
        EXPECT_EQ(PngSize(Slurp(File(c.out))), c.size);
    }
    // Named as in the memo's header, the stat rows give the memo's picture
    // but for the title; another measure another picture.
    EXPECT_NE(Slurp(File("named.png")), Slurp(File("psnr.png"))) << "the parameter's name on the axis";
    EXPECT_NE(Slurp(File("memo.png")), Slurp(File("named.png"))) << "the title";
    ASSERT_EQ(Chart("sweep " + File("memo.txt") + " --measure NCD --png " + File("ncd600.png")).status, 0);
    EXPECT_NE(Slurp(File("ncd600.png")), Slurp(File("memo.png")));
}

// Rows that cannot be drawn are named by line; lines past what a chart can
// tell apart are left out with a word: the picture is still made.
TEST_F(SeltrixChartSweep, RefusedRowsAndLinesLeftOutAreTold) {
    std::string passes = "Beta;iter;NMSE;RMSE;SNR;PSNR;NCD\n";
    for (int p = 1; p <= 65; ++p) passes += "1; " + std::to_string(p) + ";1;2;3;4;5\n";
    const struct {
        const char* what;
        std::string rows;
        std::string said;
    } cases[] = {
        {"a value beyond the range", "Beta;iter;NMSE;RMSE;SNR;PSNR;NCD\n1; 1;1;2;3;4;5\n2; 1;1;2;3;1E20;5\n",
         "rows.txt line 3 refused: PSNR is 1E20, beyond -1e15..1e15\n"},
        {"a field short", "1; 1;1;2;3;4;5\n2; 1;1;2;3;4\n", "rows.txt line 2 refused: 6 fields where a row has 7\n"},
        {"65 passes", passes, "Only the first 64 of 65 lines are drawn: sweep fewer passes.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(File("rows.txt"), std::ios::binary) << c.rows;
        std::filesystem::remove(File("out.png"));
        const ToolRun r = Chart("sweep " + File("rows.txt") + " --png " + File("out.png"));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("are no rows"), std::string::npos) << "refused rows are not counted twice\n" << r.err;
        EXPECT_EQ(PngSize(Slurp(File("out.png"))), "600x400");
    }
}

TEST_F(SeltrixChartSweep, BadInputIsRefused) {
    std::ofstream(File("words.txt")) << "no rows here\n";
    std::ofstream(File("rows.txt")) << "1; 1; 1;1.0;2.0;3.0;4.0;5.0\n";
    const struct {
        const char* what;
        std::string args;
        int status;
        const char* said;
    } cases[] = {
        {"no such file", "missing.txt --png OUT", 1, "missing.txt"},
        {"no rows", "words.txt --png OUT", 1, "holds no rows"},
        {"a measure the rows lack", "rows.txt --measure MAE --png OUT", 2, "usage"},
        {"names for other columns", "rows.txt --params Beta --png OUT", 1, "--params names 1 columns; the rows have 2"},
        {"no output", "rows.txt", 2, "usage"},
        {"two outputs", "rows.txt --png OUT --bmp OUT", 2, "usage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string args = File("") + c.args;
        for (size_t at; (at = args.find("OUT")) != std::string::npos;) args.replace(at, 3, File("out.png"));
        const ToolRun r = Chart("sweep " + args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(File("out.png"))) << "no output file";
    }
}

} // namespace
} // namespace sxtest::seltrix_chart_sweep_test
