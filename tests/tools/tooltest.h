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
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace sxtest {

namespace fs = std::filesystem;

inline std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct ToolRun {
    int status = -1;
    std::string out, err;
};

class ToolTest : public ::testing::Test {
protected:
    explicit ToolTest(const std::string& name) : dir_(fs::path(::testing::TempDir()) / (name + std::to_string(::getpid()))) {}
    void SetUp() override {
        fs::create_directories(dir_);
        sx::TPxBitmap b;
        b.Allocate(6, 4, sx::Pixel24RGB);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 18; ++x) b.Scanline(y)[x] = static_cast<uint8_t>(x * 11 + y * 40);
        sx::TImagingIO io;
        io.AttachPxBitmap(&b);
        io.SaveToFile(In());
        ASSERT_FALSE(io.Aborting) << io.LastError();
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string In() const { return (dir_ / "in.bmp").string(); }
    std::string Out() const { return (dir_ / "out.bmp").string(); }
    ToolRun Tool(const std::string& args) const {
        const std::string out = (dir_ / "stdout.txt").string(), err = (dir_ / "stderr.txt").string();
        const int raw = std::system((std::string(SELTRIX_FILTER_BIN) + " " + args + " >" + out + " 2>" + err).c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
    }
    std::string File(const std::string& name) const { return (dir_ / name).string(); }
#ifdef SELTRIX_CHART_BIN
    ToolRun Chart(const std::string& args) const {
        const std::string out = File("chart_out.txt"), err = File("chart_err.txt");
        const int raw = std::system((std::string(SELTRIX_CHART_BIN) + " " + args + " >" + out + " 2>" + err).c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
    }
#endif

    // Runs each call (its arguments) through one seltrix-filter --batch.
    std::vector<ToolRun> Batch(const std::vector<std::vector<std::string>>& calls) const {
        const std::string file = (dir_ / "calls.batch").string();
        {
            std::ofstream f(file, std::ios::binary);
            for (const auto& call : calls) {
                for (size_t i = 0; i < call.size(); ++i) f << (i ? "\t" : "") << call[i];
                f << "\n";
            }
        }
        const ToolRun all = Tool("--batch " + file);
        EXPECT_EQ(all.status, 0) << all.err;
        std::vector<ToolRun> runs;
        std::istringstream lines(all.out);
        for (std::string line; std::getline(lines, line);)
            runs.push_back({std::stoi(JsonField(line, "status")), JsonField(line, "stdout"), JsonField(line, "stderr")});
        EXPECT_EQ(runs.size(), calls.size()) << all.out;
        return runs;
    }
    fs::path dir_;

private:
    // The value of "name" in one line of --batch output: a number or a string
    // (unescaped).
    static std::string JsonField(const std::string& line, const std::string& name) {
        size_t at = line.find("\"" + name + "\": ");
        if (at == std::string::npos) return {};
        at += name.size() + 4;
        if (line[at] != '"') return line.substr(at, line.find_first_of(",}", at) - at);
        std::string value;
        for (++at; at < line.size() && line[at] != '"'; ++at) {
            if (line[at] != '\\') {
                value += line[at];
                continue;
            }
            const char c = line[++at];
            if (c == 'n') value += '\n';
            else if (c == 't') value += '\t';
            else if (c == 'u') {
                value += static_cast<char>(std::stoi(line.substr(at + 1, 4), nullptr, 16));
                at += 4;
            } else value += c;
        }
        return value;
    }
};

} // namespace sxtest
