// The multi-image component against a small fake thumbnail view: records in
// step with the view, GIF frames, TIFF pages and AVI frames as images,
// failures that leave no empty image, the resolution step, and scanner
// pages from the SANE test backend.
#include "fakemview.h"

#include "../iotest.h"
#include "../scan/sanetest.h"
#include "io/codecs/gif/gif.h"
#include "io/codecs/tiff/tifflzw.h"
#include "io/codecs/tiff/tiffwrite.h"
#include "io/mio/avi.h"
#include "io/mio/avibuild.h"
#include "io/mio/pxmio.h"
#include "io/scan/sane.h"
#include "platform/rowpool.h"
#include "platform/streams.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace sx;
using iotest::FakeMView;

namespace {

std::vector<int> Indexes(TImagingMIO& mio, bool tiff) {
    std::vector<int> v;
    for (int i = 0; i < mio.ParamsCount(); ++i)
        v.push_back(tiff ? mio.GetParams(i)->FTIFFImageIndex : mio.GetParams(i)->FGIFImageIndex);
    return v;
}

void ExpectIndexesArePositions(TImagingMIO& mio) {
    std::vector<int> positions;
    for (int i = 0; i < mio.ParamsCount(); ++i) positions.push_back(i);
    EXPECT_EQ(Indexes(mio, false), positions);
    EXPECT_EQ(Indexes(mio, true), positions);
}

std::vector<int> Qualities(TImagingMIO& mio) {
    std::vector<int> v;
    for (int i = 0; i < mio.ParamsCount(); ++i) v.push_back(mio.GetParams(i)->FJpegQuality);
    return v;
}

std::vector<int> Delays(FakeMView& view) {
    std::vector<int> v;
    for (auto& image : view.images) v.push_back(image.delay);
    return v;
}

std::vector<int> Tags(FakeMView& view) {
    std::vector<int> v;
    for (auto& image : view.images) v.push_back(image.tag);
    return v;
}

std::string Data(const std::string& family, const std::string& name) { return iotest::Fixture(family, name); }

iotest::Bytes Cut(iotest::Bytes b, size_t n) {
    b.resize(b.size() - n);
    return b;
}

// A GIF of 1 x 1 frames with these delays (hundredths; -1: no control block).
iotest::Bytes GifWithDelays(const std::vector<int>& delays) {
    iotest::Bytes b = iotest::Str("GIF89a");
    iotest::Put16(b, 1);
    iotest::Put16(b, 1);
    b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF});
    for (int d : delays) {
        if (d >= 0) {
            b.insert(b.end(), {0x21, 0xF9, 4, 0});
            iotest::Put16(b, uint32_t(d));
            b.insert(b.end(), {0, 0});
        }
        b.insert(b.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0});
    }
    b.push_back(0x3B);
    return b;
}

// The TIFF fixtures are LZW-compressed: the application's routine is
// installed while a test runs (records take it when they are made).
class MultiImageLoad : public ::testing::Test {
protected:
    TTIFFLZWDecodeProc saved = TIFFLZWDecodeHook;
    MultiImageLoad() { TIFFLZWDecodeHook = TIFFLZWDecode; }
    ~MultiImageLoad() override { TIFFLZWDecodeHook = saved; }
};

} // namespace

