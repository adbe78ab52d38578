// Our vector median, mean and diffusion filters beside OpenCV's nearest
// per-channel filters on the same colour image, in one run: the kernel alone
// (working copies loaded), the processor's member on a bitmap, and the
// seltrix-filter driver's printed run time (the run as a user gets it,
// working copies included), each on one core and on all cores, against
// cv::medianBlur, cv::blur and cv::ximgproc::anisotropicDiffusion.
//
//   bench_opencv --driver PATH [--driver-before PATH] [--size N] [--rounds R] [--driver-runs D]
//
// Every figure is the fastest of its rounds, the contenders taking turns
// within a round, so that a neighbour's load weighs on all of them alike.
// The ratios are ours / OpenCV in time (below the goal: met). OpenCV is
// only a yardstick here: nothing of the product links it.
#include "noise/driverbench.h"
#include "noise/filterbench.h"

#include "noise/vector/amf.h"
#include "platform/cpu.h"

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/ximgproc.hpp>

#include <unistd.h>

#include <cstring>

namespace {

using sxbench::Image;
using Clock = std::chrono::steady_clock;

double MillisOf(const std::function<void()>& run) {
    const auto t0 = Clock::now();
    run();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct Case {
    std::string name;
    const char* theirs;                                    // OpenCV's filter, as printed
    double goal;                                           // driver / OpenCV on one core; 0: report only
    std::function<void(const cv::Mat&, cv::Mat&)> opencv;  // one call
    std::function<void(sx::TImagingProcNoise&)> member;    // one pass on the processor's bitmap
    std::function<std::function<void()>(const Image&)> kernel; // prepares, then one pass of the rows alone
    std::string driverArgs;                                // the driver's command after IN OUT
    bool vector = false;                                   // a vector filter: the all-cores goal holds
};

// A pass of the vector median working copies, loaded once.
std::function<std::function<void()>(const Image&)> VmfKernel(sx::TVmfKernel k) {
    return [k](const Image& img) -> std::function<void()> {
        auto work = std::make_shared<sx::TVmfPasses>(k, img.Cols(), img.Rows(), false);
        work->LoadRows([&](int y) { return img.Row(y); });
        work->RunPass();
        return [work] { work->RunPass(); };
    };
}

// The mean filter's rows over copies of the image.
std::function<std::function<void()>(const Image&)> AmfKernel(int r) {
    return [r](const Image& img) -> std::function<void()> {
        auto in = std::make_shared<Image>(img), out = std::make_shared<Image>(img);
        return [in, out, r] { sx::ParallelRows(0, in->Rows() - 1, [&](int y, int) { sx::AMFRow(*in, *out, y, r); }); };
    };
}

using sxbench::DriverMillis;
using sxbench::WritePpm;

struct Figures {
    double kernel = 0, member = 0, driver = 0, before = 0, opencv = 0;
};

// A time in ms, or "-" where there is none (no kernel of its own, no driver).
std::string Ms(double ms) {
    char s[32] = "-";
    if (ms > 0) std::snprintf(s, sizeof s, "%.2f", ms);
    return s;
}

} // namespace

int main(int argc, char** argv) {
    int size = 2048, rounds = 10, driverRuns = 5;
    std::string driver, before;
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
        else if (a == "--rounds") rounds = std::atoi(value().c_str());
        else if (a == "--driver-runs") driverRuns = std::atoi(value().c_str());
        else if (a == "--driver") driver = value();
        else if (a == "--driver-before") before = value();
        else {
            std::fprintf(stderr, "usage: %s --driver PATH [--driver-before PATH] [--size N] [--rounds R] "
                                 "[--driver-runs D]\n", argv[0]);
            return 2;
        }
    }
    if (size < 8 || rounds < 1 || driverRuns < 1) return 2;

    // A smooth colour ramp with 10 % black and white impulses: the noisy
    // photo these filters are for. Medians and means take the same time on
    // any content; the diffusion's table look-ups do not quite.
    const Image img = sxbench::RampWithImpulses(size);
    cv::Mat src(size, size, CV_8UC3), dst(size, size, CV_8UC3);
    for (int y = 0; y < size; ++y) std::memcpy(src.ptr(y), img.Row(y), static_cast<size_t>(size) * 3);

    char dir[] = "/tmp/bench_opencv.XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string in = std::string(dir) + "/in.ppm", out = std::string(dir) + "/out.ppm";
    if (!driver.empty()) WritePpm(img, in);

