// Round trips against other tools. The fixtures in data/bmp and data/pnm were
// written by ImageMagick and netpbm (data/make_external.sh), each with the pixels those
// tools decode (.rgb). Our reader must give the same pixels; and the tools must
// read our files back to the pixels we wrote (skipped when a tool is missing).
#include "iotest.h"

#include "core/dib/dibread.h"
#include "io/imagingio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace sx;
using namespace iotest;

namespace {

const std::filesystem::path kData = std::filesystem::path(SELTRIX_TEST_DATA);

// A fixture of its family's folder.
std::filesystem::path Fixture(const std::string& name) {
    return kData / (std::filesystem::path(name).extension() == ".bmp" ? "bmp" : "pnm") / name;
}

Bytes ReadFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// Pixels as red, green, blue bytes, top row first.
Bytes Rgb(TPxBitmap& b) {
    Bytes out;
    for (uint32_t c : Pixels(b)) {
        out.push_back((c >> 16) & 0xFF);
        out.push_back((c >> 8) & 0xFF);
        out.push_back(c & 0xFF);
    }
    return out;
}

TEST(ExternalFixtures, OurReaderMatchesTheTools) {
    int checked = 0;
    for (const char* family : {"bmp", "pnm"}) {
        for (const auto& entry : std::filesystem::directory_iterator(kData / family)) {
            if (!entry.is_regular_file() || entry.path().extension() == ".rgb") continue;
            SCOPED_TRACE(entry.path().filename().string());
            std::filesystem::path ref = entry.path();
            ref.replace_extension(".rgb");
            TImagingIO io;
            io.LoadFromFile(entry.path().string());
            ASSERT_FALSE(io.Aborting) << io.LastError();
            EXPECT_EQ(Rgb(*io.GetPxBitmap()), ReadFile(ref));
            ++checked;
        }
    }
    EXPECT_GE(checked, 18);
}

// The BMP fixtures without their 14-byte file header are packed DIBs: the
// uncompressed ones decode to the tools' pixels and to what the BMP codec
// reads from the whole file; run-length and OS/2 ones are refused.
TEST(ExternalFixtures, StrippedBmpFilesArePackedDibs) {
    int decoded = 0, refused = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kData / "bmp")) {
        if (entry.path().extension() != ".bmp") continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const Bytes file = ReadFile(entry.path());
        const Bytes dib(file.begin() + 14, file.end());
        TPxBitmap ours;
        if (name.find("rle") != std::string::npos || name.find("os2") != std::string::npos) {
            EXPECT_THROW(ReadDIBToPxBitmap(dib.data(), dib.size(), ours), EDibError);
            ++refused;
            continue;
        }
        ReadDIBToPxBitmap(dib.data(), dib.size(), ours);
        TImagingIO io;
        io.LoadFromFile(entry.path().string());
        ASSERT_FALSE(io.Aborting) << io.LastError();
        EXPECT_EQ(Pixels(ours), Pixels(*io.GetPxBitmap()));
        EXPECT_EQ(Rgb(ours), ReadFile(std::filesystem::path(entry.path()).replace_extension(".rgb")));
        ++decoded;
    }
    EXPECT_GE(decoded, 8);
    EXPECT_GE(refused, 3);
}

