// A file replaced whole or not at all: the old file stays byte for byte until
// Commit, no temporary file is left behind (not even by a killed save),
// permission bits, owner, group and hard links survive, and every failure
// names the file with the system's reason.
#include "platform/atomicfile.h"
#include "platform/exceptions.h"

#include "deadline.h"
#include "filelimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace sx::atomicfile_test {

using sx::test::FileBytes;
using sx::test::FolderListing;
namespace fs = std::filesystem;

namespace {
constexpr uid_t kNobody = 65534;
} // namespace

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("seltrix_atomic_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        AllowUnnamedTemporaryFiles(true);
        std::error_code ignored;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir, ignored);
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    static void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    static struct stat Stat(const std::string& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st;
    }
    size_t Entries() const { return FolderListing(dir).size(); }
    fs::path dir;
};

// Both ways of keeping the new bytes: unnamed, and named where the file
// system has no unnamed files.
class AtomicFileBothWays : public AtomicFileTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        AtomicFileTest::SetUp();
        AllowUnnamedTemporaryFiles(GetParam());
    }
};

namespace {

std::string WayName(const ::testing::TestParamInfo<bool>& info) { return info.param ? "Unnamed" : "Named"; }

// Whether a long file holds bytes and nothing else, read a megabyte at a
// time; else what it holds instead.
std::string DiffersFrom(const std::string& path, const std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(size_t(1) << 20);
    size_t at = 0;
    for (;;) {
        in.read(buffer.data(), std::streamsize(buffer.size()));
        const size_t got = size_t(in.gcount());
        if (got == 0) break;
        if (at + got > bytes.size() || std::memcmp(buffer.data(), bytes.data() + at, got) != 0) {
            const size_t zeros = size_t(std::count(buffer.begin(), buffer.begin() + std::ptrdiff_t(got), '\0'));
            return std::to_string(fs::file_size(path)) + " bytes, " + std::to_string(zeros) + " of the " +
                   std::to_string(got) + " from " + std::to_string(at) + " zero";
        }
        at += got;
    }
    return at == bytes.size() ? "" : std::to_string(at) + " bytes";
}

// Runs fn in a child process (as uid when it is not -1, which needs root)
// and returns what it said went wrong, "" when nothing did. The child gets
// a minute.
std::string InChild(const std::function<std::string()>& fn, uid_t uid = uid_t(-1)) {
    int said[2];
    if (::pipe(said) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(said[0]);
        std::string failure;
        if (uid != uid_t(-1) && (::setgid(uid) != 0 || ::setuid(uid) != 0)) failure = "cannot become the other user";
        if (failure.empty()) {
            try {
                failure = fn();
            } catch (const std::exception& e) {
                failure = std::string("raised: ") + e.what();
            }
        }
        if (::write(said[1], failure.data(), failure.size()) < 0) ::_exit(3);
        ::_exit(failure.empty() ? 0 : 1);
    }
    ::close(said[1]);
    std::string failure;
    char buffer[512];
    pollfd wait{said[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            failure = "the child did not end within a minute";
            break;
        }
        if (::poll(&wait, 1, 1000) <= 0) continue;
        const ssize_t n = ::read(said[0], buffer, sizeof buffer);
        if (n <= 0) break;
        failure.append(buffer, size_t(n));
    }
    ::close(said[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (failure.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) failure = "the child failed";
    return failure;
}

} // namespace

// Written, then committed or dropped: only a commit changes the target; a
// stream with a failed write never commits.
TEST_P(AtomicFileBothWays, TheTargetChangesOnlyOnAWholeCommit) {
    struct Case {
        const char* name;
        bool existed;
        bool commit;
    } cases[] = {
        {"new file committed", false, true},
        {"new file dropped", false, false},
        {"old file committed", true, true},
        {"old file dropped", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = Path("target.png");
        if (c.existed) Put(target, "old bytes");
        const auto before = FolderListing(dir);
        {
            TAtomicFileStream f(target);
            EXPECT_FALSE(f.ReplacesInPlace());
            EXPECT_EQ(f.TempName().empty(), GetParam());
            f.WriteBuffer("new bytes", 9);
            EXPECT_EQ(FolderListing(dir).size(), before.size() + (GetParam() ? 0 : 1));
            EXPECT_EQ(FileBytes(target), c.existed ? "old bytes" : ""); // nothing visible while it is written
            if (c.commit) f.Commit();
        }
        EXPECT_EQ(FileBytes(target), c.commit ? "new bytes" : c.existed ? "old bytes" : "");
        EXPECT_EQ(fs::exists(target), c.commit || c.existed);
        EXPECT_EQ(Entries(), size_t(c.commit || c.existed)) << "no temporary file left";
        fs::remove(target);
    }

    // The disk refuses the tail: the write error stays with the stream, and
    // Commit names the file with the reason.
    const std::string target = Path("kept.png");
    Put(target, "old bytes");
    TAtomicFileStream f(target);
    {
        sx::test::TFileSizeLimit limit(4);
        EXPECT_EQ(f.Write("new bytes", 9), 4);
    }
    EXPECT_EQ(f.WriteError(), EFBIG);
    EXPECT_EQ(f.Write("more", 4), 4) << "a later write may pass";
    try {
        f.Commit();
        ADD_FAILURE() << "committed a file with a hole";
    } catch (const EWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot write file \"" + target + "\". File too large");
    }
    EXPECT_EQ(FileBytes(target), "old bytes");
    EXPECT_EQ(Entries(), 1u);
    try {
        TAtomicFileStream g(target);
        sx::test::TFileSizeLimit limit(0);
        g.WriteBuffer("x", 1);
        ADD_FAILURE() << "no error";
    } catch (const EWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Stream write error in \"" + target + "\". File too large");
    }
    EXPECT_EQ(FileBytes(target), "old bytes");
    EXPECT_EQ(Entries(), 1u);
}

// A save killed part-way, by the signals that end a program from outside,
// leaves the folder as it was.
TEST_P(AtomicFileBothWays, AKilledSaveLeavesTheFolderAsItWas) {
    const std::string target = Path("picture.bmp");
    Put(target, "old bytes");
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const auto before = FolderListing(dir);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            // The shell that started the test may have set it to be ignored.
            struct sigaction now {};
            ::sigaction(signal, nullptr, &now);
            if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN) ::signal(signal, SIG_DFL);
            TAtomicFileStream f(target);
            const std::string block(1 << 16, 'x');
            for (int i = 0; i < 16; ++i) f.WriteBuffer(block.data(), int64_t(block.size()));
            if (::write(ready[1], "w", 1) != 1) ::_exit(2);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        pollfd wait{ready[0], POLLIN, 0};
        ASSERT_EQ(::poll(&wait, 1, 60000), 1) << "the child did not start writing within a minute";
        char w = 0;
        ASSERT_EQ(::read(ready[0], &w, 1), 1);
        ::close(ready[0]);
        EXPECT_EQ(FolderListing(dir).size(), before.size() + (GetParam() ? 0 : 1)) << "while it writes";
        ::kill(pid, signal);
        int status = 0;
        if (!deadline::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; },
                                 "the save to end by the signal", std::chrono::minutes(1))) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return;
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "it ends by the signal, as without us";
        EXPECT_EQ(FolderListing(dir), before);
        EXPECT_EQ(FileBytes(target), "old bytes");
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, AtomicFileBothWays, ::testing::Bool(), WayName);

