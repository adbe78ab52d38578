// The save-parameters dialog's model: page sets, colour choices and the rules
// between the controls, the working copy, OK and Apply, the preview; and the
// I/O component's entry into the dialog.
#include "io/iotest.h"

#include "io/codecs/gif/giflzw.h"
#include "io/dialogs/savepreviews.h"
#include "io/imagingio.h"
#include "io/quant/quantizer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

using namespace sx;
using namespace iotest;

namespace {

using P = TSaveParamsPage;

// Turns one page into a set, so that several can be joined with |.
TIOPreviewsPageSet Bit(TIOPreviewsPage page) { return IOPreviewsPage(page); }

// The model works on the record through a pointer, so the record is declared first and outlives
// it. A copy of this fixture would leave its model pointing at the record of the original.
struct ModelFixture {
    TIOParamsVals record;
    TIOPreviewsModel model;
    explicit ModelFixture(bool simplified = true) {
        InstallPxQuantizer();
        // Set before the parameters are handed over, because it decides which colour and
        // compression lists the choice numbers refer to.
        model.Simplified = simplified;
        model.SetParams(&record);
    }
};

TEST(SavePreviewsPages, SetPagesAndTheTabsItShows) {
    const std::vector<P> all{P::JPEG, P::TIFF, P::GIF, P::BMP, P::PCX, P::PNG, P::TGA, P::JPEG2000};
    // ioppgFileFormat stands for the tab of the record's file type. ICO and unknown types have
    // none, so alone it is refused, but an explicit PNG bit beside it is enough for a dialog. The
    // plain numbers are page bits, such as 4 for JPEG and 512 for JPEG2000, and the tabs come out
    // in rising bit order.
    struct Case {
        int pages;
        TPxFileFormatId fileType;
        bool accepted;
        std::vector<P> tabs;
    } cases[] = {
        {Bit(ioppgFileFormat), iffICO, false, {}},
        {Bit(ioppgFileFormat), iffUnknown, false, {}},
        {Bit(ioppgFileFormat), iffJPEG, true, {P::JPEG}},
        {Bit(ioppgFileFormat), iffJ2K, true, {P::JPEG2000}},
        {Bit(ioppgFileFormat), iffGIF, true, {P::GIF}},
        {Bit(ioppgFileFormat) | Bit(ioppgPNG), iffICO, true, {P::PNG}},
        {Bit(ioppgAll), iffUnknown, true, all},
        {4, iffPNG, true, {P::JPEG}},
        {512 | 8, iffPNG, true, {P::TIFF, P::JPEG2000}},
        {256 | 128 | 64 | 32 | 16, iffUnknown, true, {P::GIF, P::BMP, P::PCX, P::PNG, P::TGA}},
        // No tab to show: no dialog.
        {0, iffJPEG, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pages " << c.pages << " type " << c.fileType);
        ModelFixture f;
        // Written after the fixture has handed over the record, which works because SetPages looks
        // up the type in the caller's record.
        f.record.FFileType = c.fileType;
        EXPECT_EQ(f.model.SetPages(TIOPreviewsPageSet(c.pages)), c.accepted);
        EXPECT_EQ(f.model.VisiblePages(), c.tabs);
    }
}

TEST(SavePreviewsPages, NoGIFTabWithoutTheEncoder) {
    ModelFixture f;
    // The hook is global, so it is put back by hand below. Nothing in between may be an ASSERT,
    // whose early return would leave later tests without the encoder.
    GIFLZWEncodeHook = nullptr;
    UpdateGIFFormatHooks();
    f.model.SetPages(Bit(ioppgAll));
    // Taken while the encoder is missing and compared after it is back.
    const std::vector<P> tabs = f.model.VisiblePages();
    // GIF is the sole page asked for, so dropping its tab leaves none and the call is refused.
    EXPECT_FALSE(f.model.SetPages(Bit(ioppgGIF)));
    GIFLZWEncodeHook = GIFLZWEncode;
    UpdateGIFFormatHooks();
    EXPECT_EQ(tabs, (std::vector<P>{P::JPEG, P::TIFF, P::BMP, P::PCX, P::PNG, P::TGA, P::JPEG2000}));
    EXPECT_TRUE(f.model.SetPages(Bit(ioppgGIF)));
}

TEST(SavePreviewsColours, ChoicesMapToDepths) {
    // A depth is bits per sample, then samples. The photometric value matters for the full TIFF
    // page, where 5 forces four samples; on the simplified page the same 5 with choice 3 still
    // gives {8, 3}. For GIF the choice is one less than the bits: 4 gives 5 bits, 32 colours.
    struct Case {
        P page;
        bool simplified;
        int choice;
        int photometric;
        TColourDepth depth;
    } cases[] = {
        {P::BMP, true, 0, 2, {1, 1}},       {P::BMP, true, 1, 2, {4, 1}},        {P::BMP, true, 2, 2, {8, 1}},
        {P::BMP, true, 3, 2, {5, 3}},       {P::BMP, true, 4, 2, {8, 3}},        {P::BMP, false, 5, 2, {8, 3}},
        {P::PCX, true, 1, 2, {4, 1}},       {P::PCX, true, 3, 2, {8, 3}},        {P::PNG, true, 1, 2, {8, 1}},
        {P::TGA, false, 2, 2, {8, 3}},      {P::GIF, true, 0, 2, {1, 1}},        {P::GIF, true, 4, 2, {5, 1}},
        {P::GIF, false, 7, 2, {8, 1}},      {P::TIFF, false, 3, 2, {16, 1}},     {P::TIFF, false, 4, 2, {8, 3}},
        {P::TIFF, false, 2, 5, {8, 4}}, // CMYK is always 4 x 8
        {P::TIFF, true, 0, 2, {1, 1}},      {P::TIFF, true, 3, 5, {8, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.page) << " simplified " << c.simplified << " choice " << c.choice);
        EXPECT_EQ(ColourChoiceDepth(c.page, c.simplified, c.choice, c.photometric), c.depth);
    }
    // BMP ends with a second true-colour entry that gives the same {8, 3} as the one before it, so
    // a depth can't always be turned back into the choice it came from.
    EXPECT_EQ(ColourChoices(P::BMP, true).back(), "16M (32bit)");
    EXPECT_EQ(ColourChoices(P::TIFF, true).back(), "16777216");
    // JPEG has no colour list, which fits with Apply leaving the depth unchosen on that page.
    EXPECT_TRUE(ColourChoices(P::JPEG, false).empty());
}

TEST(SavePreviewsColours, DepthsShowAsChoices) {
    // The way back from a depth to an entry. A depth without an entry of its own moves to one that
    // can hold it, so PNG's {4, 1} shows as "256". One beyond the list takes the last entry, as
    // {8, 3} does on the GIF page with 7.
    struct Case {
        P page;
        bool simplified;
        TColourDepth depth;
        int choice;
    } cases[] = {
        {P::BMP, true, {8, 3}, 4},   // the first of the two 24-bit entries
        {P::BMP, true, {16, 1}, 4},  // "65536" holds only 15 bits
        {P::PNG, true, {4, 1}, 1},   {P::PNG, true, {16, 3}, 2}, {P::GIF, true, {8, 3}, 7},
        {P::GIF, true, {3, 1}, 2},   {P::TIFF, true, {8, 4}, 3}, {P::PCX, true, {1, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.page) << " " << c.depth.Bits << "/" << c.depth.Samples);
        EXPECT_EQ(ColourChoiceOf(c.page, c.simplified, c.depth), c.choice);
    }
}

TEST(SavePreviewsTIFF, CompressionListsAndWhatTheyShow) {
    EXPECT_EQ(TIFFCompressionChoices(true)[6], "PackBits");
    // In the simplified list the position isn't the stored value: PackBits is entry 6 but is
    // stored as 8. A stored value the list doesn't offer, such as 6 there or 9 in either list,
    // shows as entry 0.
    struct Case {
        bool simplified;
        uint8_t compression;
        int choice;
    } cases[] = {{true, 8, 6}, {true, 7, 7}, {true, 6, 0}, {true, 9, 0}, {true, 4, 4},
                 {false, 6, 6}, {false, 8, 8}, {false, 9, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.simplified << " " << int(c.compression));
        EXPECT_EQ(TIFFCompressionChoiceOf(c.simplified, c.compression), c.choice);
    }
    // The opposite direction must agree with the table above: simplified entry 6 is stored as 8,
    // while the full list stores 6 as 6.
    EXPECT_EQ(TIFFCompressionOfChoice(true, 6), 8);
    EXPECT_EQ(TIFFCompressionOfChoice(true, 7), 7);
    EXPECT_EQ(TIFFCompressionOfChoice(false, 6), 6);
}

TEST(SavePreviewsTIFF, SimplifiedFaxAndJpegInterlocks) {
    ModelFixture f(true);
    // Starts at 24 bits so that choosing fax has a depth to change. ShowPage takes the record's
    // values over, so they have to be set before it.
    f.record.FBitsPerSample = 8;
    f.record.FSamplesPerPixel = 3;
    f.model.ShowPage(P::TIFF);
    // The reference is kept through all the steps below, so the choices must edit this working
    // copy in place and not replace it with another object.
    TIOParamsVals& w = f.model.Work();

    // Fax takes one bit per pixel, so the choice pulls the colours down to "2" and sets the
    // photometric value to 1.
    f.model.ChooseTIFFCompression(4); // "G4Fax"
    EXPECT_EQ(w.FTIFFCompression, 4);
    EXPECT_EQ(ColourChoices(P::TIFF, true)[f.model.ColourChoice()], "2");
    EXPECT_EQ((TColourDepth{w.FBitsPerSample, w.FSamplesPerPixel}), (TColourDepth{1, 1}));
    EXPECT_EQ(w.FTIFFPhotometric, 1);
    // The conflict is settled in favour of the latest choice: 8 bits can't go with fax, so the
    // compression gives way and the depth stays.
    f.model.ChooseColours(2); // "256"
    EXPECT_EQ(TIFFCompressionChoices(true)[f.model.TIFFCompressionChoice()], "Uncompressed");
    EXPECT_EQ((TColourDepth{w.FBitsPerSample, w.FSamplesPerPixel}), (TColourDepth{8, 1}));

    // Jpeg works the other way round and raises the colours to 24 bits, with photometric value 6.
    f.model.ChooseTIFFCompression(7); // "Jpeg"
    EXPECT_EQ(ColourChoices(P::TIFF, true)[f.model.ColourChoice()], "16777216");
    EXPECT_EQ(w.FTIFFPhotometric, 6);
    f.model.ChooseColours(2); // 8 bits: Jpeg stays
    EXPECT_EQ(w.FTIFFCompression, 7);
    f.model.ChooseColours(1); // "16": neither 8 bits nor 3 samples
    EXPECT_EQ(w.FTIFFCompression, 0);

    f.model.ChooseTIFFCompression(6);
    EXPECT_EQ(w.FTIFFCompression, 8); // PackBits
    f.model.ChooseColours(0);
    EXPECT_EQ(w.FTIFFCompression, 8); // only fax compressions mind the depth
}

TEST(SavePreviewsTIFF, FullPagePhotometricAndColourInterlocks) {
    // Each row starts from a photometric value and a colour entry, changes one of the two controls
    // and gives the state both must end in. choosePhotometric tells which control the value goes
    // to.
    struct Case {
        const char* what;
        int photometric, colours; // start
        bool choosePhotometric;
        int value;
        int wantPhotometric, wantColours;
    } cases[] = {
        {"gray keeps B/W", 2, 0, true, 1, 1, 0},        {"gray turns 16M into 256", 2, 4, true, 0, 0, 2},
        {"RGB chooses 16M", 1, 2, true, 2, 2, 4},       {"CMYK chooses 16M", 1, 0, true, 5, 5, 4},
        {"CIELab chooses 16M", 1, 0, true, 7, 7, 4},    {"palette chooses 256", 2, 4, true, 3, 3, 2},
        {"mask leaves the colours", 1, 1, true, 4, 4, 1}, {"B/W turns RGB into black-is-zero", 2, 4, false, 0, 1, 0},
        {"B/W keeps white-is-zero", 0, 2, false, 0, 0, 0}, {"16 chooses palette", 1, 2, false, 1, 3, 1},
        {"256 turns RGB into palette", 2, 4, false, 2, 3, 2}, {"256 turns CMYK into palette", 5, 4, false, 2, 3, 2},
        {"256 keeps gray", 1, 0, false, 2, 1, 2},       {"65536 keeps RGB", 2, 4, false, 3, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelFixture f(false);
        f.model.ShowPage(P::TIFF);
        // The photometric value is set on both sides of ChooseColours because that call may change
        // it. In "gray keeps B/W", choosing entry 0 under RGB would leave 1, and the second
        // assignment brings back 2. Writing the field directly runs none of the rules under test.
        f.model.Work().FTIFFPhotometric = uint8_t(c.photometric);
        f.model.ChooseColours(c.colours);
        f.model.Work().FTIFFPhotometric = uint8_t(c.photometric);
        if (c.choosePhotometric) f.model.ChooseTIFFPhotometric(c.value);
        else f.model.ChooseColours(c.value);
        EXPECT_EQ(f.model.Work().FTIFFPhotometric, c.wantPhotometric);
        EXPECT_EQ(f.model.ColourChoice(), c.wantColours);
        // The depth has to follow from the final pair, not from the colour entry alone: entry 4 is
        // {8, 3} under RGB but {8, 4} under CMYK.
        const TColourDepth d = ColourChoiceDepth(P::TIFF, false, c.wantColours, c.wantPhotometric);
        EXPECT_EQ((TColourDepth{f.model.Work().FBitsPerSample, f.model.Work().FSamplesPerPixel}), d);
    }
}

TEST(SavePreviewsTIFF, FullPageShowRules) {
    // Opening the page already settles combinations that the lists can't show together. Gray with
    // 4 bits becomes "256", although a "16" entry exists, while a palette with 4 bits keeps "16".
    struct Case {
        uint8_t photometric;
        int bits, samples;
        int colours;
    } cases[] = {
        {1, 1, 1, 0}, {0, 4, 1, 2}, {1, 8, 3, 2}, // gray: B/W for 1 bit, else 256
        {2, 1, 1, 4}, {3, 1, 1, 4}, {4, 1, 1, 4}, // RGB, palette, mask with B/W: 16M
        {3, 4, 1, 1}, {5, 8, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.photometric) << " " << c.bits << "/" << c.samples);
        ModelFixture f(false);
        f.record.FTIFFPhotometric = c.photometric;
        f.record.FBitsPerSample = c.bits;
        f.record.FSamplesPerPixel = c.samples;
        f.model.ShowPage(P::TIFF);
        EXPECT_EQ(f.model.ColourChoice(), c.colours);
    }
}

// ShowPage fills the working copy from the record, which is why leaving the JPEG page and coming
// back gives 80 again instead of the 30 that was never applied.
TEST(SavePreviewsWork, EditsStayUntilApplyAndAPageSwitchDropsThem) {
    ModelFixture f;
    f.record.FJpegQuality = 80;
    f.model.ShowPage(P::JPEG);
    f.model.Work().FJpegQuality = 30;
    // Writing a field of Work() directly tells the model nothing; this call reports the edit and
    // enables Apply.
    f.model.OptionChanged(true);
    EXPECT_TRUE(f.model.ApplyEnabled());
    EXPECT_EQ(f.record.FJpegQuality, 80);
    f.model.ShowPage(P::TIFF);
    EXPECT_FALSE(f.model.ApplyEnabled());
    f.model.ShowPage(P::JPEG);
    EXPECT_EQ(f.model.Work().FJpegQuality, 80);

    f.model.Work().FJpegQuality = 30;
    f.model.Work().FJpegProgressive = true;
    f.model.OptionChanged(true);
    // Apply copies the edits into the record and switches itself off until the next change.
    f.model.Apply();
    EXPECT_FALSE(f.model.ApplyEnabled());
    EXPECT_EQ(f.record.FJpegQuality, 30);
    EXPECT_TRUE(f.record.FJpegProgressive);
    EXPECT_FALSE(f.record.FDepthChosen); // JPEG writes no depth of its own
}

TEST(SavePreviewsWork, ApplyWritesOnlyTheActivePage) {
    ModelFixture f;
    f.record.FBitsPerSample = 8;
    f.record.FSamplesPerPixel = 3;
    f.model.ShowPage(P::BMP);
    // Fields of other pages are changed on purpose. Apply must copy the BMP compression and the
    // depth and drop these two, so the record keeps its default quality of 80.
    f.model.Work().FJpegQuality = 5;   // another page's field
    f.model.Work().FPNGInterlaced = true;
    f.model.Work().FBMPCompression = 1;
    f.model.ChooseColours(1);          // "16"
    f.model.Apply();
    EXPECT_EQ(f.record.FJpegQuality, 80);
    EXPECT_FALSE(f.record.FPNGInterlaced);
    EXPECT_EQ(f.record.FBMPCompression, 1);
    EXPECT_EQ(f.record.FBitsPerSample, 4);
    EXPECT_EQ(f.record.FSamplesPerPixel, 1);
    EXPECT_TRUE(f.record.FDepthChosen);

    // The next page starts from the record just applied, at 4 bits, and its own colour choice
    // replaces that depth with 5 bits and one sample.
    f.model.ShowPage(P::GIF);
    f.model.ChooseColours(4); // 32 colours, one sample
    f.model.Work().FGIFInterlaced = true;
    f.model.Apply();
    EXPECT_EQ(f.record.FBitsPerSample, 5);
    EXPECT_EQ(f.record.FSamplesPerPixel, 1);
    EXPECT_TRUE(f.record.FGIFInterlaced);
}

TEST(SavePreviewsWork, JPEG2000PhotometricAndRate) {
    struct Case {
        int photometric;
        int samples;
    } cases[] = {{0, 1}, {1, 3}, {2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.photometric);
        ModelFixture f;
        // Starts at a depth the page doesn't offer, to show that Apply always leaves 8 bits here;
        // the photometric choice then decides between one sample and three.
        f.record.FBitsPerSample = 1;
        f.model.ShowPage(P::JPEG2000);
        f.model.ChooseJ2000Photometric(c.photometric);
        // The text is in thousandths, so "250" becomes a rate of 0.25.
        f.model.SetJ2000RateText("250");
        f.model.Apply();
        EXPECT_EQ(f.record.FBitsPerSample, 8);
        EXPECT_EQ(f.record.FSamplesPerPixel, c.samples);
        EXPECT_EQ(f.record.FJ2000ColorSpace, c.photometric);
        EXPECT_DOUBLE_EQ(f.record.FJ2000Rate, 0.25);
        EXPECT_TRUE(f.record.FDepthChosen);
    }
    ModelFixture f;
    f.model.ShowPage(P::JPEG2000);
    // Text that isn't a number gives 1.0 and no error.
    f.model.SetJ2000RateText("abc");
    EXPECT_DOUBLE_EQ(f.model.Work().FJ2000Rate, 1.0);
}

TEST(SavePreviewsWork, EditNumbers) {
    // The whole text must be a number. "12x" isn't cut to 12 and " 7" isn't trimmed; both give the
    // default, 0 in these rows. A minus sign is accepted.
    struct Case {
        const char* text;
        int def, value;
    } cases[] = {{"75", 50, 75}, {"", 50, 50}, {"abc", 50, 50}, {"12x", 0, 0}, {"-3", 0, -3}, {" 7", 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(EditNumber(c.text, c.def), c.value) << c.text;
}

TEST(SavePreviewsSizes, OriginalSizeCountsPaddedRows) {
    // Rows are padded to 4 bytes: three 24-bit pixels take 9 bytes, padded to 12, and two rows
    // make 24. 33 one-bit pixels need 5 bytes, padded to 8. The gray row counts as 5 x 3 = 15
    // bytes, padded to 16.
    struct Case {
        int w, h;
        TPxBitmapPixelFormat format;
        int64_t bytes;
    } cases[] = {{640, 480, Pixel24RGB, 921600}, {640, 480, Pixel1Bit, 38400}, {3, 2, Pixel24RGB, 24},
                 {33, 1, Pixel1Bit, 8},          {5, 1, Pixel8Gray, 16}}; // other formats count as 24 bits
    for (const Case& c : cases) {
        TPxBitmap b;
        b.Allocate(c.w, c.h, c.format);
        EXPECT_EQ(OriginalSize(b), c.bytes) << c.w << "x" << c.h;
    }
}

// ---- the preview

struct PreviewFixture : ModelFixture {
    TPxBitmap photo;
    std::vector<int> progress;
    int made = 0;
    PreviewFixture() {
        // Later checks depend on this size: 48 x 32 is 1536 pixels, and a 24-bit row of 144 bytes
        // needs no padding.
        MakePhoto(photo, 48, 32);
        model.SetSource(photo);
        // Both callbacks capture this, so the fixture has to stay where it was built.
        model.OnProgress = [this](void*, int percent) { progress.push_back(percent); };
        model.OnPreviewMade = [this] { ++made; };
    }
};

// The distinct pixel values, so the set's size is the number of colours really present.
std::set<uint32_t> Colours(TPxBitmap& b) {
    auto v = Pixels(b);
    return {v.begin(), v.end()};
}

TEST(SavePreviewsPreview, ALockedPreviewFollowsEveryChange) {
    PreviewFixture f;
    f.model.ShowPage(P::JPEG);
    f.model.Work().FJpegQuality = 90;
    f.model.OptionChanged(true);
    EXPECT_EQ(f.model.CompressedSize(), -1); // unlocked: only Preview makes one
    EXPECT_EQ(f.made, 0);
    f.model.MakePreview();
    const int64_t at90 = f.model.CompressedSize();
    EXPECT_GT(at90, 0);
    EXPECT_EQ(f.model.Result().GetWidth(), 48);

    // The count is reset after locking, so a preview made by SetLocked itself wouldn't be mistaken
    // for one made by the change below.
    f.model.SetLocked(true);
    f.made = 0;
    f.model.Work().FJpegQuality = 10;
    f.model.OptionChanged(true);
    EXPECT_EQ(f.made, 1);
    // The same photo at quality 10 instead of 90 must take fewer bytes, which proves that the new
    // preview used the edited value.
    EXPECT_LT(f.model.CompressedSize(), at90);
    f.model.OptionChanged(false); // a name or a position: no new preview
    EXPECT_EQ(f.made, 1);
    // The bar: writing fills the first half, reading back the second, then 0.
    ASSERT_FALSE(f.progress.empty());
    EXPECT_EQ(f.progress.back(), 0);
    // progress holds the calls of both previews. A peak of 50 or more means that the writing half
    // was completed, and nothing may go past 100.
    EXPECT_GE(*std::max_element(f.progress.begin(), f.progress.end()), 50);
    EXPECT_LE(*std::max_element(f.progress.begin(), f.progress.end()), 100);
}

TEST(SavePreviewsPreview, CountedWritersAndTheImitatedColours) {
    struct Case {
        const char* what;
        P page;
        int choice; // colour choice, -1: leave the depth
        // A picture of 48 x 32 pixels can't hold more colours than pixels, so that value sets no
        // real limit. It marks the true-colour rows, whose pixels are compared exactly further
        // down.
        size_t maxColours;
        // Counted entries of the preview's palette: GIF choice 1 is 2 bits, hence 4 entries, and a
        // true-colour TGA has 0.
        int palette; // -1: the writer's own business
    } cases[] = {
        {"BMP 16M", P::BMP, 4, 48 * 32, -1}, {"BMP 16", P::BMP, 1, 16, -1},   {"PCX B/W", P::PCX, 0, 2, -1},
        {"GIF 4", P::GIF, 1, 4, 4},          {"PNG 256", P::PNG, 1, 256, 256}, {"TGA 16M", P::TGA, 2, 48 * 32, 0},
        {"TIFF 256", P::TIFF, 2, 256, 256}, {"TIFF 16M", P::TIFF, 3, 48 * 32, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PreviewFixture f;
        f.model.ShowPage(c.page);
        f.model.ChooseColours(c.choice);
        f.model.MakePreview();
        ASSERT_EQ(f.model.PreviewError(), "");
        EXPECT_GT(f.model.CompressedSize(), 0);
        TPxBitmap result;
        // Result() is const while Assign takes a non-const bitmap, so the cast is needed; the
        // checks then work on this copy.
        result.Assign(const_cast<TPxBitmap&>(f.model.Result()));
        EXPECT_EQ(result.GetWidth(), 48);
        EXPECT_LE(Colours(result).size(), c.maxColours);
        if (c.palette >= 0) {
            EXPECT_EQ(f.model.PreviewPalette().size(), size_t(c.palette));
        }
        // True-colour output of these writers loses nothing, so every pixel has to match the
        // photo.
        if (c.maxColours == 48 * 32) {
            EXPECT_EQ(Pixels(result), Pixels(f.photo));
        }
    }
}

TEST(SavePreviewsPreview, SizesAreWhatTheWritersWrite) {
    PreviewFixture f;
    f.model.ShowPage(P::BMP);
    f.model.ChooseColours(4);
    f.model.MakePreview();
    // A BMP header takes 14 + 40 = 54 bytes, and 32 rows of 144 bytes follow, 4662 in total.
    EXPECT_EQ(f.model.CompressedSize(), 54 + 48 * 3 * 32);
    f.model.ShowPage(P::TIFF);
    f.model.ChooseColours(2); // simplified "256": gray
    // Set after the colour choice, which may itself change the photometric value; 1 asks for gray
    // instead of a palette.
    f.model.Work().FTIFFPhotometric = 1;
    f.model.MakePreview();
    TPxBitmap gray;
    gray.Assign(const_cast<TPxBitmap&>(f.model.Result()));
    // A pixel is gray when its three colour bytes are equal.
    for (uint32_t c : Pixels(gray)) EXPECT_TRUE((c >> 16) == (c & 0xFF) && ((c >> 8) & 0xFF) == (c & 0xFF)) << c;
    // One byte per pixel makes 1536, and the TIFF header and directory come on top.
    EXPECT_GT(f.model.CompressedSize(), 48 * 32);
}

TEST(SavePreviewsPreview, AFailedWriterLeavesNoPreview) {
    PreviewFixture f;
    f.model.ShowPage(P::JPEG2000);
    f.model.Work().FJ2000Rate = 0.5;
    // A good preview is made first, so that the failure below has a size and a picture to clear.
    f.model.MakePreview();
    EXPECT_EQ(f.model.PreviewError(), "");
    EXPECT_GT(f.model.CompressedSize(), 0);
    // Never allocated, so the writer has no picture to save. The failed attempt must leave -1 as
    // the size, an error text and an empty result.
    TPxBitmap empty;
    f.model.SetSource(empty);
    f.model.MakePreview();
    EXPECT_EQ(f.model.CompressedSize(), -1);
    EXPECT_NE(f.model.PreviewError(), "");
    EXPECT_EQ(f.model.Result().GetWidth(), 0);
}

// ---- the component's entry

struct FakeDialogLog {
    // The log is kept outside the dialog because the caller owns the dialog and may destroy it
    // before the test looks.
    bool locked = false, applyVisible = false, simplified = false;
    // Kept as an address, so a test can tell the component's own parameters from a copy.
    TIOParamsVals* params = nullptr;
    TMsgLanguage language = msSystem;
    TPxFont font;
    TPxBitmapPixelFormat sourceFormat = PixelNone;
    TIOPreviewsPageSet pages = 0;
    bool runs = false;
    bool ran = false;
    // An input, unlike the fields that record calls: it decides whether RunModal ends as OK or as
    // Cancel.
    bool confirm = true;
};

// Stands in for the real dialog. It notes what it is given and passes the parameters, the
// simplified flag and the pages on to a real model, so refusing a page set and applying edits
// follow the real rules without a window.
class FakeDialog : public IIOPreviewsDialog {
public:
    explicit FakeDialog(FakeDialogLog& log) : log_(log) {}
    void SetLockPreview(bool locked) override { log_.locked = locked; }
    void SetApplyVisible(bool visible) override { log_.applyVisible = visible; }
    void SetParams(TIOParamsVals& params) override {
        log_.params = &params;
        model_.SetParams(&params);
    }
    // One value goes to both the model and the log.
    void SetSimplified(bool simplified) override { log_.simplified = model_.Simplified = simplified; }
    void SetBWConversion(uint8_t) override {}
    void SetLanguage(TMsgLanguage language) override { log_.language = language; }
    void SetPreviewFont(const TPxFont& font) override { log_.font = font; }
    void SetSourcePicture(TPxBitmap& picture) override { log_.sourceFormat = picture.GetPixelFormat(); }
    bool SetPages(TIOPreviewsPageSet pages) override {
        log_.pages = pages;
        // The model's answer is returned unchanged, since it decides whether the dialog runs.
        return model_.SetPages(pages);
    }
    // Plays a user who sets the quality to 40 on the first tab. Without confirm the edit stays in
    // the working copy and the record is untouched. front() needs at least one tab, so this may
    // run only after SetPages has accepted the pages.
    bool RunModal() override {
        log_.ran = true;
        model_.ShowPage(model_.VisiblePages().front());
        model_.Work().FJpegQuality = 40;
        if (log_.confirm) model_.Apply();
        return log_.confirm;
    }

private:
    FakeDialogLog& log_;
    TIOPreviewsModel model_;
};

// Installs the fake for the lifetime of this object. The factory captures this, so the destructor
// has to remove it before the log is gone.
struct DialogInstalled {
    FakeDialogLog log;
    DialogInstalled() {
        SetIOPreviewsDialogFactory([this](void*) { return std::make_unique<FakeDialog>(log); });
    }
    ~DialogInstalled() { SetIOPreviewsDialogFactory(nullptr); }
};

TEST(SavePreviewsDoPreviews, HandsTheComponentsSettingsToTheDialog) {
    DialogInstalled installed;
    TImagingIO io;
    // Gray on purpose, so that the change to 24 bits before the dialog is visible in the checks
    // below.
    io.GetPxBitmap()->Allocate(4, 4, Pixel8Gray);
    io.PreviewsParams = ioppDefaultLockPreview | ioppApplyButton;
    io.MsgLanguage = msGerman;
    io.PreviewFont = {"Sans", 9, true, false};
    io.SimplifiedParamsDialogs = false;
    int shown = 0;
    io.OnIOPreview = [&](void* sender, IIOPreviewsDialog&) {
        EXPECT_EQ(sender, &io);
        ++shown;
    };
    // 4 is the bit of the JPEG page, the tab on which the fake dialog sets the quality.
    EXPECT_TRUE(io.DoPreviews(4));
    EXPECT_TRUE(installed.log.locked);
    EXPECT_TRUE(installed.log.applyVisible);
    EXPECT_FALSE(installed.log.simplified);
    // The same address means that the dialog edits the component's own parameters, which is how
    // the 40 below arrives there.
    EXPECT_EQ(installed.log.params, &io.Params);
    EXPECT_EQ(installed.log.language, msGerman);
    EXPECT_EQ(installed.log.font, io.PreviewFont);
    EXPECT_EQ(installed.log.pages, 4);
    EXPECT_EQ(installed.log.sourceFormat, Pixel24RGB);
    EXPECT_EQ(io.GetPxBitmap()->GetPixelFormat(), Pixel24RGB); // the image keeps the conversion
    EXPECT_EQ(io.Params.FJpegQuality, 40);
    EXPECT_EQ(shown, 1);

    // On Cancel the quality must stay. It is put back to 80 first, because the confirmed run left
    // it at 40.
    installed.log.confirm = false;
    io.Params.FJpegQuality = 80;
    EXPECT_FALSE(io.DoPreviews(4));
    EXPECT_EQ(io.Params.FJpegQuality, 80);
}

TEST(SavePreviewsDoPreviews, RefusedPagesNoDialogAndHandledCalls) {
    TImagingIO io;
    io.GetPxBitmap()->Allocate(4, 4, Pixel1Bit);
    EXPECT_FALSE(io.DoPreviews(4)); // nothing installed
    {
        DialogInstalled installed;
        // An icon has no save page, so the model refuses the set: the dialog has been created and
        // given the picture, but it neither runs nor reaches OnIOPreview.
        io.Params.FFileType = iffICO;
        int shown = 0;
        io.OnIOPreview = [&](void*, IIOPreviewsDialog&) { ++shown; };
        EXPECT_FALSE(io.DoPreviews(Bit(ioppgFileFormat)));
        EXPECT_FALSE(installed.log.ran);
        EXPECT_EQ(shown, 0);
        EXPECT_EQ(installed.log.sourceFormat, Pixel1Bit); // 1-bit stays 1-bit

        // A handler that reports the call as handled replaces the dialog, and DoPreviews returns
        // true without running it.
        io.OnDoPreviews = [](void*, bool& handled) { handled = true; };
        EXPECT_TRUE(io.DoPreviews(4));
        EXPECT_FALSE(installed.log.ran);
        // Removed so that the next call gets past the handler and fails for lack of a bitmap.
        io.OnDoPreviews = nullptr;

        io.AttachPxBitmap(nullptr);
        EXPECT_FALSE(io.DoPreviews(4));
        EXPECT_FALSE(installed.log.ran);
    }
}

// ---- what outside tools read in files saved after a choice

std::string ToolOutput(const std::string& cmd) {
    auto out = RunCommand(cmd);
    return out ? std::string(out->begin(), out->end()) : std::string();
}

TEST(SavePreviewsExternal, SavedFilesCarryTheChoice) {
    if (!HaveTool("identify") || !HaveTool("tiffinfo") || !HaveTool("giftext"))
        GTEST_SKIP() << "ImageMagick, libtiff-tools or giflib-tools not installed";
    // Called here because this test builds its models without ModelFixture, which does it
    // elsewhere.
    InstallPxQuantizer();
    struct Case {
        const char* name;
        P page;
        std::function<void(TIOPreviewsModel&)> choose;
        std::string command;
        std::vector<std::string> expected;
    } cases[] = {
        {"q.jpg", P::JPEG, [](TIOPreviewsModel& m) { m.Work().FJpegQuality = 37; }, "identify -verbose",
         {"Quality: 37"}},
        {"i.png", P::PNG,
         [](TIOPreviewsModel& m) {
             m.ChooseColours(1); // "256"
             m.Work().FPNGInterlaced = true;
         },
         "identify -verbose", {"Interlace: PNG", "png:IHDR.bit-depth-orig: 8", "png:IHDR.color-type-orig: 3"}},
        {"f.tif", P::TIFF,
         [](TIOPreviewsModel& m) { m.ChooseTIFFCompression(4); }, // "G4Fax"
         "tiffinfo", {"Compression Scheme: CCITT Group 4", "Bits/Sample: 1"}},
        {"p.tif", P::TIFF,
         [](TIOPreviewsModel& m) {
             // Both choices hold together because PackBits puts no condition on the depth, so the
             // order doesn't drop either of them.
             m.ChooseColours(2);
             m.ChooseTIFFCompression(6); // PackBits, "256" colours
         },
         "tiffinfo", {"Compression Scheme: PackBits", "Photometric Interpretation: palette color"}},
        {"c.gif", P::GIF, [](TIOPreviewsModel& m) { m.ChooseColours(3); }, "giftext", {"BitsPerPixel = 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TImagingIO io;
        MakePhoto(*io.GetPxBitmap(), 40, 24);
        TIOPreviewsModel model;
        // The model is tied to the component's own parameters, so Apply changes exactly what
        // SaveToFile uses afterwards.
        model.SetParams(&io.Params);
        model.ShowPage(c.page);
        c.choose(model);
        model.Apply();
        const std::string path = TempPath(c.name);
        // The path is all that is passed, and its extension differs from row to row to match the
        // page chosen.
        io.SaveToFile(path);
        ASSERT_FALSE(io.Aborting) << io.LastError();
        // giftext reports the screen, then fails on the empty comment block the
        // writer always adds: its output counts, its exit status does not.
        const std::string out = ToolOutput(c.command + " '" + path + "'; true");
        // The tool's whole output is printed on a mismatch, since its wording can differ between
        // installations.
        for (const std::string& e : c.expected) EXPECT_NE(out.find(e), std::string::npos) << e << "\n" << out;
        std::filesystem::remove(path);
    }
}

} // namespace