// Raw and plain files of every depth (data/pnm/depth, written by ImageMagick
// and netpbm): within one level of ImageMagick's 8-bit decoding, which
// rounds where we truncate.
TEST(ExternalFixtures, EveryMaximumValue) {
    for (int maxval : {1, 15, 255, 256, 4095, 65535}) {
        for (int form : {2, 3, 5, 6}) {
            const std::string name =
                "m" + std::to_string(maxval) + "_p" + std::to_string(form) + (form % 3 == 0 ? ".ppm" : ".pgm");
            SCOPED_TRACE(name);
            const std::filesystem::path path = kData / "pnm" / "depth" / name;
            const Bytes file = ReadFile(path);
            TMemoryStream header(file);
            std::vector<std::string> tokens(4);
            for (auto& t : tokens) PXMReadToken(header, t);
            ASSERT_EQ(tokens[0], "P" + std::to_string(form));
            ASSERT_EQ(tokens[3], std::to_string(maxval));

            TPxBitmap b;
            TIOParamsVals p;
            auto r = ReadPxm(file, b, p);
            ASSERT_FALSE(r.aborting) << r.error;
            EXPECT_EQ(p.FBitsPerSample, 8);
            const Bytes ours = Rgb(b), tool = ReadFile(std::filesystem::path(path).replace_extension(".rgb"));
            ASSERT_EQ(ours.size(), tool.size());
            int worst = 0;
            for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(int(ours[i]) - int(tool[i])));
            EXPECT_LE(worst, 1);
        }
    }
}

// Pixels of a raw PBM, PGM or PPM (maxval 255) that netpbm wrote.
Bytes NetpbmPixels(const Bytes& ppm) {
    TPxBitmap b;
    TIOParamsVals p;
    if (ReadPxm(ppm, b, p).aborting) return {};
    return Rgb(b);
}

TEST(ExternalFixtures, ToolsReadOurFiles) {
    if (!HaveTool("convert") || !HaveTool("bmptoppm") || !HaveTool("pnmtopnm"))
        GTEST_SKIP() << "ImageMagick or netpbm not installed";
    struct Case {
        const char* source; // fixture to start from
        const char* out;    // file we write
        int bits, spp, version, compression;
    } cases[] = {
        {"im_bmp24.bmp", "w24.bmp", 8, 3, 1, 0},    {"im_bmp24.bmp", "w24_os2.bmp", 8, 3, 2, 0},
        {"im_bmp8.bmp", "w8.bmp", 8, 1, 1, 0},      {"im_bmp8.bmp", "w8_rle.bmp", 8, 1, 1, 1},
        {"im_bmp4.bmp", "w4.bmp", 4, 1, 1, 0},      {"im_bmp4.bmp", "w4_rle.bmp", 4, 1, 1, 1},
        {"im_bmp1.bmp", "w1.bmp", 1, 1, 1, 0},      {"im_bmp8.bmp", "w8_os2.bmp", 8, 1, 2, 0},
        {"im_p6.ppm", "w6.ppm", 8, 3, 1, 0},        {"nb_p5.pgm", "w5.pgm", 8, 1, 1, 0},
        {"im_p4.pbm", "w4.pbm", 1, 1, 1, 0},
    };
    const std::string tmp = TempPath("external_");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        TImagingIO io;
        io.LoadFromFile(Fixture(c.source).string());
        ASSERT_FALSE(io.Aborting) << io.LastError();
        io.Params.FBitsPerSample = c.bits;
        io.Params.FSamplesPerPixel = c.spp;
        io.Params.FBMPVersion = static_cast<uint8_t>(c.version);
        io.Params.FBMPCompression = static_cast<uint8_t>(c.compression);
        io.Params.FDepthChosen = true;
        const std::string path = tmp + c.out;
        io.SaveToFile(path);
        ASSERT_FALSE(io.Aborting) << io.LastError();
        const Bytes ours = Rgb(*io.GetPxBitmap());

        auto im = RunCommand("convert '" + path + "' -depth 8 rgb:-");
        ASSERT_TRUE(im.has_value()) << "ImageMagick cannot read " << path;
        EXPECT_EQ(*im, ours) << "ImageMagick";
        const bool isBmp = std::filesystem::path(path).extension() == ".bmp";
        auto nb = RunCommand(std::string(isBmp ? "bmptoppm '" : "pnmtopnm '") + path + "'");
        ASSERT_TRUE(nb.has_value()) << "netpbm cannot read " << path;
        EXPECT_EQ(NetpbmPixels(*nb), ours) << "netpbm";
        std::remove(path.c_str());
    }
}

} // namespace