TEST_F(AtomicFileTest, PermissionBitsAndLinksSurvive) {
    const std::string old = Path("private.txt");
    Put(old, "x");
    ::chmod(old.c_str(), 0640);
    {
        TAtomicFileStream f(old);
        f.WriteBuffer("y", 1);
        f.Commit();
    }
    EXPECT_EQ(Stat(old).st_mode & 07777, 0640u);

    // Root saving another user's file renames it in and gives it back its
    // owner and group.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(old.c_str(), kNobody, kNobody), 0);
        TAtomicFileStream f(old);
        EXPECT_FALSE(f.ReplacesInPlace());
        f.WriteBuffer("z", 1);
        f.Commit();
        EXPECT_EQ(Stat(old).st_uid, kNobody);
        EXPECT_EQ(Stat(old).st_gid, kNobody);
        EXPECT_EQ(FileBytes(old), "z");
    }

    // A new file gets what any new file gets under the umask.
    const mode_t mask = ::umask(022);
    {
        TAtomicFileStream f(Path("new.txt"));
        f.Commit();
    }
    ::umask(mask);
    EXPECT_EQ(Stat(Path("new.txt")).st_mode & 07777, 0644u);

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
    EXPECT_EQ(FileBytes(Path("real/picture.bmp")), "new");
}

