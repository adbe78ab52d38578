// The file dialogs' decisions: filter lists, names, "Advanced" pages, the
// preview's choice and load, and the information texts.
#include "io/dialogs/filedialogs.h"

#include "core/util/dialogwords.h"
#include "core/util/files.h"
#include "io/imagingio.h"
#include "io/iotest.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace sx;
using namespace iotest;

namespace {

// The GIF encoder left out, as before the frame installs it.
struct NoGIFWriter {
    // The member initialiser runs before the constructor's body, so this holds the installed
    // encoder before it is cleared.
    TGIFLZWEncodeProc saved = GIFLZWEncodeHook;
    // Only the pointer is cleared, without UpdateGIFFormatHooks, so a test using this passes only
    // if the filter functions notice the missing encoder by themselves.
    NoGIFWriter() { GIFLZWEncodeHook = nullptr; }
    // Restoring in the destructor also covers a test that returns early on a failed ASSERT. The
    // pointer goes back first, so that the update sees the encoder again.
    ~NoGIFWriter() {
        GIFLZWEncodeHook = saved;
        UpdateGIFFormatHooks();
    }
};

// Drops the patterns and keeps the order, so comparing the result checks both which formats are
// listed and their sequence.
std::vector<std::string> Descriptions(const std::string& filter) {
    std::vector<std::string> out;
    for (const TFilterEntry& e : SplitFilter(filter)) out.push_back(e.Description);
    return out;
}

} // namespace

TEST(FileDialogFilters, OpenListEveryReadableFormatThenAVI) {
    // The string is compared whole because position counts: the patterns of "All graphics" are
    // those of the later entries joined in the same order. The blank before "Portable Pixmap"
    // belongs to its description.
    EXPECT_EQ(BuildFilter(false),
              "All graphics|*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.gif;*.jpg;*.jpeg;*.jpe;*.pcx;*.bmp;*.dib;*.rle;*.ico;"
              "*.cur;*.png;*.wmf;*.emf;*.tga;*.targa;*.vda;*.icb;*.vst;*.pix;*.pxm;*.ppm;*.pgm;*.pbm;*.jp2;*.j2k;*.jpc;"
              "*.j2c;*.avi"
              "|TIFF Bitmap (TIF;TIFF;FAX;G3N;G3F)|*.tif;*.tiff;*.fax;*.g3n;*.g3f|CompuServe Bitmap (GIF)|*.gif"
              "|JPEG Bitmap (JPG;JPEG;JPE)|*.jpg;*.jpeg;*.jpe|PaintBrush (PCX)|*.pcx"
              "|Windows Bitmap (BMP;DIB;RLE)|*.bmp;*.dib;*.rle|Windows Icon (ICO)|*.ico|Windows Cursor (CUR)|*.cur"
              "|Portable Network Graphics (PNG)|*.png|Windows Metafile (WMF)|*.wmf"
              "|Enhanced Windows Metafile (EMF)|*.emf|Targa Bitmap (TGA;TARGA;VDA;ICB;VST;PIX)"
              "|*.tga;*.targa;*.vda;*.icb;*.vst;*.pix| Portable Pixmap, GreyMap, BitMap (PXM;PPM;PGM;PBM)"
              "|*.pxm;*.ppm;*.pgm;*.pbm|JPEG2000 (JP2)|*.jp2|JPEG2000 Code Stream (J2K;JPC;J2C)|*.j2k;*.jpc;*.j2c"
              "|Video for Windows (AVI)|*.avi");
}

