#pragma once
// Byte streams: an abstract stream with file and memory implementations.
// Reads and writes that cannot be completed raise EReadError / EWriteError.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sx {

enum class TSeekOrigin { Beginning, Current, End };

// The one shape of a file's error: what failed, the file's name in quotes,
// then the system's reason for error (an errno; 0 gives none):
// Cannot create file "/a/b.png". No space left on device
std::string FileErrorText(const std::string& what, const std::string& fileName, int error);

class TStream {
public:
    virtual ~TStream() = default;
    // Reads up to count bytes; returns how many were read.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    // Writes up to count bytes; returns how many were written.
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual void SetSize(int64_t size) = 0;

    int64_t Position() { return Seek(0, TSeekOrigin::Current); }
    void SetPosition(int64_t p) { Seek(p, TSeekOrigin::Beginning); }
    virtual int64_t Size();

    // Exact transfers: raise when fewer bytes move.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    // The message of a write that moved fewer bytes than asked: a file's
    // stream names its file and gives the system's reason.
    virtual std::string WriteFailure() const { return "Stream write error"; }
    // Copies count bytes from source (0: the whole source from its start).
    int64_t CopyFrom(TStream& source, int64_t count);
};

class TFileStream : public TStream {
public:
    enum Mode { fmOpenRead, fmOpenReadWrite, fmCreate };
    TFileStream(const std::string& fileName, Mode mode);
    // A new empty file without a name in the temporary folder, read and
    // write, gone with its stream (O_TMPFILE; where the file system has no
    // unnamed files, a named one removed at once). Raises EStreamError.
    static std::unique_ptr<TFileStream> CreateTemporary();
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size) override;
    std::string WriteFailure() const override;
    const std::string& FileName() const { return fileName_; }

private:
    TFileStream(int fd, std::string fileName) : fileName_(std::move(fileName)), fd_(fd) {}
    std::string fileName_;
    int fd_ = -1;
    int writeError_ = 0; // the first failed write's errno
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> data) : data_(std::move(data)) {}

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size) override;
    int64_t Size() override { return static_cast<int64_t>(data_.size()); }

    void Clear() { data_.clear(); pos_ = 0; }
    void LoadFromFile(const std::string& fileName);
    // Replaces the file whole (WriteFileReplacing).
    void SaveToFile(const std::string& fileName);
    void LoadFromStream(TStream& s);
    void SaveToStream(TStream& s);
    uint8_t* Memory() { return data_.data(); }
    const std::vector<uint8_t>& Data() const { return data_; }

private:
    std::vector<uint8_t> data_;
    int64_t pos_ = 0;
};

} // namespace sx
