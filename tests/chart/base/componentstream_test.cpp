// The component stream's tagged values, written and read back, their text
// form, and what a reader says of broken bytes.
#include "chart/base/componentstream.h"
#include "platform/streams.h"
#include "hexbytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace componentstream_test {
using namespace sx;

using sx::test::Hex;

// Runs the given writing calls against a fresh memory stream and returns what they left in it.
std::vector<uint8_t> Bytes(const std::function<void(TWriter&)>& write) {
    TMemoryStream stream;
    {
        // The block ends the writer's life before the data is taken, so whatever its destructor
        // still hands on is part of the result.
        TWriter writer(stream);
        write(writer);
    }
    return stream.Data();
}

// Each row gives a value and its exact bytes: a tag, then the payload with its low byte first.
// Integers take the narrowest width that holds them: 300 is 0x012C and becomes 03 2c 01, and
// -70000 is 0xFFFEEE90 and becomes 04 90 ee fe ff. ASCII text has a one-byte length, the accented
// text a four-byte length that counts bytes, not characters. A list is 01, its elements with a tag
// each, and a closing 00.
TEST(ComponentStream, TaggedValues) {
    const struct {
        const char* what;
        TDefinedValue value;
        std::string hex;
    } cases[] = {
        {"int8", int64_t(-5), "02 fb"},
        {"int16", int64_t(300), "03 2c 01"},
        {"int32", int64_t(-70000), "04 90 ee fe ff"},
        {"int64", int64_t(1) << 40, "13 00 00 00 00 00 01 00 00"},
        {"false", false, "08"},
        {"true", true, "09"},
        {"short text", std::string("ab"), "06 02 61 62"},
        {"UTF-8 text", std::string("\xC3\xA9"), "14 02 00 00 00 c3 a9"},
        {"extended 1.5", 1.5, "05 00 00 00 00 00 00 00 c0 ff 3f"},
        {"extended -2", -2.0, "05 00 00 00 00 00 00 00 80 00 c0"},
        {"list of integers", std::vector<int64_t>{1, 2}, "01 02 01 02 02 00"},
        {"list of texts", std::vector<std::string>{"a"}, "01 06 01 61 00"},
        {"bytes", TBinaryValue{{7, 8}}, "0a 02 00 00 00 07 08"},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes = Bytes([&](TWriter& w) { w.WriteDefinedValue(c.value); });
        EXPECT_EQ(Hex(bytes), c.hex) << c.what;
        TMemoryStream stream(bytes);
        TReader reader(stream);
        EXPECT_TRUE(reader.ReadDefinedValue() == c.value) << c.what;
        // The position shows that the reader took exactly one value. A reader that left a list's
        // closing 00 behind would return the right elements and still put the next read out of
        // step.
        EXPECT_EQ(stream.Position(), stream.Size()) << c.what;
    }
}

// The ten-byte format has a wider exponent and mantissa than a double, so the way there and back
// must lose nothing, not even for the smallest subnormal.
TEST(ComponentStream, ExtendedKeepsEveryDouble) {
    const double cases[] = {0.0, -0.0, 1e-310, std::numeric_limits<double>::denorm_min(), 1e308, -123.456,
                            std::numeric_limits<double>::infinity(), 0.1};
    for (double v : cases) {
        uint8_t e[10];
        DoubleToExtended(v, e);
        const double back = ExtendedToDouble(e);
        // The sign is compared apart from the value because -0.0 == 0.0 holds, so the equality
        // below would miss a lost minus.
        EXPECT_EQ(std::signbit(back), std::signbit(v)) << v;
        EXPECT_EQ(back, v) << v;
    }
    uint8_t e[10];
    DoubleToExtended(std::nan(""), e);
    // NaN is unequal to itself, so it cannot stand in the table and is asked for with isnan.
    EXPECT_TRUE(std::isnan(ExtendedToDouble(e)));
}

