// The GIF LZW routines: round trips, the code stream's framing, and hand-made
// code streams for the cases encoders rarely write.
#include "iotest.h"

#include "io/codecs/gif/giflzw.h"

#include <gtest/gtest.h>

#include <random>

using namespace sx;
using namespace iotest;

namespace {

Bytes Encode(const Bytes& idx, int w, int h, bool interlaced, int codeSize) {
    TMemoryStream s;
    GIFLZWEncode(s, h, w, interlaced, idx.data(), codeSize);
    return s.Data();
}

// Decodes from the start of data; returns the position the routine left.
int64_t Decode(const Bytes& data, int w, int h, bool interlaced, Bytes& out) {
    TMemoryStream s(data);
    out.assign(size_t(w) * size_t(h), 0xEE);
    GIFLZWDecode(s, h, w, interlaced, out.data());
    return s.Position();
}

// Codes packed least significant bit first at the widths a decoder follows
// (one more entry a code after the first following a Clear), in sub-blocks.
class CodeStream {
public:
    explicit CodeStream(int minSize) : min_(minSize) { Reset(); }
    CodeStream& Code(int code) {
        acc_ |= uint64_t(code) << bits_;
        bits_ += width_;
        while (bits_ >= 8) {
            data_.push_back(uint8_t(acc_));
            acc_ >>= 8;
            bits_ -= 8;
        }
        if (code == (1 << min_)) {
            Reset();
        } else if (code != (1 << min_) + 1) {
            if (!fresh_ && next_ < 4096 && ++next_ == (1 << width_) && width_ < 12) ++width_;
            fresh_ = false;
        }
        return *this;
    }
    CodeStream& Byte(uint8_t b) { // an extra byte after the codes
        Flush();
        data_.push_back(b);
        return *this;
    }
    Bytes Blocks() {
        Flush();
        Bytes out{uint8_t(min_)};
        for (size_t at = 0; at < data_.size(); at += 255) {
            const size_t n = std::min<size_t>(255, data_.size() - at);
            out.push_back(uint8_t(n));
            out.insert(out.end(), data_.begin() + at, data_.begin() + at + n);
        }
        out.push_back(0);
        return out;
    }

private:
    void Reset() {
        width_ = min_ + 1;
        next_ = (1 << min_) + 2;
        fresh_ = true;
    }
    void Flush() {
        if (bits_ > 0) data_.push_back(uint8_t(acc_));
        acc_ = 0;
        bits_ = 0;
    }
    int min_, width_ = 0, next_ = 0, bits_ = 0;
    bool fresh_ = true;
    uint64_t acc_ = 0;
    Bytes data_;
};

TEST(GifLzw, RoundTripsAtEveryCodeSizeAndShape) {
    std::mt19937 rng(5);
    struct Case {
        int w, h, codeSize;
        bool interlaced;
        int levels; // distinct values (few: long strings; many: a table that fills)
    } cases[] = {{1, 1, 8, false, 256}, {1, 1, 2, true, 4},    {7, 3, 1, false, 2},    {5, 17, 4, true, 16},
                 {64, 64, 8, false, 256}, {300, 300, 8, false, 3}, {300, 300, 8, true, 256}, {257, 31, 2, false, 4},
                 {1000, 40, 1, true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " size " << c.codeSize << " il " << c.interlaced);
        Bytes idx(size_t(c.w) * c.h);
        for (auto& v : idx) v = uint8_t(rng() % c.levels);
        const Bytes data = Encode(idx, c.w, c.h, c.interlaced, c.codeSize);
        EXPECT_EQ(data[0], std::max(c.codeSize, 2));
        Bytes out;
        EXPECT_EQ(Decode(data, c.w, c.h, c.interlaced, out), int64_t(data.size()));
        EXPECT_EQ(out, idx);
    }
}

// Sub-blocks of 254 bytes but the last, then the terminator.
TEST(GifLzw, SubBlocksOf254Bytes) {
    std::mt19937 rng(9);
    Bytes idx(200 * 200);
    for (auto& v : idx) v = uint8_t(rng());
    const Bytes data = Encode(idx, 200, 200, false, 8);
    size_t at = 1, blocks = 0;
    while (data.at(at) != 0) {
        const size_t n = data[at];
        if (at + 1 + n + 1 < data.size()) EXPECT_EQ(n, 254u) << "block " << blocks;
        else EXPECT_LE(n, 254u);
        at += 1 + n;
        ++blocks;
    }
    EXPECT_EQ(at + 1, data.size());
    EXPECT_GT(blocks, 100u);
}

TEST(GifLzw, InterlacedRowsOfTenInPassOrder) {
    Bytes idx(10);
    for (int y = 0; y < 10; ++y) idx[y] = uint8_t(y);
    const Bytes data = Encode(idx, 1, 10, true, 4);
    Bytes stored, display;
    Decode(data, 1, 10, false, stored);
    EXPECT_EQ(stored, (Bytes{0, 8, 4, 2, 6, 1, 3, 5, 7, 9}));
    Decode(data, 1, 10, true, display);
    EXPECT_EQ(display, idx);
}

// Hand-made streams: where the decoder leaves the stream (after the
// terminator on success, where it started on failure) and the pixels.
TEST(GifLzw, CodeStreamCases) {
    const Bytes trailer{0x3B};
    struct Case {
        const char* name;
        Bytes data;
        int w;
        bool ok;
        Bytes pixels; // compared when given
    };
    // min size 2: Clear 4, End 5, first entry 6.
    auto cs = [] { return CodeStream(2); };
    std::vector<Case> cases = {
        {"plain", cs().Code(4).Code(1).Code(2).Code(6).Code(5).Blocks(), 4, true, {1, 2, 1, 2}},
        {"code equal to the next free one", cs().Code(4).Code(3).Code(6).Code(5).Blocks(), 3, true, {3, 3, 3}},
        {"no Clear first", cs().Code(2).Code(2).Code(5).Blocks(), 2, true, {2, 2}},
        {"first code after Clear past the table reads 0", cs().Code(4).Code(7).Code(1).Code(5).Blocks(), 2, true,
         {0, 1}},
        {"End with data left", cs().Code(4).Code(1).Code(5).Byte(0x55).Byte(0x55).Blocks(), 1, true, {1}},
        {"End right after Clear, nothing left", cs().Code(4).Code(1).Code(4).Code(5).Blocks(), 1, true, {1}},
        {"End right after Clear with data left", cs().Code(4).Code(1).Code(4).Code(5).Byte(0x55).Blocks(), 1,
         false, {}},
        {"Clears in a row", cs().Code(4).Code(4).Code(4).Code(2).Code(5).Blocks(), 1, true, {2}},
        {"code past the table", cs().Code(4).Code(1).Code(7).Code(5).Blocks(), 3, false, {}},
        {"data end without End", cs().Code(4).Code(3).Code(3).Blocks(), 2, true, {3, 3}},
        {"no sub-blocks", Bytes{2, 0}, 1, true, {}},
        {"code size 1", Bytes{1, 1, 0x0C, 0}, 1, false, {}},
        {"code size 0", Bytes{0, 1, 0x0C, 0}, 1, false, {}},
        {"code size 10", Bytes{10, 2, 0, 4, 0}, 1, false, {}},
        {"code size 12", Bytes{12, 2, 0, 16, 0}, 1, false, {}},
        {"the trailer where the data should be", Bytes{}, 1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        const int64_t pos = Decode(Cat(c.data, trailer), c.w, 1, false, out);
        EXPECT_EQ(pos, c.ok ? int64_t(c.data.size()) : 0);
        if (!c.pixels.empty()) {
            EXPECT_EQ(out, c.pixels);
        }
    }
}

// A table filled to 4096 entries without a Clear: decoding goes on with
// the entries it has until a Clear comes.
TEST(GifLzw, FullTableWithoutClearDecodes) {
    CodeStream cs(2);
    cs.Code(4);
    for (int i = 0; i < 1 + 4090; ++i) cs.Code(0); // entries 6 .. 4095 ("00", "000", ...)
    cs.Code(1).Code(6).Code(4).Code(3).Code(5);    // then a root, an entry, and after a Clear a root
    const Bytes data = cs.Blocks();
    const int n = 4091 + 1 + 2 + 1;
    Bytes out;
    EXPECT_EQ(Decode(data, n, 1, false, out), int64_t(data.size()));
    Bytes expected(4091, 0);
    expected.insert(expected.end(), {1, 0, 0, 3});
    EXPECT_EQ(out, expected);
}

// Pixels past width x height are dropped, and a short stream leaves the rest.
TEST(GifLzw, PixelsStayInsideTheBuffer) {
    Bytes idx(40, 3);
    const Bytes data = Encode(idx, 8, 5, false, 2);
    Bytes out;
    EXPECT_EQ(Decode(data, 4, 3, false, out), int64_t(data.size()));
    EXPECT_EQ(out, Bytes(12, 3));
    const Bytes four = Encode(Bytes(4, 1), 4, 1, false, 2);
    EXPECT_EQ(Decode(four, 8, 1, false, out), int64_t(four.size()));
    EXPECT_EQ(out, (Bytes{1, 1, 1, 1, 0xEE, 0xEE, 0xEE, 0xEE}));
}

} // namespace
