// The library utilities: the dialog-word table, numbers and bits, CIE Lab,
// rectangles and points, files, and the status-bar pixel helpers.
#include "core/pxbitmap.h"
#include "core/tbitmap.h"
#include "core/util/bits.h"
#include "core/util/cielab.h"
#include "core/util/dialogwords.h"
#include "core/util/files.h"
#include "core/util/numbers.h"
#include "core/util/rects.h"
#include "core/util/statusbar.h"
#include "platform/exceptions.h"
#include "platform/numtext.h"
#include "platform/scopedlang.h"
#include "platform/system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

using namespace sx;

namespace {

using test::ScopedLang;

// A table with English, Italian and German words in a few slots; restores
// the empty table afterwards.
class DialogWordsTest : public ::testing::Test {
protected:
    // Slot 5 is left empty in Italian and slot 7 in German, so one set of words serves both the
    // direct lookups and the fallback cases.
    void SetUp() override {
        SetDialogWord(msEnglish, 5, "Lock preview");
        SetDialogWord(msEnglish, 7, "Contrast");
        SetDialogWord(msItalian, 7, "Contrasto");
        SetDialogWord(msGerman, 5, "Vorschau einfrieren");
    }
    void TearDown() override {
        // The table is global, so words left behind would be seen by later tests in the same
        // process.
        for (auto& row : DialogWords) row.fill({});
    }
    // The text starts with a marker because GetDialogWord writes through a reference: a result of
    // "untouched" shows that the call rejected its arguments, while "" shows that it stored an
    // empty word.
    static std::string Word(int index, int language, const std::string& before = "untouched") {
        std::string text = before;
        GetDialogWord(index, language, text);
        return text;
    }
};

TEST_F(DialogWordsTest, EmptyWordsFallBackToEnglishExceptForTheSystemRow) {
    EXPECT_EQ(Word(5, msItalian), "Lock preview"); // Italian slot empty
    EXPECT_EQ(Word(7, msItalian), "Contrasto");
    EXPECT_EQ(Word(5, msUser), "Lock preview");
    EXPECT_EQ(Word(5, msEnglish), "Lock preview");
    EXPECT_EQ(Word(6, msGerman), ""); // no English word either

    // The Italian and German locales read their own rows, so it_IT with slot 5 stays empty.
    // Polish, Swedish and C have no row here and land on the English one, which is why pl_PL does
    // find "Lock preview".
    const struct {
        const char* lang;
        int index;
        const char* word;
    } system[] = {
        {"de_DE.UTF-8", 5, "Vorschau einfrieren"},
        {"it_IT", 7, "Contrasto"},
        {"it_IT", 5, ""}, // the system row has no fallback
        {"pl_PL", 5, "Lock preview"},
        {"sv_SE", 7, "Contrast"},
        {"C", 7, "Contrast"},
    };
    for (const auto& c : system) {
        // The locale has to stay in force during the lookup below, and it ends with each pass so
        // that the next case starts clean.
        ScopedLang lang(c.lang);
        EXPECT_EQ(Word(c.index, msSystem), c.word) << c.lang << " " << c.index;
    }
}

TEST_F(DialogWordsTest, LocalesMapToTheirRows) {
    // The language part decides the row, not the region: de_AT gives German and nl_BE Dutch.
    // Languages without a row, and an empty setting, give English.
    const struct {
        const char* lang;
        TMsgLanguage row;
    } cases[] = {{"de_AT", msGerman},  {"el_GR", msGreek}, {"es_ES", msSpanish}, {"fr_CA", msFrench},
                 {"it_IT", msItalian}, {"nl_BE", msDutch}, {"pt_BR", msPortuguese}, {"ru_RU", msRussian},
                 {"sv_SE", msEnglish}, {"pl_PL", msEnglish}, {"en_GB", msEnglish}, {"", msEnglish}};
    for (const auto& c : cases) {
        ScopedLang lang(c.lang);
        EXPECT_EQ(SystemDialogLanguage(), c.row) << c.lang;
    }
}

TEST_F(DialogWordsTest, OutOfRangeLanguagesAndIndexesAreIgnored) {
    for (int language : {0, 13, -1}) SetDialogWord(language, 1, "bad");
    for (int index : {-1, 124}) SetDialogWord(msEnglish, index, "bad");
    for (const auto& row : DialogWords)
        for (const auto& w : row) EXPECT_NE(w, "bad");
    // Index 123 is the last one accepted, so the 124 used above and below is the first past the
    // end.
    SetDialogWord(msUser, 123, "last");
    EXPECT_EQ(Word(123, msUser), "last");
    EXPECT_EQ(Word(124, msEnglish), "untouched");
    EXPECT_EQ(Word(-1, msEnglish), "untouched");
    EXPECT_EQ(Word(7, 13), "untouched");
    EXPECT_EQ(Word(7, -1), "untouched");
}

TEST(LibraryLock, ReentrantOnItsThreadExclusiveAcrossThreads) {
    std::lock_guard<std::recursive_mutex> outer(LibraryLock());
    // With a plain mutex this second lock on the same thread would hang or be undefined; the
    // recursive one just counts it.
    std::lock_guard<std::recursive_mutex> inner(LibraryLock());
    // Starts as true so that the check fails unless the thread really ran and was refused.
    bool other = true;
    // The attempt needs a second thread, since the owner's own try_lock would succeed. join()
    // finishes the write to other before it is read.
    std::thread([&] { other = LibraryLock().try_lock(); }).join();
    EXPECT_FALSE(other);
}

TEST(Numbers, StrToFloatAnySepUnderBothSeparators) {
    for (char sep : {'.', ','}) {
        ScopedDecimalSeparator scoped(sep);
        // The 7 is the default handed back for text that is not a number; no valid input here
        // equals it, so a fallback cannot pass for a parsed value.
        EXPECT_EQ(StrToFloatAnySep("2,5", 7), 2.5) << sep;
        EXPECT_EQ(StrToFloatAnySep("2.5", 7), 2.5) << sep;
        EXPECT_EQ(StrToFloatAnySep("abc", 7), 7) << sep;
        EXPECT_EQ(StrToFloatAnySep("", 7), 7) << sep;
        EXPECT_EQ(StrToFloatAnySep("-12", 7), -12) << sep;
        EXPECT_EQ(StrToFloatAnySep("1.2.3", 7), 7) << sep; // one separator is changed, not all
    }
}

TEST(Numbers, Powers) {
    // Results are compared exactly, without a tolerance. The last row is far below the smallest
    // long double and must come out as 0: underflow is quiet, whereas overflow raises an error in
    // the second table.
    const struct {
        long double base, exponent, result;
    } cases[] = {
        {2, 10, 1024}, {0, 3, 0},     {5, 0, 1},     {4, 0.5L, 2},   {0, 0, 1},
        {2, -2, 0.25}, {-2, 3, -8},   {-3, 2, 9},    {16, 0.25L, 2},  {1, 1e12L, 1},
        {2, 62, 4611686018427387904.0L}, {2, -2147483648.0L, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PowerIE(c.base, c.exponent), c.result) << double(c.base) << "^" << double(c.exponent);
    EXPECT_EQ(IntPowerIE(3, -3), 1 / 27.0L);
    // The lowest 32-bit exponent has no positive counterpart in 32 bits, so negating it there
    // would overflow. It is even, hence the result 1.
    EXPECT_EQ(IntPowerIE(-1, -2147483648LL), 1);

    // Overflow is tried with a whole exponent and with a fractional one, and both must give the
    // same message. Zero to a negative power counts as a division by zero, also when the exponent
    // is fractional.
    const struct {
        long double base, exponent;
        const char* message;
    } errors[] = {
        {-4, 0.5L, "Invalid floating point operation: a negative number to a fractional power"},
        {0, -1, "Floating point division by zero"},
        {0, -0.5L, "Floating point division by zero"},
        {10, 1e6L, "Floating point overflow"},
        {10, 1e5L + 0.5L, "Floating point overflow"},
    };
    for (const auto& e : errors) {
        try {
            PowerIE(e.base, e.exponent);
            ADD_FAILURE() << double(e.base) << "^" << double(e.exponent) << " gave no error";
        } catch (const EFloatError& err) {
            EXPECT_EQ(err.Message(), e.message);
        }
    }
}

TEST(Bits, MasksAndReversal) {
    // For a field such as 0x07E0, bits 5 to 10, the shift is 11, one past the highest bit, and the
    // count is 6. An empty mask gives -1. Not every row follows this pattern, so take the table as
    // the reference.
    const struct {
        uint32_t mask;
        int shift, count;
    } masks[] = {{0x001F, 5, 5},  {0x0001, 0, 1},   {0x7C00, 15, 5},         {0, -1, 0},
                 {0x07E0, 11, 6}, {0x0101, 9, 1},   {0x80000000u, 31, 0},    {0xFF000000u, 32, 8}};
    for (const auto& m : masks) {
        EXPECT_EQ(MaskShift(m.mask), m.shift) << std::hex << m.mask;
        EXPECT_EQ(MaskBitCount(m.mask), m.count) << std::hex << m.mask;
    }
    EXPECT_EQ(ReverseBits32(0x00000001u), 0x80000000u);
    EXPECT_EQ(ReverseBits32(0x12345678u), 0x1E6A2C48u);
    EXPECT_EQ(ReverseBitsInByte(0x01), 0x80);
    EXPECT_EQ(ReverseBitsInByte(0xA0), 0x05);
    // The highest bit stands for index 0, the order of pixels in a 1-bit row.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(BitMask8[i], 0x80 >> i);
    EXPECT_EQ(Swap16(0x1234), 0x3412);
    EXPECT_EQ(Swap32(0x12345678u), 0x78563412u);
    // Rows are padded to 4 bytes: 3 pixels x 24 bits are 9 bytes, stored as 12; 33 bits need 5
    // bytes, stored as 8. pfDevice yields 0.
    EXPECT_EQ(TBitmapRowLen(3, pf24bit), 12u);
    EXPECT_EQ(TBitmapRowLen(33, pf1bit), 8u);
    EXPECT_EQ(TBitmapRowLen(5, pfDevice), 0u);
}

TEST(CIELab, BothEncodings) {
    const struct {
        TRGBTriple rgb;
        TCIELab lab;
    } forward[] = {
        {CreateRGB(0, 0, 0), {0, 0, 0}},
        // Y = 100 for white: L = Trunc((116 x 100^(1/3) - 16) / 550 x 255) = 242.
        // No division by a white point: white has a and b of its own.
        {CreateRGB(255, 255, 255), {242, -24, -6}},
        {CreateRGB(255, 0, 0), {141, 127, 78}},
        {CreateRGB(0, 0, 255), {96, 127, -128}},
    };
    for (const auto& c : forward) {
        const TCIELab lab = RGBToCIELab(c.rgb);
        // The int casts make the bytes print as numbers; a stream would show them as characters.
        EXPECT_EQ(lab, c.lab) << int(c.rgb.rgbtRed) << " " << int(c.rgb.rgbtGreen) << " " << int(c.rgb.rgbtBlue)
                              << " -> " << int(lab.L) << " " << int(lab.a) << " " << int(lab.b);
    }
    // The way back is not an exact inverse: black encodes to {0, 0, 0}, but that decodes to (0, 2,
    // 4). Do not expect a round trip to restore a colour.
    const struct {
        TCIELab lab;
        TRGBTriple rgb;
    } back[] = {
        {{0, 0, 0}, CreateRGB(0, 2, 4)},
        {{255, 0, 0}, CreateRGB(254, 255, 255)},
        {{0, -128, 0}, CreateRGB(67, 0, 11)}, // -128 counts as +128: a* = 100
        {{128, 10, -20}, CreateRGB(111, 106, 138)},
    };
    for (const auto& c : back) {
        const TRGBTriple t = CIELabToRGB(c.lab);
        EXPECT_EQ(t, c.rgb) << int(c.lab.L) << " " << int(c.lab.a) << " " << int(c.lab.b) << " -> "
                            << int(t.rgbtRed) << " " << int(t.rgbtGreen) << " " << int(t.rgbtBlue);
    }
}

TEST(Rects, RelationsAndSnapping) {
    // Each row holds two rectangles as left, top, right, bottom. The relation tells how the second
    // one's corners lie in the first, so 0 does not mean apart: the crossing bar intersects yet
    // has no corner inside.
    const struct {
        int r[8];
        bool intersect;
        int relation;
    } rects[] = {
        {{0, 0, 100, 100, 10, 10, 20, 20}, true, 2},    // inside
        {{0, 0, 100, 100, 90, 90, 120, 120}, true, 1},  // over a corner
        {{0, 0, 100, 100, 200, 0, 300, 50}, false, 0},  // apart
        {{0, 0, 100, 100, 100, 100, 120, 120}, true, 1}, // touching counts
        {{0, 0, 100, 100, 101, 0, 120, 50}, false, 0},
        {{0, 0, 100, 100, -10, 40, 120, 60}, true, 0},  // crosses, no corner inside
        {{100, 100, 0, 0, 10, 10, 20, 20}, true, 0},    // corners out of order
    };
    for (const auto& c : rects) {
        const int* r = c.r;
        EXPECT_EQ(RectsIntersect(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]), c.intersect) << r[4] << "," << r[5];
        EXPECT_EQ(RectRelation(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]), c.relation) << r[4] << "," << r[5];
    }
    // All edges belong to the rectangle, so both its first and its last corner count as inside.
    EXPECT_TRUE(PointInRect(10, 20, 10, 20, 30, 40));
    EXPECT_TRUE(PointInRect(30, 40, 10, 20, 30, 40));
    EXPECT_FALSE(PointInRect(31, 40, 10, 20, 30, 40));

