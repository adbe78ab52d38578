#include "io/scan/scanhelper.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace sx {

const char* const kScannerStoppedResponding = "the scanner stopped responding";
const char* const kScanCancelled = "Operation was canceled";

namespace {

using TScanClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a wait looks at the abort flag.
constexpr milliseconds kAbortPoll{50};

int MillisecondsUntil(TScanClock::time_point deadline) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - TScanClock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

// The posix_spawn settings of the helper, released whatever happens.
struct TSpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    TSpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~TSpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    TSpawnSetup(const TSpawnSetup&) = delete;
    TSpawnSetup& operator=(const TSpawnSetup&) = delete;
};

} // namespace

TScanHelper::TScanHelper(milliseconds timeout) : FTimeout(std::max(timeout, milliseconds(1))) {}

TScanHelper::~TScanHelper() { Stop(milliseconds(1000)); }

std::string TScanHelper::HelperPath() {
    std::string exe(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    if (n <= 0) return scanwire::kHelperName;
    exe.resize(static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    return (slash == std::string::npos ? std::string() : exe.substr(0, slash + 1)) + scanwire::kHelperName;
}

bool TScanHelper::Start(scanwire::TStatus& initStatus, const std::atomic<bool>* aborting) {
    initStatus = scanwire::kStoppedResponding;
    const std::string path = HelperPath();
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        FFailed = true;
        FMessage = std::string("Cannot start the scanner helper: ") + std::strerror(errno);
        return false;
    }
    // The child's end becomes its descriptor 3; a dup2 onto itself would keep close-on-exec.
    int child = ends[1];
    if (child == scanwire::kHelperFd) {
        child = fcntl(ends[1], F_DUPFD_CLOEXEC, scanwire::kHelperFd + 1);
        close(ends[1]);
    }
    int err = child < 0 ? errno : 0;
    pid_t pid = 0;
    if (!err) {
        TSpawnSetup setup;
        // Nothing of ours but the socket: no standard input, standard output
        // (where a backend may print) onto standard error, no other descriptor.
        posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&setup.actions, 2, 1);
        posix_spawn_file_actions_adddup2(&setup.actions, child, scanwire::kHelperFd);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
        posix_spawn_file_actions_addclosefrom_np(&setup.actions, scanwire::kHelperFd + 1);
#endif
        // A group of its own, so that the backend's reader processes end with
        // it; signals as a fresh program has them, whatever this thread blocks.
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setpgroup(&setup.attr, 0);
        posix_spawnattr_setsigmask(&setup.attr, &none);
        posix_spawnattr_setsigdefault(&setup.attr, &all);
        posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        // The helper ends with the thread that starts it, which outlives it
        // here; it checks that it was started by this process.
        std::string arg0 = path, parent = std::to_string(getpid());
        char* argv[] = {arg0.data(), parent.data(), nullptr};
        err = posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attr, argv, environ);
        close(child);
    }
    if (err) {
        close(ends[0]);
        FFailed = true;
        FMessage = "Cannot start the scanner helper " + path + ": " + std::strerror(err);
        return false;
    }
    FPid = pid;
    FFd = ends[0];
    fcntl(FFd, F_SETFL, fcntl(FFd, F_GETFL) | O_NONBLOCK);

    TScanMessage ready;
    if (!Answer(ready, aborting)) return false;
    scanwire::TWireReader r = ready.Reader();
    initStatus = r.I32();
    if (ready.kind != scanwire::TKind::Ready || !r.Ok()) {
        Fail(kScannerStoppedResponding);
        return false;
    }
    return true;
}

bool TScanHelper::Send(scanwire::TWireWriter& request) {
    if (FFd < 0) {
        Fail(kScannerStoppedResponding);
        return false;
    }
    const std::vector<uint8_t>& bytes = request.Done();
    const auto deadline = TScanClock::now() + FTimeout;
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = send(FFd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        pollfd p{FFd, POLLOUT, 0};
        if (n < 0 && errno == EAGAIN && poll(&p, 1, MillisecondsUntil(deadline)) > 0) continue;
        Fail(kScannerStoppedResponding);
        return false;
    }
    return true;
}

bool TScanHelper::Answer(TScanMessage& message, const std::atomic<bool>* aborting) {
    const TWait got = Receive(message, aborting);
    // A request has no cancel of its own (a backend stuck opening its device).
    if (got == TWait::Aborting) Fail(kScanCancelled);
    return got == TWait::Message;
}

