#pragma once
// What every test that writes a WMF or EMF does with the file: play it back
// through our players into a raster, save both under test-output/, and have
// the outside tools (wmf2gd; emf2svg-conv then rsvg-convert) render it
// without an error. Shared by the writer tests and the chart's metafile
// device tests.
#include "core/pxbitmap.h"
#include "core/pxprogress.h"
#include "io/metafile/metafile.h"
#include "qtglue/metafilepainter.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sx::mfcheck {

inline bool Have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Our raster of the file at its natural size, on white.
inline QImage Ours(const std::vector<uint8_t>& b, metafile::TMfPicture* played = nullptr) {
    metafile::TMfPicture picture;
    try {
        const metafile::TMetafileInfo info = metafile::ReadMetafileInfo(b.data(), b.size(), 96, 96);
        EXPECT_GT(info.Width, 0);
        metafile::PlayMetafile(b.data(), b.size(), std::max(info.Width, 1), std::max(info.Height, 1), picture);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "playback: " << e.what();
        return {};
    }
    TPxBitmap raster;
    raster.Allocate(picture.Width, picture.Height, Pixel24RGB);
    raster.Fill(0xFFFFFF);
    TPxProgressRec progress;
    EXPECT_TRUE(PaintMetafile(picture, raster, progress));
    QImage out(picture.Width, picture.Height, QImage::Format_RGB32);
    for (int y = 0; y < picture.Height; ++y) {
        const uint8_t* row = raster.Scanline<uint8_t>(y);
        for (int x = 0; x < picture.Width; ++x)
            out.setPixel(x, y, qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
    }
    if (played) *played = std::move(picture);
    return out;
}

// test-output/ in the build folder, made if missing. Each test program that
// includes this header defines it in one file (its testoutput.cpp), so that
// the files including the header do not depend on the checkout's folder.
std::string OutputFolder();

// Saves the file as test-output/NAME.wmf (or .emf) with our raster beside
// it, has the outside tools render it, and returns our raster.
inline QImage Check(std::string name, bool emf, const std::vector<uint8_t>& b,
                    metafile::TMfPicture* played = nullptr) {
    for (char& ch : name)
        if (ch == ' ' || ch == ',' || ch == ':') ch = '_';
    const std::string path = OutputFolder() + name + (emf ? ".emf" : ".wmf");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    const QImage ours = Ours(b, played);
    ours.save(QString::fromStdString(path + ".ours.png"));
    for (const char* tool : emf ? std::vector<const char*>{"emf2svg-conv", "rsvg-convert"}
                                : std::vector<const char*>{"wmf2gd"})
        if (!Have(tool)) {
            std::printf("%s missing: %s not rendered outside\n", tool, path.c_str());
            return ours;
        }
    const std::string png = path + ".outside.png", log = path + ".log";
    const std::string cmd = emf ? "emf2svg-conv -i '" + path + "' -o '" + path + ".svg' && rsvg-convert -o '" + png +
                                      "' '" + path + ".svg'"
                                : "wmf2gd -o '" + png + "' '" + path + "'";
    const int rc = std::system((cmd + " >'" + log + "' 2>&1").c_str());
    std::ifstream logFile(log);
    const std::string said((std::istreambuf_iterator<char>(logFile)), {});
    EXPECT_EQ(rc, 0) << cmd << "\n" << said;
    EXPECT_EQ(said.find("ERROR"), std::string::npos) << said;
    EXPECT_GT(std::ifstream(png, std::ios::binary | std::ios::ate).tellg(), 0) << png;
    return ours;
}

} // namespace sx::mfcheck
