// The cost of the sweep protocol: a 10-step FMVMF sweep of a 1024 x 768
// image through the workbench's menu command (undo step, dialog, status
// text, an undo and a view refresh per step) beside ten direct FMVMF calls
// on the same processor, each from the same input. Runs on the offscreen
// platform; prints the ratio.
#include "app/application.h"
#include "app/batch/filtertestpar.h"
#include "app/childwin.h"
#include "app/mainform.h"
#include "app/startup.h"
#include "noise/imagingprocnoise.h"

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
    const double sweep = Best(3, [&] { form->Action("NoiseBatchFMVMF")->trigger(); });
    const double direct = Best(3, [&] {
        for (int i = 1; i <= kSteps; ++i) {
            for (int y = 0; y < kH; ++y) std::memcpy(b.Scanline(y), &input[static_cast<size_t>(3) * kW * y], 3 * kW);
            p.FMVMF(1, 1, i, false, "Output.bmp", sx::NormL2);
        }
    });

    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3) std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::printf("%d-step FMVMF sweep of %d x %d:  %8.1f ms\n", kSteps, kW, kH, sweep * 1e3);
    std::printf("%d direct FMVMF calls:            %8.1f ms\n", kSteps, direct * 1e3);
    std::printf("sweep / direct:                   %8.3f\n", sweep / direct);
    child->Modified = false;
    delete form;
    return 0;
}