// An object in the stream is its class name, its own name, pairs of property name and value up to
// a list end, then its child objects up to a second list end. The signature stands once, before
// the outermost object. The calls below have to keep that order, as the writer is driven by hand
// here.
TEST(ComponentStream, TextForm) {
    const std::vector<uint8_t> bytes = Bytes([](TWriter& w) {
        w.WriteSignature();
        w.WriteStr("TThing");
        // The empty name makes the heading "object TThing"; the child further down has one and
        // reads "object Part1: TPart".
        w.WriteStr("");
        w.WriteStr("Count");
        w.WriteInteger(-3);
        w.WriteStr("Kind");
        w.WriteIdent("tkBig");
        w.WriteStr("On");
        w.WriteBoolean(true);
        w.WriteStr("Caption");
        // Two escapes in one text: the apostrophe is doubled inside the quotes, and the euro sign,
        // U+20AC, leaves them as its decimal code #8364.
        w.WriteString("it's \xE2\x82\xAC");
        w.WriteStr("Ratio");
        w.WriteFloat(0.25);
        w.WriteStr("Flags");
        w.WriteSet({"fA", "fB"});
        w.WriteStr("Lines");
        w.WriteDefinedValue(std::vector<std::string>{"a", "b"});
        w.WriteStr("Data");
        w.WriteBinary({0x00, 0xAB});
        w.WriteStr("Big");
        w.WriteFloat(-1.5e+20);
        w.WriteStr("Far");
        w.WriteFloat(-HUGE_VAL);
        w.WriteStr("Unknown");
        w.WriteFloat(std::nan(""));
        w.WriteStr("Source");
        w.WriteValueType(TValueType::Nil);
        w.WriteStr("Broken");
        w.WriteString("a\rb");
        w.WriteStr("Items");
        // The tag opens the collection, and each item then sits between its own list begin and
        // list end. The second item is empty and still has to show as "item" and "end".
        w.WriteValueType(TValueType::Collection);
        w.WriteListBegin();
        w.WriteStr("Value");
        w.WriteInteger(300);
        w.WriteListEnd();
        w.WriteListBegin();
        w.WriteListEnd();
        // Closes the collection; the next list end closes the properties of TThing, after which
        // children may follow.
        w.WriteListEnd();
        w.WriteListEnd();
        w.WriteStr("TPart");
        w.WriteStr("Part1");
        // Three ends in a row: the properties of Part1, its empty list of children, and the
        // children of TThing.
        w.WriteListEnd();
        w.WriteListEnd();
        w.WriteListEnd();
    });
    TMemoryStream in(bytes), out;
    ObjectBinaryToText(in, out);
    // Compared as one text, so indentation, CR LF line ends and the closing brackets on the last
    // element's line all count. No line break follows the final "end".
    EXPECT_EQ(std::string(out.Data().begin(), out.Data().end()),
              "object TThing\r\n"
              "  Count = -3\r\n"
              "  Kind = tkBig\r\n"
              "  On = True\r\n"
              "  Caption = 'it''s '#8364\r\n"
              "  Ratio = 0.25\r\n"
              "  Flags = [fA, fB]\r\n"
              "  Lines = (\r\n"
              "    'a'\r\n"
              "    'b')\r\n"
              "  Data = {\r\n"
              "    00AB}\r\n"
              "  Big = -1.5e+20\r\n"
              "  Far = -inf\r\n"
              "  Unknown = nan\r\n"
              "  Source = nil\r\n"
              "  Broken = 'a'#13'b'\r\n"
              "  Items = <\r\n"
              "    item\r\n"
              "      Value = 300\r\n"
              "    end\r\n"
              "    item\r\n"
              "    end>\r\n"
              "  object Part1: TPart\r\n"
              "  end\r\n"
              "end");
    // The text form reads back into the same bytes.
    TMemoryStream text(out.Data()), back;
    ObjectTextToBinary(text, back);
    // Equal bytes also mean equal tags and widths: -3 has to come back as the one-byte integer and
    // 300 as the two-byte one, though the text names no width.
    EXPECT_EQ(Hex(back.Data()), Hex(bytes));
}