    // Points snap to the horizontal, the vertical or a diagonal. On a diagonal the longer distance
    // wins, as (50, 40) becomes (50, 50), except to the left and above: from (100, 100), the point
    // (50, 60) is 50 and 40 away and moves to (60, 60), the shorter one.
    const struct {
        int x0, y0, x, y, sx, sy;
    } snaps[] = {
        {0, 0, 100, 10, 100, 0},      {0, 0, 10, 100, 0, 100},     {0, 0, 50, 40, 50, 50}, // right, below
        {100, 100, 50, 140, 50, 150},                                                       // left, below
        {100, 100, 140, 50, 150, 50},                                                       // right, above
        {100, 100, 50, 60, 60, 60},   {100, 100, 60, 50, 60, 60},                           // left, above
        {100, 100, 100, 120, 100, 120}, {100, 100, 120, 100, 120, 100},                    // in line
        {0, 0, 40, 40, 40, 40},
    };
    for (const auto& c : snaps) {
        // SnapPointToAngle changes its last two arguments in place, so it gets copies and the
        // table keeps the input for the messages.
        int x = c.x, y = c.y;
        SnapPointToAngle(c.x0, c.y0, x, y);
        EXPECT_EQ(x, c.sx) << c.x << "," << c.y;
        EXPECT_EQ(y, c.sy) << c.x << "," << c.y;
    }
}

