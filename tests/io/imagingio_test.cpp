#include "iotest.h"
#include "fakeview.h"

#include "core/pxhelpers.h"
#include "core/tbitmap.h"
#include "io/imagingio.h"
#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>

// Helpers keep to this file when test files are compiled together.
namespace imagingio_test {

using namespace sx;
using namespace iotest;

namespace {

class ImagingIOTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) {
        std::string p = TempPath(name);
        paths_.push_back(p);
        return p;
    }
    std::string Write(const std::string& name, const Bytes& data) {
        std::string p = Path(name);
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        return p;
    }
    static Bytes ReadAll(const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(f), {});
    }
    void Count(TImagingIO& io) {
        io.OnProgress = [this](void*, int pc) { progress.push_back(pc); };
        io.OnFinishWork = [this](TImagingIO*) { ++finished; };
    }
    void TearDown() override {
        for (auto& p : paths_) std::remove(p.c_str());
    }
    std::vector<int> progress;
    int finished = 0;
    std::vector<std::string> paths_;
};

const Bytes kGrayP5 = Cat(Str("P5 2 2 255\n"), Bytes{10, 20, 30, 40});

TEST_F(ImagingIOTest, EmptyNameAndMissingTarget) {
    TImagingIO io;
    Count(io);
    io.LoadFromFile("");
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(progress, std::vector<int>{100});
    EXPECT_EQ(finished, 1);

    io.AttachPxBitmap(nullptr); // no target at all
    progress.clear();
    finished = 0;
    io.LoadFromFile(Write("a.ppm", kGrayP5));
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(finished, 0);
}

TEST_F(ImagingIOTest, UnknownExtensionsAndWriteOnlyFormats) {
    TImagingIO io;
    Count(io);
    io.GetPxBitmap()->Allocate(3, 3, Pixel24RGB);
    io.Params.FFileType = iffBMP;
    io.LoadFromFile(Write("a.xyz", kGrayP5));
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(io.GetPxBitmap()->GetWidth(), 3);
    EXPECT_EQ(io.Params.FFileType, iffUnknown);

    finished = 0;
    std::string ico = Path("out.ico");
    io.SaveToFile(ico);
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(std::ifstream(ico).good());

    // A writable format after a failed load: the save starts afresh.
    std::string jp2 = Path("out.jp2");
    io.SaveToFile(jp2);
    EXPECT_FALSE(io.Aborting) << io.LastError();
    EXPECT_TRUE(std::ifstream(jp2).good());
}

