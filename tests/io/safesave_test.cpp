// A save that fails leaves the file it would replace byte for byte and no
// temporary file beside it; a save that succeeds replaces it. For every
// writer the registry offers and for a writer registered from outside.
#include "iotest.h"

#include "io/codecutil.h"
#include "io/imagingio.h"
#include "platform/exceptions.h"

#include "filelimit.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

using namespace sx;
using namespace iotest;
namespace fs = std::filesystem;

namespace {

class SafeSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) / ("sx_safesave_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    static Bytes ReadAll(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(f), {});
    }
    static void WriteAll(const fs::path& p, const Bytes& b) {
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    size_t Entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }
    fs::path dir;
};

const Bytes kOld = Str("the picture that was here before");

void Picture(TPxBitmap& b) {
    b.Allocate(40, 30, Pixel24RGB);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) b.Scanline<TRGBTriple>(y)[x] = TRGBTriple{uint8_t(x * 6), uint8_t(y * 8), 90};
}

// Stops the writer half way, as a full disk or a refused option would.
void FailHalfWay(TImagingIO& io) {
    io.OnProgress = [&io](void*, int percent) {
        if (percent > 0 && percent < 100) io.Aborting = true;
    };
}

} // namespace

TEST_F(SafeSaveTest, EveryWriterLeavesTheOldFileWhenItFails) {
    int writers = 0;
    for (const TPxFileFormatRec& row : FileFormatRegistry()) {
        if (!row.BuiltinSave || !FormatCanWrite(row)) continue;
        ++writers;
        std::string ext = GetFileFormatExt(row.FormatId, 0);
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const fs::path target = dir / ("old." + ext);
        struct Case {
            const char* what;
            bool picture; // else the image is empty
            bool failing;
            bool diskFull; // the disk takes 64 bytes
        } cases[] = {{"empty image", false, false, false},
                     {"writer stopped half way", true, true, false},
                     {"disk full part-way", true, false, true},
                     {"good save", true, false, false}};
        for (const Case& c : cases) {
            SCOPED_TRACE(row.FullName + ": " + c.what);
            WriteAll(target, kOld);
            TImagingIO io;
            if (c.picture) Picture(*io.GetPxBitmap());
            if (c.failing) FailHalfWay(io);
            {
                std::optional<sx::test::TFileSizeLimit> full;
                if (c.diskFull) full.emplace(64);
                io.SaveToFile(target.string());
            }
            const bool good = c.picture && !c.failing && !c.diskFull;
            EXPECT_EQ(io.Aborting, !good) << io.LastError();
            EXPECT_EQ(Entries(), 1u);
            if (c.diskFull) {
                // The system's reason, whatever the writer made of it.
                EXPECT_EQ(io.LastError(), "Error writing \"" + target.string() + "\". File too large");
            }
            if (!good) {
                EXPECT_EQ(ReadAll(target), kOld);
                continue;
            }
            TImagingIO back;
            back.LoadFromFile(target.string());
            EXPECT_FALSE(back.Aborting) << back.LastError();
            EXPECT_EQ(back.GetPxBitmap()->GetWidth(), 40);
        }
        fs::remove(target);
    }
    EXPECT_GE(writers, 9);
}

// A writer registered from outside is reached through the same path: its
// failure, reported or raised, keeps the old file too.
TEST_F(SafeSaveTest, AnOutsideWriterThatFailsKeepsTheOldFile) {
    constexpr TPxFileFormatId kId = 180;
    static bool raise = false;
    AddFileFormat({.FormatId = kId, .FullName = "Half", .Extensions = "HLF",
                   .WriteHook = [](TStream& s, TPxBitmap&, TIOParamsVals&, TPxProgressRec& p) {
                       s.WriteBuffer("half", 4);
                       if (raise) throw EPxImageError("Error writing HLF: refused");
                       codec::SetAborting(p);
                   }});
    const fs::path target = dir / "old.hlf";
    for (bool raises : {false, true}) {
        SCOPED_TRACE(raises ? "raised" : "reported");
        raise = raises;
        WriteAll(target, kOld);
        TImagingIO io;
        Picture(*io.GetPxBitmap());
        if (raises) EXPECT_THROW(io.SaveToFile(target.string()), EPxImageError);
        else io.SaveToFile(target.string());
        EXPECT_EQ(ReadAll(target), kOld);
        EXPECT_EQ(Entries(), 1u);
    }
}
