// CCITT fax coding: the code tables, the coded bits of the cases that pin the
// procedures down, round trips of every coder over worst-case rows, and
// pages coded by libtiff's tools and ImageMagick (data/tiff/make_fax.sh)
// against the pixels ImageMagick decodes.
#include "iotest.h"
#include "tiffbuild.h"

#include "io/codecs/ccitt/ccitt.h"
#include "io/codecs/ccitt/ccitttables.h"
#include "io/codecs/tiff/tiffread.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

using namespace sx;
using namespace iotest;

namespace {

enum class Coding { MH, G3, G3_2D, G4 };
constexpr Coding kCodings[] = {Coding::MH, Coding::G3, Coding::G3_2D, Coding::G4};

using Rows = std::vector<Bytes>;

// Packed rows (1 = black) coded as one strip.
Bytes Encode(Coding c, const Rows& rows, int width) {
    TMemoryStream ms;
    std::atomic<bool> aborting = false;
    TPxProgressRec pr;
    pr.Aborting = &aborting;
    TCCITTEncodeState s;
    auto call = [&](const uint8_t* row, int w) {
        switch (c) {
        case Coding::MH: return CCITTWriteRowMH(row, w, ms, pr, s);
        case Coding::G3: return CCITTWriteRowG3(row, w, ms, pr, s);
        case Coding::G3_2D: return CCITTWriteRowG3_2D(row, w, ms, pr, s);
        case Coding::G4: return CCITTWriteRowG4(row, w, ms, pr, s);
        }
        return false;
    };
    for (const Bytes& r : rows) EXPECT_TRUE(call(r.data(), width));
    EXPECT_TRUE(call(nullptr, 0));
    EXPECT_FALSE(aborting);
    return ms.Data();
}

// The strip decoded to rows of 1 = white; `complete` is false when a row ran
// out of data.
Rows Decode(Coding c, const Bytes& data, int width, int height, bool* complete = nullptr, int fillOrder = 1) {
    TCCITTDecodeState s(data.data(), int64_t(data.size()), width, fillOrder);
    Rows out;
    bool all = true;
    for (int y = 0; y < height; ++y) {
        Bytes row(size_t((width + 7) / 8));
        switch (c) {
        case Coding::MH: all &= CCITTDecodeRowMH(row.data(), s); break;
        case Coding::G3: all &= CCITTDecodeRow1D(row.data(), s); break;
        case Coding::G3_2D: all &= CCITTDecodeRow2D(row.data(), s, true); break;
        case Coding::G4: all &= CCITTDecodeRow2D(row.data(), s, false); break;
        }
        out.push_back(row);
    }
    if (complete) *complete = all;
    return out;
}

// Rows as the decoders give them: inverted, padding bits cleared.
Rows Inverted(const Rows& rows, int width) {
    Rows out = rows;
    for (Bytes& r : out) {
        for (uint8_t& b : r) b = static_cast<uint8_t>(~b);
        if (width & 7) r.back() &= static_cast<uint8_t>(0xFF << (8 - (width & 7)));
    }
    return out;
}

// Bits written as text ("0011 0101"), packed first bit first, 0-padded.
Bytes BitsOf(const std::string& text) {
    Bytes out;
    int n = 0;
    for (char ch : text) {
        if (ch != '0' && ch != '1') continue;
        if (n % 8 == 0) out.push_back(0);
        if (ch == '1') out.back() |= static_cast<uint8_t>(0x80 >> (n % 8));
        ++n;
    }
    return out;
}

Rows RandomRows(int width, int height, uint32_t seed, int density) {
    std::mt19937 rng(seed);
    Rows rows(size_t(height), Bytes(size_t((width + 7) / 8)));
    for (int y = 0; y < height; ++y) {
        int colour = 0;
        for (int x = 0; x < width; ++x) {
            if (int(rng() % 100) < density) colour ^= 1;
            if (colour) rows[size_t(y)][size_t(x / 8)] |= static_cast<uint8_t>(0x80 >> (x & 7));
        }
    }
    return rows;
}

} // namespace

TEST(CCITTTables, CodesArePrefixFree) {
    auto check = [](std::vector<std::string> codes) {
        std::sort(codes.begin(), codes.end());
        for (size_t i = 1; i < codes.size(); ++i)
            EXPECT_NE(codes[i].rfind(codes[i - 1], 0), 0u) << codes[i - 1] << " begins " << codes[i];
    };
    for (auto table : {ccitt::WhiteCodes(), ccitt::BlackCodes()}) {
        std::vector<std::string> codes{ccitt::kEOL};
        std::vector<int> runs;
        for (const auto& c : table) {
            codes.emplace_back(c.bits);
            runs.push_back(c.run);
        }
        check(codes);
        // Every terminating run and every make-up multiple of 64 up to 2560.
        ASSERT_EQ(runs.size(), 104u);
        for (int i = 0; i < 64; ++i) EXPECT_EQ(runs[size_t(i)], i);
        for (int i = 0; i < 40; ++i) EXPECT_EQ(runs[size_t(64 + i)], 64 * (i + 1));
    }
    std::vector<std::string> modes{ccitt::kEOL};
    for (const auto& m : ccitt::ModeCodes()) modes.emplace_back(m.bits);
    check(modes);
}