// Every name reaches its format through the component's own extensions, or
// through the registry's where the two differ (".win" against "PIX"). A
// format without its codec yet still takes its entry: the load records the
// format, the save fails with a message and creates no file. A metafile name
// whose content is no metafile raises (after the finish notice).
TEST_F(ImagingIOTest, NamesReachTheirFormatsEntries) {
    struct Case {
        const char* name;
        TPxFileFormatId load; // the format the load records
        bool saves;           // a per-format save entry (finish notice) or none (no notice)
        bool raises = false;
    } cases[] = {
        {"a.JPE", iffJPEG, true},  {"a.jp2", iffJP2, true},  {"a.j2c", iffJ2K, true}, {"a.g3f", iffTIFF, true},
        {"a.fax", iffTIFF, true},  {"a.pcx", iffPCX, true},  {"a.gif", iffGIF, true}, {"a.rle", iffBMP, true},
        {"a.dib", iffBMP, true},   {"a.cur", iffCUR, false}, {"a.ico", iffICO, false}, {"a.win", iffTGA, true},
        {"a.vda", iffTGA, true},   {"a.pix", iffTGA, true},  {"a.pbm", iffPXM, true}, {"a.png", iffPNG, true},
        {"a.wmf", iffUnknown, false, true}, {"a.EMF", iffUnknown, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TImagingIO io;
        Count(io);
        const std::string name = Write(c.name, Str("neither of them"));
        if (c.raises) {
            EXPECT_THROW(io.LoadFromFile(name), Exception);
        } else {
            io.LoadFromFile(name);
        }
        EXPECT_TRUE(io.Aborting);
        EXPECT_EQ(io.Params.FFileType, c.load);
        EXPECT_EQ(finished, 1);

        finished = 0;
        Make24(*io.GetPxBitmap(), 1, 1, {0});
        const std::string out = Path(std::string("out_") + c.name);
        std::remove(out.c_str());
        io.SaveToFile(out);
        EXPECT_EQ(finished, c.saves ? 1 : 0);
        if (io.Aborting) {
            EXPECT_FALSE(io.LastError().empty());
            EXPECT_FALSE(std::ifstream(out).good());
        }
        finished = 0;
    }
}

TEST_F(ImagingIOTest, ExtensionIsCaseBlindAndContentDecidesForStreams) {
    TImagingIO io;
    io.LoadFromFile(Write("UPPER.PPM", kGrayP5));
    ASSERT_FALSE(io.Aborting) << io.LastError();
    EXPECT_EQ(io.Params.FFileType, iffPXM);
    EXPECT_EQ(io.Params.FFileName, Path("UPPER.PPM"));
    EXPECT_EQ(Px(*io.GetPxBitmap(), 1, 1), 0x282828u);

    // A PNM file named .bmp: the BMP reader refuses it, detection by content reads it.
    std::string wrong = Write("wrong.bmp", kGrayP5);
    io.LoadFromFile(wrong);
    EXPECT_TRUE(io.Aborting);
    EXPECT_NE(io.LastError().find("BMP"), std::string::npos) << io.LastError();
    TFileStream f(wrong, TFileStream::fmOpenRead);
    io.LoadFromStream(f);
    ASSERT_FALSE(io.Aborting) << io.LastError();
    EXPECT_EQ(io.Params.FFileType, iffPXM);
    EXPECT_EQ(io.Params.FFileName, "");
}

TEST_F(ImagingIOTest, MalformedAndMissingFiles) {
    TImagingIO io;
    Count(io);
    io.LoadFromFile(Write("short.ppm", Str("P6 100 100 255\nabc")));
    EXPECT_TRUE(io.Aborting);
    EXPECT_NE(io.LastError().find("end of"), std::string::npos) << io.LastError();
    EXPECT_EQ(finished, 1);

    finished = 0;
    EXPECT_THROW(io.LoadFromFile(Path("missing.bmp")), EStreamError);
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(finished, 1);
}

TEST_F(ImagingIOTest, SaveConvertsTheTargetTo24Bit) {
    TImagingIO io;
    TPxBitmap gray;
    gray.Allocate(2, 1, Pixel8Gray);
    gray.Scanline(0)[0] = 7;
    gray.Scanline(0)[1] = 200;
    io.AttachPxBitmap(&gray);
    io.SaveToFile(Path("g.bmp"));
    ASSERT_FALSE(io.Aborting) << io.LastError();
    EXPECT_EQ(gray.GetPixelFormat(), Pixel24RGB);
    EXPECT_EQ(Pixels(gray), (std::vector<uint32_t>{0x070707, 0xC8C8C8}));

    TPxBitmap one;
    one.Allocate(9, 1, Pixel1Bit);
    one.Fill(255);
    io.AttachPxBitmap(&one);
    io.SaveToFile(Path("one.pbm"));
    ASSERT_FALSE(io.Aborting) << io.LastError();
    EXPECT_EQ(one.GetPixelFormat(), Pixel1Bit);
}

// The depth of the last load never drops colour that the image has gained.
TEST_F(ImagingIOTest, SavedDepthFollowsTheBitmapUnlessChosen) {
    TImagingIO io;
    io.LoadFromFile(Write("gray.pgm", kGrayP5));
    ASSERT_FALSE(io.Aborting);
    EXPECT_EQ(io.Params.FSamplesPerPixel, 1);

    // Still gray: written as a gray map.
    std::string same = Path("same.pgm");
    io.SaveToFile(same);
    EXPECT_EQ(ReadAll(same), Cat(Str("P5 2 2 255\n"), Bytes{10, 20, 30, 40}));

    // Made colourful: written in colour.
    io.GetPxBitmap()->Scanline(0)[2] = 255; // red of pixel (0, 0)
    std::string colour = Path("colour.pgm");
    io.SaveToFile(colour);
    Bytes f = ReadAll(colour);
    ASSERT_GE(f.size(), 2u);
    EXPECT_EQ(f[1], '6');
    TImagingIO back;
    back.LoadFromFile(colour);
    EXPECT_EQ(Px(*back.GetPxBitmap(), 0, 0), 0xFF0A0Au);

    // BMP of a gray image from a gray load: 8 bits with the exact grays.
    io.LoadFromFile(Write("gray2.pgm", kGrayP5));
    std::string bmp = Path("gray.bmp");
    io.SaveToFile(bmp);
    EXPECT_EQ(ReadAll(bmp)[28], 8);
    back.LoadFromFile(bmp);
    EXPECT_EQ(Pixels(*back.GetPxBitmap()), Pixels(*io.GetPxBitmap()));

    // A depth chosen for writing is obeyed.
    io.GetPxBitmap()->Scanline(0)[2] = 255;
    io.Params.FBitsPerSample = 8;
    io.Params.FSamplesPerPixel = 1;
    io.Params.FDepthChosen = true;
    std::string chosen = Path("chosen.pgm");
    io.SaveToFile(chosen);
    EXPECT_EQ(ReadAll(chosen)[1], '5');
}

TEST_F(ImagingIOTest, AttachedViewIsRefreshedAndGetsTheResolution) {
    FakeView view;
    TImagingIO io;
    io.SetAttachedImaging(&view);
    EXPECT_EQ(io.GetPxBitmap(), view.bmp.get());
    EXPECT_EQ(io.GetBackground(), clRed);

    BmpLayout s;
    s.width = 1; s.height = 1; s.bits = 24; s.ppmX = s.ppmY = 11811; // 300 dpi
    s.data = {1, 2, 3, 0};
    std::string file = Write("v.bmp", MakeBmp(s));
    io.LoadFromFile(file);
    ASSERT_FALSE(io.Aborting) << io.LastError();
    EXPECT_EQ(view.dpiX, 300);
    EXPECT_EQ(view.updates, 1);
    EXPECT_EQ(view.changes, 1);
    EXPECT_EQ(Px(*view.bmp, 0, 0), 0x030201u);

    view.dpiCalls = 0;
    TFileStream f(file, TFileStream::fmOpenRead);
    io.LoadFromStreamBMP(f);
    ASSERT_FALSE(io.Aborting);
    EXPECT_EQ(view.dpiCalls, 0); // stream loads of BMP leave the resolution alone
    EXPECT_EQ(view.updates, 2);
}

// Loads from a stream set the view's resolution for PNG and JPEG, as their
// file loads do, and leave it for BMP and PBM/PGM/PPM.
TEST_F(ImagingIOTest, StreamLoadsSetTheViewResolutionByFormat) {
    struct Case { TPxFileFormatId id; bool setsDpi; };
    for (const Case c : {Case{iffPNG, true}, Case{iffJPEG, true}, Case{iffBMP, false}, Case{iffPXM, false}}) {
        TImagingIO out;
        Make24(*out.GetPxBitmap(), 4, 3, std::vector<uint32_t>(12, 0x804020));
        out.Params.FDpiX = out.Params.FDpiY = 300;
        TMemoryStream ms;
        out.SaveToStreamFormat(ms, c.id);
        ASSERT_FALSE(out.Aborting) << out.LastError();
        FakeView view;
        TImagingIO io;
        io.SetAttachedImaging(&view);
        ms.SetPosition(0);
        io.LoadFromStreamFormat(ms, c.id);
        ASSERT_FALSE(io.Aborting) << io.LastError();
        EXPECT_EQ(view.dpiCalls, c.setsDpi ? 1 : 0) << c.id;
        if (c.setsDpi) {
            EXPECT_EQ(view.dpiX, 300) << c.id;
        }
        ms.SetPosition(0);
        view.dpiCalls = 0;
        io.LoadFromStream(ms); // found by content
        EXPECT_EQ(view.dpiCalls, c.setsDpi ? 1 : 0) << c.id;
    }
}

TEST_F(ImagingIOTest, DetachingNeverFreesABitmapItDoesNotOwn) {
    TPxBitmap mine;
    Make24(mine, 2, 1, {1, 2});
    {
        TImagingIO io;
        io.AttachPxBitmap(&mine);
        io.AttachPxBitmap(nullptr);
        EXPECT_EQ(io.GetPxBitmap(), nullptr);
    }
    EXPECT_EQ(Pixels(mine), (std::vector<uint32_t>{1, 2}));

    FakeView view;
    Make24(*view.bmp, 1, 1, {5});
    TImagingIO io;
    io.SetAttachedImaging(&view);
    io.AttachPxBitmap(nullptr); // ignored while a view is attached
    EXPECT_EQ(io.GetPxBitmap(), view.bmp.get());
    io.SetAttachedImaging(nullptr);
    EXPECT_EQ(view.bmp->GetWidth(), 1); // the view keeps its image
    EXPECT_TRUE(view.listeners.empty());
    EXPECT_NE(io.GetPxBitmap(), view.bmp.get());
}

TEST_F(ImagingIOTest, DestroyedViewIsForgotten) {
    TImagingIO io;
    {
        FakeView view;
        io.SetAttachedImaging(&view);
    }
    EXPECT_EQ(io.GetAttachedImaging(), nullptr);
    io.LoadFromFile(Write("after.ppm", kGrayP5)); // goes into an own bitmap
    ASSERT_FALSE(io.Aborting);
    EXPECT_EQ(io.GetPxBitmap()->GetWidth(), 2);
}

TEST_F(ImagingIOTest, ReadParamsOnly) {
    TImagingIO io;
    Make24(*io.GetPxBitmap(), 1, 1, {9});
    io.ReadParamsFromFile(Write("p.pgm", kGrayP5));
    EXPECT_EQ(io.Params.FFileType, iffPXM);
    EXPECT_EQ(io.Params.FWidth, 2);
    EXPECT_EQ(io.GetPxBitmap()->GetWidth(), 1); // pixels untouched

    io.ReadParamsFromFile(Write("p.bmp", kGrayP5)); // content and extension disagree
    EXPECT_EQ(io.Params.FFileType, iffUnknown);

    io.ReadParamsFromFileFormat(Write("bad.bmp", Str("BM-not-really")), iffBMP);
    EXPECT_EQ(io.Params.FFileType, iffUnknown);
    EXPECT_EQ(io.Params.FFileName, Path("bad.bmp"));
}

TEST_F(ImagingIOTest, StreamsByFormatId) {
    TImagingIO io;
    Make24(*io.GetPxBitmap(), 3, 2, {1, 2, 3, 4, 5, 6});
    TMemoryStream ms;
    io.SaveToStreamFormat(ms, iffBMP);
    io.SaveToStreamFormat(ms, iffPXM);
    ASSERT_FALSE(io.Aborting);
    io.SaveToStreamFormat(ms, iffICO);
    EXPECT_TRUE(io.Aborting);

    ms.SetPosition(0);
    TImagingIO in;
    in.LoadFromStream(ms);
    ASSERT_FALSE(in.Aborting) << in.LastError();
    EXPECT_EQ(in.Params.FFileType, iffBMP);
    in.LoadFromStream(ms); // the second image follows the first
    ASSERT_FALSE(in.Aborting) << in.LastError();
    EXPECT_EQ(in.Params.FFileType, iffPXM);
    EXPECT_EQ(Pixels(*in.GetPxBitmap()), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));

    in.LoadFromStreamFormat(ms, 77);
    EXPECT_TRUE(in.Aborting);
}

} // namespace