bool TScanHelper::Call(scanwire::TWireWriter& request, scanwire::TKind expected, TScanMessage& reply,
                       const std::atomic<bool>* aborting) {
    if (!Send(request) || !Answer(reply, aborting)) return false;
    if (reply.kind == expected) return true;
    Fail(kScannerStoppedResponding);
    return false;
}

bool TScanHelper::TakeMessage(TScanMessage& message) {
    if (FBuffer.size() < 4) return false;
    const uint32_t n = scanwire::TWireReader(FBuffer.data(), 4).U32();
    if (n == 0 || n > scanwire::kMaxMessage) {
        Fail(kScannerStoppedResponding);
        return false;
    }
    if (FBuffer.size() - 4 < n) return false;
    message.kind = static_cast<scanwire::TKind>(FBuffer[4]);
    message.body.assign(FBuffer.begin() + 5, FBuffer.begin() + 4 + n);
    FBuffer.erase(FBuffer.begin(), FBuffer.begin() + 4 + n);
    return true;
}

TScanHelper::TWait TScanHelper::Receive(TScanMessage& message, const std::atomic<bool>* aborting,
                                        milliseconds within) {
    const auto deadline = TScanClock::now() + (within.count() > 0 ? within : FTimeout);
    if (FFd < 0) Fail(kScannerStoppedResponding);
    for (;;) {
        if (FFd < 0) return TWait::Failed;
        if (TakeMessage(message)) return TWait::Message;
        if (FFailed) return TWait::Failed;
        if (aborting && *aborting) return TWait::Aborting;
        const int left = MillisecondsUntil(deadline);
        if (left == 0) {
            Fail(kScannerStoppedResponding);
            return TWait::Failed;
        }
        pollfd p{FFd, POLLIN, 0};
        const int ready = poll(&p, 1, aborting ? std::min<int>(left, kAbortPoll.count()) : left);
        if (ready < 0 && errno != EINTR) {
            Fail(kScannerStoppedResponding);
            return TWait::Failed;
        }
        if (ready <= 0) continue;
        const size_t old = FBuffer.size();
        FBuffer.resize(old + scanwire::kMaxData + 64);
        const ssize_t n = recv(FFd, FBuffer.data() + old, FBuffer.size() - old, MSG_DONTWAIT);
        FBuffer.resize(old + static_cast<size_t>(std::max<ssize_t>(n, 0)));
        // The end of the stream: the helper is gone.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            Fail(kScannerStoppedResponding);
            return TWait::Failed;
        }
    }
}

void TScanHelper::EndProcess(milliseconds grace) {
    if (FFd >= 0) close(FFd);
    FFd = -1;
    FBuffer.clear();
    if (FPid <= 0) return;
    // Wait for it to end without reaping it: while it is unreaped its group
    // id cannot pass to a new process, so the kill below reaches only its own.
    const auto deadline = TScanClock::now() + grace;
    bool reaped = false; // by the system, when this program ignores SIGCHLD
    for (;;) {
        siginfo_t info{};
        const int r = waitid(P_PID, static_cast<id_t>(FPid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (r != 0 && errno == EINTR) continue;
        reaped = r != 0;
        if (reaped || info.si_pid == FPid || TScanClock::now() >= deadline) break;
        std::this_thread::sleep_for(milliseconds(1));
    }
    if (!reaped) {
        if (kill(-FPid, SIGKILL) != 0) kill(FPid, SIGKILL);
        // A process killed in the middle of a driver call ends when the
        // kernel lets it; a thread of its own waits for that, not we.
        bool gone = false;
        for (int i = 0; i < 1000 && !gone; ++i) {
            const pid_t w = waitpid(FPid, nullptr, WNOHANG);
            gone = w == FPid || (w < 0 && errno != EINTR);
            if (!gone) std::this_thread::sleep_for(milliseconds(1));
        }
        if (!gone) {
            std::thread([pid = FPid] {
                while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
                }
            }).detach();
        }
    }
    FPid = 0;
}

void TScanHelper::Stop(milliseconds grace) { EndProcess(grace); }

void TScanHelper::Fail(const std::string& message) {
    if (!FFailed) {
        FFailed = true;
        FMessage = message;
    }
    EndProcess(milliseconds(0));
}

} // namespace sx
