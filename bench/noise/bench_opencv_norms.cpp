// The vector medians and DPA (1st) on four steps for every norm, through the
// seltrix-filter driver of an -O3 (Release) and an -O2 (RelWithDebInfo)
// build, one core and all cores, with OpenCV's medianBlur beside the
// medians: the table the figures of a quiet machine are taken from.
//
//   bench_opencv_norms --driver PATH [--driver-o2 PATH] [--size N] [--dpa-size N] [--rounds R] [--quick]
//
// Each figure is the fastest of R rounds (3) of the driver's printed run
// time; the builds take turns within a round, so that a neighbour's load
// weighs on both alike. --quick: one round on a 512 x 512 image (DPA on
// 256 x 256), to see the table work.
#include "noise/distances.h"
#include "noise/driverbench.h"
#include "noise/filterbench.h"

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <unistd.h>

#include <cstring>

namespace {

using sxbench::Image;

using sxbench::DriverMillis;
using sxbench::WritePpm;

std::string Ms(double ms) {
    char s[32] = "-";
    if (ms > 0 && ms < 1e29) std::snprintf(s, sizeof s, "%.1f", ms);
    return s;
}

std::string Ratio(double a, double b) {
    char s[32] = "-";
    if (a > 0 && b > 0 && a < 1e29 && b < 1e29) std::snprintf(s, sizeof s, "%.2fx", a / b);
    return s;
}

struct Row {
    std::string member;  // as printed
    std::string command; // the driver's member
    std::string args;    // after the norm
    bool dpa;            // on the DPA image
    int blur;            // medianBlur's aperture beside it; 0: none
};

} // namespace

int main(int argc, char** argv) {
    int size = 2048, dpaSize = 512, rounds = 3;
    std::string o3, o2;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--size") size = std::atoi(value().c_str());
        else if (a == "--dpa-size") dpaSize = std::atoi(value().c_str());
        else if (a == "--rounds") rounds = std::atoi(value().c_str());
        else if (a == "--driver") o3 = value();
        else if (a == "--driver-o2") o2 = value();
        else if (a == "--quick") size = 512, dpaSize = 256, rounds = 1;
        else {
            std::fprintf(stderr, "usage: %s --driver PATH [--driver-o2 PATH] [--size N] [--dpa-size N] [--rounds R] "
                                 "[--quick]\n", argv[0]);
            return 2;
        }
    }
    if (o3.empty() || size < 8 || dpaSize < 8 || rounds < 1) {
        std::fprintf(stderr, "%s: needs --driver, sizes of 8 and more and a round at least\n", argv[0]);
        return 2;
    }

    const Image img = sxbench::RampWithImpulses(size), dpaImg = sxbench::RampWithImpulses(dpaSize);
    char dir[] = "/tmp/bench_norms.XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string in = std::string(dir) + "/in.ppm", dpaIn = std::string(dir) + "/dpa.ppm",
                      out = std::string(dir) + "/out.ppm";
    WritePpm(img, in);
    WritePpm(dpaImg, dpaIn);

    // VMF3x3 NORM PASSES..., VMF PASSES NORM MASKSIZE, DPA1st4Steps by name.
    std::vector<Row> rows;
    for (int norm = 0; norm < sx::kDistanceNormCount; ++norm) {
        const std::string n = std::to_string(norm);
        rows.push_back({"VMF3x3", "VMF3x3", "--passes 1 --norm " + n, false, 3});
        for (int m = 1; m <= 3; ++m)
            rows.push_back({"VMF mask " + std::to_string(m), "VMF", "--passes 1 --norm " + n + " --masksize " +
                                                                         std::to_string(m), false, 2 * m + 1});
        rows.push_back({"DPA1st4Steps", "DPA1st4Steps", "--passes 1 --norm " + n, true, 0});
    }
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const std::vector<std::string> drivers = o2.empty() ? std::vector<std::string>{o3} : std::vector<std::string>{o3, o2};
    // [row][threads 0/1][build]
    std::vector<std::array<std::array<double, 2>, 2>> best(rows.size());
    for (auto& b : best)
        for (auto& t : b) t = {1e30, 1e30};
    for (int r = 0; r < rounds; ++r) {
        for (size_t i = 0; i < rows.size(); ++i)
            for (int t = 0; t < 2; ++t)
                for (size_t d = 0; d < drivers.size(); ++d) {
                    const double ms = DriverMillis(drivers[d], rows[i].command, rows[i].dpa ? dpaIn : in, out,
                                                   t ? cores : 1, rows[i].args);
                    if (ms > 0) best[i][t][d] = std::min(best[i][t][d], ms);
                }
        std::fprintf(stderr, "round %d of %d done\n", r + 1, rounds);
    }
    // medianBlur 3, 5, 7 on the same image, one core and all.
    cv::Mat src(size, size, CV_8UC3), dst;
    for (int y = 0; y < size; ++y) std::memcpy(src.ptr(y), img.Row(y), static_cast<size_t>(size) * 3);
    std::map<std::pair<int, int>, double> blur;
    for (int t = 0; t < 2; ++t) {
        cv::setNumThreads(t ? cores : 1);
        for (int k : {3, 5, 7}) {
            double ms = 1e30;
            for (int r = 0; r < std::max(3, rounds); ++r) {
                const auto t0 = std::chrono::steady_clock::now();
                cv::medianBlur(src, dst, k);
                ms = std::min(ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            }
            blur[{k, t}] = ms;
        }
    }
    std::remove(in.c_str());
    std::remove(dpaIn.c_str());
    std::remove(out.c_str());
    rmdir(dir);

    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3) std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::printf("medians on %d x %d, DPA on %d x %d; the driver's printed time, best of %d; OpenCV %s\n", size, size,
                dpaSize, dpaSize, rounds, CV_VERSION);
    std::printf("a plain arithmetic loop on %d cores: %.2fx of one core\n\n", cores, sxbench::PlainLoopScaling(cores));
    const char* const norms[] = {"L1", "L2", "Lmax", "Canberra", "squared L2", "chi-squared", "squared chord",
                                 "Czekanowski"};
    static_assert(std::size(norms) == sx::kDistanceNormCount);
    std::printf("%-14s %-13s | %9s %9s %7s | %9s %9s %7s | %8s | %-13s %8s %8s %8s\n", "member", "norm", "1c -O3",
                "1c -O2", "O2/O3", "all -O3", "all -O2", "O2/O3", "1c/all", "OpenCV", "1c", "all", "1c/cv");
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const int norm = static_cast<int>(i / 5);
        const auto& b = best[i];
        const double one3 = b[0][0], one2 = drivers.size() > 1 ? b[0][1] : 0, all3 = b[1][0],
                     all2 = drivers.size() > 1 ? b[1][1] : 0;
        std::printf("%-14s %-13s | %9s %9s %7s | %9s %9s %7s | %8s |", row.member.c_str(), norms[norm],
                    Ms(one3).c_str(), Ms(one2).c_str(), Ratio(one2, one3).c_str(), Ms(all3).c_str(), Ms(all2).c_str(),
                    Ratio(all2, all3).c_str(), Ratio(one3, all3).c_str());
        if (row.blur)
            std::printf(" medianBlur %-2d %8.1f %8.1f %8s", row.blur, blur[{row.blur, 0}], blur[{row.blur, 1}],
                        Ratio(one3, blur[{row.blur, 0}]).c_str());
        std::printf("\n");
    }
    return 0;
}
