#include "platform/atomicfile.h"

#include "platform/exceptions.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sx {

namespace {

[[noreturn]] void CannotCreate(const std::string& fileName, const std::string& why) {
    throw EStreamError("Cannot create file \"" + fileName + "\". " + why);
}

// A name nobody else picks: the process, a counter and the clock.
std::string TempSuffix() {
    static std::atomic<unsigned> counter{0};
    const auto ticks = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    char b[64];
    std::snprintf(b, sizeof b, ".%d.%u.%llx.tmp", static_cast<int>(::getpid()), counter.fetch_add(1), ticks & 0xFFFFFF);
    return b;
}

} // namespace

TAtomicFileStream::TAtomicFileStream(const std::string& fileName) : FFileName(fileName), FTarget(fileName) {
    if (fileName.empty()) CannotCreate(fileName, "No file name");
    struct stat st {};
    bool exists = ::stat(fileName.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        CannotCreate(fileName, S_ISDIR(st.st_mode) ? "Is a directory" : "Not a regular file");
    struct stat link {};
    if (::lstat(fileName.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // The link stays; the file it names is replaced in its own folder.
        if (char* real = ::realpath(fileName.c_str(), nullptr)) {
            FTarget = real;
            std::free(real);
        }
    }
    const size_t slash = FTarget.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : FTarget.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? FTarget : FTarget.substr(slash + 1);
    // The name may not pass the folder's limit: a long base is cut.
    const std::string stem = "." + base.substr(0, std::min<size_t>(base.size(), 160));
    int error = 0;
    for (int attempt = 0; attempt < 100 && FFile < 0; ++attempt) {
        FTempName = folder + stem + TempSuffix();
        // 0644 under the umask, as any new file; an existing file's bits follow below.
        FFile = ::open(FTempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        error = errno;
        if (FFile < 0 && error != EEXIST) break;
    }
    if (FFile < 0) {
        FTempName.clear();
        CannotCreate(fileName, std::strerror(error));
    }
    if (exists && ::fchmod(FFile, st.st_mode & 07777) != 0) {
        const int e = errno;
        Discard();
        CannotCreate(fileName, std::strerror(e));
    }
}

TAtomicFileStream::~TAtomicFileStream() { Discard(); }

void TAtomicFileStream::Discard() {
    if (FFile >= 0) ::close(FFile);
    FFile = -1;
    if (!FCommitted && !FTempName.empty()) ::unlink(FTempName.c_str());
    FTempName.clear();
}

namespace {

// Moves up to count bytes with read or write, resuming after short transfers.
template <typename Io, typename Ptr>
int64_t TransferAll(Io io, int fd, Ptr data, int64_t count) {
    int64_t done = 0;
    while (fd >= 0 && done < count) {
        const ssize_t n = io(fd, data + done, static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

} // namespace

int64_t TAtomicFileStream::Read(void* buffer, int64_t count) {
    return TransferAll(::read, FFile, static_cast<uint8_t*>(buffer), count);
}

int64_t TAtomicFileStream::Write(const void* buffer, int64_t count) {
    return TransferAll(::write, FFile, static_cast<const uint8_t*>(buffer), count);
}

int64_t TAtomicFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int whence = origin == TSeekOrigin::Beginning ? SEEK_SET : origin == TSeekOrigin::Current ? SEEK_CUR : SEEK_END;
    const off_t r = FFile < 0 ? -1 : ::lseek(FFile, static_cast<off_t>(offset), whence);
    if (r < 0) throw EStreamError("Stream seek error");
    return r;
}

void TAtomicFileStream::SetSize(int64_t size) {
    if (FFile < 0 || ::ftruncate(FFile, static_cast<off_t>(size)) != 0)
        throw EStreamError("Cannot set the size of \"" + FFileName + "\"");
    if (Position() > size) SetPosition(size);
}

void TAtomicFileStream::Commit() {
    if (FCommitted) return;
    if (FFile < 0) throw EWriteError("Cannot write \"" + FFileName + "\"");
    // The data reach the disk before the name does: a crash in between
    // leaves the old file, never an empty one.
    int error = 0;
    if (::fsync(FFile) != 0 && errno != EINVAL) error = errno;
    if (::close(FFile) != 0 && error == 0) error = errno;
    FFile = -1;
    if (error == 0 && ::rename(FTempName.c_str(), FTarget.c_str()) != 0) error = errno;
    if (error != 0) {
        Discard();
        throw EWriteError("Cannot write \"" + FFileName + "\". " + std::strerror(error));
    }
    FCommitted = true;
    FTempName.clear();
}

} // namespace sx
