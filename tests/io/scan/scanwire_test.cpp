// The scanner helper's messages are untrusted bytes: read back whole they
// give what was written; cut anywhere, or with a length, count or kind that
// the bytes cannot hold, they read as bad and never past their end.
#include "io/scan/scanwire.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace scanwire_test {

using namespace sx::scanwire;

namespace {

TOption ModeOption() {
    TOption o;
    o.name = "mode";
    o.type = TValueType::String;
    o.unit = TUnit::None;
    o.size = 32;
    o.active = o.settable = o.hasValue = true;
    o.constraint = TConstraint::StringList;
    o.strings = {"Gray", "Color"};
    o.words = {1, 8, 16};
    o.text = "Gray";
    return o;
}

// The fields of an Options message (after its length and kind).
std::vector<uint8_t> OptionsBody(const TOption& o) {
    TWireWriter w(TKind::Options);
    w.I32(kGood).Str("Success").U32(1).Option(o);
    const std::vector<uint8_t>& all = w.Done();
    return {all.begin() + 5, all.end()};
}

// Reads an Options body as the component does; true when it was good.
bool ReadOptions(const std::vector<uint8_t>& body, std::vector<TOption>& out) {
    TWireReader r(body.data(), body.size());
    r.I32();
    r.Str();
    for (uint32_t i = 0, n = r.Count(32); i < n && r.Ok(); ++i) out.push_back(r.Option());
    return r.Ok() && r.AtEnd();
}

} // namespace

TEST(ScanWireTest, WholeMessagesReadBackAndBrokenOnesReadAsBad) {
    const TOption mode = ModeOption();
    const std::vector<uint8_t> body = OptionsBody(mode);
    std::vector<TOption> got;
    ASSERT_TRUE(ReadOptions(body, got));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, "mode");
    EXPECT_EQ(got[0].strings, mode.strings);
    EXPECT_EQ(got[0].words, mode.words);
    EXPECT_EQ(got[0].text, "Gray");
    EXPECT_TRUE(got[0].settable);

    for (size_t n = 0; n < body.size(); ++n) {
        std::vector<TOption> cut;
        EXPECT_FALSE(ReadOptions({body.begin(), body.begin() + static_cast<long>(n)}, cut)) << n << " bytes";
    }

    // Offsets into the body: status 0..3, the status text's length 4..7 and
    // its 7 bytes, the option count 15..18, the name's length 19..22 and its
    // 4 bytes, the option's type 27.
    const struct {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
    } broken[] = {
        {"a text longer than the message", 4, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"more options than bytes", 15, {0x00, 0x00, 0x00, 0x10}},
        {"a name longer than the message", 19, {0xF0, 0xFF, 0xFF, 0x7F}},
        {"an unknown value type", 27, {99}},
    };
    for (const auto& b : broken) {
        std::vector<uint8_t> bad = body;
        std::copy(b.bytes.begin(), b.bytes.end(), bad.begin() + static_cast<long>(b.at));
        std::vector<TOption> out;
        EXPECT_FALSE(ReadOptions(bad, out)) << b.what;
    }
}

} // namespace scanwire_test