// Only what has a writer: no icons, cursors, metafiles or AVI, and GIF only
// while its encoder is installed (the open list keeps GIF as long as it can be read).
TEST(FileDialogFilters, SaveListOnlyWritableFormats) {
    const std::vector<std::string> withGif = {"TIFF Bitmap (TIF;TIFF;FAX;G3N;G3F)",
                                              "CompuServe Bitmap (GIF)",
                                              "JPEG Bitmap (JPG;JPEG;JPE)",
                                              "PaintBrush (PCX)",
                                              "Windows Bitmap (BMP;DIB;RLE)",
                                              "Portable Network Graphics (PNG)",
                                              "Targa Bitmap (TGA;TARGA;VDA;ICB;VST;PIX)",
                                              " Portable Pixmap, GreyMap, BitMap (PXM;PPM;PGM;PBM)",
                                              "JPEG2000 (JP2)",
                                              "JPEG2000 Code Stream (J2K;JPC;J2C)"};
    const std::string save = BuildFilter(true);
    // The 35 characters are the first TIFF description with its bar, which shows that the save
    // list has no "All graphics" entry in front.
    EXPECT_EQ(save.substr(0, 35), "TIFF Bitmap (TIF;TIFF;FAX;G3N;G3F)|");
    EXPECT_EQ(Descriptions(save), withGif);
    // Entries count from 1, so 8 is the Portable Pixmap entry, index 7 in withGif.
    EXPECT_EQ(FilterPatterns(save, 8), "*.pxm;*.ppm;*.pgm;*.pbm");
    EXPECT_NE(FixedSaveFilter().find("|CompuServe Bitmap (GIF)|*.gif|"), std::string::npos);

    // Declared halfway down because the checks above need the encoder; it stays out until the end
    // of the test.
    NoGIFWriter off;
    std::vector<std::string> noGif = withGif;
    // GIF stands second, right after TIFF. Removing just that element proves that the other
    // formats keep their places.
    noGif.erase(noGif.begin() + 1);
    EXPECT_EQ(Descriptions(BuildFilter(true)), noGif);
    EXPECT_EQ(FixedSaveFilter().find("GIF"), std::string::npos);
    EXPECT_NE(BuildFilter(false).find("|CompuServe Bitmap (GIF)|*.gif|"), std::string::npos);
    // With the encoder installed "gif" gives 16, as in AdvancedPagesByExtension; without it there
    // is no page to offer.
    EXPECT_EQ(AdvancedPages("gif"), 0);
}

TEST(FileDialogFilters, PatternListsAndTheirFirstExtension) {
    // Entries are description and pattern pairs counted from 1. C has an empty pattern, and the
    // numbers 0 and 4 lie outside the list; all three give an empty string, so a caller can't tell
    // them apart by the result.
    const std::string f = "A|*.jpg;*.jpeg|B|*.png|C|";
    EXPECT_EQ(FilterPatterns(f, 1), "*.jpg;*.jpeg");
    EXPECT_EQ(FilterPatterns(f, 2), "*.png");
    EXPECT_EQ(FilterPatterns(f, 3), "");
    EXPECT_EQ(FilterPatterns(f, 0), "");
    EXPECT_EQ(FilterPatterns(f, 4), "");
    // The star is dropped and the dot kept, and a list yields its first pattern's extension. A
    // bare "*" names no extension, so nothing is returned.
    EXPECT_EQ(FirstPatternExt("*.jpg;*.jpeg"), ".jpg");
    EXPECT_EQ(FirstPatternExt("*.png"), ".png");
    EXPECT_EQ(FirstPatternExt("*"), "");
}

TEST(FileDialogNames, DefaultExtensionAndTypeChange) {
    struct Case {
        const char* name;
        const char* patterns;
        const char* saved;   // the name handed back on OK
        const char* renamed; // the name box after a change to this type
    } cases[] = {
        {"picture", "*.png", "picture.png", "picture.png"},
        {"/tmp/picture", "*.png", "/tmp/picture.png", "/tmp/picture.png"},
        {"picture.jpg", "*.png", "picture.jpg", "picture.png"},
        {"scan.v2.jpg", "*.png", "scan.v2.jpg", "scan.v2.png"},
        {"/tmp/a.b/scan", "*.tif;*.tiff", "/tmp/a.b/scan.tif", "/tmp/a.b/scan.tif"},
        {"/tmp/a.b/scan.v2.jpg", "*.jpg;*.jpeg;*.jpe", "/tmp/a.b/scan.v2.jpg", "/tmp/a.b/scan.v2.jpg"},
        {"", "*.png", "", ""},
    };
    // WithDefaultExt appends the type's first extension only where the name has none, while
    // RenameForType replaces the last one: "scan.v2.jpg" with "*.png" stays as it is on OK but
    // becomes "scan.v2.png" on a type change. The dot in the directory "a.b" must not count as an
    // extension, and an empty name stays empty instead of turning into ".png".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WithDefaultExt(c.name, c.patterns), c.saved);
        EXPECT_EQ(RenameForType(c.name, c.patterns), c.renamed);
    }
}

