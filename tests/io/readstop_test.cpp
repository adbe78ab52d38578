// A stop asked for while the component reads takes effect at once, in every
// reader and in both stages of a metafile import: the load ends stopped with
// no message, the reader reports nothing more, and only what came before the
// stop was decoded.
#include "io/metafile/mftest.h"

#include "io/codecs/j2k/j2k.h"
#include "io/metafile/mfwrite.h"
#include "io/tiffbuild.h"

#include <atomic>
#include <functional>
#include <optional>
#include <utility>

// Helpers keep to this file when test files are compiled together.
namespace readstop_test {

using namespace sx;
using namespace iotest;

namespace {

// A photo of w x h pixels as the component saves it in a format.
Bytes Saved(TPxFileFormatId id, int w, int h, const std::function<void(TImagingIO&)>& set = {}) {
    TImagingIO io;
    MakePhoto(*io.GetPxBitmap(), w, h);
    if (set) set(io);
    TMemoryStream ms;
    io.SaveToStreamFormat(ms, id);
    EXPECT_FALSE(io.Aborting) << io.LastError();
    return ms.Data();
}

// A TIFF page of one uncompressed strip of 1600 x 1000 RGB pixels (4.8 MB).
Bytes OneStripTiff() {
    TiffBuilder t;
    const uint32_t w = 1600, h = 1000;
    Bytes pixels(size_t(w) * h * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7 / 5);
    const uint32_t at = t.Data(pixels);
    t.Page({Long(256, {w}), Long(257, {h}), Short(258, {8, 8, 8}), Short(259, {1}), Short(262, {2}),
            Long(273, {at}), Short(277, {3}), Long(278, {h}), Long(279, {uint32_t(pixels.size())})});
    return t.Get();
}

// A memory stream that sets a flag once a read has passed a position, and
// counts the bytes read.
class TStopPast : public TMemoryStream {
public:
    TStopPast(const Bytes& data, int64_t at, std::atomic<bool>& flag) : TMemoryStream(data), FAt(at), FFlag(flag) {}
    int64_t Read(void* buffer, int64_t count) override {
        const int64_t n = TMemoryStream::Read(buffer, count);
        Total += std::max<int64_t>(n, 0);
        if (Position() > FAt) FFlag = true;
        return n;
    }
    int64_t Total = 0;

private:
    int64_t FAt;
    std::atomic<bool>& FFlag;
};

// The installed metafile painter, counting its calls.
metafile::TMetafilePaintHook gPainter = nullptr;
int gPaints = 0;
bool CountingPainter(const metafile::TMfPicture& picture, TPxBitmap& raster, TPxProgressRec& progress) {
    ++gPaints;
    return gPainter(picture, raster, progress);
}

constexpr int kNoImage = -1, kSomeRows = -2;

class ReadStopTest : public mftest::MetafileTest {};

TEST_F(ReadStopTest, AStopTakesEffectAtTheReportThatAsksForIt) {
    auto png = [](bool adam7) {
        return Saved(iffPNG, 60, 40, [adam7](TImagingIO& io) { io.Params.FPNGInterlaced = adam7; });
    };
    const Bytes pngAlpha = Saved(iffPNG, 60, 40, [](TImagingIO& io) {
        io.Params.FPNGInterlaced = true;
        TPxBitmap* a = io.GetPxBitmap()->GetAlphaChannel();
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) a->Scanline(y)[x] = uint8_t(x * 4);
        a->SetFull(false);
    });
    const Bytes progressive = Saved(iffJPEG, 60, 40, [](TImagingIO& io) { io.Params.FJpegProgressive = true; });
    Bytes wmf;
    {
        TMemoryStream ms;
        metafile::TWmfWriter w(ms, 200, 100);
        for (int i = 0; i < 20000; ++i) w.TextOut(i % 150, i % 90, "line " + std::to_string(i));
        w.Finish();
        wmf = ms.Data();
    }
    const Bytes tiff = OneStripTiff();
    struct Case {
        const char* name;
        const char* file; // read from a file of this name; nullptr: from a stream
        Bytes bytes;
        bool bands;       // JPEG-2000 in bands of five rows
        int stopAt;       // the report that asks for the stop (0: the stream, past its first megabyte)
        int rows;         // rows decoded: the first rows of the whole picture, the rest cleared
    } cases[] = {
        {"PNG", nullptr, png(false), false, 3, 3},
        {"PNG, Adam7", nullptr, png(true), false, 10, kSomeRows},
        {"PNG with alpha, Adam7", nullptr, pngAlpha, false, 10, kSomeRows},
        {"progressive JPEG, reading its scans", nullptr, progressive, false, 2, kNoImage},
        {"JPEG-2000 in bands", nullptr, Saved(iffJ2K, 60, 40), true, 2, kNoImage},
        {"JPEG-2000 at once, converting", nullptr, Saved(iffJ2K, 60, 40), false, 4, 3},
        {"TIFF of one strip, reading it", nullptr, tiff, false, 0, 0},
        {"WMF import, playing its records", "many.wmf", wmf, false, 1, kNoImage},
    };
    gPainter = metafile::MetafilePaintHook;
    metafile::MetafilePaintHook = CountingPainter;
    struct Reinstall {
        ~Reinstall() { metafile::MetafilePaintHook = gPainter; }
    } reinstall;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<TJ2kBanding> banding;
        if (c.bands) banding = std::exchange(J2kBanding, TJ2kBanding{0, 5, 1 << 20});
        std::optional<std::string> path;
        if (c.file) path = Write(c.file, c.bytes);
        auto read = [&](TImagingIO& io, bool stopping) {
            if (path) return io.LoadFromFile(*path);
            const bool byStream = stopping && c.stopAt == 0;
            TStopPast ms(c.bytes, byStream ? 1 << 20 : INT64_MAX, io.Aborting);
            io.LoadFromStream(ms);
            if (byStream) {
                EXPECT_LT(ms.Total, 1600 * 1000 * 3) << "the whole strip was read";
            }
        };
        TImagingIO whole;
        read(whole, false);
        ASSERT_FALSE(whole.Aborting) << whole.LastError();
        gPaints = 0;
        TImagingIO io;
        std::vector<int> reports;
        size_t stopped = 0;
        io.OnProgress = [&](void*, int percent) {
            reports.push_back(percent);
            if (int(reports.size()) == c.stopAt) {
                stopped = reports.size();
                io.Aborting = true;
            }
        };
        read(io, true);
        if (banding) J2kBanding = *banding;
        EXPECT_TRUE(io.Aborting);
        if (path) {
            EXPECT_NE(io.LastError().find("was stopped"), std::string::npos) << io.LastError();
        } else {
            EXPECT_EQ(io.LastError(), "");
        }
        // After the stop only the component's notice that the work has ended.
        EXPECT_EQ(std::vector<int>(reports.begin() + long(stopped), reports.end()), std::vector<int>{100});
        EXPECT_EQ(gPaints, 0);
        TPxBitmap& b = *io.GetPxBitmap();
        if (c.rows == kNoImage) {
            EXPECT_EQ(b.GetWidth(), 0);
            continue;
        }
        TPxBitmap& all = *whole.GetPxBitmap();
        ASSERT_EQ(b.GetHeight(), all.GetHeight());
        if (c.rows == kSomeRows) continue;
        const int rowLen = b.GetRowLen();
        for (int y = 0; y < b.GetHeight(); ++y) {
            const uint8_t* got = b.Scanline(y);
            if (y < c.rows) {
                ASSERT_EQ(Bytes(got, got + rowLen), Bytes(all.Scanline(y), all.Scanline(y) + rowLen)) << y;
            } else {
                ASSERT_EQ(std::count(got, got + rowLen, 0), rowLen) << y;
            }
        }
    }
}

} // namespace
} // namespace readstop_test
