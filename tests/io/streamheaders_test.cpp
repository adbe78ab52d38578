// Several images in one stream: the 12-byte stream header before each, read
// and written by the component's stream entries as each format's row says.
#include "iotest.h"

#include "io/codecs/bmp/bmp.h"
#include "io/imagingio.h"

#include <gtest/gtest.h>

// Helpers keep to this file when test files are compiled together.
namespace streamheaders_test {

using namespace sx;
using namespace iotest;

namespace {

Bytes Header(const std::string& magic, int32_t length) {
    TMemoryStream ms;
    WriteStreamHeader(ms, magic, length);
    return ms.Data();
}

// A small JPEG as our writer makes it.
Bytes Jpeg(int w, int h) {
    TImagingIO io;
    MakePhoto(*io.GetPxBitmap(), w, h);
    TMemoryStream ms;
    io.SaveToStreamJPEG(ms);
    EXPECT_FALSE(io.Aborting) << io.LastError();
    return ms.Data();
}

TEST(StreamHeaders, TwoJpegsInOneStreamComeBackInOrder) {
    TImagingIO out;
    out.StreamHeaders = true;
    TMemoryStream ms;
    ms.WriteBuffer("lead", 4); // the images need not start the stream
    std::vector<int64_t> ends;
    for (int w : {9, 14}) {
        MakePhoto(*out.GetPxBitmap(), w, 5);
        const int64_t p0 = ms.Position();
        out.SaveToStreamJPEG(ms);
        ASSERT_FALSE(out.Aborting) << out.LastError();
        ends.push_back(ms.Position());
        ms.SetPosition(p0);
        TPxStreamHeader h;
        ASSERT_TRUE(ReadStreamHeader(ms, h));
        EXPECT_EQ(h.magic, "JFIF");
        EXPECT_EQ(h.length, ends.back() - p0 - 12);
        ms.SetPosition(ends.back());
    }
    for (bool headers : {true, false}) { // the JPEG entry looks for its header either way
        SCOPED_TRACE(headers);
        TImagingIO in;
        in.StreamHeaders = headers;
        ms.SetPosition(4);
        for (size_t i = 0; i < ends.size(); ++i) {
            in.LoadFromStream(ms);
            ASSERT_FALSE(in.Aborting) << in.LastError();
            EXPECT_EQ(in.Params.FFileType, iffJPEG);
            EXPECT_EQ(in.GetPxBitmap()->GetWidth(), i == 0 ? 9 : 14);
            EXPECT_EQ(ms.Position(), ends[i]);
        }
    }
    // Without StreamHeaders the saved stream is the JPEG alone.
    out.StreamHeaders = false;
    TMemoryStream plain;
    out.SaveToStreamJPEG(plain);
    EXPECT_EQ(plain.Data()[0], 0xFF);
    EXPECT_EQ(plain.Data()[1], 0xD8);
}

// A header whose length the stream cannot hold fails before anything is
// read; the reader never gets more than the length says.
TEST(StreamHeaders, LengthsTheStreamCannotHold) {
    const Bytes jpeg = Jpeg(6, 4);
    const int32_t n = static_cast<int32_t>(jpeg.size());
    enum Outcome { Read, Cut, Refused };
    struct Case {
        const char* name;
        int32_t length;
        Outcome outcome;
        int64_t position; // after the load
    } cases[] = {
        {"exact", n, Read, 12 + n},
        {"past the end", n + 1, Refused, 12},
        {"negative", -5, Refused, 12},
        {"shorter than the image", n - 40, Cut, 12 + n - 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream ms(Cat(Header("JFIF", c.length), jpeg));
        TImagingIO io;
        Make24(*io.GetPxBitmap(), 1, 1, {7});
        io.LoadFromStreamJPEG(ms);
        EXPECT_EQ(io.Aborting, c.outcome == Refused) << io.LastError();
        EXPECT_EQ(ms.Position(), c.position);
        // The decoder met the end of its data early (and said so).
        EXPECT_EQ(io.Params.FJpegWarningTot > 0, c.outcome == Cut);
        if (c.outcome == Refused) {
            const std::string said = "\"JFIF\" stream header gives " + std::to_string(c.length) + " bytes";
            EXPECT_NE(io.LastError().find(said), std::string::npos) << io.LastError();
            EXPECT_EQ(Pixels(*io.GetPxBitmap()), std::vector<uint32_t>{7}); // nothing was read
        }
    }
}

// The placeholder is patched after a JPEG writer that failed too.
TEST(StreamHeaders, FailedJpegWriteStillGetsItsHeader) {
    TImagingIO io;
    io.StreamHeaders = true;
    io.GetPxBitmap()->Allocate(0, 0, Pixel24RGB);
    TMemoryStream ms;
    io.SaveToStreamJPEG(ms);
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(ms.Data(), Header("JFIF", 0));
}

// The other header modes, on a row of their own (the formats that use them
// come later): a header required with StreamHeaders, written only after a
// writer that succeeded.
class HeaderModes : public ::testing::Test {
protected:
    static constexpr TPxFileFormatId kId = 99;
    void SetUp() override {
        AddFileFormat({.FormatId = kId, .FullName = "Headed", .Extensions = "HDD", .BuiltinLoad = true,
                       .BuiltinSave = true, .CodecRead = ReadBMPCodec, .CodecWrite = WriteBMPCodec,
                       .StreamMagic = "HDD2", .HeaderRead = TPxHeaderRead::Required,
                       .HeaderWrite = TPxHeaderWrite::UnlessAborted});
    }
    void TearDown() override {
        FreeFileFormatRegistry();
        BuildFileFormatRegistry();
    }
};

TEST_F(HeaderModes, RequiredHeaderAndHeaderOnlyAfterSuccess) {
    TImagingIO io;
    Make24(*io.GetPxBitmap(), 2, 1, {0x102030, 0x405060});
    TMemoryStream plain, headed;
    io.SaveToStreamFormat(plain, kId);
    io.StreamHeaders = true;
    io.SaveToStreamFormat(headed, kId);
    ASSERT_FALSE(io.Aborting) << io.LastError();
    ASSERT_EQ(headed.Data(), Cat(Header("HDD2", static_cast<int32_t>(plain.Size())), plain.Data()));

    struct Case {
        const char* name;
        Bytes bytes;
        bool streamHeaders, aborting;
        int64_t position;
    } cases[] = {
        {"headed", headed.Data(), true, false, headed.Size()},
        {"plain without StreamHeaders", plain.Data(), false, false, -1},
        {"plain with StreamHeaders", plain.Data(), true, true, 12},
        {"wrong magic", Cat(Header("HDD3", static_cast<int32_t>(plain.Size())), plain.Data()), true, true, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TImagingIO in;
        in.StreamHeaders = c.streamHeaders;
        TMemoryStream ms(c.bytes);
        in.LoadFromStreamFormat(ms, kId);
        EXPECT_EQ(in.Aborting, c.aborting) << in.LastError();
        if (c.position >= 0) {
            EXPECT_EQ(ms.Position(), c.position);
        }
        if (!c.aborting) {
            EXPECT_EQ(Pixels(*in.GetPxBitmap()), (std::vector<uint32_t>{0x102030, 0x405060}));
        } else {
            EXPECT_NE(in.LastError().find("\"HDD2\" stream header"), std::string::npos) << in.LastError();
        }
    }

    // A failed write leaves the placeholder as it is.
    io.GetPxBitmap()->Allocate(0, 0, Pixel24RGB);
    TMemoryStream failed;
    io.SaveToStreamFormat(failed, kId);
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(failed.Data(), Bytes(12, 0));
}

} // namespace

} // namespace streamheaders_test