// Attaching, inserting and deleting: one record per image, new records are
// copies of their neighbour, and the image indexes follow the positions.
TEST(MultiImageRecords, FollowTheView) {
    FakeMView view(5);
    TImagingMIO mio;
    mio.SetAttachedMView(&view);
    ASSERT_EQ(mio.GetAttachedMView(), &view);
    ASSERT_EQ(mio.ParamsCount(), 5);
    ExpectIndexesArePositions(mio);
    for (int i = 0; i < 5; ++i) mio.GetParams(i)->FJpegQuality = 10 + i;
    EXPECT_EQ(mio.GetParams(5), nullptr);
    EXPECT_EQ(mio.GetParams(-1), nullptr);

    const struct {
        const char* what;
        int change, index;
        std::vector<int> qualities;
    } steps[] = {
        {"delete 2", 2, 2, {10, 11, 13, 14}},
        {"insert at 1 copies record 1", 1, 1, {10, 11, 11, 13, 14}},
        {"insert past the end copies the last", 1, 99, {10, 11, 11, 13, 14, 14}},
        {"delete past the end", 2, 99, {10, 11, 11, 13, 14, 14}},
        {"delete 0", 2, 0, {11, 11, 13, 14, 14}},
        {"no structural change", 0, 0, {11, 11, 13, 14, 14}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.change == 1) view.InsertImage(s.index);
        else if (s.change == 2) view.DeleteImage(s.index);
        else view.NotifyOther();
        EXPECT_EQ(Qualities(mio), s.qualities);
        EXPECT_EQ(mio.ParamsCount(), view.GetImageCount());
        ExpectIndexesArePositions(mio);
    }

    // The first record of an empty list keeps the defaults.
    FakeMView empty;
    TImagingMIO fresh;
    fresh.SetAttachedMView(&empty);
    EXPECT_EQ(fresh.ParamsCount(), 0);
    empty.InsertImage(0);
    ASSERT_EQ(fresh.ParamsCount(), 1);
    EXPECT_EQ(fresh.GetParams(0)->FJpegQuality, TIOParamsVals().FJpegQuality);
}

// A view that is no thumbnail view is not taken; a view that goes first is
// forgotten; a component that goes first leaves the view's listeners.
TEST(MultiImageRecords, AttachAndDetach) {
    iotest::PlainView plain;
    TImagingMIO mio;
    mio.SetAttachedMView(&plain);
    EXPECT_EQ(mio.GetAttachedMView(), nullptr);

    auto view = std::make_unique<FakeMView>(2);
    mio.SetAttachedMView(view.get());
    EXPECT_EQ(view->listeners.size(), 1u);
    view.reset();
    EXPECT_EQ(mio.GetAttachedMView(), nullptr);
    mio.LoadFromFile(Data("gif", "anim.gif")); // nothing happens without a view
    EXPECT_FALSE(mio.Aborting);

    FakeMView other(1), second(1);
    {
        TImagingMIO shortLived;
        shortLived.SetAttachedMView(&other);
        shortLived.SetAttachedMView(&second);
        EXPECT_TRUE(other.listeners.empty());
        EXPECT_EQ(second.listeners.size(), 1u);
    }
    EXPECT_TRUE(second.listeners.empty());
    mio.SetAttachedMView(&other);
    mio.Notification(&other);
    EXPECT_EQ(mio.GetAttachedMView(), nullptr);
    EXPECT_TRUE(other.listeners.empty());
}

