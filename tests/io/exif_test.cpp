// EXIF blocks of JPEG files: the fields exiftool wrote (data/tiff/
// make_fixtures.sh), the thumbnail, and the resolution a camera file without
// a real JFIF density takes from its block.
#include "iotest.h"

#include "io/codecs/tiff/exif.h"
#include "io/imagingio.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace sx;
using namespace iotest;

namespace {

// "Name : value" lines of exiftool -s.
std::string ExiftoolValue(const std::string& text, const std::string& name) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, name.size() + 1, name + " ") == 0) return line.substr(line.find(": ") + 2);
    return "";
}

// The file with a JFIF header of the given density (unit 1) behind its SOI.
Bytes WithJFIF(Bytes jpg, int density) {
    const Bytes app0 = {0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 1, uint8_t(density >> 8), uint8_t(density),
                        uint8_t(density >> 8), uint8_t(density), 0, 0};
    jpg.insert(jpg.begin() + 2, app0.begin(), app0.end());
    return jpg;
}

} // namespace

TEST(EXIF, BlocksThatAreNotEXIF) {
    const Bytes cases[] = {{}, Str("Exif\0"), Str("Exig\0\0II*\0"), Str("ExifXXII*\0\0\0\0\0")};
    for (const Bytes& b : cases) {
        TIOParamsVals p;
        EXPECT_EQ(ReadEXIFBlock(b.data(), int(b.size()), p), 0);
        EXPECT_FALSE(p.FEXIFHasData);
    }
}

TEST(EXIF, CameraFileThroughTheComponent) {
    const std::string txt = [] {
        const Bytes t = FileBytes(Fixture("tiff", "exif_nojfif.txt"));
        return std::string(t.begin(), t.end());
    }();
    struct Case {
        const char* name;
        int density; // of a JFIF header put in front; 0: none
        int dpi;
    };
    for (Case c : {Case{"no JFIF header", 0, 72}, Case{"JFIF 1 x 1", 1, 72}, Case{"JFIF 300 dpi", 300, 300}}) {
        SCOPED_TRACE(c.name);
        Bytes jpg = FileBytes(Fixture("tiff", "exif_nojfif.jpg"));
        if (c.density) jpg = WithJFIF(jpg, c.density);
        TMemoryStream ms(jpg);
        TImagingIO io;
        io.LoadFromStreamJPEG(ms);
        ASSERT_FALSE(io.Aborting) << io.LastError();
        const TIOParamsVals& p = io.Params;
        EXPECT_TRUE(p.FEXIFHasData);
        EXPECT_EQ(p.FDpiX, c.dpi); // Trunc(28.35 x 2.54)
        EXPECT_EQ(p.FDpiY, c.dpi);
        EXPECT_EQ(p.FEXIFResolutionUnit, 3);
        EXPECT_EQ(p.FEXIFMake, ExiftoolValue(txt, "Make"));
        EXPECT_EQ(p.FEXIFModel, ExiftoolValue(txt, "Model"));
        EXPECT_EQ(p.FEXIFDateTimeOriginal, ExiftoolValue(txt, "DateTimeOriginal"));
        EXPECT_EQ(p.FEXIFExifVersion, "0232");
        ASSERT_NE(p.FEXIFThumbnail, nullptr);
        EXPECT_EQ(p.FEXIFThumbnail->GetWidth(), 8);
        EXPECT_EQ(p.FEXIFThumbnail->GetHeight(), 5);
        EXPECT_EQ(io.GetPxBitmap()->GetWidth(), 37);
    }
}
