// Chart editor and export figures, each the best of three interleaved runs
// (bench/besttime.h); the ratios are printed. Each figure is one function
// below with its own comment; a name on the command line runs only that one.
#include <QApplication>

#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <utility>

#include "besttime.h"
#include "chart/base/chartinit.h"
#include "chartedit/gallery/gallerydialog.h"

namespace {

// Opening the gallery on "Standard": the dialog made, its twelve live sample
// charts built and each drawn once, against drawing one gallery chart.
void GalleryOpen() {
    sx::InitGallery();
    sx::TChartGalleryPanel panel;
    panel.resize(440, 300);
    panel.FillPage("Standard");
    sx::TGalleryChart* one = panel.Charts().front();
    const std::vector<double> t = BestInterleaved({
        [] {
            sx::TPlotGallery gallery;
            gallery.resize(460, 380);
            gallery.TypesChanged();
            for (sx::TGalleryChart* c : gallery.ChartGalleryPanel1->Charts()) c->grab();
            return gallery.ChartGalleryPanel1->Charts().size() == 12;
        },
        [one] {
            one->grab();
            return true;
        },
    });
    std::printf("gallery: open on Standard %.2f ms, one chart %.3f ms, ratio %.1f (goal within 15)\n", t[0] * 1e3,
                t[1] * 1e3, t[1] > 0 ? t[0] / t[1] : 0.0);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sx::InitChartLibrary();
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);

    const std::pair<const char*, void (*)()> figures[] = {
        {"", nullptr},
        {"gallery", GalleryOpen},
    };
    for (const auto& [name, run] : figures)
        if (run && (argc < 2 || std::strcmp(argv[1], name) == 0)) run();

    sx::ShutdownChartLibrary();
    return 0;
}
