// Every file of the malformed corpus (tests/io/data/make_malformed.py) ends
// its load with Aborting and a message, through the extension and through
// detection by content alike; those named *_loads.* load.
#include "io/codecs/tiff/tifflzw.h"
#include "io/imagingio.h"
#include "platform/streams.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace sx;

namespace {

TEST(MalformedCorpus, EveryFileFailsCleanly) {
    // As the application runs: LZW strips reach the decoder.
    TIFFLZWDecodeHook = TIFFLZWDecode;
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

        TImagingIO byContent;
        TFileStream f(path, TFileStream::fmOpenRead);
        byContent.LoadFromStream(f);
        EXPECT_EQ(byContent.Aborting, !loads) << byContent.LastError();
        EXPECT_EQ(byContent.LastError().empty(), loads);

        TImagingIO params;
        params.ReadParamsFromFile(path); // never raises
    }
    EXPECT_GE(files, 20);
}

} // namespace
