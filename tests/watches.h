#pragma once
// The folder and file watches this process holds: one line per watch in the
// /proc fdinfo of each inotify descriptor (Qt's file system watcher on Linux).
#include <dirent.h>

#include <fstream>
#include <string>

namespace watches {

inline int InotifyWatches() {
    int count = 0;
    DIR* fds = opendir("/proc/self/fdinfo");
    if (!fds) return -1;
    while (const dirent* e = readdir(fds)) {
        std::ifstream info(std::string("/proc/self/fdinfo/") + e->d_name);
        for (std::string line; std::getline(info, line);) count += line.rfind("inotify wd:", 0) == 0;
    }
    closedir(fds);
    return count;
}

} // namespace watches
