#pragma once
// A small HTTP server for the loader's tests: on 127.0.0.1 at an ephemeral
// port, one thread per connection, stopped (and joined) by its destructor.
// It serves the routes it is given, records every request's head, and as a
// proxy serves the path of an absolute request line from its own routes.
// Given ipv6, it listens on ::1 instead (Port() is 0 where that fails).
#include "deadline.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace iotest {

struct THttpRoute {
    // Endless: a body without a length that never ends; Overlong: a length
    // of 3 GiB announced, then an endless body; Long: `length` bytes without
    // a length, ended by the close.
    enum Kind { Body, Silent, Drip, Endless, Overlong, Long } kind = Body;
    int status = 200;
    std::string body;
    std::string extraHeaders; // whole lines with their CR LF
    int64_t length = 0;
};

class THttpTestServer {
public:
    explicit THttpTestServer(bool ipv6 = false) {
        listen_ = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
        sockaddr_storage s{};
        socklen_t len;
        if (ipv6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&s);
            a->sin6_family = AF_INET6;
            a->sin6_addr = in6addr_loopback;
            len = sizeof *a;
        } else {
            auto* a = reinterpret_cast<sockaddr_in*>(&s);
            a->sin_family = AF_INET;
            a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            len = sizeof *a;
        }
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&s), len) != 0) return;
        ::listen(listen_, 16);
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&s), &len);
        port_ = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&s)->sin6_port : reinterpret_cast<sockaddr_in*>(&s)->sin_port);
        acceptor_ = std::thread([this] { Accept(); });
    }
    ~THttpTestServer() {
        stop_ = true;
        ::shutdown(listen_, SHUT_RDWR);
        if (acceptor_.joinable()) acceptor_.join();
        for (std::thread& t : workers_) t.join();
        ::close(listen_);
    }
    THttpTestServer(const THttpTestServer&) = delete;
    THttpTestServer& operator=(const THttpTestServer&) = delete;

    int Port() const { return port_; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    void Route(const std::string& path, THttpRoute::Kind kind, int status = 200, std::string body = {},
               std::string extraHeaders = {}, int64_t length = 0) {
        std::lock_guard<std::mutex> lock(m_);
        routes_[path] = THttpRoute{kind, status, std::move(body), std::move(extraHeaders), length};
    }
    // The heads of the requests received so far (request line and headers).
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> lock(m_);
        return requests_;
    }

private:
    void Accept() {
        for (;;) {
            const int c = ::accept(listen_, nullptr, nullptr);
            if (c < 0 || stop_) {
                if (c >= 0) ::close(c);
                return;
            }
            workers_.emplace_back([this, c] {
                Serve(c);
                ::close(c);
            });
        }
    }
    // Waits up to ms for the client to speak or leave, or for the stop.
    bool Wait(int c, int ms) {
        pollfd p{c, POLLIN, 0};
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!stop_ && std::chrono::steady_clock::now() < end) {
            if (::poll(&p, 1, 10) > 0) return true;
        }
        return false;
    }
    bool Send(int c, std::string_view s) {
        return ::send(c, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
    }
    void Serve(int c) {
        std::string head;
        char buf[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            if (!Wait(c, 5000)) return;
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            head.append(buf, static_cast<size_t>(n));
        }
        head.resize(head.find("\r\n\r\n"));
        std::string path = head.substr(4, head.find(' ', 4) - 4);
        if (path.rfind("http://", 0) == 0) path = path.substr(path.find('/', 7)); // as a proxy
        THttpRoute r;
        {
            std::lock_guard<std::mutex> lock(m_);
            requests_.push_back(head);
            auto it = routes_.find(path);
            if (it == routes_.end()) r.status = 404;
            else r = it->second;
        }
        const std::string status = "HTTP/1.1 " + std::to_string(r.status) + " X\r\n" + r.extraHeaders;
        switch (r.kind) {
        case THttpRoute::Body:
            Send(c, status + "Content-Length: " + std::to_string(r.body.size()) + "\r\nConnection: close\r\n\r\n" +
                        r.body);
            // Lets the client read to the end before the close.
            Wait(c, 2000);
            break;
        case THttpRoute::Silent:
            while (!stop_ && !Wait(c, 50)) {
            }
            break;
        case THttpRoute::Drip: // the body a byte at a time, 20 ms apart
            if (!Send(c, status + "Content-Length: " + std::to_string(r.body.size()) + "\r\n\r\n")) return;
            for (char ch : r.body) {
                if (stop_ || !Send(c, std::string(1, ch))) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            break;
        case THttpRoute::Endless:
        case THttpRoute::Overlong:
        case THttpRoute::Long: {
            const std::string length = r.kind == THttpRoute::Overlong ? "Content-Length: 3221225472\r\n" : "";
            if (!Send(c, status + length + "Connection: close\r\n\r\n")) return;
            std::string block(65536, 'x'); // lines of 63 x's: no content test reads far
            for (size_t i = 63; i < block.size(); i += 64) block[i] = '\n';
            int64_t left = r.kind == THttpRoute::Long ? r.length : INT64_MAX;
            while (!stop_ && left > 0 && Send(c, std::string_view(block).substr(0, size_t(std::min<int64_t>(left, 65536)))))
                left -= 65536;
            break;
        }
        }
    }

    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::vector<std::thread> workers_; // only the acceptor thread adds
    std::mutex m_;
    std::map<std::string, THttpRoute> routes_;
    std::vector<std::string> requests_;
};

// A free port on 127.0.0.1 for a peer that wants one given.
inline int FreeLoopbackPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

// An outside peer run as a child process, its output read through a pipe;
// the destructor ends it by its process id and reaps it.
class TChildProcess {
public:
    explicit TChildProcess(const std::vector<std::string>& argv) {
        std::vector<char*> args; // built before the fork: the child only execs
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], 1);
            ::dup2(fds[1], 2);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~TChildProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // The output so far, read until it holds `text` or `ms` pass.
    std::string ReadUntil(const std::string& text, int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        pollfd p{out_, POLLIN, 0};
        char buf[1024];
        while (output_.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::read(out_, buf, sizeof buf);
            if (n <= 0) break;
            output_.append(buf, static_cast<size_t>(n));
        }
        return output_;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string output_;
};

// True once something accepts connections on the loopback port, within ms.
inline bool WaitForPort(int port, int ms, deadline::Where where = deadline::Where::current()) {
    const auto up = [port] {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        const bool listening = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(s);
        if (!listening) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return listening;
    };
    return deadline::WaitUntil(up, "a server on port " + std::to_string(port), std::chrono::milliseconds(ms), where);
}

inline bool OnPath(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

} // namespace iotest