namespace {

// The files a rename would lose something of: their hard links, an owner
// the saver cannot give them, their place in a folder the saver may not
// write. arrange gets the folder (owned by this user) and the file in it,
// already written, and gives the user who saves (-1: this one).
struct TInPlaceCase {
    const char* name;
    bool needsRoot;
    std::function<uid_t(const std::string& folder, const std::string& file)> arrange;
    std::string other; // a second name of the same file, or ""
};

std::vector<TInPlaceCase> InPlaceCases() {
    const bool root = ::geteuid() == 0;
    return {
        {"a hard-linked file", false,
         [](const std::string&, const std::string& file) {
             fs::create_hard_link(file, file + ".link");
             return uid_t(-1);
         },
         ".link"},
        {"a file of another owner", true,
         [](const std::string& folder, const std::string& file) {
             // The saver owns the folder, not the file.
             ::chmod(file.c_str(), 0666);
             ::chown(folder.c_str(), kNobody, kNobody);
             return kNobody;
         },
         ""},
        {"a writable file in a folder closed to the saver", false,
         [root](const std::string& folder, const std::string& file) {
             if (root) ::chown(file.c_str(), kNobody, kNobody);
             ::chmod(folder.c_str(), 0555);
             return root ? kNobody : uid_t(-1);
         },
         ""},
    };
}

} // namespace

// Where a rename would lose what the file was, the new content is copied
// over the file in place; a save that fails leaves it untouched all the same.
TEST_F(AtomicFileTest, WhatARenameWouldLoseIsKept) {
    for (const TInPlaceCase& c : InPlaceCases()) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) continue; // no other owner to be had
        // Longer and shorter than the old content; dropped without Commit;
        // longer than the process may make a file, which a copy would find
        // out part-way.
        enum class How { Commit, Drop, PastLimit };
        const struct {
            std::string bytes;
            How how;
        } writers[] = {
            {"new bytes, longer than the old", How::Commit},
            {"new", How::Commit},
            {"new bytes", How::Drop},
            {"new bytes, longer than the old", How::PastLimit},
        };
        for (const auto& w : writers) {
            const bool kept = w.how != How::Commit;
            SCOPED_TRACE(w.how == How::Drop        ? "dropped"
                         : w.how == How::PastLimit ? "past the file size limit"
                                                   : "good writer of " + w.bytes);
            const fs::path folder = dir / "folder";
            fs::create_directories(folder);
            // Staging of a closed folder's file goes here, open to every user.
            const fs::path spare = dir / "spare";
            fs::create_directories(spare);
            ::chmod(spare.c_str(), 01777);
            const std::string file = (folder / "picture.bmp").string();
            Put(file, "old bytes");
            const uid_t saver = c.arrange(folder.string(), file);
            const struct stat before = Stat(file);
            const auto listing = FolderListing(folder);
            const std::string failure = InChild(
                [&]() -> std::string {
                    ::setenv("TMPDIR", spare.c_str(), 1);
                    TAtomicFileStream f(file);
                    if (!f.ReplacesInPlace()) return "it would rename";
                    f.WriteBuffer(w.bytes.data(), int64_t(w.bytes.size()));
                    if (w.how == How::Drop) return "";
                    if (w.how == How::Commit) {
                        f.Commit();
                        return "";
                    }
                    const sx::test::TFileSizeLimit limit(12);
                    try {
                        f.Commit();
                        return "committed past the limit";
                    } catch (const EWriteError& e) {
                        const std::string said = e.what();
                        return said == "Cannot write file \"" + file + "\". File too large" ? "" : said;
                    }
                },
                saver);
            EXPECT_EQ(failure, "");
            const struct stat after = Stat(file);
            EXPECT_EQ(FileBytes(file), kept ? "old bytes" : w.bytes);
            if (!c.other.empty()) {
                EXPECT_EQ(FileBytes(file + c.other), FileBytes(file)) << "the other name";
            }
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_nlink, before.st_nlink);
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_gid, before.st_gid);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(FolderListing(folder), listing);
            EXPECT_TRUE(FolderListing(spare).empty()) << "no staging file left";
            ::chmod(folder.c_str(), 0755);
            fs::remove_all(folder);
            fs::remove_all(spare);
        }
    }
}

