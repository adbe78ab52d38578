// ImportMetafile and the load entries that reach it: the raster's size, the
// parameters it leaves, and how it fails.
#include "io/metafile/mftest.h"

#include "platform/exceptions.h"

#include <atomic>

using namespace sx;
using namespace sx::metafile;
using namespace mftest;
using iotest::Px;

namespace {

// An empty picture of w x h pixels at 254 dots per inch.
Bytes Picture(bool emf, int w, int h) {
    // At 254 dots per inch a pixel measures 0.1 mm, which is ten of the 0.01 mm units of an EMF
    // frame, hence the factor; the WMF takes the pixels as they are and carries 254 as its units
    // per inch. A 400 x 300 picture is thus a 4000 x 3000 frame.
    return emf ? TEmfBuilder(0, 0, w * 10, h * 10).Build() : TWmfBuilder(0, 0, w, h, 254).Build();
}

TEST_F(MetafileTest, RasterHasTheAskedSizeWithinTheLimit) {
    struct Case {
        bool emf;
        // In order: the picture's own size, the size asked for, and the size the raster must have.
        int mw, mh, width, height, w, h;
    } cases[] = {
        {false, 4000, 1000, -1, -1, 2800, 700}, {true, 4000, 1000, -1, -1, 2800, 700},
        {false, 400, 300, 800, -1, 800, 600},   {true, 400, 300, 800, -1, 800, 600},
        {false, 400, 300, -1, 150, 200, 150},   {true, 400, 300, -1, -1, 400, 300},
        {true, 1000, 4000, -1, -1, 700, 2800},  {false, 400, 300, 30, 40, 30, 40},
        {false, 400, 300, 3000, -1, 2800, 2100}, {true, 3, 1000, 3000, -1, 8, 2800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.emf ? "emf " : "wmf ") << c.mw << "x" << c.mh << " at " << c.width
                                        << ", " << c.height);
        const std::string name = Write(c.emf ? "size.emf" : "size.wmf", Picture(c.emf, c.mw, c.mh));
        TImagingIO io;
        Count(io);
        // A wrong value set beforehand, so that the 8 expected below can only come from the
        // import.
        io.Params.FBitsPerSample = 1;
        io.ImportMetafile(name, c.width, c.height);
        // Stops the whole test at the first failure, since the size and parameter checks mean
        // nothing after an aborted import.
        ASSERT_FALSE(io.Aborting) << io.LastError();
        EXPECT_EQ(finished, 1);
        // The counter belongs to the fixture and outlives io, so it has to start from zero again
        // for the next case.
        finished = 0;
        TPxBitmap& b = *io.GetPxBitmap();
        EXPECT_EQ(b.GetWidth(), c.w);
        EXPECT_EQ(b.GetHeight(), c.h);
        EXPECT_EQ(b.GetPixelFormat(), Pixel24RGB);
        EXPECT_FALSE(b.HasAlphaChannel());
        EXPECT_EQ(io.Params.FWidth, c.w);
        EXPECT_EQ(io.Params.FHeight, c.h);
        EXPECT_EQ(io.Params.FFileType, c.emf ? iffEMF : iffWMF);
        EXPECT_EQ(io.Params.FFileName, name);
        EXPECT_EQ(io.Params.FBitsPerSample, 8);
        EXPECT_EQ(io.Params.FSamplesPerPixel, 3);
        EXPECT_EQ(io.Params.FDpiX, 254);
        EXPECT_EQ(io.Params.FDpiY, 254);
    }
}

// One side of 0 is enough, whatever the other says. Such a request is not an error: the finish
// notice still comes once, but the bitmap and the parameters stay as they were.
TEST_F(MetafileTest, ZeroSideOnlyFinishes) {
    const std::string name = Write("zero.wmf", Picture(false, 40, 30));
    for (auto [w, h] : {std::pair{0, -1}, {-1, 0}, {0, 0}, {0, 50}}) {
        TImagingIO io;
        Count(io);
        // A 2 x 1 marker image: its width of 2 can't be mistaken for any width the 40 x 30 picture
        // would give.
        iotest::Make24(*io.GetPxBitmap(), 2, 1, {0x102030, 0x405060});
        io.ImportMetafile(name, w, h);
        EXPECT_FALSE(io.Aborting);
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(io.GetPxBitmap()->GetWidth(), 2);
        // A successful import records the name here, so an empty one shows that the request ended
        // before that step.
        EXPECT_TRUE(io.Params.FFileName.empty());
        finished = 0;
    }
}