TEST(FileDialogNames, AdvancedPagesByExtension) {
    struct Case {
        const char* ext;
        int pages;
    } cases[] = {
        {"jpg", 4},  {".JPEG", 4}, {"jpe", 4},  {"jp2", 512}, {"j2k", 512}, {"jpc", 512}, {"j2c", 512},
        {"tif", 8},  {"tiff", 8},  {"fax", 8},  {"g3f", 8},   {"g3n", 8},   {"gif", 16},  {"bmp", 32},
        {"dib", 32}, {"rle", 32},  {"pcx", 64}, {".png", 128}, {"tga", 256}, {"targa", 256}, {"vda", 256},
        {"icb", 256}, {"vst", 256}, {"win", 256}, {"pix", 0},  {"pxm", 0},   {"ico", 0},   {"avi", 0},
        {"", 0},
    };
    // Case and a leading dot don't matter, as ".JPEG" and "jpe" both give 4. Each nonzero result
    // is a single bit, the same one that the save dialog's SetPages turns into a tab, and 0 means
    // no page. The answer doesn't simply follow the filter list: "pix" is a Targa pattern there
    // but gives 0, and "win" gives 256 without being listed.
    for (const Case& c : cases) EXPECT_EQ(AdvancedPages(c.ext), c.pages) << c.ext;
}