// SIGTERM sent when the file's length first changes, that is while the new
// content is copied over it in place, leaves the old or the new file, never
// part of each, and still ends the saver. Alone, the saving thread holds the
// signal back itself; beside another thread, the system hands the signal to
// that one, whose handler must keep it until the copy ends.
TEST_F(AtomicFileTest, AStopDuringACopyInPlaceLeavesOldOrNew) {
    const std::string old = "old bytes";
    std::string fresh(size_t(32) << 20, '\0'); // long enough to be caught part-way
    for (size_t i = 0; i < fresh.size(); ++i) fresh[i] = char('a' + i % 23);
    for (const TInPlaceCase& c : InPlaceCases()) {
        if (c.needsRoot && ::geteuid() != 0) continue;
        for (const bool otherThread : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (otherThread ? ", beside another thread" : ", alone"));
            const fs::path folder = dir / "folder";
            const fs::path spare = dir / "spare";
            fs::create_directories(folder);
            fs::create_directories(spare);
            ::chmod(spare.c_str(), 01777);
            const std::string file = (folder / "picture.bmp").string();
            Put(file, old);
            const uid_t saver = c.arrange(folder.string(), file);
            const auto listing = FolderListing(folder);

            int ready[2];
            ASSERT_EQ(::pipe(ready), 0);
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(ready[0]);
                // The shell that started the test may have set it to be ignored.
                ::signal(SIGTERM, SIG_DFL);
                if (saver != uid_t(-1) && (::setgid(saver) != 0 || ::setuid(saver) != 0)) ::_exit(3);
                ::setenv("TMPDIR", spare.c_str(), 1);
                if (otherThread) std::thread([] {
                        for (;;) ::pause();
                    }).detach();
                try {
                    TAtomicFileStream f(file);
                    if (!f.ReplacesInPlace()) ::_exit(4);
                    f.WriteBuffer(fresh.data(), int64_t(fresh.size()));
                    if (::write(ready[1], "c", 1) != 1) ::_exit(5);
                    f.Commit();
                } catch (...) {
                    ::_exit(6);
                }
                for (;;) ::pause(); // only the signal ends it
            }
            ::close(ready[1]);
            pollfd wait{ready[0], POLLIN, 0};
            char c0 = 0;
            const bool committing = ::poll(&wait, 1, 60000) == 1 && ::read(ready[0], &c0, 1) == 1;
            ::close(ready[0]);
            EXPECT_TRUE(committing) << "the child did not come to its commit within a minute";
            // Watched without a pause: the copy takes milliseconds.
            int status = 0;
            bool changed = false, gone = false;
            const auto end = std::chrono::steady_clock::now() + deadline::kWait;
            while (committing && !changed && !gone && std::chrono::steady_clock::now() < end) {
                changed = Stat(file).st_size != off_t(old.size());
                gone = !changed && ::waitpid(pid, &status, WNOHANG) == pid;
            }
            EXPECT_TRUE(changed) << "gave up waiting for the file's length to change"
                                 << (gone ? ": the saver ended first" : "");
            if (!gone) {
                ::kill(pid, SIGTERM);
                if (!deadline::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; },
                                         "the saver to end by SIGTERM")) {
                    ::kill(pid, SIGKILL);
                    ::waitpid(pid, &status, 0);
                }
            }
            if (changed) {
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
                    << "status " << status << ": the signal waits for the copy, it is not lost";
            }
            const bool isOld = Stat(file).st_size == off_t(old.size()) && FileBytes(file) == old;
            EXPECT_EQ(isOld ? "" : DiffersFrom(file, fresh), "") << "neither the old nor the new content";
            if (!c.other.empty()) {
                EXPECT_EQ(isOld ? FileBytes(file + c.other) : DiffersFrom(file + c.other, fresh), isOld ? old : "")
                    << "the other name";
            }
            EXPECT_EQ(FolderListing(folder), listing);
            EXPECT_TRUE(FolderListing(spare).empty()) << "no staging file left";
            ::chmod(folder.c_str(), 0755);
            fs::remove_all(folder);
            fs::remove_all(spare);
        }
    }
}

