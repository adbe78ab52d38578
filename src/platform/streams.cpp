/*
 * Builds exact transfers, sizing and copying in the base class out of the virtual Read, Write and
 * Seek, which the file and memory streams supply. Read and Write report a shortfall only through
 * the count they return; ReadBuffer and WriteBuffer turn it into an exception. Each stream has one
 * position shared by reading and writing, so data just written is read back only after a seek.
 */
#include "platform/streams.h"

#include "platform/atomicfile.h"
#include "platform/exceptions.h"
#include "platform/system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sx {

std::string FileErrorText(const std::string& what, const std::string& fileName, int error) {
    std::string text = what + " \"" + fileName + "\"";
    if (error != 0) text += std::string(". ") + std::strerror(error);
    return text;
}

// Saves the position, seeks to the end to learn the length, then seeks back. TMemoryStream
// overrides this with the size of its vector.
int64_t TStream::Size() {
    int64_t pos = Seek(0, TSeekOrigin::Current);
    int64_t end = Seek(0, TSeekOrigin::End);
    Seek(pos, TSeekOrigin::Beginning);
    return end;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
    if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count != 0 && Write(buffer, count) != count) throw EWriteError(WriteFailure());
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    // A count of 0 rewinds the source first; another count copies from where the source stands.
    // Writing starts at this stream's current position either way.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    // The buffer holds at most 1 MB, so 2.5 MB go as 1, 1 and 0.5 MB. An empty source skips the
    // loop and gives 0.
    std::vector<uint8_t> buf(static_cast<size_t>(std::min<int64_t>(count, 1 << 20)));
    int64_t left = count;
    while (left > 0) {
        int64_t n = std::min<int64_t>(left, static_cast<int64_t>(buf.size()));
        source.ReadBuffer(buf.data(), n);
        WriteBuffer(buf.data(), n);
        left -= n;
    }
    return count;
}

// ---- file stream

TFileStream::TFileStream(const std::string& fileName, Mode mode) : fileName_(fileName) {
    int flags = mode == fmOpenRead ? O_RDONLY : mode == fmOpenReadWrite ? O_RDWR : (O_RDWR | O_CREAT | O_TRUNC);
    // Without O_NONBLOCK a FIFO would hold the open until a writer came.
    fd_ = ::open(fileName.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd_ < 0) {
        // Saved at once, since building the message could change errno.
        const int e = errno;
        throw EStreamError(FileErrorText(mode == fmCreate ? "Cannot create file" : "Cannot open file", fileName, e));
    }
    // Only regular files: a FIFO, socket or device could block a reader for
    // ever or never end.
    struct stat st {};
    // st starts zeroed, so a failed fstat is reported as "Not a regular file". The destructor does
    // not run for a constructor that throws, so the descriptor must be closed here.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool dir = S_ISDIR(st.st_mode);
        ::close(fd_);
        fd_ = -1;
        throw EStreamError(FileErrorText(mode == fmCreate ? "Cannot create file" : "Cannot open file", fileName, 0) +
                           ". " + (dir ? "Is a directory" : "Not a regular file"));
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

std::unique_ptr<TFileStream> TFileStream::CreateTemporary() {
    const std::string dir = TempDirectory();
    int fd = -1;
#ifdef O_TMPFILE
    fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
    if (fd < 0) {
        // Also reached when the O_TMPFILE open failed. Close-on-exec is set afterwards because
        // mkstemp is not asked for it.
        fd = CreateTempFile("seltrix", true);
        if (fd >= 0) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    if (fd < 0) throw EStreamError("Cannot create a temporary file in \"" + dir + "\". " + std::strerror(errno));
    // The constructor is private, which rules out make_unique. The name serves messages only: no
    // such file exists.
    return std::unique_ptr<TFileStream>(new TFileStream(fd, dir + "(unnamed)"));
}

TFileStream::~TFileStream() {
    if (fd_ >= 0) ::close(fd_);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
    if (count <= 0) return 0;
    auto* p = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        // A call may move less than asked, hence the loop; each one is capped at 1 GB. End of file
        // and a read error both end it with a short count, which ReadBuffer raises on.
        ssize_t n = ::read(fd_, p + done, static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30)));
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (n == 0) break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    auto* p = static_cast<const uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd_, p + done, static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Later failures do not replace the first. A write that returns 0 sets no errno, so
            // EIO stands for it.
            if (writeError_ == 0) writeError_ = n < 0 ? errno : EIO;
            break;
        }
        done += n;
    }
    return done;
}

std::string TFileStream::WriteFailure() const { return FileErrorText("Stream write error in", fileName_, writeError_); }

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    int whence = origin == TSeekOrigin::Beginning ? SEEK_SET : origin == TSeekOrigin::Current ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (r < 0) throw EStreamError("Stream seek error");
    return r;
}

void TFileStream::SetSize(int64_t size) {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) throw EStreamError("Cannot set the size of \"" + fileName_ + "\"");
    // ftruncate leaves the offset alone. Cutting 100 bytes to 40 with the position at 70 moves it
    // to 40; otherwise the next write would leave a gap of zeros.
    if (Position() > size) SetPosition(size);
}

// ---- memory stream

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    if (count <= 0 || pos_ >= static_cast<int64_t>(data_.size())) return 0;
    int64_t n = std::min<int64_t>(count, static_cast<int64_t>(data_.size()) - pos_);
    std::memcpy(buffer, data_.data() + pos_, static_cast<size_t>(n));
    pos_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    int64_t end = pos_ + count;
    // Seek allows positions past the end, and resize fills the gap with zeros: 2 bytes written at
    // 10 into a 4-byte stream make 12, with bytes 4 to 9 zero.
    if (end > static_cast<int64_t>(data_.size())) data_.resize(static_cast<size_t>(end));
    std::memcpy(data_.data() + pos_, buffer, static_cast<size_t>(count));
    pos_ = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = origin == TSeekOrigin::Beginning ? 0 : origin == TSeekOrigin::Current ? pos_ : static_cast<int64_t>(data_.size());
    int64_t p = base + offset;
    // Only a position before the start is refused; past the end, Read returns 0 and Write grows
    // the data.
    if (p < 0) throw EStreamError("Stream seek error");
    pos_ = p;
    return pos_;
}

void TMemoryStream::SetSize(int64_t size) {
    if (size < 0) throw EStreamError("Stream size error");
    data_.resize(static_cast<size_t>(size));
    if (pos_ > size) pos_ = size;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
    TFileStream f(fileName, TFileStream::fmOpenRead);
    LoadFromStream(f);
}

void TMemoryStream::SaveToFile(const std::string& fileName) {
    WriteFileReplacing(fileName, [this](TStream& file) { SaveToStream(file); });
}

void TMemoryStream::LoadFromStream(TStream& s) {
    s.SetPosition(0);
    int64_t n = s.Size();
    // The old contents are overwritten from here on, so they are lost if the read then raises.
    data_.resize(static_cast<size_t>(n));
    s.ReadBuffer(data_.data(), n);
    pos_ = 0;
}

void TMemoryStream::SaveToStream(TStream& s) {
    // Writes the whole data whatever pos_ is, at the target's current position, and leaves pos_
    // unchanged.
    s.WriteBuffer(data_.data(), static_cast<int64_t>(data_.size()));
}

} // namespace sx
