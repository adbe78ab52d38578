// Every file of the malformed corpus (tests/io/data/make_malformed.py) ends
// its load with Aborting and a message, through the extension and through
// detection by content alike; those named *_loads.* load (metafiles by name).
#include "io/codecs/tiff/tifflzw.h"
#include "io/imagingio.h"
#include "io/metafile/metafile.h"
#include "platform/streams.h"
#include "qtglue/metafilepainter.h"
#include "qtglue/qtapp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

// Helpers keep to this file when test files are compiled together.
namespace malformed_test {

using namespace sx;

namespace {

TEST(MalformedCorpus, EveryFileFailsCleanly) {
    // As the application runs: LZW strips reach the decoder.
    TIFFLZWDecodeHook = TIFFLZWDecode;
    // Metafiles are drawn by the Qt painter (a file that loads reaches it).
    EnsureQApplication();
    metafile::MetafilePaintHook = PaintMetafile;
    const std::filesystem::path dir = std::filesystem::path(SELTRIX_TEST_DATA) / "malformed";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        ++files;
        const bool loads = entry.path().stem().string().ends_with("_loads");
        TImagingIO byName;
        int finished = 0;
        byName.OnFinishWork = [&](TImagingIO*) { ++finished; };
        byName.LoadFromFile(path);
        EXPECT_EQ(byName.Aborting, !loads) << byName.LastError();
        EXPECT_EQ(byName.LastError().empty(), loads);
        EXPECT_EQ(finished, 1);

        // Metafiles are imported by name only: no content test knows them.
        const std::string ext = entry.path().extension().string();
        const bool loadsByContent = loads && ext != ".wmf" && ext != ".emf";
        TImagingIO byContent;
        TFileStream f(path, TFileStream::fmOpenRead);
        byContent.LoadFromStream(f);
        EXPECT_EQ(byContent.Aborting, !loadsByContent) << byContent.LastError();
        EXPECT_EQ(byContent.LastError().empty(), loadsByContent);

        TImagingIO params;
        params.ReadParamsFromFile(path); // never raises
    }
    EXPECT_GE(files, 20);
}

// The peak of the process's resident memory since the last reset, in bytes.
int64_t PeakResident() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    return -1;
}

bool ResetPeakResident() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }

// Headers that declare far more than their files can hold are refused by the
// reader's own check, before it allocates the image or hands the stream to a
// library: the peak of resident memory barely moves (the whole picture
// would be hundreds of megabytes).
TEST(MalformedCorpus, HeadersPastTheirDataAreRefusedBeforeAnythingIsAllocated) {
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"j2k_tiles_past_end.j2k", "Error on reading JPEG-2000: the code stream declares 139 x 3080283 pixels in 1 x "
                                   "33850 tiles, which its 6081 bytes cannot hold"},
        {"j2k_tiles_beyond_numbering.j2k", "70000 x 2 tiles, more than a code stream can number"},
        {"jp2_tiles_past_end.jp2", "4000 x 4000 pixels in 100 x 100 tiles, which its 181 bytes cannot hold"},
        {"tga_size_past_data.tga", "Error reading TGA: 12 bytes of image data cannot hold 12000 x 12000 pixels"},
        {"tga_rle_size_past_data.tga", "Error reading TGA: 12 bytes of image data cannot hold 12000 x 12000 pixels"},
        {"pcx_size_past_data.pcx", "Error reading PCX: 20 bytes of image data cannot hold 12000 x 12000 pixels"},
        {"tiff_fuzz_rows_without_strips.tif", "Error reading TIFF: the page has no strip offsets"},
    };
    const std::filesystem::path dir = std::filesystem::path(SELTRIX_TEST_DATA) / "malformed";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const bool measured = ResetPeakResident();
        const int64_t before = PeakResident();
        TImagingIO io;
        io.LoadFromFile((dir / c.file).string());
        EXPECT_TRUE(io.Aborting);
        EXPECT_NE(io.LastError().find(c.message), std::string::npos) << io.LastError();
        if (measured) { EXPECT_LT(PeakResident() - before, int64_t(32) << 20); }
    }
}

} // namespace

} // namespace malformed_test
