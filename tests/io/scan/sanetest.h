#pragma once
// The SANE test backend as the only scanner: a private configuration folder
// whose dll.conf names just `test`, so no real device or network backend is
// probed; and scanimage's PNM output as the reference pixels.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace sanetest {

namespace fs = std::filesystem;

// Points SANE_CONFIG_DIR at a folder of its own (no trailing colon: the
// system's folders are not searched). dllConf empty: no backend at all.
class TSaneConfig {
public:
    explicit TSaneConfig(const std::string& tag, const std::string& dllConf = "test\n")
        : dir_(fs::path(::testing::TempDir()) / ("sx_sane_" + tag + std::to_string(::getpid()))) {
        fs::create_directories(dir_);
        std::ofstream(dir_ / "dll.conf") << dllConf;
        std::ofstream(dir_ / "test.conf") << "number_of_devices 2\nresolution 75\n";
        const char* old = std::getenv("SANE_CONFIG_DIR");
        had_ = old != nullptr;
        if (old) old_ = old;
        ::setenv("SANE_CONFIG_DIR", dir_.c_str(), 1);
    }
    ~TSaneConfig() {
        if (had_)
            ::setenv("SANE_CONFIG_DIR", old_.c_str(), 1);
        else
            ::unsetenv("SANE_CONFIG_DIR");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& Dir() const { return dir_; }

private:
    fs::path dir_;
    bool had_ = false;
    std::string old_;
};

// An image as 0xRRGGBB values, row by row from the top.
struct TRgbImage {
    int width = 0, height = 0;
    std::vector<uint32_t> px;
};

// P4, P5 or P6 (maxval 255 or 65535: the high byte) into 0xRRGGBB; false
// when the bytes are no such file.
inline bool ParsePnm(const std::string& data, TRgbImage& img) {
    std::istringstream in(data);
    std::string magic;
    in >> magic;
    auto number = [&] {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
        long v = -1;
        in >> v;
        return v;
    };
    img.width = static_cast<int>(number());
    img.height = static_cast<int>(number());
    const long maxval = magic == "P4" ? 1 : number();
    in.get();
    if (img.width <= 0 || img.height <= 0 || (magic != "P4" && magic != "P5" && magic != "P6")) return false;
    const std::string body((std::istreambuf_iterator<char>(in)), {});
    const auto* b = reinterpret_cast<const uint8_t*>(body.data());
    const size_t bytesPerSample = maxval > 255 ? 2 : 1;
    const size_t rowBytes = magic == "P4"   ? (size_t(img.width) + 7) / 8
                            : magic == "P5" ? size_t(img.width) * bytesPerSample
                                            : size_t(img.width) * 3 * bytesPerSample;
    if (body.size() < rowBytes * size_t(img.height)) return false;
    img.px.clear();
    for (int y = 0; y < img.height; ++y) {
        const uint8_t* row = b + rowBytes * size_t(y);
        for (int x = 0; x < img.width; ++x) {
            if (magic == "P4") {
                img.px.push_back((row[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 0xFFFFFF);
            } else if (magic == "P5") {
                const uint32_t g = row[size_t(x) * bytesPerSample]; // big-endian: high byte first
                img.px.push_back(g << 16 | g << 8 | g);
            } else {
                const uint8_t* p = row + size_t(x) * 3 * bytesPerSample;
                img.px.push_back(uint32_t(p[0]) << 16 | uint32_t(p[bytesPerSample]) << 8 | p[2 * bytesPerSample]);
            }
        }
    }
    return true;
}

inline bool HaveScanimage() { return std::system("command -v scanimage >/dev/null 2>&1") == 0; }

// How long a test's outside scanimage runs may take together: ctest gives a
// suite's entry (up to eight tests) five minutes (SELTRIX_TEST_TIMEOUT).
inline std::chrono::steady_clock::time_point ScanimageDeadline() {
    return std::chrono::steady_clock::now() + std::chrono::minutes(4);
}

inline bool ReadPnmFile(const fs::path& file, TRgbImage& img) {
    std::ifstream f(file, std::ios::binary);
    return ParsePnm(std::string((std::istreambuf_iterator<char>(f)), {}), img);
}

// One run of scanimage: kRunDone with its exit, kRunWhole when it had to be
// ended after writing a whole picture, kRunStuck when its output stopped
// growing for half a minute before the picture was whole, kRunLate at the
// deadline.
enum TScanimageRun { kRunDone, kRunWhole, kRunStuck, kRunLate };

inline TScanimageRun RunScanimageOnce(const std::string& cmd, const fs::path& out, TRgbImage& img, int& status,
                                      std::chrono::steady_clock::time_point deadline) {
    using namespace std::chrono;
    std::error_code ec;
    fs::remove(out, ec);
    const char* argv[] = {"/bin/sh", "-c", cmd.c_str(), nullptr};
    pid_t pid = 0;
    status = -1;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return kRunDone;
    std::optional<steady_clock::time_point> wholeSince;
    auto grown = steady_clock::now();
    uintmax_t size = 0;
    for (;;) {
        if (waitpid(pid, &status, WNOHANG) != 0) return kRunDone;
        const auto now = steady_clock::now();
        const uintmax_t nowSize = fs::exists(out, ec) ? fs::file_size(out, ec) : 0;
        if (nowSize != size) {
            size = nowSize;
            grown = now;
        }
        if (!wholeSince && ReadPnmFile(out, img)) wholeSince = now;
        const TScanimageRun end = wholeSince && now - *wholeSince > seconds(5) ? kRunWhole
                                  : !wholeSince && now - grown > seconds(30) ? kRunStuck
                                  : now >= deadline                          ? kRunLate
                                                                             : kRunDone;
        if (end != kRunDone) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return end;
        }
        std::this_thread::sleep_for(milliseconds(wholeSince ? 20 : 100));
    }
}

// scanimage's picture of the device with these options (shell words, e.g.
// "--mode Color --resolution 75"); false when it failed or did not end by the
// deadline. scanimage runs the test backend in its own process, where a
// reader thread cancelled inside the C library can leave a lock taken: after
// a whole picture scanimage is then ended and the picture counts; before it,
// a run whose output stopped growing is tried again.
inline bool Scanimage(const std::string& device, const std::string& options, const fs::path& dir, TRgbImage& img,
                      std::chrono::steady_clock::time_point deadline = ScanimageDeadline()) {
    const fs::path out = dir / "scanimage.pnm";
    const std::string cmd = "exec scanimage -d " + device + " " + options + " --format=pnm >" + out.string() +
                            " 2>" + (dir / "scanimage.err").string();
    for (;;) {
        int status = 0;
        switch (RunScanimageOnce(cmd, out, img, status, deadline)) {
        case kRunDone:
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 && ReadPnmFile(out, img);
        case kRunWhole:
            return true;
        case kRunStuck:
            continue;
        case kRunLate:
            return false;
        }
    }
}

} // namespace sanetest