// A picture without height (or width) aborts whatever is asked, and never
// divides by its side.
TEST_F(MetafileTest, EmptyPictureAborts) {
    // Each zero side meets each way of asking. For 400 x 0 a height of 600 is the dangerous
    // request, as the width would be 600 * 400 / 0; for 0 x 300 it is the width of 800.
    for (bool emf : {false, true})
        for (auto [mw, mh] : {std::pair{400, 0}, {0, 300}})
            for (auto [w, h] : {std::pair{-1, -1}, {800, -1}, {-1, 600}, {80, 60}}) {
                SCOPED_TRACE(testing::Message() << emf << " " << mw << "x" << mh << " at " << w << ", " << h);
                TImagingIO io;
                Count(io);
                iotest::Make24(*io.GetPxBitmap(), 2, 1, {0x102030, 0x405060});
                io.ImportMetafile(Write(emf ? "empty.emf" : "empty.wmf", Picture(emf, mw, mh)), w, h);
                EXPECT_TRUE(io.Aborting);
                // The wording tells this refusal from other reasons to abort, such as a file that
                // can't be read.
                EXPECT_NE(io.LastError().find("empty"), std::string::npos) << io.LastError();
                EXPECT_EQ(finished, 1);
                EXPECT_EQ(Px(*io.GetPxBitmap(), 1, 0), 0x405060u);
                finished = 0;
            }
}