TEST_F(AtomicFileTest, WhatCannotBeReplacedIsRefusedBeforeWriting) {
    fs::create_directories(dir / "sub");
    const struct {
        std::string name;
        const char* reason;
    } refused[] = {
        {Path("sub"), "Is a directory"},
        {Path("missing/x.png"), "No such file or directory"},
        {"", "No file name"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        try {
            TAtomicFileStream f(r.name);
            ADD_FAILURE() << "no error";
        } catch (const EStreamError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + r.name + "\". " + r.reason);
        }
    }
    EXPECT_EQ(Entries(), 1u);

    // A read-only file stays, even for root, who could write it.
    const std::string locked = Path("locked.png");
    Put(locked, "old");
    ::chmod(locked.c_str(), 0444);
    try {
        TAtomicFileStream f(locked);
        ADD_FAILURE() << "replaced a read-only file";
    } catch (const EStreamError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + locked + "\". Permission denied");
    }
    EXPECT_EQ(FileBytes(locked), "old");
    EXPECT_EQ(Entries(), 2u);
}

// On a small file system of its own (where the test may mount one): a full
// disk and a read-only one give the system's reasons, and leave the old file
// and the folder as they were.
TEST_F(AtomicFileTest, AFullAndAReadOnlyFileSystemSayWhy) {
    const std::string mount = Path("mount");
    fs::create_directories(mount);
    const std::string failure = InChild([&]() -> std::string {
        // The mount lives and dies with the child's own view of the mounts.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=32k") != 0)
            return "skip";
        const std::string target = mount + "/old.bmp";
        std::ofstream(target) << "old bytes";
        std::string said;
        auto expect = [&](bool ok, const std::string& what) {
            if (!ok) said += what + "\n";
        };
        const auto listing = FolderListing(mount);
        try {
            TAtomicFileStream f(target);
            const std::string block(4096, 'x');
            for (int i = 0; i < 64; ++i) f.WriteBuffer(block.data(), int64_t(block.size()));
            f.Commit();
            expect(false, "the full disk took 256 KB");
        } catch (const EWriteError& e) {
            expect(std::string(e.what()) == "Stream write error in \"" + target + "\". No space left on device",
                   std::string("full disk: ") + e.what());
        }
        expect(FileBytes(target) == "old bytes", "full disk: the old file changed");
        expect(FolderListing(mount) == listing, "full disk: a file was left");
        // A hard-linked file is copied over in place: the room for the longer
        // content is taken before its first byte changes.
        const std::string link = mount + "/old.link";
        if (::link(target.c_str(), link.c_str()) != 0) return "no hard link";
        try {
            TAtomicFileStream f(target);
            const std::string block(5 * 4096, 'x'); // fits once on the disk, not twice
            f.WriteBuffer(block.data(), int64_t(block.size()));
            f.Commit();
            expect(false, "the full disk took the copy in place");
        } catch (const EWriteError& e) {
            expect(std::string(e.what()) == "Cannot write file \"" + target + "\". No space left on device",
                   std::string("copy in place: ") + e.what());
        }
        expect(FileBytes(target) == "old bytes", "copy in place: the old file changed");
        ::unlink(link.c_str());
        expect(FolderListing(mount) == listing, "copy in place: a file was left");
        if (::mount(nullptr, mount.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return "skip";
        for (const std::string& name : {target, mount + "/new.bmp"}) {
            try {
                TAtomicFileStream f(name);
                expect(false, "read-only: " + name + " was opened");
            } catch (const EStreamError& e) {
                expect(std::string(e.what()) == "Cannot create file \"" + name + "\". Read-only file system",
                       std::string("read-only: ") + e.what());
            }
        }
        return said;
    });
    if (failure == "skip") GTEST_SKIP() << "no file system of its own can be mounted here";
    EXPECT_EQ(failure, "");
}

} // namespace sx::atomicfile_test