TEST(FileDialogInfo, SizesAndColours) {
    // The view library fills the words at start-up; here only the one used.
    SetDialogWord(msEnglish, 58, "Colors");
    // The German word for the same number is used by the last colour check, which shows that the
    // language argument selects the word.
    SetDialogWord(msGerman, 58, "Farben");
    TIOParamsVals p;
    p.FFileType = iffBMP;
    p.FWidth = 640;
    p.FHeight = 480;
    p.FDpiX = 72;
    p.FDpiY = 96;
    p.FSamplesPerPixel = 3;
    p.FBitsPerSample = 8;
    // Memory is counted from the picture's size, not the file's: 640 x 3 = 1920 bytes a row, times
    // 480 rows is 921600 bytes or 900 Kb. The file size of 1023 is one short of a Kb and so is
    // given in bytes.
    TPreviewInfo info = ShowInfo(&p, 1023, 1, msEnglish);
    EXPECT_EQ(info.PicLabel1, "640 x 480 pixel");
    EXPECT_EQ(info.PicLabel2, "16777216 Colors (24 bit)");
    EXPECT_EQ(info.PicLabel3, "72 x 96 dpi");
    EXPECT_EQ(info.InfoLabel1, TIOParamsVals::GetFileFormatDescription(p));
    EXPECT_EQ(info.InfoLabel2, "File: 1023 bytes   Mem: 900 Kb");

    p.FSamplesPerPixel = 1;
    p.FBitsPerSample = 1;
    // Frames multiply the memory: 80 bytes x 480 rows x 3 = 115200 bytes, or 112.5 Kb, shown
    // rounded down. The frame count joins the first label here, but a single frame above adds
    // nothing to it.
    info = ShowInfo(&p, 1024, 3, msEnglish);
    EXPECT_EQ(info.PicLabel1, "640 x 480 pixel , 3 frames");
    EXPECT_EQ(info.PicLabel2, "2 Colors (1 bit)");
    EXPECT_EQ(info.InfoLabel2, "File: 1 Kb   Mem: 112 Kb");
    // One frame of the same picture is 38400 bytes, 37.5 Kb, again rounded down.
    EXPECT_EQ(SizeText(PreviewMemoryBytes(640, 480, 1, 1, 1)), "37 Kb");

    // Past 4 GB on both sides.
    p.FWidth = p.FHeight = 100000;
    p.FSamplesPerPixel = 3;
    p.FBitsPerSample = 8;
    // The cast comes before the shift because 6 << 30 doesn't fit a 32-bit int. The memory, 300000
    // bytes x 100000 rows, is 30000000000 bytes or exactly 29296875 Kb, so the product needs 64
    // bits as well.
    info = ShowInfo(&p, int64_t(6) << 30, 1, msEnglish);
    EXPECT_EQ(info.InfoLabel2, "File: 6291456 Kb   Mem: 29296875 Kb");

    // The bit count is samples times bits per sample. The number of colours need not follow from
    // it: 4 x 8 gives 32 bits but still 16777216 colours, and 3 x 16 is written as a power.
    struct Colours {
        int samples, bits;
        const char* text;
    } colours[] = {{4, 8, "16777216 Colors (32 bit)"}, {3, 16, "2^48 Colors (48 bit)"},
                   {1, 8, "256 Colors (8 bit)"},       {1, 4, "16 Colors (4 bit)"},
                   {1, 16, "65536 Colors (16 bit)"},   {4, 16, "1 Colors (64 bit)"}};
    for (const Colours& c : colours) {
        p.FSamplesPerPixel = c.samples;
        p.FBitsPerSample = c.bits;
        EXPECT_EQ(ShowInfo(&p, 0, 1, msEnglish).PicLabel2, c.text);
    }
    // p still holds the last row of the table, 4 samples of 16 bits.
    EXPECT_EQ(ShowInfo(&p, 0, 1, msGerman).PicLabel2, "1 Farben (64 bit)");

    // Without parameters all five labels are empty, even the file line, although a file size is
    // passed.
    info = ShowInfo(nullptr, 100, 1, msEnglish);
    for (const std::string* s : {&info.PicLabel1, &info.PicLabel2, &info.PicLabel3, &info.InfoLabel1, &info.InfoLabel2})
        EXPECT_EQ(*s, "");
}

// A JPEG much larger than the view is decoded scaled down while the labels
// give the size stored in the file.
TEST(FileDialogPreview, LargeJPEGScaledDownWithItsStoredSize) {
    TPxBitmap src;
    src.Allocate(400, 300, Pixel24RGB);
    const std::string path = TempPath("preview_large.jpg");
    {
        // The writer lives in its own block, so it is gone before another component opens the same
        // file.
        TImagingIO w;
        w.AttachPxBitmap(&src);
        w.SaveToFile(path);
        ASSERT_FALSE(w.Aborting) << w.LastError();
    }
    TImagingIO io;
    EXPECT_FALSE(ChoosePreview(path, io).Multi);
    // A quarter gives 100 x 75, which still covers the 50 x 40 view, so that is the scale
    // expected.
    LoadPreview(io, path, 50, 40);
    ASSERT_FALSE(io.Aborting) << io.LastError();
    EXPECT_EQ(io.GetPxBitmap()->GetWidth(), 100); // 1/8 would be 37 rows, fewer than the view's 40
    EXPECT_EQ(io.GetPxBitmap()->GetHeight(), 75);
    // The memory figure comes from the stored size: 400 x 3 x 300 = 360000 bytes, 351 Kb. The
    // reduced bitmap would give about 21 Kb. The file part of the label is cut off below because
    // it depends on the encoder's output.
    const TPreviewInfo info = ShowInfo(&io.Params, GetFileSizeIE(path), 1, msEnglish);
    EXPECT_EQ(info.PicLabel1, "400 x 300 pixel");
    EXPECT_EQ(info.InfoLabel2.substr(info.InfoLabel2.find("Mem:")), "Mem: 351 Kb");

    // A small file is read whole.
    LoadPreview(io, path, 800, 800);
    EXPECT_EQ(io.GetPxBitmap()->GetWidth(), 400);
    std::filesystem::remove(path);
}

