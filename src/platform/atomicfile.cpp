#include "platform/atomicfile.h"

#include "platform/exceptions.h"
#include "platform/forksafe.h"
#include "platform/system.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sx {

namespace {

std::atomic<bool> gUnnamedAllowed{true};

[[noreturn]] void CannotCreate(const std::string& fileName, int error) {
    throw EStreamError(FileErrorText("Cannot create file", fileName, error));
}

// ---- named temporary files that a signal must not leave behind

// The signal handler reads the names without a lock, so they live in fixed
// slots: 0 free, 1 being filled, 2 a name to remove.
struct TTempSlot {
    std::atomic<int> State{0};
    char Name[PATH_MAX];
};
constexpr int kTempSlots = 64;
TTempSlot gTempSlots[kTempSlots];

constexpr int kCleanSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gPreviousActions[std::size(kCleanSignals)];

// While a file is copied over in place these signals wait: the low 16 bits
// count the copies running, bit 16 + i says kCleanSignals[i] came meanwhile.
// The copying thread blocks them; a thread that still takes one only notes
// it here, and the last copy to end sends it again.
constexpr uint32_t kCopiesMask = 0xFFFF;
std::atomic<uint32_t> gHeld{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "read in a signal handler");

size_t CleanSignalIndex(int signal) {
    size_t i = 0;
    while (i + 1 < std::size(kCleanSignals) && kCleanSignals[i] != signal) ++i;
    return i;
}

void RemoveTemporariesAndGoOn(int signal, siginfo_t* info, void* context) {
    const int saved = errno;
    const size_t i = CleanSignalIndex(signal);
    for (uint32_t held = gHeld.load(); (held & kCopiesMask) != 0;) {
        if (gHeld.compare_exchange_weak(held, held | (1u << (16 + i)))) {
            errno = saved;
            return;
        }
    }
    for (TTempSlot& slot : gTempSlots)
        if (slot.State.load() == 2) ::unlink(slot.Name);
    const struct sigaction& previous = gPreviousActions[i];
    errno = saved;
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction) previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler == SIG_DFL) {
        // The default action ends the process: as it would have without us.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    } else if (previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
    }
}

// Put in place again at each use: a program may have set a signal's action
// since, which then runs after the clean-up.
void InstallCleanUp() {
    constinit static std::mutex lock;
    constinit static std::once_flag forkHandled;
    std::call_once(forkHandled, [] {
        HoldAcrossFork(lock);
        // A child forked during a copy copies nothing.
        ::pthread_atfork(nullptr, nullptr, [] { gHeld.store(0); });
    });
    const std::lock_guard<std::mutex> hold(lock);
    for (size_t i = 0; i < std::size(kCleanSignals); ++i) {
        struct sigaction current {};
        if (::sigaction(kCleanSignals[i], nullptr, &current) != 0) continue;
        const bool mine = (current.sa_flags & SA_SIGINFO) && current.sa_sigaction == RemoveTemporariesAndGoOn;
        // An ignored signal ends nothing: there is nothing to clean.
        if (mine || (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN)) continue;
        gPreviousActions[i] = current;
        struct sigaction ours {};
        ours.sa_sigaction = RemoveTemporariesAndGoOn;
        ours.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&ours.sa_mask);
        for (int other : kCleanSignals) sigaddset(&ours.sa_mask, other);
        ::sigaction(kCleanSignals[i], &ours, nullptr);
    }
}

// The slot of name, or -1 when every slot is taken (the file is then only
// removed by the stream itself).
int RememberTemporary(const std::string& name) {
    if (name.size() >= PATH_MAX) return -1;
    InstallCleanUp();
    for (int i = 0; i < kTempSlots; ++i) {
        int free = 0;
        if (!gTempSlots[i].State.compare_exchange_strong(free, 1)) continue;
        std::memcpy(gTempSlots[i].Name, name.c_str(), name.size() + 1);
        gTempSlots[i].State.store(2);
        return i;
    }
    return -1;
}

void ForgetTemporary(int& slot) {
    if (slot >= 0) gTempSlots[slot].State.store(0);
    slot = -1;
}

