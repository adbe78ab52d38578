// The build's version: the script the build runs at every build, on scratch
// checkouts of each state, and what the tools print of it.
#include "tooltest.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <regex>
#include <string>

namespace sxtest::version_test {
namespace {

class BuildVersion : public ToolTest {
protected:
    BuildVersion() : ToolTest("sx_version_") {}
    // The command's output, trailing newlines cut; the test fails when it fails.
    std::string Shell(const std::string& command) const {
        const std::string log = File("shell.txt");
        const int raw = std::system(("{ " + command + "; } >" + log + " 2>&1").c_str());
        std::string said = Slurp(log);
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << command << "\n" << said;
        while (!said.empty() && said.back() == '\n') said.pop_back();
        return said;
    }
    std::string Git(const fs::path& repo, const std::string& args) const {
        return Shell("git -C '" + repo.string() + "' -c user.name=t -c user.email=t@t " + args);
    }
    // What the script makes of the tree at source: the version, and the file
    // it writes for the programs.
    std::string Version(const fs::path& source) const {
        Shell(std::string(SELTRIX_CMAKE) + " -DSOURCE_DIR='" + source.string() + "' -DVERSION=" + SELTRIX_VERSION +
              " -DTEXT_OUT='" + File("version.txt") + "' -DCPP_OUT='" + File("version.cpp") + "' -P " +
              SELTRIX_SOURCE_DIR "/cmake/BuildVersion.cmake");
        std::string text = Slurp(File("version.txt"));
        EXPECT_NE(Slurp(File("version.cpp")).find("\"" + text.substr(0, text.size() - 1) + "\""), std::string::npos);
        return text.substr(0, text.size() - 1);
    }
};

TEST_F(BuildVersion, CommitAndChangesOfTheCheckout) {
    if (std::system("git --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no git: only exports can be built here";
    const std::string release = SELTRIX_VERSION;
    const fs::path repo = dir_ / "repo";
    fs::create_directories(repo / "src");
    std::ofstream(repo / "src" / "a.cpp") << "one\n";
    // An export: no git at all.
    EXPECT_EQ(Version(repo), release);
    Git(repo, "init -q");
    Git(repo, "add -A");
    Git(repo, "commit -q -m one");
    const auto commit = [&] { return Git(repo, "rev-parse --short=7 HEAD"); };
    const struct {
        const char* state;
        std::function<void()> make;
        bool dirty;
    } states[] = {
        {"clean", [] {}, false},
        // Build output and notes beside the sources are no change.
        {"an untracked file", [&] { std::ofstream(repo / "notes.txt") << "x"; }, false},
        {"a tracked file edited", [&] { std::ofstream(repo / "src" / "a.cpp") << "two\n"; }, true},
        {"the edit staged", [&] { Git(repo, "add src/a.cpp"); }, true},
        {"the edit committed", [&] { Git(repo, "commit -q -m two"); }, false},
        {"a tracked file removed", [&] { fs::remove(repo / "src" / "a.cpp"); }, true},
    };
    for (const auto& s : states) {
        SCOPED_TRACE(s.state);
        s.make();
        EXPECT_EQ(Version(repo), release + "+g" + commit() + (s.dirty ? "+dirty" : ""));
    }
    // An export unpacked inside another checkout takes nothing from it.
    EXPECT_EQ(Version(repo / "src"), release);
}

// Each build runs the script: a version that did not change leaves the
// programs' file as it was, so that nothing is compiled or linked again.
TEST_F(BuildVersion, AnUnchangedVersionLeavesTheFileAlone) {
    const fs::path cpp = File("version.cpp");
    const std::string first = Version(dir_);
    const auto old = fs::last_write_time(cpp) - std::chrono::hours(1);
    fs::last_write_time(cpp, old);
    EXPECT_EQ(Version(dir_), first);
    EXPECT_EQ(fs::last_write_time(cpp), old);
    std::ofstream(cpp) << "stale";
    Version(dir_);
    EXPECT_NE(Slurp(cpp), "stale");
}

// The tools print the version they were built with: of this checkout, at a
// commit it holds.
TEST_F(BuildVersion, ToolsPrintTheBuildsVersion) {
    const ToolRun filter = Tool("--version"), chart = Chart("--version");
    ASSERT_EQ(filter.status, 0) << filter.err;
    ASSERT_EQ(chart.status, 0) << chart.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(filter.out, m, std::regex("seltrix-filter (([0-9.]+)(\\+g([0-9a-f]{7,})(\\+dirty)?)?)\n")))
        << filter.out;
    EXPECT_EQ(m[2].str(), SELTRIX_VERSION);
    EXPECT_EQ(chart.out, "seltrix-chart " + m[1].str() + "\n");
    if (fs::exists(SELTRIX_SOURCE_DIR "/.git")) {
        ASSERT_TRUE(m[4].matched) << "built from a checkout: " << filter.out;
        Shell("git -C " SELTRIX_SOURCE_DIR " cat-file -e " + m[4].str() + "^{commit}");
    }
}

} // namespace
} // namespace sxtest::version_test
