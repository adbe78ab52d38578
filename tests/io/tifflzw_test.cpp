// The TIFF LZW code stream: hand-made streams for the decoder's rules, the
// encoder's exact bits, and both against libtiff's tiffcp.
#include "iotest.h"
#include "tiffbuild.h"

#include "io/codecs/tiff/tifflzw.h"
#include "io/codecs/tiff/tiffread.h"

#include <gtest/gtest.h>

#include <random>

using namespace sx;
using namespace iotest;

namespace {

// Codes of the given widths, most significant bit first, padded to a byte.
Bytes Pack(const std::vector<std::pair<int, int>>& codes) {
    Bytes out;
    uint64_t acc = 0;
    int bits = 0;
    for (auto [code, width] : codes) {
        acc = acc << width | uint64_t(code);
        bits += width;
        while (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t(acc >> bits));
        }
    }
    if (bits) out.push_back(uint8_t(acc << (8 - bits)));
    return out;
}

// Decodes rows of `row` bytes until one fails; the bytes of the rows that came out.
Bytes DecodeRows(const Bytes& data, int row, int rows, bool* failed = nullptr) {
    void* state = nullptr;
    Bytes out;
    if (failed) *failed = false;
    for (int r = 0; r < rows; ++r) {
        const uint8_t* p = TIFFLZWDecode(data.data(), int64_t(data.size()), row, state);
        if (!p) {
            if (failed) *failed = true;
            break;
        }
        out.insert(out.end(), p, p + row);
    }
    TIFFLZWDecode(nullptr, 0, 0, state);
    EXPECT_EQ(state, nullptr);
    return out;
}

Bytes Encode(const Bytes& data, int piece) {
    TMemoryStream ms;
    void* state = nullptr;
    for (size_t i = 0; i < data.size(); i += size_t(piece))
        TIFFLZWEncode(data.data() + i, int(std::min(data.size() - i, size_t(piece))), &ms, state);
    TIFFLZWEncode(nullptr, 0, &ms, state);
    EXPECT_EQ(state, nullptr);
    return ms.Data();
}

} // namespace

TEST(TIFFLZW, DecoderRules) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> codes;
        int row, rows;
        Bytes want;
        bool fails;
    };
    // 256 literals then one entry a code up to count 511, where the width grows to 10.
    std::vector<std::pair<int, int>> widen{{256, 9}};
    Bytes widened;
    for (int i = 0; i < 254; ++i) { // entries 258..510: count reaches 511 after the 254th code
        widen.push_back({i, 9});
        widened.push_back(uint8_t(i));
    }
    widen.push_back({65, 10}); // read at 10 bits: count became 511
    widened.push_back(65);
    widen.push_back({257, 10});
    const Case cases[] = {
        {"clear, A, B, 258, end", {{256, 9}, {65, 9}, {66, 9}, {258, 9}, {257, 9}}, 4, 1, {65, 66, 65, 66}, false},
        {"no leading clear", {{65, 9}, {66, 9}, {258, 9}, {257, 9}}, 4, 1, {65, 66, 65, 66}, false},
        {"code equal to the count", {{256, 9}, {65, 9}, {258, 9}, {257, 9}}, 3, 1, {65, 65, 65}, false},
        {"rows split a string", {{256, 9}, {65, 9}, {66, 9}, {258, 9}, {258, 9}, {257, 9}}, 3, 2,
         {65, 66, 65, 66, 65, 66}, false},
        {"width 10 at count 511", widen, 255, 1, widened, false},
        {"code 300 after clear", {{256, 9}, {300, 9}, {257, 9}}, 1, 1, {}, true},
        {"first code is the count with no string", {{258, 9}, {257, 9}}, 1, 1, {}, true},
        {"code beyond the count", {{256, 9}, {65, 9}, {66, 9}, {400, 9}}, 4, 1, {}, true},
        {"end before the row is full", {{256, 9}, {65, 9}, {257, 9}}, 2, 1, {}, true},
        {"strip ends without end code", {{256, 9}, {65, 9}, {66, 9}}, 2, 2, {65, 66}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool failed = false;
        EXPECT_EQ(DecodeRows(Pack(c.codes), c.row, c.rows, &failed), c.want);
        EXPECT_EQ(failed, c.fails);
    }
}