// While it lives, SIGINT, SIGTERM and SIGHUP do not end the process: they
// are acted on once the last such hold ends, through the handlers the
// program has then. Kept to the few system calls that change the target.
class THeldStopSignals {
public:
    THeldStopSignals() {
        InstallCleanUp();
        gHeld.fetch_add(1);
        sigset_t stops;
        sigemptyset(&stops);
        for (int signal : kCleanSignals) sigaddset(&stops, signal);
        ::pthread_sigmask(SIG_BLOCK, &stops, &FOldMask);
    }
    ~THeldStopSignals() {
        uint32_t held = gHeld.load();
        uint32_t next = 0;
        do {
            next = held - 1;
            if ((next & kCopiesMask) == 0) next = 0; // the last one takes what came
        } while (!gHeld.compare_exchange_weak(held, next));
        // One blocked here alone while it came is delivered now.
        ::pthread_sigmask(SIG_SETMASK, &FOldMask, nullptr);
        if (next != 0) return;
        // One another thread noted goes to the process again, as it came.
        for (size_t i = 0; i < std::size(kCleanSignals); ++i)
            if (held & (1u << (16 + i))) ::kill(::getpid(), kCleanSignals[i]);
    }
    THeldStopSignals(const THeldStopSignals&) = delete;
    THeldStopSignals& operator=(const THeldStopSignals&) = delete;

private:
    sigset_t FOldMask{};
};

// A name nobody else picks: the process, a counter and the clock.
std::string TempSuffix() {
    static std::atomic<unsigned> counter{0};
    const auto ticks = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    char b[64];
    std::snprintf(b, sizeof b, ".%d.%u.%llx.tmp", static_cast<int>(::getpid()), counter.fetch_add(1), ticks & 0xFFFFFF);
    return b;
}

// A hidden name beside base in folder; a long base is cut, so the name
// stays within the folder's limit.
std::string HiddenName(const std::string& folder, const std::string& base) {
    return folder + "." + base.substr(0, std::min<size_t>(base.size(), 160)) + TempSuffix();
}

// The file systems that cannot make unnamed files say so in one of these.
bool NoUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// Moves up to count bytes with read or write, resuming after short
// transfers; a failure's errno goes to error.
template <typename Io, typename Ptr>
int64_t TransferAll(Io io, int fd, Ptr data, int64_t count, int& error) {
    int64_t done = 0;
    while (fd >= 0 && done < count) {
        const ssize_t n = io(fd, data + done, static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += n;
    }
    return done;
}

// Copies the first count bytes of from over the start of to: in the kernel
// where both files' systems allow (sharing the blocks where they can), else
// through a buffer. 0, or the errno of the failure.
int CopyFileData(int from, int to, int64_t count) {
    int64_t at = 0;
    while (at < count) {
        loff_t in = at, out = at;
        const ssize_t n = ::copy_file_range(from, &in, to, &out, size_t(std::min<int64_t>(count - at, 1 << 30)), 0);
        if (n > 0) at += n;
        else if (n == 0) return EIO; // shorter than its length said
        else if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) break;
        else if (errno != EINTR) return errno;
    }
    std::vector<uint8_t> buffer(size_t(std::min<int64_t>(count - at, int64_t(1) << 20)));
    while (at < count) {
        const ssize_t got = ::pread(from, buffer.data(), size_t(std::min<int64_t>(count - at, int64_t(buffer.size()))), at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got < 0 ? errno : EIO;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(to, buffer.data() + done, size_t(got - done), at + done);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return put < 0 ? errno : EIO;
            done += put;
        }
        at += got;
    }
    return 0;
}

} // namespace

void AllowUnnamedTemporaryFiles(bool allowed) { gUnnamedAllowed = allowed; }