// Whatever the view's size, the parameters a preview leaves are the file's
// own; a file whose picture is missing is a failed preview that leaves no
// size behind.
TEST(FileDialogPreview, SizeIsTheFilesOwnAndAMissingPictureFails) {
    TPxBitmap picture;
    picture.Allocate(40, 30, Pixel24RGB);
    picture.Fill(0x336699);
    // The icon comes from a fixture, since icons have no writer and the loop below can't produce
    // one.
    std::vector<std::string> files = {Fixture("ico", "icotool_b24.ico")};
    for (const TPxFileFormatRec& row : FileFormatRegistry()) {
        // Formats without a built-in writer, or whose writer is not available now, can't supply a
        // test file.
        if (!row.BuiltinSave || !FormatCanWrite(row)) continue;
        const std::string path = TempPath("preview_size." + GetFileFormatExt(row.FormatId, 0));
        TImagingIO w;
        w.AttachPxBitmap(&picture);
        w.SaveToFile(path);
        ASSERT_FALSE(w.Aborting) << path << ": " << w.LastError();
        files.push_back(path);
    }
    TImagingIO io;
    // One component reads all the files in turn, so a size left over from the previous file would
    // show up as a wrong label.
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(LoadPreview(io, file, 157, 139)) << io.LastError();
        const TPreviewInfo info = ShowInfo(&io.Params, GetFileSizeIE(file), 1, msEnglish);
        const TPxBitmap& shown = *io.GetPxBitmap();
        EXPECT_EQ(info.PicLabel1, std::to_string(shown.GetWidth()) + " x " + std::to_string(shown.GetHeight()) + " pixel");
        // Deletes the files written above by their name and leaves the icon fixture in place.
        if (file.find("preview_size") != std::string::npos) std::filesystem::remove(file);
    }
    // io still carries the size of the last good file here, so the zeros below prove that a failed
    // load clears it.
    for (const char* damaged : {"tiff_directory_past_end.tif", "tiff_strip_offsets_past_end.tif", "tiff_no_page.tif"}) {
        SCOPED_TRACE(damaged);
        EXPECT_FALSE(LoadPreview(io, Fixture("malformed", damaged), 157, 139));
        EXPECT_NE(io.LastError().find("Error reading TIFF"), std::string::npos) << io.LastError();
        EXPECT_EQ(io.Params.FWidth, 0);
        EXPECT_EQ(io.Params.FHeight, 0);
    }
}

TEST(FileDialogPreview, MultiFrameFilesGoToTheThumbnailView) {
    const std::string tif2 = TempPath("pages3.tiff");
    // Overwriting lets the test run again when an earlier run stopped before its cleanup.
    std::filesystem::copy_file(Fixture("tiff", "pages3.tif"), tif2, std::filesystem::copy_options::overwrite_existing);
    struct Case {
        std::string file;
        bool multi;
        int frames;
    } cases[] = {
        {Fixture("gif", "anim.gif"), true, 3},
        {Fixture("gif", "colors16.gif"), false, 1},
        {Fixture("tiff", "pages3.tif"), true, 3},
        {tif2, false, 1}, // only ".tif" is counted
        {Fixture("tiff", "bilevel.tif"), false, 1},
        {"/nonexistent/clip.avi", true, 0},
        {"/nonexistent/x.gif", false, 1},
    };
    TImagingIO io;
    // The same three pages count as 3 frames under ".tif" and as one picture under ".tiff". A
    // missing AVI still goes to the thumbnail view, with 0 frames, so its extension alone decides;
    // a missing GIF falls back to a single frame.
    for (const Case& c : cases) {
        const TPreviewChoice choice = ChoosePreview(c.file, io);
        EXPECT_EQ(choice.Multi, c.multi) << c.file;
        EXPECT_EQ(choice.Frames, c.frames) << c.file;
    }
    std::filesystem::remove(tif2);
}
