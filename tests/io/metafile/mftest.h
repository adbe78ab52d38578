#pragma once
// The metafile tests' frame: the Qt painter installed, a screen of 254 dots
// per inch (a pixel is a tenth of a millimetre, so the builders' sizes come
// out in whole pixels) and files written to the temporary folder.
#include "io/iotest.h"
#include "io/metafile/mfbuild.h"
#include "qtglue/qtapp.h"

#include "io/formats.h"
#include "io/imagingio.h"
#include "io/metafile/metafile.h"
#include "qtglue/metafilepainter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace mftest {

// 0x00BBGGRR as the 0xRRGGBB of iotest::Px.
inline uint32_t Rgb(uint32_t colorref) {
    return (colorref & 0xFF) << 16 | (colorref & 0xFF00) | (colorref >> 16 & 0xFF);
}

inline constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF, kBlack = 0;

class MetafileTest : public ::testing::Test {
protected:
    void SetUp() override {
        sx::EnsureQApplication();
        FDpi[0] = sx::ScreenDpiX, FDpi[1] = sx::ScreenDpiY;
        sx::ScreenDpiX = sx::ScreenDpiY = 254;
        sx::metafile::MetafilePaintHook = sx::PaintMetafile;
    }
    void TearDown() override {
        sx::ScreenDpiX = FDpi[0], sx::ScreenDpiY = FDpi[1];
        for (auto& p : FPaths) std::remove(p.c_str());
    }
    std::string Write(const std::string& name, const Bytes& data) {
        const std::string p = iotest::TempPath(name);
        FPaths.push_back(p);
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        return p;
    }
    void Count(sx::TImagingIO& io) {
        io.OnFinishWork = [this](sx::TImagingIO*) { ++finished; };
    }
    int finished = 0;

private:
    int FDpi[2] = {};
    std::vector<std::string> FPaths;
};

} // namespace mftest