TAtomicFileStream::TAtomicFileStream(const std::string& fileName) : FFileName(fileName), FTarget(fileName) {
    if (fileName.empty()) throw EStreamError("Cannot create file \"\". No file name");
    struct stat st {};
    FExisted = ::stat(fileName.c_str(), &st) == 0;
    if (FExisted && !S_ISREG(st.st_mode))
        throw EStreamError(FileErrorText("Cannot create file", fileName, 0) + ". " +
                           (S_ISDIR(st.st_mode) ? "Is a directory" : "Not a regular file"));
    if (FExisted) {
        // A file nobody may write is refused, as an open for writing would
        // refuse it (root may write anything); so is one on a read-only
        // file system, with that reason.
        if (::access(fileName.c_str(), W_OK) != 0) CannotCreate(fileName, errno);
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) CannotCreate(fileName, EACCES);
    }
    struct stat link {};
    if (::lstat(fileName.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // The link stays; the file it names is replaced in its own folder.
        if (char* real = ::realpath(fileName.c_str(), nullptr)) {
            FTarget = real;
            std::free(real);
        }
    }
    const size_t slash = FTarget.find_last_of('/');
    FFolder = slash == std::string::npos ? std::string() : FTarget.substr(0, slash + 1);

    int error = 0;
    OpenTemporary(FFolder, error);
    // A folder closed to the saver while the file is open to it: the file
    // is written in place, staged elsewhere.
    const bool closedFolder = FFile < 0 && FExisted && (error == EACCES || error == EPERM);
    if (closedFolder) {
        // Staged in the temporary folder instead.
        int spareError = 0;
        OpenTemporary(TempDirectory(), spareError);
    }
    if (FFile < 0) CannotCreate(fileName, error);
    bool inPlace = closedFolder || (FExisted && st.st_nlink > 1);
    if (FExisted && !inPlace) {
        // A rename gives the file the saver's owner and group: the old ones
        // are given to the new file, or it is written in place.
        struct stat temp {};
        if (::fstat(FFile, &temp) == 0 && (temp.st_uid != st.st_uid || temp.st_gid != st.st_gid) &&
            ::fchown(FFile, temp.st_uid == st.st_uid ? uid_t(-1) : st.st_uid,
                     temp.st_gid == st.st_gid ? gid_t(-1) : st.st_gid) != 0)
            inPlace = true;
    }
    if (inPlace) {
        FTargetFile = ::open(FTarget.c_str(), O_WRONLY | O_CLOEXEC);
        if (FTargetFile < 0) {
            const int e = errno;
            Discard();
            CannotCreate(fileName, e);
        }
    } else if (FExisted && ::fchmod(FFile, st.st_mode & 07777) != 0) {
        const int e = errno;
        Discard();
        CannotCreate(fileName, e);
    }
}

void TAtomicFileStream::OpenTemporary(const std::string& folder, int& error) {
    const std::string base = FTarget.substr(FFolder.size());
    if (gUnnamedAllowed) {
        // 0644 under the umask, as any new file; an existing file's bits are
        // set by the constructor.
        FFile = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
        error = errno;
        if (FFile >= 0 || !NoUnnamedFiles(error)) return;
    }
    for (int attempt = 0; attempt < 100 && FFile < 0; ++attempt) {
        FTempName = HiddenName(folder, base);
        // Known to the signal handler before it exists.
        FTempSlot = RememberTemporary(FTempName);
        FFile = ::open(FTempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        error = errno;
        if (FFile >= 0) return;
        ForgetTemporary(FTempSlot);
        FTempName.clear();
        if (error != EEXIST) return;
    }
}

TAtomicFileStream::~TAtomicFileStream() { Discard(); }

void TAtomicFileStream::Discard() {
    if (FFile >= 0) ::close(FFile);
    FFile = -1;
    if (FTargetFile >= 0) ::close(FTargetFile);
    FTargetFile = -1;
    // A committed rename has taken the name already; a staging file of a
    // copy in place goes in any case.
    if (!FTempName.empty()) ::unlink(FTempName.c_str());
    ForgetTemporary(FTempSlot);
    FTempName.clear();
}

int64_t TAtomicFileStream::Read(void* buffer, int64_t count) {
    int ignored = 0;
    return TransferAll(::read, FFile, static_cast<uint8_t*>(buffer), count, ignored);
}

int64_t TAtomicFileStream::Write(const void* buffer, int64_t count) {
    int error = FFile < 0 ? EBADF : 0;
    const int64_t done = TransferAll(::write, FFile, static_cast<const uint8_t*>(buffer), count, error);
    if (done < count && FWriteError == 0) FWriteError = error != 0 ? error : EIO;
    return done;
}

std::string TAtomicFileStream::WriteFailure() const {
    return FileErrorText("Stream write error in", FFileName, FWriteError);
}

int64_t TAtomicFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int whence = origin == TSeekOrigin::Beginning ? SEEK_SET : origin == TSeekOrigin::Current ? SEEK_CUR : SEEK_END;
    const off_t r = FFile < 0 ? -1 : ::lseek(FFile, static_cast<off_t>(offset), whence);
    if (r < 0) throw EStreamError("Stream seek error");
    return r;
}

void TAtomicFileStream::SetSize(int64_t size) {
    if (FFile < 0 || ::ftruncate(FFile, static_cast<off_t>(size)) != 0) {
        const int e = FFile < 0 ? EBADF : errno;
        if (FWriteError == 0) FWriteError = e;
        throw EStreamError(FileErrorText("Cannot set the size of", FFileName, e));
    }
    if (Position() > size) SetPosition(size);
}

void TAtomicFileStream::Commit() {
    if (FCommitted) return;
    try {
        if (FFile < 0) throw EWriteError(FileErrorText("Cannot write file", FFileName, EBADF));
        if (FWriteError != 0) throw EWriteError(FileErrorText("Cannot write file", FFileName, FWriteError));
        if (FTargetFile >= 0) CopyInPlace();
        else LinkIn();
    } catch (...) {
        Discard();
        throw;
    }
    FCommitted = true;
    Discard();
}

