#pragma once
// Runs code in a child of fork() with a deadline: for what a forked child of
// a busy process must still do, and for faults that end a process (a forced
// unwind kept by a catch aborts it).
#include "deadline.h"

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace forkchild {

// The child's exit status from body() (0..255), the signal that ended it as
// 1000 + signal, or -1 when it was still running at limit (it is killed).
// body runs in the child only, which ends with _exit: no test framework,
// no handlers of the parent's.
inline int Run(const std::function<int()>& body, std::chrono::milliseconds limit = deadline::kWait) {
    const pid_t pid = ::fork();
    if (pid < 0) return -2;
    if (pid == 0) ::_exit(body());
    int status = 0;
    const auto end = deadline::Clock::now() + limit;
    for (;;) {
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid) break;
        if (got < 0 || deadline::Clock::now() >= end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        ::usleep(1000);
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 1000 + WTERMSIG(status) : -2;
}

// What Run's result says, for a failure message.
inline std::string Said(int status) {
    if (status == -1) return "still running at its deadline (hung)";
    if (status >= 1000) return "ended by signal " + std::to_string(status - 1000);
    return "exit status " + std::to_string(status);
}

} // namespace forkchild