TEST(TIFFLZW, EncoderBits) {
    // Clear, 97, 98, 99, End in 9 bits each: 45 bits, 6 bytes.
    EXPECT_EQ(Encode({97, 98, 99}, 3), Pack({{256, 9}, {97, 9}, {98, 9}, {99, 9}, {257, 9}}));
    // Distinct pairs only: every code adds an entry until the next free code
    // would pass 4093, then a Clear goes out and the width falls back to 9.
    Bytes pairs;
    for (int a = 0; a < 256 && pairs.size() < 9000; ++a)
        for (int b = 0; b < 256 && pairs.size() < 9000; ++b) {
            pairs.push_back(uint8_t(a));
            pairs.push_back(uint8_t(b));
        }
    const Bytes enc = Encode(pairs, 1000);
    EXPECT_EQ(DecodeRows(enc, int(pairs.size()), 1), pairs);
    // Find the Clear after the first: read codes with the decoder's widths.
    int64_t pos = 0;
    int width = 9, count = 258, clears = 0, prev = -1;
    auto next = [&] {
        int v = 0;
        for (int i = 0; i < width; ++i, ++pos) v = v << 1 | ((enc[size_t(pos >> 3)] >> (7 - (pos & 7))) & 1);
        return v;
    };
    while (pos + width <= int64_t(enc.size()) * 8) {
        const int code = next();
        if (code == 256) {
            if (++clears == 2) break;
            width = 9, count = 258, prev = -1;
            continue;
        }
        if (prev >= 0 && ++count && (count == 511 || count == 1023 || count == 2047)) ++width;
        prev = code;
    }
    ASSERT_EQ(clears, 2);
    EXPECT_EQ(width, 12);
    EXPECT_EQ(count, 4094); // entries 258..4093: 3,836 of them
    width = 9;              // the literal after the Clear is written at 9 bits
    EXPECT_LT(next(), 256);
}

TEST(TIFFLZW, RandomRowsRoundTrip) {
    std::mt19937 rng(5);
    for (int run = 0; run < 4; ++run) {
        Bytes data(size_t(20000 + run * 7919));
        // Runs and noise: long strings and many distinct ones.
        for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(run & 1 ? rng() % 4 : (i / 50 + rng() % 3));
        EXPECT_EQ(DecodeRows(Encode(data, 97), int(data.size()), 1), data);
    }
}

TEST(TIFFLZW, AgainstTiffcp) {
    if (!HaveTool("tiffcp")) GTEST_SKIP() << "tiffcp is not installed";
    std::mt19937 rng(9);
    const int w = 61, h = 40;
    Bytes raw(size_t(w) * h * 3);
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = uint8_t(i % 3 == 0 ? rng() % 256 : (i / 97) % 256);
    auto page = [&](const Bytes& data, int compression) {
        TiffBuilder t;
        const uint32_t at = t.Data(data);
        t.Page(StripPage(w, h, 3, 8, 2, at, uint32_t(data.size()), compression));
        return t.Get();
    };
    const std::string ours = TempPath("lzw_ours.tif"), plain = TempPath("lzw_plain.tif"),
                      theirs = TempPath("lzw_theirs.tif");
    // Ours through tiffcp's decoder.
    {
        const Bytes p = page(Encode(raw, w * 3), 5);
        std::ofstream(ours, std::ios::binary).write(reinterpret_cast<const char*>(p.data()), std::streamsize(p.size()));
    }
    ASSERT_TRUE(RunCommand("tiffcp -c none " + ours + " " + plain));
    TPxBitmap a, b;
    TIOParamsVals pa, pb;
    pa.FTIFFLZWDecode = pb.FTIFFLZWDecode = TIFFLZWDecode;
    ASSERT_FALSE(ReadBytes(ReadTIFFCodec, FileBytes(plain), a, pa).aborting);
    // tiffcp's encoder through ours.
    {
        const Bytes p = page(raw, 1);
        std::ofstream(plain, std::ios::binary).write(reinterpret_cast<const char*>(p.data()), std::streamsize(p.size()));
    }
    ASSERT_TRUE(RunCommand("tiffcp -c lzw " + plain + " " + theirs));
    auto r = ReadBytes(ReadTIFFCodec, FileBytes(theirs), b, pb);
    ASSERT_FALSE(r.aborting) << r.error;
    EXPECT_EQ(pb.FTIFFCompression, 5);
    TPxBitmap ref;
    TIOParamsVals pr;
    ASSERT_FALSE(ReadBytes(ReadTIFFCodec, page(raw, 1), ref, pr).aborting);
    EXPECT_EQ(Pixels(a), Pixels(ref));
    EXPECT_EQ(Pixels(b), Pixels(ref));
    std::remove(ours.c_str());
    std::remove(plain.c_str());
    std::remove(theirs.c_str());
}