TEST(ComponentStream, NamesSpelledAsOtherValuesReadBackAsNamesFromTheText) {
    // References to components named as the words of numbers, flags and
    // nil, beside the values those words stand for.
    const char* names[] = {"inf", "nan", "True", "False", "nil"};
    const std::vector<uint8_t> bytes = Bytes([&](TWriter& w) {
        w.WriteSignature();
        w.WriteStr("TThing");
        w.WriteStr("");
        for (const char* n : names) {
            w.WriteStr(std::string("Ref_") + n);
            w.WriteIdent(n);
        }
        w.WriteStr("Far");
        w.WriteFloat(HUGE_VAL);
        w.WriteStr("Unknown");
        w.WriteFloat(std::nan(""));
        w.WriteStr("On");
        w.WriteBoolean(true);
        w.WriteStr("Off");
        w.WriteBoolean(false);
        w.WriteStr("Source");
        w.WriteValueType(TValueType::Nil);
        w.WriteListEnd();
        w.WriteListEnd();
    });
    TMemoryStream in(bytes), text;
    ObjectBinaryToText(in, text);
    const std::string written(text.Data().begin(), text.Data().end());
    // The name is put in quotes since a bare inf in the text means the number, as the next check
    // shows.
    EXPECT_NE(written.find("Ref_inf = 'inf'\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("Far = inf\r\n"), std::string::npos) << written;
    TMemoryStream textIn(text.Data()), back;
    ObjectTextToBinary(textIn, back);
    // The stream was just written, so it is rewound for the reader to begin at the signature.
    back.SetPosition(0);
    TReader reader(back);
    reader.ReadSignature();
    reader.ReadStr();
    reader.ReadStr();
    for (const char* n : names) {
        EXPECT_EQ(reader.ReadStr(), std::string("Ref_") + n);
        const TValueType t = reader.PeekValueType();
        // A quoted name may come back under the string tag instead of the identifier tag, so bytes
        // are not compared here as in TextForm. What matters is that it is no float, flag or nil,
        // and that ReadIdent takes either tag.
        EXPECT_TRUE(t == TValueType::String || t == TValueType::Ident) << n << " came back as tag " << int(t);
        EXPECT_EQ(reader.ReadIdent(), n);
    }
    EXPECT_EQ(reader.ReadStr(), "Far");
    EXPECT_EQ(reader.ReadFloat(), HUGE_VAL);
    EXPECT_EQ(reader.ReadStr(), "Unknown");
    EXPECT_TRUE(std::isnan(reader.ReadFloat()));
    EXPECT_EQ(reader.ReadStr(), "On");
    // Flags and nil have no payload: the tag is the whole value, so reading the tag moves on to
    // the next name.
    EXPECT_EQ(reader.ReadValueType(), TValueType::True);
    EXPECT_EQ(reader.ReadStr(), "Off");
    EXPECT_EQ(reader.ReadValueType(), TValueType::False);
    EXPECT_EQ(reader.ReadStr(), "Source");
    EXPECT_EQ(reader.ReadValueType(), TValueType::Nil);
    // The text of the text reads the same.
    TMemoryStream again;
    back.SetPosition(0);
    ObjectBinaryToText(back, again);
    EXPECT_EQ(std::string(again.Data().begin(), again.Data().end()), written);
}

// Each row has to end in an EReadError, not in a huge allocation or a read past the end. The
// binary claims 0x7FFFFFFF bytes with one left, and the 100000 nested lists must be refused before
// recursion uses up the stack. The wide string's length counts two-byte characters: 2 needs four
// bytes and three are there.
TEST(ComponentStream, BrokenBytesRaiseReadErrors) {
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message = nullptr; // when the text matters
    } cases[] = {
        {"nothing", {}},
        {"an unknown tag", {0x15}},
        {"a binary longer than the stream", {0x0A, 0xFF, 0xFF, 0xFF, 0x7F, 1}},
        {"a negative length", {0x0C, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"a wide string past the end", {0x12, 0x10, 0, 0, 0, 0x41, 0}},
        {"a wide string one byte longer than what is left", {0x12, 0x02, 0, 0, 0, 0x41, 0, 0x42},
         "Invalid string length"},
        {"a list without its end", {0x01, 0x02, 0x01}},
        {"lists nested without end", std::vector<uint8_t>(100000, 0x01)},
    };
    for (const auto& c : cases) {
        TMemoryStream stream(c.bytes);
        TReader reader(stream);
        // Caught by hand instead of with EXPECT_THROW, so that the message can be compared. An
        // exception of another type passes this handler and fails the test.
        try {
            reader.SkipValue();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EReadError& e) {
            if (c.message) {
                EXPECT_STREQ(e.what(), c.message) << c.what;
            }
        }
    }
    // The same wide string with exactly its bytes left reads.
    TMemoryStream exact(std::vector<uint8_t>{0x12, 0x02, 0, 0, 0, 0x41, 0, 0x42, 0});
    EXPECT_EQ(TReader(exact).ReadString(), "AB");
    TMemoryStream notSigned(std::vector<uint8_t>{'T', 'P', 'F', '1'});
    EXPECT_THROW(TReader(notSigned).ReadSignature(), EReadError);
}

} // namespace componentstream_test
