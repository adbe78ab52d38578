#pragma once
// A file written whole or not at all: the bytes go to a temporary file in the
// target's folder, which replaces the target only on Commit. Until then the
// old file stays byte for byte as it was; a stream destroyed without Commit
// removes its temporary file. The new file takes the old one's permission
// bits (a file that did not exist gets the usual 0644 under the umask). A
// symbolic link is followed: the file it names is replaced, the link stays.
#include "platform/streams.h"

#include <string>

namespace sx {

class TAtomicFileStream : public TStream {
public:
    // Raises EStreamError ("Cannot create file ...") when the temporary file
    // cannot be made, or when the target exists and is no regular file.
    explicit TAtomicFileStream(const std::string& fileName);
    ~TAtomicFileStream() override;
    TAtomicFileStream(const TAtomicFileStream&) = delete;
    TAtomicFileStream& operator=(const TAtomicFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size) override;

    // Flushes the data and renames the temporary file over the target.
    // Raises EWriteError when that fails; the target is then untouched and
    // the temporary file gone. Nothing may be written after it.
    void Commit();
    bool Committed() const { return FCommitted; }
    const std::string& FileName() const { return FFileName; }
    const std::string& TempName() const { return FTempName; }

private:
    void Discard();

    std::string FFileName;
    std::string FTarget; // the file that is replaced (the link's target for a link)
    std::string FTempName;
    int FFile = -1;
    bool FCommitted = false;
};

} // namespace sx
