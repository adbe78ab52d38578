// seltrix-chart histogram: every output kind read back by an outside tool,
// and bad input refused with the right status and no file left behind.
#include "tooltest.h"

#include "filelimit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace sxtest::seltrix_chart_test {
namespace {

// Runs the histogram command and checks what it leaves on disk, in three tests: good output read
// back by outside programs, bad arguments refused, and saves that fail over an existing target.
// Outside programs are looked up first, and a missing one skips only the read-back, not the checks
// on status and file. The tests share the fixture's folder and reuse file names, so targets are
// cleared between rounds where a leftover would mislead.
bool Have(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null").c_str()) == 0; }

class SeltrixChart : public ToolTest {
protected:
    SeltrixChart() : ToolTest("seltrix_chart") {}
    // The braces group the whole command, so that output and errors of each program in a chain
    // land in the log. The exit status is dropped: a failed check shows as text that differs from
    // the expected one. Trailing newlines and spaces are cut, so "Pages: 1" compares equal without
    // its line end.
    std::string Shell(const std::string& command) const {
        const std::string log = File("shell.txt");
        std::system(("{ " + command + "; } >" + log + " 2>&1").c_str());
        std::string said = Slurp(log);
        while (!said.empty() && (said.back() == '\n' || said.back() == ' ')) said.pop_back();
        return said;
    }
};

TEST_F(SeltrixChart, EveryOutputReadBack) {
    const struct {
        const char* what;
        std::string options, file, check, expect;
    } cases[] = {
        {"png", "", "h.png", "identify -format '%wx%h' h.png", "600x400"},
        {"png of a size, bars, gray", "--bars --channels k --size 300x200", "h.png", "identify -format '%wx%h' h.png",
         "300x200"},
        {"bmp", "--channels rgb", "h.bmp", "identify -format '%wx%h' h.bmp", "600x400"},
        {"wmf", "", "h.wmf", "wmf2gd -o h.wmf.png h.wmf >/dev/null 2>&1 && identify -format '%m' h.wmf.png", "PNG"},
        {"emf", "--bars", "h.emf",
         "emf2svg-conv -i h.emf -o h.svg >/dev/null 2>&1 && rsvg-convert -o h.emf.png h.svg && "
         "identify -format '%m' h.emf.png",
         "PNG"},
        {"pdf", "", "h.pdf", "pdfinfo h.pdf | grep '^Pages:' | tr -s ' '", "Pages: 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first word of the check is the program to look up: "pdfinfo h.pdf | ..." gives
        // pdfinfo.
        const std::string tool = c.check.substr(0, c.check.find(' '));
        std::filesystem::remove(File(c.file));
        // The extension doubles as the option name: h.wmf gives wmf, passed as --wmf.
        const std::string kind = c.file.substr(c.file.find('.') + 1);
        const ToolRun r = Chart("histogram " + In() + " " + c.options + " --" + kind + " " + File(c.file));
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_TRUE(std::filesystem::exists(File(c.file)));
        if (!Have(tool)) continue;
        // The checks name their files without a folder, hence the cd; the quotes keep a path with
        // spaces in one piece.
        EXPECT_EQ(Shell("cd '" + dir_.string() + "' && " + c.check), c.expect);
    }
}

TEST_F(SeltrixChart, BadInputIsRefused) {
    {
        // A full PNG signature with no chunks behind it, so the first eight bytes alone do not
        // give the file away. Binary mode keeps the line-end bytes as written.
        std::ofstream(File("garbage.png"), std::ios::binary) << "\x89PNG\r\n\x1a\n not really";
        std::ofstream(File("empty.bmp"), std::ios::binary);
    }
    const struct {
        const char* what;
        std::string args;
        int status;
        const char* said;
    } cases[] = {
        {"no such file", File("missing.png") + " --png OUT", 1, "missing.png"},
        {"malformed", File("garbage.png") + " --png OUT", 1, "seltrix-chart: "},
        {"empty", File("empty.bmp") + " --bmp OUT", 1, "seltrix-chart: "},
        {"unknown option", In() + " --log --png OUT", 2, "usage"},
        {"bad channels", In() + " --channels rgbx --png OUT", 2, "usage"},
        {"bad size", In() + " --size 0x10 --png OUT", 2, "usage"},
        {"no output", In(), 2, "usage"},
        {"two outputs", In() + " --png OUT --bmp OUT", 2, "usage"},
        {"no image", "--png OUT", 2, "usage"},
        {"a preview writes no picture", In() + " --preview --png OUT", 2, "usage"},
        {"shown and previewed", In() + " --show --preview", 2, "usage"},
        {"the export dialog writes no picture", In() + " --export --png OUT", 2, "usage"},
        {"exported and previewed", In() + " --export --preview", 2, "usage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string args = c.args;
        // Replaces each OUT, since the two-outputs row has two. The loop ends only because the
        // path put in holds no OUT itself.
        for (size_t at; (at = args.find("OUT")) != std::string::npos;) args.replace(at, 3, File("out.png"));
        const ToolRun r = Chart("histogram " + args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(File("out.png"))) << "no output file";
        EXPECT_FALSE(std::filesystem::exists(File("out.png.part")));
    }
    EXPECT_EQ(Chart("plot " + In()).status, 2) << "an unknown command";
}

// Each output onto a disk that fills half-way, over a read-only file and
// onto an empty folder: a message naming the target, and whatever was there
// stays as it was; nothing else is left.
TEST_F(SeltrixChart, AFailedSaveKeepsWhatWasThere) {
    for (const char* kind : {"png", "bmp", "wmf", "emf", "pdf"}) {
        SCOPED_TRACE(kind);
        const std::string target = File(std::string("old.") + kind);
        std::filesystem::remove(target);
        ASSERT_EQ(Chart("histogram " + In() + " --" + kind + " " + target).status, 0);
        // The size of a complete save sets the limit for the disk-full case: a picture of 10000
        // bytes would get a limit of 5000, so the write breaks off part-way.
        const uint64_t whole = std::filesystem::file_size(target);
        const struct {
            const char* what;
            std::function<void()> arrange;
            const char* reason;
        } cases[] = {
            {"disk full half-way", [&] { std::ofstream(target) << "older"; }, "File too large"},
            {"read-only file",
             [&] {
                 std::ofstream(target) << "older";
                 std::filesystem::permissions(target, std::filesystem::perms::owner_read);
             },
             "Permission denied"},
            {"empty folder", [&] { std::filesystem::create_directory(target); }, "Is a directory"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            std::filesystem::remove(target);
            c.arrange();
            // Taken after arrange, so the prepared file or folder counts as part of what must
            // still be there.
            const auto listing = sx::test::FolderListing(dir_);
            ToolRun r;
            {
                std::optional<sx::test::TFileSizeLimit> full;
                // The expected reason also selects the case that gets the limit, so rewording it
                // in the table means changing it here too. The inner block ends the limit object's
                // life before the checks below run.
                if (std::string(c.reason) == "File too large") full.emplace(whole / 2);
                r = Chart("histogram " + In() + " --" + kind + " " + target);
            }
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("\"" + target + "\""), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
            auto now = sx::test::FolderListing(dir_);
            // Both names go into both listings, so the run's own capture files cannot make them
            // differ.
            now.insert({"chart_out.txt", "chart_err.txt"});
            auto was = listing;
            was.insert({"chart_out.txt", "chart_err.txt"});
            EXPECT_EQ(now, was);
            // For the folder case, the target must still be a folder with nothing in it; otherwise
            // the five bytes of "older" must have survived the failed save.
            if (std::filesystem::is_directory(target)) {
                EXPECT_TRUE(std::filesystem::is_empty(target));
            } else {
                EXPECT_EQ(Slurp(target), "older");
            }
            // Undoes the read-only case before the target is removed. This call throws if the
            // target has vanished, so it relies on the save having left something in place.
            std::filesystem::permissions(target, std::filesystem::perms::owner_all);
            std::filesystem::remove(target);
        }
    }
}

} // namespace
} // namespace sxtest::seltrix_chart_test
