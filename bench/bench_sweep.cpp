// The cost of the sweep protocol: a 10-step FMVMF sweep of a 1024 x 768
// image through the workbench's menu command (undo step, dialog, status
// text, an undo and a view refresh per step) beside ten direct FMVMF calls
// on the same processor, each from the same input, on all cores and on one.
// Runs on the offscreen platform; prints the ratios.
#include "app/application.h"
#include "app/batch/filtertestpar.h"
#include "app/childwin.h"
#include "app/mainform.h"
#include "app/startup.h"
#include "noise/imagingprocnoise.h"
#include "platform/rowpool.h"

#include <QAction>
#include <QDialog>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kW = 1024, kH = 768, kSteps = 10;

double Best(int rounds, const std::function<void()>& run) {
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = Clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    sx::TApplication app(argc, argv);
    sx::InitLibraries();
    sx::TPxBitmap::SetStaleRowCheck(false);
    auto* form = new sx::TMainForm;
    form->show();
    sx::TMDIChild* child = form->OpenImageWindow("noisy.bmp", true);
    sx::TPxBitmap& b = child->Bitmap();
    b.Allocate(kW, kH, sx::Pixel24RGB);
    uint32_t s = 99;
    for (int y = 0; y < kH; ++y) {
        uint8_t* row = b.Scanline(y);
        for (int x = 0; x < 3 * kW; ++x) {
            s = s * 1664525u + 1013904223u;
            // A ramp with one pixel in eight an impulse.
            row[x] = (s >> 24) < 32 ? static_cast<uint8_t>(s >> 16) : static_cast<uint8_t>((x / 3 + y) / 8);
        }
    }
    std::vector<uint8_t> input(static_cast<size_t>(3) * kW * kH);
    for (int y = 0; y < kH; ++y) std::memcpy(&input[static_cast<size_t>(3) * kW * y], b.Scanline(y), 3 * kW);

    form->ExecDialog = [](QDialog* dialog) {
        auto& d = *static_cast<sx::TFFilterTestPar*>(dialog);
        d.EBetaStart->setText("1");
        d.EBetaEnd->setText(QString::number(kSteps));
        d.EBetaIncr->setText("1");
        d.SENPass->setValue(1);
        d.SEMask_Size->setValue(1);
        d.CBToFile1->setChecked(false);
        return int(QDialog::Accepted);
    };
    sx::TImagingProcNoise& p = *child->ImagingProc1;
    // Rounds of each side by turns, so that other load on the machine falls
    // on both alike; the undo list is emptied between sweeps. On all cores,
    // then on one, where the machine's load disturbs the figures less.
    struct TPair {
        double Sweep = 1e30, Direct = 1e30;
    } cores[2];
    for (int one = 0; one < 2; ++one) {
        sx::ScopedFilterThreads threads(one ? 1 : sx::FilterThreadCount());
        for (int round = 0; round < 5; ++round) {
            cores[one].Sweep = std::min(cores[one].Sweep, Best(1, [&] { form->Action("NoiseBatchFMVMF")->trigger(); }));
            p.ClearAllUndo();
            cores[one].Direct = std::min(cores[one].Direct, Best(1, [&] {
                for (int i = 1; i <= kSteps; ++i) {
                    for (int y = 0; y < kH; ++y)
                        std::memcpy(b.Scanline(y), &input[static_cast<size_t>(3) * kW * y], 3 * kW);
                    p.FMVMF(1, 1, i, false, "Output.bmp", sx::NormL2);
                }
            }));
        }
    }
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3) std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::printf("%d-step FMVMF sweep of %d x %d beside %d direct FMVMF calls:\n", kSteps, kW, kH, kSteps);
    for (int one = 0; one < 2; ++one)
        std::printf("  %-10s sweep %8.1f ms   direct %8.1f ms   sweep / direct %6.3f\n", one ? "one core" : "all cores",
                    cores[one].Sweep * 1e3, cores[one].Direct * 1e3, cores[one].Sweep / cores[one].Direct);
    child->Modified = false;
    delete form;
    return 0;
}
