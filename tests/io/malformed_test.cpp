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

#include <filesystem>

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

} // namespace
