// Whole filter runs against their kernels: the processor's member on a bitmap
// as the workbench calls it (one pass, a progress handler set), beside the
// member's row kernel alone on the same pixels, on one thread and on all.
// The table prints whole / kernel: what the run frame costs beyond the work.
// "window" is the same call on the processor of an image window of the
// workbench, with its view and progress bar: the span its status bar times.
// "rested" rows time the kernel and the window run after a pause, as a user
// runs a filter, so that both start on cold caches.
#include "noise/filterbench.h"

#include "app/childwin.h"
#include "app/mainform.h"
#include "view/imagingview.h"

#include "noise/fuzzy/fuzzymedian.h"
#include "noise/vector/clampedwindow.h"
#include "platform/cpu.h"

#include <QApplication>

#include <chrono>
#include <memory>
#include <string_view>
#include <thread>

namespace {

using sxbench::Image;

struct WholeCase {
    std::string name;
    std::function<void(sx::TImagingProcNoise&)> whole;
    // Prepares the kernel's working copies for an image; the returned
    // function runs one pass of the rows alone.
    std::function<std::function<void()>(const Image&)> kernel;
};

std::function<std::function<void()>(const Image&)> VmfKernel(sx::TVmfKernel k) {
    return [k](const Image& img) -> std::function<void()> {
        auto work = std::make_shared<sx::TVmfPasses>(k, img.Cols(), img.Rows(), false);
        work->LoadRows([&](int y) { return img.Row(y); });
        work->RunPass(); // borders filled, pages touched
        return [work] { work->RunPass(); };
    };
}

// A row kernel over copies of the image, rows spread over the filter threads.
template <class Scratch, class RowFn>
std::function<std::function<void()>(const Image&)> CopiesKernel(RowFn row) {
    return [row](const Image& img) -> std::function<void()> {
        auto in = std::make_shared<Image>(img), out = std::make_shared<Image>(img);
        auto scratch = std::make_shared<std::vector<Scratch>>(static_cast<size_t>(sx::FilterThreadCount()));
        return [=] {
            sx::ParallelRows(0, in->Rows() - 1,
                             [&](int y, int worker) { row(*in, *out, y, (*scratch)[static_cast<size_t>(worker)]); });
        };
    };
}

std::map<std::string, double>& Millis() {
    static std::map<std::string, double> ms;
    return ms;
}

class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const std::string& name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "fastest") {
                Millis()[name] = r.GetAdjustedRealTime();
                fastest_.insert(name);
            } else if (r.run_type == Run::RT_Iteration && !fastest_.count(name)) {
                Millis()[name] = r.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    std::set<std::string> fastest_;
};

double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// A user's pause between two runs, then what the workbench does before it
// times a run: it wakes the filter threads and copies the image for undo.
constexpr int kRestedRuns = 8;
void Rest(const Image& img) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    sx::KeepFilterThreadsAwake(200);
    static Image undo;
    undo = img;
    benchmark::DoNotOptimize(undo.Data());
}

// The case's kernel alone; rested: each pass after a user's pause.
std::function<void(benchmark::State&)> KernelRun(const WholeCase& c, const Image& img, int threads, bool rested) {
    return [&c, &img, threads, rested](benchmark::State& state) {
        sx::ScopedFilterThreads scoped(threads);
        const std::function<void()> pass = c.kernel(img);
        for (auto _ : state) {
            if (rested) {
                state.PauseTiming();
                Rest(img);
                state.ResumeTiming();
            }
            pass();
        }
    };
}