TEST(CCITT, CodedBits) {
    struct Case {
        const char* name;
        Coding coding;
        int width;
        Rows rows;
        const char* bits;
    };
    Bytes black8(1, 0x80); // the first pixel black
    const Case cases[] = {
        // Make-up 2560, then terminating 1.
        {"white run of 2561", Coding::MH, 2561, {Bytes(321, 0)}, "000000011111 000111"},
        // A row that begins black starts with a white run of 0.
        {"row begins black", Coding::MH, 8, {black8}, "00110101 010 1111"},
        {"EOL before each row", Coding::G3, 8, {Bytes(1, 0), black8}, "000000000001 10011 000000000001 00110101 010 1111"},
        // V0, then the end of facsimile block: 4 bytes in all.
        {"one white Group 4 row", Coding::G4, 1728, {Bytes(216, 0)}, "1 000000000001 000000000001"},
        // First row one-dimensional with tag 1, then tag 0 and V0; EOL at the end.
        {"Group 3 two-dimensional", Coding::G3_2D, 8, {black8, black8},
         "000000000001 1 00110101 010 1111 000000000001 0 111 000000000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Encode(c.coding, c.rows, c.width), BitsOf(c.bits));
        EXPECT_EQ(Decode(c.coding, BitsOf(c.bits), c.width, int(c.rows.size())), Inverted(c.rows, c.width));
    }
    EXPECT_EQ(Encode(Coding::G4, {Bytes(216, 0)}, 1728).size(), 4u);
}

TEST(CCITT, DecodingTolerates) {
    struct Case {
        const char* name;
        Coding coding;
        int width;
        const char* bits;
        Rows rows; // 1 = white
    };
    const Case cases[] = {
        {"a leading EOL", Coding::G3, 8, "000000000001 1000 11 1000", {{0xE7}}},
        {"no EOL", Coding::G3, 8, "1000 11 1000", {{0xE7}}},
        {"fill bits before the EOL", Coding::G3, 8, "0000 000000000001 1000 11 1000", {{0xE7}}},
        // Rows with tag 1 are one-dimensional.
        {"tag-1 rows", Coding::G3_2D, 8, "000000000001 1 1000 11 1000 000000000001 1 10011", {{0xE7}, {0xFF}}},
        // Horizontal runs past the row are cut at its end.
        {"runs past the row", Coding::G4, 8, "001 0111 0000111 11", {{0xC0}, {0xC0}}},
        // VL3 from a change at 0 is clamped to the row's start.
        {"vertical before the row", Coding::G4, 4, "001 00110101 011 0000010 1", {{0x00}, {0x00}}},
        // Rows after the end of the facsimile block stay white.
        {"end of block", Coding::G4, 8, "1 000000000001 000000000001", {{0xFF}, {0xFF}}},
        // Pass mode over a black run of the reference line.
        {"pass", Coding::G4, 8, "001 0111 11 1 0001 1", {{0xCF}, {0xFF}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool complete = false;
        EXPECT_EQ(Decode(c.coding, BitsOf(c.bits), c.width, int(c.rows.size()), &complete), c.rows);
        EXPECT_TRUE(complete);
    }
}

TEST(CCITT, DataEndingInsideThePage) {
    const int w = 61, h = 9;
    const Rows rows = RandomRows(w, h, 5, 20);
    for (Coding c : kCodings) {
        SCOPED_TRACE(int(c));
        const Bytes data = Encode(c, rows, w);
        const Bytes half(data.begin(), data.begin() + std::ptrdiff_t(data.size() / 2));
        bool complete = true;
        const Rows got = Decode(c, half, w, h, &complete);
        EXPECT_FALSE(complete);
        EXPECT_EQ(got[0], Inverted(rows, w)[0]); // what the data held
        EXPECT_EQ(got[h - 1], Inverted({Bytes(8, 0)}, w)[0]); // white after
    }
    // Garbage never reads past the data.
    std::mt19937 rng(3);
    for (int n = 0; n < 200; ++n) {
        Bytes junk(size_t(1 + rng() % 40));
        for (auto& b : junk) b = static_cast<uint8_t>(rng());
        for (Coding c : kCodings) Decode(c, junk, 1 + int(rng() % 100), 4);
    }
}

TEST(CCITT, RoundTripsOfWorstCaseRows) {
    std::vector<int> widths;
    for (int w = 1; w <= 64; ++w) widths.push_back(w);
    widths.push_back(1728);
    for (int w : widths) {
        // Every pixel a change, shifted a pixel each row (horizontal mode
        // everywhere), then each row the other's negative, then noise.
        Rows rows;
        for (int y = 0; y < 6; ++y) rows.push_back(Bytes(size_t((w + 7) / 8), y % 2 ? 0x55 : 0xAA));
        for (int y = 0; y < 2; ++y) rows.push_back(Bytes(size_t((w + 7) / 8), y % 2 ? 0x33 : 0x00));
        for (const Bytes& r : RandomRows(w, 4, uint32_t(w), 50)) rows.push_back(r);
        for (const Bytes& r : RandomRows(w, 4, uint32_t(w) + 7, 3)) rows.push_back(r);
        rows.push_back(Bytes(size_t((w + 7) / 8), 0xFF));
        for (Coding c : kCodings) {
            SCOPED_TRACE("width " + std::to_string(w) + ", coding " + std::to_string(int(c)));
            bool complete = false;
            EXPECT_EQ(Decode(c, Encode(c, rows, w), w, int(rows.size()), &complete), Inverted(rows, w));
            EXPECT_TRUE(complete);
        }
    }
    // Runs beyond the longest make-up code.
    const Rows wide = {Bytes(700, 0), Bytes(700, 0xFF), RandomRows(5600, 1, 9, 1)[0]};
    for (Coding c : kCodings) EXPECT_EQ(Decode(c, Encode(c, wide, 5600), 5600, 3), Inverted(wide, 5600));
}

TEST(CCITT, FillOrder2IsTheBitReversedData) {
    const int w = 45;
    const Rows rows = RandomRows(w, 7, 11, 15);
    for (Coding c : kCodings) {
        Bytes data = Encode(c, rows, w);
        for (auto& b : data) {
            uint8_t r = 0;
            for (int i = 0; i < 8; ++i) r = static_cast<uint8_t>(r | ((b >> i) & 1) << (7 - i));
            b = r;
        }
        EXPECT_EQ(Decode(c, data, w, 7, nullptr, 2), Inverted(rows, w));
    }
}

TEST(CCITT, ToolPagesMatchImageMagick) {
    const char* names[] = {"fax_g3",   "fax_g3_2d",         "fax_g3_2d_fill", "fax_g3_fill_lsb", "fax_g4",
                           "fax_g4_lsb_strips", "fax_im_g4", "fax_fax2tiff_1", "fax_fax2tiff_2"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        TPxBitmap b, ref;
        TIOParamsVals p;
        auto r = ReadBytes(ReadTIFFCodec, FileBytes(Fixture("tiff", std::string(name) + ".tif")), b, p);
        ASSERT_FALSE(r.aborting) << r.error;
        LoadPxmFile(Fixture("tiff", std::string(name) + ".pbm"), ref);
        EXPECT_EQ(b.GetPixelFormat(), Pixel1Bit);
        EXPECT_EQ(MaxDiff(b, ref), 0);
    }
}

TEST(CCITT, PagesInTheReader) {
    // Two white rows of 8 pixels.
    struct Case {
        const char* name;
        int compression, photometric;
        Bytes data;
        uint32_t first; // pixel 0
        const char* error;
    };
    const Case cases[] = {
        {"Modified Huffman", 2, 0, BitsOf("10011000 10011"), 0xFFFFFF, nullptr},
        {"Modified Huffman, BlackIsZero", 2, 1, BitsOf("10011000 10011"), 0, nullptr},
        {"Group 4, BlackIsZero", 4, 1, BitsOf("1 1"), 0, nullptr},
        {"Group 4 cut short", 4, 0, BitsOf("001 0111"), 0xFFFFFF, "truncated fax data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiffBuilder t;
        const uint32_t at = t.Data(c.data);
        t.Page(StripPage(8, 2, 1, 1, c.photometric, at, uint32_t(c.data.size()), c.compression));
        TPxBitmap b;
        TIOParamsVals p;
        auto r = ReadBytes(ReadTIFFCodec, t.Get(), b, p);
        EXPECT_EQ(r.aborting, c.error != nullptr);
        if (c.error) {
            EXPECT_EQ(r.error, c.error);
        }
        ASSERT_EQ(b.GetWidth(), 8);
        EXPECT_EQ(Px(b, 7, 0), c.first); // a row cut short is white where its data end
        if (!c.error) { EXPECT_EQ(Px(b, 0, 1), c.first); }
    }
}