TEST(Files, DirectoriesAndSizes) {
    // Only the empty path raises an error here; the root, an existing directory and a path blocked
    // by a file all return quietly.
    try {
        ForceDirectories("");
        FAIL();
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), "Cannot Create Directory");
    }
    // The process id keeps test runs going on at the same time out of each other's directories.
    const std::string base = TempDirectory() + "sx_util_test_" + std::to_string(::getpid());
    const std::string deep = base + "/a/b/c/";
    ForceDirectories(deep);
    EXPECT_TRUE(DirectoryExistsIE(deep));
    EXPECT_TRUE(DirectoryExistsIE(base + "/a/b"));
    ForceDirectories(deep); // existing: nothing happens
    ForceDirectories("/");

    const std::string file = base + "/a/f.bin";
    EXPECT_EQ(GetFileSizeIE(file), -1);
    // The temporary stream is closed at the end of this statement, so all 5000 bytes are in the
    // file before its size is read.
    std::ofstream(file) << std::string(5000, 'x');
    EXPECT_EQ(GetFileSizeIE(file), 5000);
    EXPECT_FALSE(DirectoryExistsIE(file));
    EXPECT_EQ(GetFileSizeIE(base), -1);
    // Because nothing is thrown, a caller that needs the directory has to check for it afterwards.
    ForceDirectories(file + "/sub"); // below a file: fails silently
    EXPECT_FALSE(DirectoryExistsIE(file + "/sub"));

    std::remove(file.c_str());
    // rmdir removes only empty directories, so the file goes first and then the directories from
    // the deepest up.
    for (const std::string& d : {deep, base + "/a/b", base + "/a", base}) ::rmdir(d.c_str());
    EXPECT_TRUE(IsWin2000OrMe());
    EXPECT_FALSE(IsWindowsXP());
}

TEST(StatusBar, PackAndReadTriples) {
    TRGBTriple t{};
    // Red sits in bits 16 to 23, green in 8 to 15 and blue in the lowest byte.
    PackTriple(t, 0x00102030u);
    EXPECT_EQ(t, CreateRGB(0x10, 0x20, 0x30));
    EXPECT_EQ(TripleToPacked(t), 0x102030u);

    // Reading a pixel must give the same result whether the rows lie in memory or in a mapped
    // file.
    for (TPxBitmapLocation location : {LocationMemory, LocationMappedFile}) {
        TPxBitmap b;
        b.SetLocation(location);
        b.Allocate(3, 2, Pixel24RGB);
        // With all other pixels black, a read from the wrong row or column cannot match the one
        // coloured pixel. Scanline takes the row first, ReadPixelRGB the column.
        b.Fill(0);
        b.Scanline<TRGBTriple>(1)[2] = CreateRGB(1, 2, 3);
        TRGBTriple p{};
        ReadPixelRGB(b, 2, 1, p);
        EXPECT_EQ(p, CreateRGB(1, 2, 3)) << int(location);
    }
}

} // namespace