// LoadFromFile has to find the format by itself, while LoadFromFileFormat is told it; both must
// end in the same import at -1, -1. The upper-case extension of the first file must work like a
// lower-case one.
TEST_F(MetafileTest, LoadEntriesImportAtTheNaturalSize) {
    const std::string emf = Write("natural.EMF", Picture(true, 120, 80));
    const std::string wmf = Write("natural.wmf", Picture(false, 60, 90));
    struct Case {
        std::string name;
        bool byFormat;
        // The argument of LoadFromFileFormat, and for both entries the file type expected
        // afterwards.
        TPxFileFormatId id;
        int w, h;
    } cases[] = {{emf, false, iffEMF, 120, 80}, {wmf, false, iffWMF, 60, 90},
                 {emf, true, iffEMF, 120, 80},  {wmf, true, iffWMF, 60, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TImagingIO io;
        Count(io);
        if (c.byFormat) io.LoadFromFileFormat(c.name, c.id);
        else io.LoadFromFile(c.name);
        ASSERT_FALSE(io.Aborting) << io.LastError();
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(io.Params.FFileType, c.id);
        EXPECT_EQ(io.GetPxBitmap()->GetWidth(), c.w);
        EXPECT_EQ(io.GetPxBitmap()->GetHeight(), c.h);
        finished = 0;
    }
}

// Three ways to be unreadable: text under a metafile's extension, 40 bytes that end just where the
// signature of an EMF header would begin, and a path at which no file is written. Unlike
// ImportMetafile, which reports through Aborting and LastError alone, LoadFromFile also throws.
TEST_F(MetafileTest, UnreadableFileRaisesAfterTheFinishNotice) {
    for (const std::string& name : {Write("text.wmf", iotest::Str("neither of them")), Write("short.emf", Bytes(40, 1)),
                                    iotest::TempPath("missing.emf")}) {
        SCOPED_TRACE(name);
        TImagingIO io;
        Count(io);
        EXPECT_THROW(io.LoadFromFile(name), Exception);
        // Checked right after the exception was caught: the notice was sent before it left
        // LoadFromFile, and was not repeated.
        EXPECT_EQ(finished, 1);
        EXPECT_TRUE(io.Aborting);
        EXPECT_FALSE(io.LastError().empty());
        finished = 0;
    }
}

// Records outside the drawing subset, or broken ones, stop the import with a
// message naming the record; the target keeps its picture.
TEST_F(MetafileTest, RefusedRecordsAreNamed) {
    // Each file is well formed up to the one record under test, so the message can only come from
    // that record. The META_POLYGON one, for instance, claims 40 points and brings two, and a
    // table of one object is already filled by the brush when the pen asks for a place.
    struct Case {
        // Text that the error message must contain.
        const char* what;
        bool emf;
        Bytes bytes;
    } cases[] = {
        {"META_FLOODFILL", false, TWmfBuilder(0, 0, 50, 50, 254).Rec(META_FLOODFILL, {0, 0, 5, 5}).Build()},
        {"META_FRAMEREGION", false, TWmfBuilder(0, 0, 50, 50, 254).Rec(META_FRAMEREGION, {0, 0, 1, 1}).Build()},
        {"WMF record 0x999", false, TWmfBuilder(0, 0, 50, 50, 254).Rec(0x0999, {1, 2}).Build()},
        {"EMR_PLGBLT", true, TEmfBuilder(0, 0, 500, 500).Bounded(EMR_PLGBLT, {0, 0, 0}).Build()},
        {"EMR_GRADIENTFILL", true, TEmfBuilder(0, 0, 500, 500).Bounded(EMR_GRADIENTFILL, {0, 0, 0}).Build()},
        {"EMF record 0x200", true, TEmfBuilder(0, 0, 500, 500).Rec(0x200, {}).Build()},
        // An object that was deleted, one past the table and a table that is full.
        {"META_SELECTOBJECT", false, TWmfBuilder(0, 0, 50, 50, 254).Brush(kRed).Rec(META_DELETEOBJECT, {0}).Select(0).Build()},
        {"META_SELECTOBJECT", false, TWmfBuilder(0, 0, 50, 50, 254, 2).Select(7).Build()},
        {"META_CREATEPENINDIRECT", false, TWmfBuilder(0, 0, 50, 50, 254, 1).Brush(kRed).Pen(kRed).Build()},
        {"EMR_CREATEPEN", true, TEmfBuilder(0, 0, 500, 500, 10, 4).Pen(9, kRed).Build()},
        // Fields past the record's end, a size past the file's, a count past the points.
        {"META_RECTANGLE", false, TWmfBuilder(0, 0, 50, 50, 254).Rec(META_RECTANGLE, {1, 2}).Build()},
        {"META_POLYGON", false, TWmfBuilder(0, 0, 50, 50, 254).Rec(META_POLYGON, {40, 1, 1, 2, 2}).Build()},
        {"EMR_POLYGON16", true, TEmfBuilder(0, 0, 500, 500).Bounded(EMR_POLYGON16, {1000, 0}).Build()},
        {"EMR_STRETCHDIBITS", true,
         TEmfBuilder(0, 0, 500, 500).Bounded(EMR_STRETCHDIBITS, {0, 0, 0, 0, 1, 1, 80, 40, 120, 4, 0, SRCCOPY, 1, 1}).Build()},
        {"raster operation 0x00550009", true,
         TEmfBuilder(0, 0, 500, 500).Bounded(EMR_BITBLT, {0, 0, 5, 5, 0x00550009, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
             .Build()},
    };
    // Ten bytes off the end take the 6-byte end record and the last two of the rectangle's four
    // parameter words, so the file stops inside META_RECTANGLE.
    Bytes truncated = TWmfBuilder(0, 0, 50, 50, 254).Rectangle(1, 1, 5, 5).Build();
    truncated.resize(truncated.size() - 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TImagingIO io;
        Count(io);
        iotest::Make24(*io.GetPxBitmap(), 2, 1, {0x102030, 0x405060});
        io.ImportMetafile(Write(c.emf ? "refused.emf" : "refused.wmf", c.bytes), -1, -1);
        EXPECT_TRUE(io.Aborting);
        EXPECT_NE(io.LastError().find(c.what), std::string::npos) << io.LastError();
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(io.GetPxBitmap()->GetWidth(), 2);
        EXPECT_EQ(Px(*io.GetPxBitmap(), 1, 0), 0x405060u);
        // The type is a parameter that a successful import sets, so a refused one must not have
        // written it.
        EXPECT_NE(io.Params.FFileType, c.emf ? iffEMF : iffWMF);
        finished = 0;
    }
    TImagingIO io;
    io.ImportMetafile(Write("truncated.wmf", truncated), -1, -1);
    EXPECT_TRUE(io.Aborting);
    // Besides its name the message gives the place of the record in the file.
    EXPECT_NE(io.LastError().find("META_RECTANGLE at byte"), std::string::npos) << io.LastError();
}

// Painting goes through a hook. With the hook null a good 10 x 10 picture still has to end in an
// ordinary abort with a message and one finish notice, not in a call through a null pointer.
TEST_F(MetafileTest, WithoutAPainterTheImportAborts) {
    metafile::MetafilePaintHook = nullptr;
    TImagingIO io;
    Count(io);
    io.ImportMetafile(Write("nopainter.wmf", Picture(false, 10, 10)), -1, -1);
    EXPECT_TRUE(io.Aborting);
    EXPECT_NE(io.LastError().find("painter"), std::string::npos);
    EXPECT_EQ(finished, 1);
}

TEST_F(MetafileTest, BackgroundFillsWhatIsNotDrawn) {
    TImagingIO io;
    // Must be set before the import, which paints it under the picture. The EMF frame of 40 x 30
    // units comes out 4 x 3 pixels, and with no records to draw all twelve keep this colour.
    io.SetBackground(0x336699);
    io.ImportMetafile(Write("background.emf", TEmfBuilder(0, 0, 40, 30).Build()), -1, -1);
    ASSERT_FALSE(io.Aborting) << io.LastError();
    EXPECT_EQ(io.GetPxBitmap()->GetWidth(), 4);
    for (uint32_t p : iotest::Pixels(*io.GetPxBitmap())) EXPECT_EQ(p, Rgb(0x336699));
}

} // namespace

namespace {

// A picture of many text records reports progress while it is drawn; Aborting
// set from a report stops it there and leaves the image as it was, on the
// calling thread and on a worker alike.
TEST_F(MetafileTest, ManyTextRecordsStopFromAProgressReport) {
    TWmfBuilder wmf(0, 0, 400, 300, 254);
    wmf.Rec(META_SETBKMODE, {TRANSPARENT});
    Bytes text;
    // The parameters of META_TEXTOUT: length, characters, y, x. Four characters fill whole words,
    // so no padding byte is needed before the coordinates.
    Put16(text, 4);
    for (char c : std::string("Text")) text.push_back(uint8_t(c));
    Put16(text, 20), Put16(text, 20); // y, x
    for (int i = 0; i < 100000; ++i) wmf.Raw(META_TEXTOUT, text);
    const std::string name = Write("many.wmf", wmf.Build());
    for (bool async : {false, true}) {
        SCOPED_TRACE(async ? "on a worker" : "on the caller");
        // Declared before io, which only has it attached, so that it outlives io when the loop
        // body ends.
        TPxBitmap mine;
        mine.Allocate(5, 5, Pixel24RGB);
        mine.Fill(0x0000FF);
        const uint32_t was = Px(mine, 2, 2);
        TImagingIO io;
        io.AttachPxBitmap(&mine);
        io.FAsyncMode = async;
        // Atomic because the handlers may run on the worker while this thread waits.
        std::atomic<int> reports = 0, finishes = 0;
        std::atomic<int> stoppedAt = -1;
        io.OnProgress = [&](void*, int percent) {
            ++reports;
            // Reacts once, to the first report strictly between 0 and 100: a stop at 0 or 100
            // would not show that drawing was interrupted. After that stoppedAt is no longer
            // negative, and later reports can't overwrite it.
            if (percent > 0 && percent < 100 && stoppedAt < 0) {
                stoppedAt = percent;
                io.Aborting = true;
            }
        };
        io.OnFinishWork = [&](TImagingIO*) { ++finishes; };
        io.ImportMetafile(name, -1, -1);
        // In asynchronous mode ImportMetafile may return while the worker still draws, so the
        // counters, the error text and the bitmap are read only after this wait.
        io.WaitForThreads(false);
        EXPECT_EQ(finishes, 1);
        EXPECT_TRUE(io.Aborting);
        EXPECT_NE(io.LastError().find("was stopped"), std::string::npos) << io.LastError();
        EXPECT_GE(stoppedAt, 0);
        EXPECT_LT(stoppedAt, 5); // stopped at the first report, a few hundred records in
        EXPECT_EQ(mine.GetWidth(), 5);
        EXPECT_EQ(mine.GetHeight(), 5);
        EXPECT_EQ(Px(mine, 2, 2), was);
    }
}

} // namespace
