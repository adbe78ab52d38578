// Shared fixture of the command-line driver tests: a 6 x 4 BMP in a
// directory of its own, and the drivers run with their output captured.
#pragma once

#include "core/pxbitmap.h"
#include "io/imagingio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace sxtest {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, just as an empty one does.
inline std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct ToolRun {
    // Stays apart from real exit codes, which run from 0 to 255.
    int status = -1;
    std::string out, err;
};

class ToolTest : public ::testing::Test {
protected:
    // The process id keeps test processes running side by side out of each other's directory.
    explicit ToolTest(const std::string& name) : dir_(fs::path(::testing::TempDir()) / (name + std::to_string(::getpid()))) {}
    void SetUp() override {
        fs::create_directories(dir_);
        sx::TPxBitmap b;
        b.Allocate(6, 4, sx::Pixel24RGB);
        // A row is 6 pixels of 3 bytes. Values wrap at 256: the last byte, 17 x 11 + 3 x 40 = 307,
        // is stored as 51.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 18; ++x) b.Scanline(y)[x] = static_cast<uint8_t>(x * 11 + y * 40);
        sx::TImagingIO io;
        io.AttachPxBitmap(&b);
        io.SaveToFile(In());
        // A fatal failure here makes the framework skip the test body.
        ASSERT_FALSE(io.Aborting) << io.LastError();
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string In() const { return (dir_ / "in.bmp").string(); }
    std::string Out() const { return (dir_ / "out.bmp").string(); }
    // The shell splits and expands args, so the caller quotes where needed. Each run overwrites
    // the previous capture.
    ToolRun Tool(const std::string& args) const {
        const std::string out = (dir_ / "stdout.txt").string(), err = (dir_ / "stderr.txt").string();
        const int raw = std::system((std::string(SELTRIX_FILTER_BIN) + " " + args + " >" + out + " 2>" + err).c_str());
        // The raw value is a wait status: exit code 2 must be unpacked from it.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
    }
    std::string File(const std::string& name) const { return (dir_ / name).string(); }
#ifdef SELTRIX_CHART_BIN
    // Has capture files of its own, so a filter run's files survive it.
    ToolRun Chart(const std::string& args) const {
        const std::string out = File("chart_out.txt"), err = File("chart_err.txt");
        const int raw = std::system((std::string(SELTRIX_CHART_BIN) + " " + args + " >" + out + " 2>" + err).c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
    }
#endif
    fs::path dir_;
};

} // namespace sxtest