// The case's call on the processor of an image window of the workbench.
std::function<void(benchmark::State&)> WindowRun(const WholeCase& c, const Image& img, int threads, bool rested) {
    return [&c, &img, threads, rested](benchmark::State& state) {
        sx::ScopedFilterThreads scoped(threads);
        auto* form = new sx::TMainForm;
        form->show();
        sx::TMDIChild* child = form->OpenImageWindow("bench.bmp", true);
        for (auto _ : state) {
            state.PauseTiming();
            sxbench::FillBitmap(child->Bitmap(), img);
            child->ImagingView1->Update();
            QApplication::processEvents(); // paints, as between two runs
            if (rested) Rest(img);
            state.ResumeTiming();
            c.whole(*child->ImagingProc1);
        }
        child->Modified = false;
        delete form;
    };
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The offscreen platform's note on every window shown.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        if (!m.contains("propagateSizeHints")) std::fprintf(stderr, "%s\n", qPrintable(m));
    });
    const sx::TWindowFilter wvmf{sx::TWindowRule::MemberWeight, sx::NormL1, 1, 2.0, 0};
    const std::vector<WholeCase> cases = {
        {"VMF3x3 L1", [](sx::TImagingProcNoise& p) { p.VMF3x3(1, sx::NormL1, false, ""); },
         VmfKernel(sx::Vmf3x3Kernel(sx::NormL1))},
        {"VMF 5x5 L2", [](sx::TImagingProcNoise& p) { p.VMF(1, sx::NormL2, 2, false, ""); },
         VmfKernel(sx::VmfWindowKernel(sx::NormL2, 2))},
        {"WVMF 3x3 L1", [](sx::TImagingProcNoise& p) { p.WVMF(1, sx::NormL1, 1, false, "", 2.0); },
         CopiesKernel<sx::TClampedWindow>([wvmf](const Image& in, Image& out, int y, sx::TClampedWindow& w) {
             w.Row(wvmf, in, out, y);
         })},
        {"Fuzzy VM 3x3 L1", [](sx::TImagingProcNoise& p) { p.FuzzyVectorMedian(1, 1, 2.0, false, "", sx::NormL1); },
         CopiesKernel<sx::TFuzzyScratch>([](const Image& in, Image& out, int y, sx::TFuzzyScratch& s) {
             sx::FuzzyVectorMedianRow(in, out, y, 1, sx::NormL1, 2.0, s);
         })},
    };
    const int cores = sx::UsableProcessors();
    const int sizes[] = {512, 2048};
    static std::map<int, Image> images;
    for (int size : sizes) images.emplace(size, sxbench::RampWithImpulses(size));

    std::vector<std::string> rows;   // "<case> <size>"
    std::vector<std::string> rested; // "<case> <size> <threads>"
    for (const WholeCase& c : cases)
        for (int size : sizes) {
            rows.push_back(c.name + " " + std::to_string(size));
            for (int threads : {1, cores}) {
                const std::string row = rows.back() + (threads == 1 ? " 1 thread" : " all");
                const Image& img = images.at(size);
                benchmark::RegisterBenchmark((row + "/kernel").c_str(), KernelRun(c, img, threads, false))
                    ->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("fastest", Fastest);
                benchmark::RegisterBenchmark((row + "/window").c_str(), WindowRun(c, img, threads, false))
                    ->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("fastest", Fastest);
                if (c.name == "VMF3x3 L1" && size == 2048) {
                    // The workbench's user runs a filter after seconds of
                    // looking, not back to back: the cores' caches have gone
                    // cold. The kernel is timed in the same state.
                    benchmark::RegisterBenchmark((row + "/kernel rested").c_str(), KernelRun(c, img, threads, true))
                        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRestedRuns)
                        ->ComputeStatistics("fastest", Fastest);
                    benchmark::RegisterBenchmark((row + "/window rested").c_str(), WindowRun(c, img, threads, true))
                        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRestedRuns)
                        ->ComputeStatistics("fastest", Fastest);
                    rested.push_back(row);
                }
                benchmark::RegisterBenchmark((row + "/whole").c_str(), [&c, &img, threads](benchmark::State& state) {
                    sx::ScopedFilterThreads scoped(threads);
                    sx::TImagingProcNoise proc;
                    proc.OnProgressNoise = [](void*, int) {}; // as the workbench, which shows progress
                    sx::TPxBitmap& b = *proc.GetPxBitmap();
                    for (auto _ : state) {
                        state.PauseTiming();
                        sxbench::FillBitmap(b, img);
                        state.ResumeTiming();
                        c.whole(proc);
                    }
                })->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("fastest", Fastest);
            }
        }

    // Unless asked otherwise, each figure is the fastest of three runs taken
    // in turns with the others: a neighbour's load on this machine then
    // weighs on the kernel and the whole run alike.
    std::vector<char*> args(argv, argv + argc);
    bool repetitions = false;
    for (char* a : args) repetitions = repetitions || std::string_view(a).starts_with("--benchmark_repetitions");
    char defaultRepetitions[] = "--benchmark_repetitions=3", interleave[] = "--benchmark_enable_random_interleaving=true";
    if (!repetitions) {
        args.push_back(defaultRepetitions);
        args.push_back(interleave);
    }
    args.push_back(nullptr);
    argc = static_cast<int>(args.size()) - 1;
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3) std::printf("\nload average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::printf("a plain arithmetic loop on all cores: %.2fx of one core\n", sxbench::PlainLoopScaling(cores));
    // The run frame scales as well as the kernel when whole / kernel on all
    // threads is no more than on one.
    std::printf("\n%-22s %20s %20s %15s %15s %15s\n", "run", "kernel 1 / all", "whole 1 / all", "whole / kernel",
                "all / 1 thread", "window / kernel");
    std::printf("%-22s %20s %20s %15s %15s %15s\n", "", "ms", "ms", "1 thr    all", "kernel  whole", "1 thr    all");
    for (const std::string& row : rows) {
        auto ms = [&](const char* threads, const char* part) {
            const auto it = Millis().find(row + threads + part);
            return it == Millis().end() ? 0.0 : it->second;
        };
        const double k1 = ms(" 1 thread", "/kernel"), ka = ms(" all", "/kernel"), w1 = ms(" 1 thread", "/whole"),
                     wa = ms(" all", "/whole"), v1 = ms(" 1 thread", "/window"), va = ms(" all", "/window");
        if (k1 <= 0 || ka <= 0 || w1 <= 0 || wa <= 0) continue;
        std::printf("%-22s %9.2f %9.2f %9.2f %9.2f %6.2fx %6.2fx %6.2fx %6.2fx %6.2fx %6.2fx\n", row.c_str(), k1, ka, w1,
                    wa, w1 / k1, wa / ka, k1 / ka, w1 / wa, v1 / k1, va / ka);
    }
    if (!rested.empty()) std::printf("\n%-28s %12s %12s %15s\n", "after a rest", "kernel ms", "window ms", "window / kernel");
    for (const std::string& row : rested) {
        const double k = Millis()[row + "/kernel rested"], w = Millis()[row + "/window rested"];
        if (k > 0 && w > 0) std::printf("%-28s %12.2f %12.2f %14.2fx\n", row.c_str(), k, w, w / k);
    }
    return 0;
}
