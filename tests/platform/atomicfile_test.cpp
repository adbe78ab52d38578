// A file replaced whole or not at all: the old file stays byte for byte until
// Commit, no temporary file is left behind, permission bits and links survive.
#include "platform/atomicfile.h"
#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace sx;
namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("seltrix_atomic_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Path(const char* name) const { return (dir / name).string(); }
    static void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    static std::string Get(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    static unsigned Mode(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    size_t Entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }
    fs::path dir;
};

} // namespace

// Written, then committed or dropped: only a commit changes the target.
TEST_F(AtomicFileTest, TheTargetChangesOnlyOnCommit) {
    struct Case {
        const char* name;
        bool commit;
        std::string expected;
    } cases[] = {
        {"committed", true, "new bytes"},
        {"dropped", false, "old bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = Path("target.png");
        Put(target, "old bytes");
        {
            TAtomicFileStream f(target);
            f.WriteBuffer("new bytes", 9);
            EXPECT_EQ(Get(target), "old bytes"); // nothing visible while it is written
            if (c.commit) f.Commit();
        }
        EXPECT_EQ(Get(target), c.expected);
        EXPECT_EQ(Entries(), 1u); // no temporary file left
        fs::remove(target);
    }
    // A commit that cannot rename raises and leaves the old file.
    const std::string target = Path("kept.png");
    Put(target, "old bytes");
    TAtomicFileStream f(target);
    f.WriteBuffer("new", 3);
    fs::remove(f.TempName());
    EXPECT_THROW(f.Commit(), EWriteError);
    EXPECT_EQ(Get(target), "old bytes");
}

TEST_F(AtomicFileTest, PermissionBitsAndLinksSurvive) {
    const std::string old = Path("private.txt");
    Put(old, "x");
    ::chmod(old.c_str(), 0640);
    {
        TAtomicFileStream f(old);
        f.WriteBuffer("y", 1);
        f.Commit();
    }
    EXPECT_EQ(Mode(old), 0640u);

    // A new file gets what any new file gets under the umask.
    const mode_t mask = ::umask(022);
    {
        TAtomicFileStream f(Path("new.txt"));
        f.Commit();
    }
    ::umask(mask);
    EXPECT_EQ(Mode(Path("new.txt")), 0644u);

    // Through a link the linked file is replaced; the link stays a link.
    fs::create_directories(dir / "real");
    Put(Path("real/picture.bmp"), "old");
    fs::create_symlink(dir / "real" / "picture.bmp", dir / "link.bmp");
    {
        TAtomicFileStream f(Path("link.bmp"));
        f.WriteBuffer("new", 3);
        f.Commit();
    }
    EXPECT_TRUE(fs::is_symlink(dir / "link.bmp"));
    EXPECT_EQ(Get(Path("real/picture.bmp")), "new");
}

TEST_F(AtomicFileTest, WhatCannotBeReplacedIsRefusedBeforeWriting) {
    fs::create_directories(dir / "sub");
    for (const std::string& bad : {Path("sub"), Path("missing/x.png"), std::string()}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(TAtomicFileStream f(bad), EStreamError);
    }
    EXPECT_EQ(Entries(), 1u);
}
