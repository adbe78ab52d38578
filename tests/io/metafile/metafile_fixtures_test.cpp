// The fixtures of data/make_metafiles.py: every drawing record the players
// draw plays without a refusal, and the shapes agree with outside renderers
// (wmf2gd for WMF, emf2svg-conv then rsvg-convert for EMF; skipped when
// they are missing): every pixel but a few finds its colour within one
// pixel in the other picture. Neither tool fills a WMF ellipse or rounds
// corners as GDI does, so the shapes leave those to the other tests.
#include "io/metafile/metafilecheck.h"
#include "io/metafile/mftest.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

using namespace sx;
using namespace mftest;

namespace {

const std::string kDir = std::string(SELTRIX_TEST_DATA) + "/metafile/";

TEST_F(MetafileTest, FixturesPlayEveryRecord) {
    for (const char* name : {"records.wmf", "records.emf", "shapes.wmf", "shapes.emf"}) {
        SCOPED_TRACE(name);
        TImagingIO io;
        io.SetBackground(0xFFFFFF);
        io.ImportMetafile(kDir + name, 300, 200);
        ASSERT_FALSE(io.Aborting) << io.LastError();
        std::map<uint32_t, int> colours;
        for (uint32_t p : iotest::Pixels(*io.GetPxBitmap())) ++colours[p];
        for (uint32_t c : {kRed, kGreen, kBlue, kBlack}) EXPECT_GT(colours[Rgb(c)], 20) << std::hex << c;
    }
}

using sx::mfcheck::Have;

// Within half the range on every channel: an edge pixel one renderer blends
// halfway still matches the colour on either side.
bool Close(uint32_t p, uint32_t q) {
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int(p >> s & 0xFF) - int(q >> s & 0xFF)) > 128) return false;
    return true;
}

// Share of pixels of a with no pixel of b near in colour within one pixel
// around them: the renderers may put an edge half a pixel apart.
double Unmatched(TPxBitmap& a, TPxBitmap& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return 1;
    const int w = a.GetWidth(), h = a.GetHeight();
    const auto pa = iotest::Pixels(a), pb = iotest::Pixels(b);
    int64_t off = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int u = x + dx, v = y + dy;
                    near = u >= 0 && v >= 0 && u < w && v < h && Close(pa[size_t(y) * w + x], pb[size_t(v) * w + u]);
                }
            off += !near;
        }
    return double(off) / (int64_t(w) * h);
}

TEST_F(MetafileTest, ShapesAgreeWithOutsideRenderers) {
    struct Case {
        const char* name;
        std::vector<const char*> tools;
        std::string command; // %s: the fixture, %o: the PNG written
    } cases[] = {
        {"shapes.wmf", {"wmf2gd"}, "wmf2gd --maxwidth=400 --maxheight=300 --maxsize -o %o %s"},
        {"shapes.emf", {"emf2svg-conv", "rsvg-convert"},
         "emf2svg-conv -i %s -o %o.svg -w 400 -h 300 && rsvg-convert -w 400 -h 300 -b white -o %o %o.svg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool present = true;
        for (const char* t : c.tools) present = present && Have(t);
        if (!present) {
            std::printf("%s: outside renderer missing, not compared\n", c.name);
            continue;
        }
        const std::string png = Write(std::string("outside_") + c.name + ".png", {});
        std::string cmd = c.command;
        for (size_t at; (at = cmd.find("%s")) != std::string::npos;) cmd.replace(at, 2, kDir + c.name);
        for (size_t at; (at = cmd.find("%o")) != std::string::npos;) cmd.replace(at, 2, png);
        ASSERT_EQ(std::system((cmd + " >/dev/null 2>&1").c_str()), 0) << cmd;
        std::remove((png + ".svg").c_str());
        TImagingIO theirs;
        theirs.LoadFromFile(png);
        ASSERT_FALSE(theirs.Aborting) << theirs.LastError();
        TImagingIO ours;
        ours.SetBackground(0xFFFFFF);
        ours.ImportMetafile(kDir + c.name, 400, 300);
        ASSERT_FALSE(ours.Aborting) << ours.LastError();
        const double share = std::max(Unmatched(*ours.GetPxBitmap(), *theirs.GetPxBitmap()),
                                      Unmatched(*theirs.GetPxBitmap(), *ours.GetPxBitmap()));
        EXPECT_LT(share, 0.005);
        if (share >= 0.005 || std::getenv("SELTRIX_KEEP_METAFILE_RASTERS"))
            ours.SaveToFile(iotest::TempPath(std::string("ours_") + c.name + ".png"));
        std::printf("%s: %.2f%% of the pixels differ\n", c.name, share * 100);
    }
}

} // namespace
