#include "core/util/files.h"

#include "platform/exceptions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sx {

bool DirectoryExistsIE(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void ForceDirectories(const std::string& path) {
    if (path.empty()) throw EInOutError("Cannot Create Directory");
    std::string dir = path;
    if (dir.back() == '/') dir.pop_back();
    // The root (now empty) and existing directories need nothing.
    if (dir.empty() || DirectoryExistsIE(dir)) return;
    const size_t slash = dir.rfind('/');
    // A relative name without a '/' lies in the current directory.
    if (slash != std::string::npos) ForceDirectories(dir.substr(0, slash + 1));
    ::mkdir(dir.c_str(), 0777);
}

int64_t GetFileSizeIE(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); // a FIFO must not block
    if (fd < 0) return -1;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return ok ? static_cast<int64_t>(st.st_size) : -1;
}

} // namespace sx
