#pragma once
// A file written whole or not at all. The bytes go to a temporary file that
// replaces the target only on Commit; until then the old file stays byte for
// byte as it was, and a stream destroyed without Commit leaves nothing.
//
// The temporary file has no name (O_TMPFILE) where the file system allows:
// a process killed while it writes leaves nothing behind, and the file is
// linked in under the target's name only on Commit. Elsewhere it is a hidden
// file beside the target, removed on SIGINT, SIGTERM and SIGHUP too.
//
// The target's permission bits, owner and group are kept. Where replacing
// the file by a rename would lose something (hard links, an owner the saver
// cannot give, a folder the saver may not write while the file is
// writable), the whole new content is first written to the temporary file
// and then copied over the target in place; SIGINT, SIGTERM and SIGHUP
// wait from the copy's first byte to its end (and then act through the
// program's handlers), so a stop request leaves the old or the new file, not
// part of each. A symbolic link is followed: the file it names is
// replaced, the link stays.
//
// Every write is checked: a stream with a failed write never commits, and
// its errors name the file and give the system's reason.
#include "platform/streams.h"

#include <functional>
#include <string>

namespace sx {

class TAtomicFileStream : public TStream {
public:
    // Raises EStreamError ("Cannot create file ...", with the reason) when
    // the temporary file cannot be made, or when the target exists and is no
    // regular file, is read-only or lies on a read-only file system.
    explicit TAtomicFileStream(const std::string& fileName);
    ~TAtomicFileStream() override;
    TAtomicFileStream(const TAtomicFileStream&) = delete;
    TAtomicFileStream& operator=(const TAtomicFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size) override;
    std::string WriteFailure() const override;

    // Flushes the data and puts them in the target's place. Raises
    // EWriteError naming the file with the reason when a write failed or
    // this fails; the target is then untouched (a copy in place that fails
    // part-way is reported the same way) and the temporary file gone.
    // Nothing may be written after it.
    void Commit();
    bool Committed() const { return FCommitted; }
    const std::string& FileName() const { return FFileName; }
    // The system's error of the first write that failed; 0 when none did.
    int WriteError() const { return FWriteError; }
    // Whether Commit copies over the target instead of renaming.
    bool ReplacesInPlace() const { return FTargetFile >= 0; }
    // The temporary file's name; empty when it has none.
    const std::string& TempName() const { return FTempName; }

private:
    void OpenTemporary(const std::string& folder, int& error);
    void LinkIn();
    void CopyInPlace();
    void Discard();

    std::string FFileName;
    std::string FTarget; // the file that is replaced (the link's target for a link)
    std::string FFolder; // the target's folder, with its slash ("" for the current one)
    std::string FTempName;
    int FFile = -1;
    int FTargetFile = -1; // open on the target when it is replaced in place
    int FTempSlot = -1;   // the named temporary file's place in the signal clean-up list
    int FWriteError = 0;
    bool FExisted = false;
    bool FCommitted = false;
};

// Writes fileName whole through write into a TAtomicFileStream, then
// commits it: a write that fails or raises leaves an existing file as it was
// and no temporary file behind. Stream failures raise EWriteError with the
// file's name; other exceptions of write pass as they are.
void WriteFileReplacing(const std::string& fileName, const std::function<void(TStream&)>& write);

// Whether temporary files without a name may be used (on by default). Off,
// every save takes the named temporary file of a file system without them:
// for tests of that path.
void AllowUnnamedTemporaryFiles(bool allowed);

} // namespace sx
