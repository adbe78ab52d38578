// LoadFromURL of a 4096 x 4096 PNG from a loopback server beside LoadFromFile
// of the same file: the download's cost over the decode, as a ratio.
#include "core/pxbitmap.h"
#include "io/httpserver.h" // the tests' loopback server
#include "io/imagingio.h"
#include "io/net/http.h"
#include "platform/streams.h"
#include "platform/system.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Best of a few runs, in seconds.
template <typename F> double Best(F&& load) {
    // Larger than any real run, so the first round replaces it.
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = Clock::now();
        load();
        best = std::min(best, Seconds(t0, Clock::now()));
    }
    return best;
}

} // namespace

int main() {
    constexpr int kSide = 4096;
    // The process id in the name keeps two runs at the same time from sharing a file.
    const std::string name = sx::TempDirectory() + "seltrix_bench_http_" + std::to_string(getpid()) + ".png";
    {
        sx::TImagingIO io;
        sx::TPxBitmap& b = *io.GetPxBitmap();
        b.Allocate(kSide, kSide, sx::Pixel24RGB);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                uint8_t* p = b.Scanline(y) + 3 * x;
                // The casts keep the low byte, so the patterns wrap: at x = 300, y = 0 the three
                // bytes are 44, 132 and 212.
                p[0] = static_cast<uint8_t>(x ^ y);
                p[1] = static_cast<uint8_t>(x * 3 + y);
                p[2] = static_cast<uint8_t>(y * 5 - x);
            }
        io.SaveToFile(name);
        // SaveToFile returns nothing that is used here; failure is read from Aborting, and the
        // loads below are checked the same way.
        if (io.Aborting) {
            std::fprintf(stderr, "cannot write %s: %s\n", name.c_str(), io.LastError().c_str());
            return 1;
        }
    }
    // The server gets the very bytes that were written to disk, so both ways decode the same PNG.
    sx::TMemoryStream file;
    file.LoadFromFile(name);
    iotest::THttpTestServer server;
    server.Route("/photo.png", iotest::THttpRoute::Body, 200,
                 std::string(file.Data().begin(), file.Data().end()));

    sx::TImagingIO io;
    // Gathered with |= over all rounds, so that a later good load cannot hide an earlier failure.
    bool failed = false;
    const double byFile = Best([&] {
        io.LoadFromFile(name);
        failed |= io.Aborting;
    });
    const double download = Best([&] {
        sx::THttpRequest r; // the loader's GET without the decode
        r.url = server.Url("/photo.png");
        // A limit of 2^40 bytes, far above the size of this file, so it does not cut the download
        // short.
        r.maxBytes = 1LL << 40;
        std::unique_ptr<sx::TStream> body;
        std::string e;
        failed |= !sx::HttpGet(r, body, e);
    });
    const double byUrl = Best([&] {
        io.LoadFromURL(server.Url("/photo.png"));
        failed |= io.Aborting;
    });
    // Only the LoadFromFile rounds need the file on disk; the server has its own copy. Removing it
    // before the check cleans up after a failed load too.
    std::remove(name.c_str());
    if (failed) {
        std::fprintf(stderr, "a load failed: %s\n", io.LastError().c_str());
        return 1;
    }
    std::printf("PNG %d x %d, %.1f MB file\n", kSide, kSide, file.Size() / 1e6);
    // A ratio of 1.00 would mean that the download costs nothing beside the decode. The
    // download-alone time shows how much of the difference is transfer.
    std::printf("LoadFromFile   %8.1f ms\nLoadFromURL    %8.1f ms (the download alone %.1f ms)\n"
                "ratio URL/file %8.2f\n",
                byFile * 1e3, byUrl * 1e3, download * 1e3, byUrl / byFile);
    return 0;
}
