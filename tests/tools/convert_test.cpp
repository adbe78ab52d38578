// seltrix-filter --convert with fields of the parameter record by name and
// from http:// addresses, and --info printing the record after a load.
#include "../io/httpserver.h"
#include "tooltest.h"

#include <algorithm>

namespace {

using namespace sxtest;

class ConvertTest : public ToolTest {
protected:
    ConvertTest() : ToolTest("sx_convert_") {}
};

// The first value of the first quantisation table: the IJG luminance table
// starts at 16, scaled by the quality.
int FirstQuantValue(const std::string& jpeg) {
    const size_t dqt = jpeg.find("\xFF\xDB");
    return dqt == std::string::npos || dqt + 5 >= jpeg.size() ? -1 : static_cast<uint8_t>(jpeg[dqt + 5]);
}

} // namespace

// --convert sets fields of the record by name, before the load and again
// before the save; a depth set so is kept; --info prints the record.
TEST_F(ConvertTest, FieldsByNameAndInfoPrintsTheRecord) {
    const std::string jpg = (dir_ / "q.jpg").string();
    struct Case {
        std::string fields;
        int quant;
    } qualities[] = {{"JpegQuality=40", 20}, {"jpegquality=90", 3}, {"", 6}}; // the default is 80
    for (const Case& c : qualities) {
        const ToolRun r = Tool("--convert " + In() + " " + jpg + " " + c.fields);
        ASSERT_EQ(r.status, 0) << c.fields << "\n" << r.err;
        EXPECT_EQ(FirstQuantValue(Slurp(jpg)), c.quant) << c.fields;
    }
    const ToolRun info = Tool("--info " + jpg);
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.out.substr(0, info.out.find('\n')), "JPEG Bitmap (JPG) YCbCr");
    EXPECT_NE(info.out.find("Size: 6 x 4\n"), std::string::npos) << info.out;
    const std::string pgm = (dir_ / "c.pgm").string();
    std::ofstream(pgm, std::ios::binary) << "P5\n#made here\n2 1\n255\n\x01\x02";
    const ToolRun texts = Tool("--info " + pgm);
    EXPECT_NE(texts.out.find("\nPXMComments: made here\n"), std::string::npos) << texts.out;

    // A depth given by name is the user's choice: the 24-bit image goes out at 1 bit.
    ASSERT_EQ(Tool("--convert " + In() + " " + Out() + " BitsPerSample=1 SamplesPerPixel=1").status, 0);
    sx::TImagingIO back;
    back.LoadFromFile(Out());
    EXPECT_EQ(back.Params.FBitsPerSample, 1);
    fs::remove(Out());

    const struct {
        std::string fields;
        int status;
    } refused[] = {
        {"NoSuchField=1", 1},     {"JpegQuality=forty", 1}, {"PCXCompression=256", 1},
        {"PNGInterlaced=yes", 1}, {"PNGBackground=1,2", 1}, {"JpegQuality", 2},
    };
    for (const auto& c : refused) {
        const ToolRun r = Tool("--convert " + In() + " " + Out() + " " + c.fields);
        EXPECT_EQ(r.status, c.status) << c.fields;
        EXPECT_NE(r.err.find(c.fields.substr(0, c.fields.find('='))), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(Out())) << c.fields;
    }
}

// An http:// address as IN goes through the HTTP loader; a missing file
// prints the server's 404.
// A bilevel page to a Group 4 TIFF and back, as a user converts faxes.
TEST_F(ConvertTest, FaxPages) {
    const std::string page = (dir_ / "page.pbm").string(), fax = (dir_ / "fax.tif").string(),
                      back = (dir_ / "back.pbm").string();
    std::string bits;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 5; ++x) bits += static_cast<char>((x * 37 + y * 11) % 7 ? 0x0F >> (y % 4) : 0xF0);
    std::ofstream(page, std::ios::binary) << "P4\n40 30\n" << bits;
    const ToolRun to = Tool("--convert " + page + " " + fax + " TIFFCompression=4 BitsPerSample=1 SamplesPerPixel=1");
    ASSERT_EQ(to.status, 0) << to.err;
    sx::TImagingIO io;
    io.LoadFromFile(fax);
    ASSERT_FALSE(io.Aborting) << io.LastError();
    EXPECT_EQ(io.Params.FTIFFCompression, 4);
    const ToolRun from = Tool("--convert " + fax + " " + back);
    ASSERT_EQ(from.status, 0) << from.err;
    const std::string b = Slurp(back);
    EXPECT_EQ(b.substr(b.size() - bits.size()), bits);
}

TEST_F(ConvertTest, ReadsHttpAddresses) {
    iotest::THttpTestServer server;
    server.Route("/photo.png", iotest::THttpRoute::Body, 200, Slurp(In())); // the content decides
    const ToolRun ok = Tool("--convert " + server.Url("/photo.png") + " " + Out());
    ASSERT_EQ(ok.status, 0) << ok.err;
    sx::TImagingIO in, out;
    in.LoadFromFile(In());
    out.LoadFromFile(Out());
    ASSERT_FALSE(out.Aborting) << out.LastError();
    const sx::TPxBitmap &a = *in.GetPxBitmap(), &b = *out.GetPxBitmap();
    ASSERT_EQ(b.GetWidth(), 6);
    ASSERT_EQ(b.GetHeight(), 4);
    for (int y = 0; y < 4; ++y) EXPECT_TRUE(std::equal(a.Scanline(y), a.Scanline(y) + 18, b.Scanline(y))) << y;
    fs::remove(Out());
    const ToolRun missing = Tool("--convert " + server.Url("/none.png") + " " + Out());
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("status 404"), std::string::npos) << missing.err;
    EXPECT_FALSE(fs::exists(Out()));
}

// A convert that fails, in the reader (a damaged TIFF) or in the writer (an
// option it refuses), leaves the file it would have replaced byte for byte
// and nothing beside it; a good one replaces it.
TEST_F(ConvertTest, AFailedConvertLeavesTheFileItWouldReplace) {
    const std::string malformed = std::string(SELTRIX_SOURCE_DIR) + "/tests/io/data/malformed/";
    const std::string old = "an older picture";
    const struct {
        std::string in, out, fields;
        int status;
    } cases[] = {
        {malformed + "tiff_directory_past_end.tif", "old.png", "", 1},
        {malformed + "tiff_strip_offsets_past_end.tif", "old.jpg", "", 1},
        {In(), "old.jp2", "J2000ColorSpace=7", 1},
        {In(), "old.png", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in + " to " + c.out);
        const std::string target = (dir_ / c.out).string();
        std::ofstream(target, std::ios::binary) << old;
        const ToolRun r = Tool("--convert " + c.in + " " + target + " " + c.fields);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(Slurp(target) == old, c.status != 0);
        for (const auto& e : fs::directory_iterator(dir_))
            EXPECT_NE(e.path().filename().string()[0], '.') << "left behind: " << e.path();
    }
}