void TAtomicFileStream::LinkIn() {
    auto fail = [this](int error) { throw EWriteError(FileErrorText("Cannot write file", FFileName, error)); };
    // The data reach the disk before the name does: a crash in between
    // leaves the old file, never an empty one.
    if (::fsync(FFile) != 0 && errno != EINVAL) fail(errno);
    if (!FTempName.empty()) {
        if (::close(FFile) != 0) {
            FFile = -1;
            fail(errno);
        }
        FFile = -1;
        if (::rename(FTempName.c_str(), FTarget.c_str()) != 0) fail(errno);
        FTempName.clear(); // it is the target now
        return;
    }
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", FFile);
    auto linkAs = [&](const std::string& name) {
        if (::linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        const int e = errno;
        // Without /proc only the privileged may link a descriptor.
        if (e == ENOENT && ::linkat(FFile, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
        return e;
    };
    auto closeFile = [this] {
        const int r = ::close(FFile);
        FFile = -1;
        return r == 0 ? 0 : errno;
    };
    if (!FExisted) {
        // A new file is linked in under its own name at once.
        const int linked = linkAs(FTarget);
        if (linked == 0) {
            if (const int e = closeFile(); e != 0) {
                ::unlink(FTarget.c_str());
                fail(e);
            }
            return;
        }
        if (linked != EEXIST) fail(linked);
    }
    // An existing name is replaced by a rename from a name of its own, known
    // to the signal handler for the moment it exists.
    const std::string base = FTarget.substr(FFolder.size());
    for (int attempt = 0; attempt < 100 && FTempName.empty(); ++attempt) {
        const std::string name = HiddenName(FFolder, base);
        FTempSlot = RememberTemporary(name);
        const int linked = linkAs(name);
        if (linked == 0) FTempName = name;
        else ForgetTemporary(FTempSlot);
        if (linked != 0 && linked != EEXIST) fail(linked);
    }
    if (FTempName.empty()) fail(EEXIST);
    if (const int e = closeFile(); e != 0) fail(e);
    if (::rename(FTempName.c_str(), FTarget.c_str()) != 0) fail(errno);
    FTempName.clear();
}

void TAtomicFileStream::CopyInPlace() {
    auto fail = [this](int error) { throw EWriteError(FileErrorText("Cannot write file", FFileName, error)); };
    struct stat from {}, to {};
    if (::fstat(FFile, &from) != 0 || ::fstat(FTargetFile, &to) != 0) fail(errno);
    // What can stop the copy part-way is tried before its first byte: a
    // length past the process's file size limit (SIGXFSZ would end it
    // there), and the room on the disk, taken for the whole new length
    // (holes in the old file too) while the file keeps its length.
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(from.st_size) > limit.rlim_cur)
        fail(EFBIG);
    if (from.st_size > 0) {
        int reserved = -1;
        do reserved = ::fallocate(FTargetFile, FALLOC_FL_KEEP_SIZE, 0, from.st_size);
        while (reserved != 0 && errno == EINTR);
        const int e = reserved == 0 ? 0 : errno;
        if (e != 0 && e != EOPNOTSUPP && e != ENOSYS) {
            if (::ftruncate(FTargetFile, to.st_size) != 0) {
                // what was taken past the end stays taken, the content is untouched
            }
            fail(e);
        }
    }
    {
        // From the first byte that changes to the length, a stop request
        // waits: the file is old or new, never part of each.
        const THeldStopSignals held;
        if (const int e = CopyFileData(FFile, FTargetFile, from.st_size); e != 0) fail(e);
        if (::ftruncate(FTargetFile, from.st_size) != 0) fail(errno);
    }
    if (::fsync(FTargetFile) != 0 && errno != EINVAL) fail(errno);
    const int closed = ::close(FTargetFile);
    FTargetFile = -1;
    if (closed != 0) fail(errno);
}

void WriteFileReplacing(const std::string& fileName, const std::function<void(TStream&)>& write) {
    try {
        TAtomicFileStream file(fileName);
        write(file);
        file.Commit();
    } catch (const EStreamError& e) {
        // The message names the file the caller asked for.
        const std::string message = e.what();
        if (message.find("\"" + fileName + "\"") != std::string::npos) throw EWriteError(message);
        throw EWriteError(FileErrorText("Cannot write file", fileName, 0) + ". " + message);
    }
}

} // namespace sx
