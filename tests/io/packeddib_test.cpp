// The BMP fixtures without their 14-byte file header are packed DIBs: the
// uncompressed ones decode to the tools' pixels and to what the BMP codec
// reads from the whole file; run-length and OS/2 ones are refused.
#include "iotest.h"

#include "core/dib/dibread.h"
#include "io/imagingio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace sx;
using namespace iotest;

namespace {

Bytes ReadFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

Bytes Rgb(TPxBitmap& b) {
    Bytes out;
    for (uint32_t c : Pixels(b)) {
        out.push_back((c >> 16) & 0xFF);
        out.push_back((c >> 8) & 0xFF);
        out.push_back(c & 0xFF);
    }
    return out;
}

TEST(PackedDib, StrippedBmpFixturesDecodeLikeTheCodec) {
    const std::filesystem::path dir = std::filesystem::path(SELTRIX_TEST_DATA) / "bmp";
    int decoded = 0, refused = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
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

} // namespace