// Every frame or page becomes an image from the selected image on, with its
// picture, delay and record; the images after them move on.
TEST_F(MultiImageLoad, FramesAndPagesGoInAtTheSelectedImage) {
    const struct {
        const char* file;
        int selected;
        std::vector<int> delays; // of the loaded images
        TPxFileFormatId type;
        std::string refStem; // the reference pictures NAME.N.ppm / NAME_N.ppm
    } cases[] = {
        {"gif/anim.gif", 4, {100, 250, 400}, iffGIF, "gif/anim."},
        {"gif/built.gif", -1, {10, 70, 90}, iffGIF, "gif/built."},
        {"tiff/pages3.tif", 2, {100, 100, 100}, iffTIFF, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        FakeMView view(5);
        view.selected = c.selected;
        TImagingMIO mio;
        mio.SetAttachedMView(&view);
        std::vector<int> progress;
        mio.OnProgress = [&](void* sender, int per) {
            EXPECT_EQ(sender, &mio);
            progress.push_back(per);
        };
        mio.Aborting = true;
        mio.LoadFromFile(std::string(SELTRIX_TEST_DATA) + "/" + c.file);
        EXPECT_FALSE(mio.Aborting) << mio.LastError();
        const int first = std::max(c.selected, 0), n = int(c.delays.size());
        ASSERT_EQ(view.GetImageCount(), 5 + n);
        EXPECT_EQ(mio.ParamsCount(), 5 + n);
        ExpectIndexesArePositions(mio);
        EXPECT_EQ(progress, (std::vector<int>{0, 33, 66}));
        EXPECT_EQ(view.updates, 1);
        EXPECT_EQ(view.changes, 1);
        std::vector<int> tags = Tags(view), expectTags;
        for (int i = 0; i < 5; ++i) {
            if (i == first)
                for (int k = 0; k < n; ++k) expectTags.push_back(0);
            expectTags.push_back(100 + i);
        }
        if (first >= 5)
            for (int k = 0; k < n; ++k) expectTags.push_back(0);
        EXPECT_EQ(tags, expectTags);
        for (int k = 0; k < n; ++k) {
            SCOPED_TRACE(k);
            auto& image = view.images[size_t(first + k)];
            ASSERT_TRUE(image.picture);
            EXPECT_EQ(image.delay, c.delays[size_t(k)]);
            const TIOParamsVals& p = *mio.GetParams(first + k);
            EXPECT_EQ(p.FFileType, c.type);
            EXPECT_EQ(p.FFileName, "");
            EXPECT_EQ(p.FWidth, image.picture->GetWidth());
            if (c.type == iffGIF) {
                EXPECT_EQ(p.FGIFDelayTime * 10, c.delays[size_t(k)] == 10 ? 0 : c.delays[size_t(k)]);
                EXPECT_EQ(image.background, TripleToColor(p.FGIFBackground));
                // The frame's own comments, not those of the frames before.
                TIOParamsVals alone;
                alone.FGIFImageIndex = k;
                TPxBitmap unused;
                TFileStream f(std::string(SELTRIX_TEST_DATA) + "/" + c.file, TFileStream::fmOpenRead);
                TPxProgressRec pr;
                int count = 0;
                ReadGIFStream(f, unused, count, alone, pr, true, true);
                EXPECT_EQ(p.FGIFComments, alone.FGIFComments);
            }
            TPxBitmap ref;
            const std::string refPath = c.refStem.empty()
                                            ? (k == 1 ? Data("tiff", "pages3_1.ppm") : "")
                                            : std::string(SELTRIX_TEST_DATA) + "/" + c.refStem +
                                                  std::to_string(k) + ".ppm";
            if (refPath.empty()) continue;
            iotest::LoadPxmFile(refPath, ref);
            EXPECT_EQ(iotest::Pixels(*image.picture), iotest::Pixels(ref));
        }
    }
}

// A GIF delay goes on to the later frames that give none.
TEST_F(MultiImageLoad, GifDelaysCarryForward) {
    const struct {
        std::vector<int> gif;
        std::vector<int> ms;
    } cases[] = {
        {{5, -1, 0}, {50, 50, 50}},
        {{-1, 3, -1}, {10, 30, 30}},
        {{0, 0}, {10, 10}},
    };
    for (const auto& c : cases) {
        FakeMView view;
        TImagingMIO mio;
        mio.SetAttachedMView(&view);
        TMemoryStream ms(GifWithDelays(c.gif));
        mio.LoadFromStreamGIF(ms);
        EXPECT_FALSE(mio.Aborting) << mio.LastError();
        EXPECT_EQ(Delays(view), c.ms);
    }
}

// A frame that fails to decode leaves no empty image; the frames before it
// stay; Aborting and a message tell it. A file that cannot be opened raises.
// A TIFF without a readable page loads nothing.
TEST_F(MultiImageLoad, FailuresLeaveNoEmptyImage) {
    const iotest::Bytes pages = iotest::FileBytes(Data("tiff", "pages3.tif"));
    iotest::Bytes badPage = pages;
    badPage[4] = 0xF0, badPage[5] = 0xFF, badPage[6] = 0xFF, badPage[7] = 0x7F;
    const struct {
        const char* what;
        bool tiff;
        iotest::Bytes bytes;
        int images;
        bool aborting;
    } cases[] = {
        {"no GIF", false, iotest::Str("NOT A GIF FILE"), 0, true},
        {"GIF cut after its last frame's descriptor", false, Cut(GifWithDelays({5, 5, 5}), 6), 2, true},
        {"no TIFF", true, iotest::Str("NOT A TIFF FILE"), 0, true},
        // No page found: nothing to load, and that is an error.
        {"TIFF cut after its header", true, iotest::Bytes(pages.begin(), pages.begin() + 64), 0, true},
        {"TIFF whose first IFD lies past the end", true, badPage, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeMView view(2);
        TImagingMIO mio;
        mio.SetAttachedMView(&view);
        TMemoryStream ms(c.bytes);
        if (c.tiff) mio.LoadFromStreamTIFF(ms);
        else mio.LoadFromStreamGIF(ms);
        EXPECT_EQ(mio.Aborting, c.aborting);
        EXPECT_EQ(mio.LastError() != "", c.aborting);
        ASSERT_EQ(view.GetImageCount(), 2 + c.images);
        for (auto& image : view.images) {
            if (image.tag == 0) { EXPECT_TRUE(image.picture); }
        }
        EXPECT_EQ(mio.ParamsCount(), view.GetImageCount());
        ExpectIndexesArePositions(mio);
    }

    FakeMView view(1);
    TImagingMIO mio;
    mio.SetAttachedMView(&view);
    EXPECT_ANY_THROW(mio.LoadFromFile(iotest::TempPath("missing.gif")));
    EXPECT_EQ(view.GetImageCount(), 1);
}

// The loads go by the lower-case extension; others load nothing.
TEST_F(MultiImageLoad, ByExtension) {
    const std::string dir = iotest::TempPath("ext");
    std::filesystem::create_directories(dir);
    const struct {
        const char* name;
        const char* source;
        int images;
    } cases[] = {
        {"A.GIF", "gif/anim.gif", 3}, {"b.Tiff", "tiff/pages3.tif", 3}, {"c.tif", "tiff/pages3.tif", 3},
        {"d.png", "gif/anim.gif", 0}, {"e", "gif/anim.gif", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        std::filesystem::copy_file(std::string(SELTRIX_TEST_DATA) + "/" + c.source, path,
                                   std::filesystem::copy_options::overwrite_existing);
        FakeMView view;
        TImagingMIO mio;
        mio.SetAttachedMView(&view);
        mio.LoadFromFile(path);
        EXPECT_EQ(view.GetImageCount(), c.images);
        EXPECT_FALSE(mio.Aborting);
    }
    std::filesystem::remove_all(dir);
}

// With AutoAdjustDPI a page of unequal resolutions is stretched before it is
// kept, and its record says so.
TEST_F(MultiImageLoad, AutoAdjustDPI) {
    TPxBitmap page;
    iotest::MakePhoto(page, 8, 4);
    TIOParamsVals written;
    written.FDpiX = 100;
    written.FDpiY = 200;
    const iotest::Bytes tiff = iotest::WriteWith(
        [](TStream& s, TPxBitmap& b, TIOParamsVals& p, TPxProgressRec& pr) { WriteTIFFStream(s, false, b, p, pr); },
        page, written);
    const struct {
        bool adjust, filtered;
        int width, height, dpiY;
    } cases[] = {
        {false, false, 8, 4, 200},
        {true, false, 8, 2, 100},
        {true, true, 8, 2, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.adjust << c.filtered);
        FakeMView view;
        TImagingMIO mio;
        mio.SetAttachedMView(&view);
        mio.AutoAdjustDPI = c.adjust;
        mio.FilteredAdjustDPI = c.filtered;
        TMemoryStream ms(tiff);
        mio.LoadFromStreamTIFF(ms);
        ASSERT_EQ(view.GetImageCount(), 1) << mio.LastError();
        EXPECT_EQ(view.images[0].picture->GetWidth(), c.width);
        EXPECT_EQ(view.images[0].picture->GetHeight(), c.height);
        EXPECT_EQ(mio.GetParams(0)->FHeight, c.height);
        EXPECT_EQ(mio.GetParams(0)->FDpiY, c.dpiY);
        EXPECT_EQ(mio.GetParams(0)->FDpiX, 100);
    }
}

// Pages handed over one by one: each becomes an image at the acquisition
// position with 100 ms; its record takes the page's fields (the resolution
// step first); a handler may take the page instead.
TEST(MultiImageAcquire, PagesArriveAsImages) {
    FakeMView view(1);
    TImagingMIO mio;
    mio.SetAttachedMView(&view);
    mio.AutoAdjustDPI = true;
    TPxBitmap page;
    iotest::MakePhoto(page, 6, 4);
    for (int k = 0; k < 2; ++k) {
        TIOParamsVals fields;
        fields.FDpiX = 300, fields.FDpiY = 150, fields.FWidth = 6, fields.FHeight = 4;
        TIOParamsVals* named = &fields;
        mio.AcquireBitmapArrived(page, named);
        EXPECT_EQ(named, &fields) << "the record is filled already";
    }
    ASSERT_EQ(Tags(view), (std::vector<int>{0, 0, 100}));
    EXPECT_EQ(Delays(view), (std::vector<int>{100, 100, 0}));
    EXPECT_EQ(view.images[0].picture->GetHeight(), 8);
    EXPECT_EQ(mio.GetParams(1)->FDpiY, 300);
    EXPECT_EQ(mio.GetParams(1)->FHeight, 8);
    ExpectIndexesArePositions(mio);

    // Without the page's fields the caller fills the record it is given.
    mio.EndAcquire();
    TIOParamsVals* named = nullptr;
    mio.AcquireBitmapArrived(page, named);
    EXPECT_EQ(named, mio.GetParams(0));
    EXPECT_EQ(view.GetImageCount(), 4);

    int seen = 0;
    mio.OnAcquireBitmap = [&](TImagingMIO* sender, TPxBitmap& b, bool& handled) {
        EXPECT_EQ(sender, &mio);
        EXPECT_EQ(&b, &page);
        ++seen;
        handled = true;
    };
    named = nullptr;
    mio.AcquireBitmapArrived(page, named);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(named, nullptr);
    EXPECT_EQ(view.GetImageCount(), 4);
}

// The feeder of the SANE test scanner: ten pages, each an image of 100 ms
// with its resolution in its record; the next acquisition starts at 0 again.
TEST(MultiImageAcquire, FeederPagesFromTheTestScanner) {
    // The scanner tests' folder: SANE keeps the first one a process names.
    sanetest::TSaneConfig sane("scan_");
    FakeMView view(1);
    TImagingMIO mio;
    mio.SetAttachedMView(&view);
    TPxTWainParams& p = mio.FTWainParams;
    EXPECT_TRUE(p.FFeederEnabled && p.FDuplexEnabled && p.FAutoFeed);
    p.GetXResolution().SetCurrent(25);
    TPxBitmap unused;
    TPxProgressRec progress;
    TIOParamsVals single;
    const auto arrived = [&](TPxBitmap& b, TIOParamsVals*& params) { mio.AcquireBitmapArrived(b, params); };
    ASSERT_TRUE(TWainAcquire(unused, true, p, progress, single, arrived)) << p.FLastMessage;
    mio.EndAcquire();
    ASSERT_EQ(view.GetImageCount(), 11);
    EXPECT_EQ(view.images[10].tag, 100);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(view.images[size_t(i)].delay, 100);
        EXPECT_EQ(view.images[size_t(i)].picture->GetWidth(), 78); // 80 mm at 25 dpi
        EXPECT_EQ(mio.GetParams(i)->FDpiX, 25);
        EXPECT_EQ(mio.GetParams(i)->FWidth, 78);
    }
    ExpectIndexesArePositions(mio);
    EXPECT_EQ(single.FWidth, 0) << "the single-image record is not the pages'";

    p.SetFeederEnabled(false);
    view.images[0].tag = 7;
    ASSERT_TRUE(TWainAcquire(unused, true, p, progress, single, arrived)) << p.FLastMessage;
    EXPECT_EQ(view.GetImageCount(), 12);
    EXPECT_EQ(view.images[1].tag, 7) << "a new acquisition starts at image 0";
}

// Every frame of an AVI file becomes an image with the stream's delay and a
// record of its depth; the store makes room for the rest after the first.
TEST_F(MultiImageLoad, AviFrames) {
    const struct {
        const char* name;
        int delay, bits, samples;
    } cases[] = {
        {"bgr24", 40, 8, 3},
        {"pal8", 100, 8, 1},
        {"yuyv422", 33, 8, 3},
        {"mjpeg", 66, 8, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMView view(2);
        view.selected = 1;
        TImagingMIO mio;
        mio.SetAttachedMView(&view);
        std::vector<int> progress;
        mio.OnProgress = [&](void*, int per) { progress.push_back(per); };
        const std::string path = Data("avi", std::string(c.name) + ".avi");
        mio.LoadFromFile(path);
        EXPECT_FALSE(mio.Aborting) << mio.LastError();
        ASSERT_EQ(Tags(view), (std::vector<int>{100, 0, 0, 0, 0, 0, 101}));
        EXPECT_EQ(view.reserved, (std::vector<std::tuple<int, int, int, int>>{{32, 24, 24, 4}}));
        EXPECT_EQ(progress, (std::vector<int>{0, 20, 40, 60, 80}));
        EXPECT_EQ(view.updates, 1);
        ExpectIndexesArePositions(mio);
        TFileStream f(path, TFileStream::fmOpenRead);
        TAviReader avi(f);
        for (int k = 0; k < 5; ++k) {
            SCOPED_TRACE(k);
            auto& image = view.images[size_t(1 + k)];
            EXPECT_EQ(image.delay, c.delay);
            TPxBitmap frame;
            avi.ReadFrame(k, frame);
            EXPECT_EQ(iotest::Pixels(*image.picture), iotest::Pixels(frame));
            const TIOParamsVals& p = *mio.GetParams(1 + k);
            EXPECT_EQ(p.FGIFDelayTime, c.delay);
            EXPECT_EQ(p.FBitsPerSample, c.bits);
            EXPECT_EQ(p.FSamplesPerPixel, c.samples);
            EXPECT_EQ(p.FWidth, 32);
            EXPECT_EQ(p.FHeight, 24);
            EXPECT_EQ(p.FDpiX, ScreenDpiX);
            EXPECT_EQ(p.FDpiY, ScreenDpiY);
            EXPECT_EQ(p.FFileName, path);
            EXPECT_EQ(p.FFileType, iffUnknown);
            EXPECT_TRUE(p.FColorMap.empty());
        }
    }
}

// A file the reader refuses loads nothing; a frame that fails ends the load
// and the frames before it stay, however many threads decode them; Aborting
// and the reader's message tell it. Aborting set while loading stops it
// after the frame shown.
TEST_F(MultiImageLoad, AviFailuresKeepTheFramesLoaded) {
    // Twelve 4 x 2 frames, frame 7 cut short.
    avitest::TAviLayout l;
    for (int k = 0; k < 12; ++k) l.frames.push_back(avitest::Bytes(k == 7 ? 10 : 24, uint8_t(k)));
    const std::string shortSeventh = iotest::TempPath("short7.avi");
    const avitest::Bytes file = avitest::MakeAvi(l);
    std::ofstream(shortSeventh, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    const struct {
        std::string path;
        int images;
        const char* message; // a part of the message
        int threads = 1;
    } cases[] = {
        {Data("malformed", "avi_codec_refused.avi"), 0, "XVID"},
        {Data("malformed", "avi_frame_short.avi"), 1, "AVI"},
        {Data("malformed", "avi_absurd_size.avi"), 0, ""},
        {iotest::TempPath("missing.avi"), 0, ""},
        {shortSeventh, 7, "AVI: frame 7: ", 1},
        {shortSeventh, 7, "AVI: frame 7: ", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << ", " << c.threads << " threads");
        ScopedFilterThreads threads(c.threads);
        FakeMView view(1);
        TImagingMIO mio;
        mio.SetAttachedMView(&view);
        mio.LoadFromFile(c.path);
        EXPECT_TRUE(mio.Aborting);
        EXPECT_NE(mio.LastError(), "");
        EXPECT_NE(mio.LastError().find(c.message), std::string::npos) << mio.LastError();
        EXPECT_EQ(view.GetImageCount(), 1 + c.images);
        EXPECT_TRUE(view.reserved.size() == (c.images > 0 ? 1u : 0u));
        ExpectIndexesArePositions(mio);
        for (int k = 0; k < c.images && c.path == shortSeventh; ++k)
            EXPECT_EQ(iotest::Pixels(*view.images[size_t(k)].picture), std::vector<uint32_t>(8, 0x010101u * uint32_t(k)));
    }

    ScopedFilterThreads threads(4);
    FakeMView view;
    TImagingMIO mio;
    mio.SetAttachedMView(&view);
    mio.OnProgress = [&](void*, int) { mio.Aborting = view.GetImageCount() == 3; };
    mio.LoadFromFile(shortSeventh);
    EXPECT_TRUE(mio.Aborting);
    EXPECT_EQ(mio.LastError(), "");
    EXPECT_EQ(view.GetImageCount(), 3);
    std::remove(shortSeventh.c_str());
}