    const double k = 30, lambda = 0.1;
    const std::vector<Case> cases = {
        {"VMF3x3 L1", "medianBlur 3", 1.5, [](const cv::Mat& s, cv::Mat& d) { cv::medianBlur(s, d, 3); },
         [](sx::TImagingProcNoise& p) { p.VMF3x3(1, sx::NormL1, false, ""); }, VmfKernel(sx::Vmf3x3Kernel(sx::NormL1)),
         "VMF3x3 1 0", true},
        {"VMF3x3 L2", "medianBlur 3", 3.0, [](const cv::Mat& s, cv::Mat& d) { cv::medianBlur(s, d, 3); },
         [](sx::TImagingProcNoise& p) { p.VMF3x3(1, sx::NormL2, false, ""); }, VmfKernel(sx::Vmf3x3Kernel(sx::NormL2)),
         "VMF3x3 1 1", true},
        {"VMF 5x5 L1", "medianBlur 5", 2.0, [](const cv::Mat& s, cv::Mat& d) { cv::medianBlur(s, d, 5); },
         [](sx::TImagingProcNoise& p) { p.VMF(1, sx::NormL1, 2, false, ""); },
         VmfKernel(sx::VmfWindowKernel(sx::NormL1, 2)), "VMF 1 0 2", true},
        {"AMF 3x3", "blur 3x3", 1.2, [](const cv::Mat& s, cv::Mat& d) { cv::blur(s, d, cv::Size(3, 3)); },
         [](sx::TImagingProcNoise& p) { p.AMF(1, 1, false, ""); }, AmfKernel(1), "AMF 1 1"},
        {"AMF 5x5", "blur 5x5", 1.2, [](const cv::Mat& s, cv::Mat& d) { cv::blur(s, d, cv::Size(5, 5)); },
         [](sx::TImagingProcNoise& p) { p.AMF(1, 2, false, ""); }, AmfKernel(2), "AMF 1 2"},
        {"AnisotropicDiffusion", "ximgproc aniso", 0,
         [=](const cv::Mat& s, cv::Mat& d) { cv::ximgproc::anisotropicDiffusion(s, d, float(lambda), float(k), 1); },
         [=](sx::TImagingProcNoise& p) { p.AnisotropicDiffusion(1, false, 1, k, 1.1, lambda, true, "", 0, 0, false, "non"); },
         {}, "AnisotropicDiffusion 1 1 30 1.1 0.1 1 0 0"},
    };

    const int cores = sx::UsableProcessors();
    std::map<std::pair<std::string, int>, Figures> figures;
    for (int threads : {1, cores}) {
        sx::ScopedFilterThreads scoped(threads);
        cv::setNumThreads(threads);
        for (const Case& c : cases) {
            Figures& f = figures[{c.name, threads}];
            f.kernel = f.member = f.opencv = 1e30;
            const std::function<void()> kernel = c.kernel ? c.kernel(img) : std::function<void()>();
            sx::TImagingProcNoise proc;
            sx::TPxBitmap& bmp = *proc.GetPxBitmap();
            for (int r = 0; r < rounds; ++r) {
                f.opencv = std::min(f.opencv, MillisOf([&] { c.opencv(src, dst); }));
                if (kernel) f.kernel = std::min(f.kernel, MillisOf(kernel));
                sxbench::FillBitmap(bmp, img);
                f.member = std::min(f.member, MillisOf([&] { c.member(proc); }));
            }
            if (!kernel) f.kernel = 0;
            if (driver.empty()) continue;
            const std::string command = c.driverArgs.substr(0, c.driverArgs.find(' '));
            const std::string args = c.driverArgs.substr(command.size());
            f.driver = f.before = 1e30;
            for (int r = 0; r < driverRuns; ++r) {
                f.driver = std::min(f.driver, DriverMillis(driver, command, in, out, threads, args));
                if (!before.empty()) f.before = std::min(f.before, DriverMillis(before, command, in, out, threads, args));
            }
            if (before.empty()) f.before = 0;
            std::fprintf(stderr, "%-22s %d threads done\n", c.name.c_str(), threads);
        }
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    rmdir(dir);

    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3) std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::printf("%d x %d, best of %d rounds (driver: of %d runs); OpenCV %s\n", size, size, rounds, driverRuns,
                CV_VERSION);
    std::printf("a plain arithmetic loop on all cores: %.2fx of one core\n\n", sxbench::PlainLoopScaling(cores));
    for (int threads : {1, cores}) {
        std::printf("%s (ms)\n", threads == 1 ? "one core" : ("all " + std::to_string(cores) + " cores").c_str());
        std::printf("%-22s %9s %9s %9s %9s %-16s %9s %8s %8s %8s\n", "filter", "kernel", "member", "driver",
                    "before", "OpenCV", "", "drv/cv", "goal", "drv/krn");
        for (const Case& c : cases) {
            const Figures& f = figures[{c.name, threads}];
            std::printf("%-22s %9s %9.2f %9s %9s %-16s %9.2f %7.2fx", c.name.c_str(), Ms(f.kernel).c_str(), f.member,
                        Ms(f.driver).c_str(), Ms(f.before).c_str(), c.theirs, f.opencv,
                        (f.driver > 0 ? f.driver : f.member) / f.opencv);
            if (c.goal > 0 && threads == 1) std::printf(" %7.1fx", c.goal);
            else std::printf(" %8s", "");
            if (f.kernel > 0 && f.driver > 0) std::printf(" %7.2fx", f.driver / f.kernel);
            std::printf("\n");
        }
        std::printf("\n");
    }
    std::printf("all cores / one core (rate)   kernel   member   driver   OpenCV\n");
    for (const Case& c : cases) {
        const Figures& one = figures[{c.name, 1}];
        const Figures& all = figures[{c.name, cores}];
        auto ratio = [](double a, double b) {
            char s[32] = "-";
            if (a > 0 && b > 0) std::snprintf(s, sizeof s, "%.2fx", a / b);
            return std::string(s);
        };
        std::printf("%-28s %8s %8s %8s %8s%s\n", c.name.c_str(), ratio(one.kernel, all.kernel).c_str(),
                    ratio(one.member, all.member).c_str(), ratio(one.driver, all.driver).c_str(),
                    ratio(one.opencv, all.opencv).c_str(), c.vector ? "  (goal 6x on 8 quiet cores)" : "");
    }
    return 0;
}