namespace {

TEST_F(ImagingIOTest, PlatformBitmapTargetNeverFreesAnAttachedBitmap) {
    TPxBitmap mine;
    Make24(mine, 2, 1, {1, 2});
    auto platform = NewMemoryTBitmap();
    platform->SetPixelFormat(pf24bit);
    platform->SetSize(1, 1);
    TImagingIO io;
    io.AttachPxBitmap(&mine);
    io.AttachTBitmap(platform.get());
    EXPECT_EQ(Pixels(mine), (std::vector<uint32_t>{1, 2}));
    io.LoadFromFile(Write("into_platform.ppm", kGrayP5));
    ASSERT_FALSE(io.Aborting) << io.LastError();
    EXPECT_EQ(platform->Width(), 2);
    EXPECT_EQ(Pixels(mine), (std::vector<uint32_t>{1, 2}));
}


// The target modes of an image control: its picture bitmap is read and
// written in place, it repaints after a load, and it and a view exclude each
// other.
TEST_F(ImagingIOTest, ImageControlTarget) {
    struct Control : IPxImageControl {
        std::unique_ptr<TBitmap> b = NewMemoryTBitmap();
        int repaints = 0;
        TBitmap* GetPictureBitmap() override { return b.get(); }
        void PictureChanged() override { ++repaints; }
    };
    enum Step { AttachView, AttachControl, NilBitmap, ControlGoes };
    enum Target { ControlsBitmap, ViewsBitmap, OwnEmpty };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Target target;
    } cases[] = {
        {"control", {AttachControl}, ControlsBitmap},
        {"control forgets the view", {AttachView, AttachControl}, ControlsBitmap},
        {"view forgets the control", {AttachControl, AttachView}, ViewsBitmap},
        {"nil bitmap ignored while a control is attached", {AttachControl, NilBitmap}, ControlsBitmap},
        {"control goes", {AttachControl, ControlGoes}, OwnEmpty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeView view;
        Control control;
        control.b->SetPixelFormat(pf24bit);
        control.b->SetSize(1, 1);
        TImagingIO io;
        for (Step st : c.steps) {
            switch (st) {
            case AttachView: io.SetAttachedImaging(&view); break;
            case AttachControl: io.SetAttachedTImage(&control); break;
            case NilBitmap: io.AttachPxBitmap(nullptr); break;
            case ControlGoes: io.Notification(&control); break;
            }
        }
        EXPECT_EQ(io.GetAttachedTImage(), c.target == ControlsBitmap ? &control : nullptr);
        EXPECT_EQ(io.GetAttachedImaging(), c.target == ViewsBitmap ? &view : nullptr);
        EXPECT_EQ(view.listeners.size(), c.target == ViewsBitmap ? 1u : 0u);
        if (c.target == OwnEmpty) {
            EXPECT_EQ(io.GetPxBitmap()->GetWidth(), 0);
        }
        io.LoadFromFile(Write("control.pgm", kGrayP5));
        ASSERT_FALSE(io.Aborting) << io.LastError();
        EXPECT_EQ(control.b->Width(), c.target == ControlsBitmap ? 2 : 1);
        EXPECT_EQ(control.repaints, c.target == ControlsBitmap ? 1 : 0);
        EXPECT_EQ(view.updates, c.target == ViewsBitmap ? 1 : 0);
        if (c.target != ControlsBitmap) continue;
        EXPECT_EQ(control.b->ScanLine(1)[3], 40); // rows are the control's own
        control.b->ScanLine(0)[0] = 99;           // and a save reads them
        const std::string out = Path("control_out.ppm");
        io.SaveToFile(out);
        ASSERT_FALSE(io.Aborting) << io.LastError();
        TImagingIO back;
        back.LoadFromFile(out);
        EXPECT_EQ(Px(*back.GetPxBitmap(), 0, 0) & 0xFF, 99u);
    }
}

// A PNG load hands the file's background colour to Background; a file load
// first gives Background to the reader, so a file without one keeps it. With
// a view attached Background stays the view's.
TEST_F(ImagingIOTest, PNGBackgroundFollowsTheFile) {
    const TColor mine = 0x102030, file = TripleToColor(TRGBTriple{192, 128, 48});
    TImagingIO io;
    io.SetBackground(mine);
    io.LoadFromFilePNG(Fixture("png", "rgba_nobkgd.png"));
    ASSERT_FALSE(io.Aborting) << io.LastError();
    EXPECT_EQ(io.Params.FPNGBackground, ColorToTriple(mine));
    EXPECT_EQ(io.GetBackground(), mine);
    io.LoadFromFile(Fixture("png", "rgba_bkgd.png"));
    EXPECT_EQ(io.GetBackground(), file);
    TMemoryStream ms(FileBytes(Fixture("png", "rgba_nobkgd.png")));
    io.SetBackground(mine);
    io.LoadFromStreamPNG(ms); // a stream load gives the reader the record's colour
    EXPECT_EQ(io.GetBackground(), file);

    FakeView view;
    io.SetAttachedImaging(&view);
    io.LoadFromFile(Fixture("png", "rgba_nobkgd.png"));
    EXPECT_EQ(io.Params.FPNGBackground, ColorToTriple(clRed));
    io.LoadFromFile(Fixture("png", "rgba_bkgd.png"));
    EXPECT_EQ(io.Params.FPNGBackground, ColorToTriple(file));
    EXPECT_EQ(io.GetBackground(), clRed);
}

} // namespace

} // namespace imagingio_test
