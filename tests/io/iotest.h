#pragma once
// Small helpers shared by the io tests: byte builders, bitmaps from pixel
// lists and codec calls over memory streams.
#include "core/imagingintf.h"
#include "core/pxbitmap.h"
#include "core/pxprogress.h"
#include "io/codecs/bmp/bmp.h"
#include "io/formats.h"
#include "io/ioparams.h"
#include "io/codecs/pnm/pnm.h"
#include "platform/streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace iotest {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) { b.push_back(v & 0xFF); b.push_back((v >> 8) & 0xFF); }
inline void Put32(Bytes& b, uint32_t v) { Put16(b, v & 0xFFFF); Put16(b, v >> 16); }
inline Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline Bytes Cat(Bytes a, const Bytes& b) { a.insert(a.end(), b.begin(), b.end()); return a; }

// Packed 0xRRGGBB of pixel (x, y) of any format.
inline uint32_t Px(sx::TPxBitmap& b, int x, int y) {
    sx::TRGBTriple t{};
    b.GetPixelRGB(x, y, t);
    return uint32_t(t.rgbtRed) << 16 | uint32_t(t.rgbtGreen) << 8 | t.rgbtBlue;
}

// All pixels, row by row from the top.
inline std::vector<uint32_t> Pixels(sx::TPxBitmap& b) {
    std::vector<uint32_t> v;
    for (int y = 0; y < b.GetHeight(); ++y)
        for (int x = 0; x < b.GetWidth(); ++x) v.push_back(Px(b, x, y));
    return v;
}

// A 24-bit bitmap from packed 0xRRGGBB values, row by row from the top.
inline void Make24(sx::TPxBitmap& b, int w, int h, const std::vector<uint32_t>& px) {
    b.Allocate(w, h, sx::Pixel24RGB);
    for (int y = 0; y < h; ++y) {
        auto* row = b.Scanline(y);
        for (int x = 0; x < w; ++x) {
            uint32_t c = px[size_t(y) * w + x];
            row[3 * x] = c & 0xFF;
            row[3 * x + 1] = (c >> 8) & 0xFF;
            row[3 * x + 2] = (c >> 16) & 0xFF;
        }
    }
}

// The least a view is to the I/O component: its bitmap and its background.
class PlainView : public sx::IPxView {
public:
    sx::TPxBitmap bitmap;
    sx::TColor background = 0;
    sx::TBitmap* GetTBitmap() override { return nullptr; }
    sx::TPxBitmap* GetPxBitmap() override { return &bitmap; }
    sx::TColor GetBackground() const override { return background; }
    void SetBackground(sx::TColor) override {}
    void RemoveAlphaChannel(bool) override {}
    sx::TPxChangeListenerHandle AddChangeListener(sx::TPxChangeListenerProc) override { return 1; }
    void RemoveChangeListener(sx::TPxChangeListenerHandle) override {}
    void Update() override {}
    void ImageChange() override {}
};

// A BMP file: Windows 40-byte header (or any header size), colour table and pixel data.
struct BmpLayout {
    int32_t width = 1, height = 1;
    int bits = 24;
    uint32_t compression = 0;
    uint32_t headerSize = 40;
    std::vector<uint32_t> palette; // 0xRRGGBB, written as quads
    std::vector<uint32_t> masks;   // written after the header when given
    Bytes data;
    int32_t ppmX = 0, ppmY = 0;
    uint32_t used = 0;
};

inline Bytes MakeBmp(const BmpLayout& s) {
    Bytes info;
    Put32(info, s.headerSize);
    Put32(info, static_cast<uint32_t>(s.width));
    Put32(info, static_cast<uint32_t>(s.height));
    Put16(info, 1);
    Put16(info, s.bits);
    Put32(info, s.compression);
    Put32(info, static_cast<uint32_t>(s.data.size()));
    Put32(info, static_cast<uint32_t>(s.ppmX));
    Put32(info, static_cast<uint32_t>(s.ppmY));
    Put32(info, s.used ? s.used : static_cast<uint32_t>(s.palette.size()));
    Put32(info, 0);
    info.resize(s.headerSize, 0);
    Bytes extra;
    for (uint32_t m : s.masks) Put32(extra, m);
    for (uint32_t c : s.palette) {
        extra.push_back(c & 0xFF);
        extra.push_back((c >> 8) & 0xFF);
        extra.push_back((c >> 16) & 0xFF);
        extra.push_back(0);
    }
    uint32_t off = 14 + static_cast<uint32_t>(info.size() + extra.size());
    Bytes f = Str("BM");
    Put32(f, off + static_cast<uint32_t>(s.data.size()));
    Put32(f, 0);
    Put32(f, off);
    return Cat(Cat(Cat(f, info), extra), s.data);
}

struct ReadResult {
    bool aborting = false;
    std::string error;
};

// Runs a reader the way the I/O component does: a format error becomes
// Aborting plus its message.
template <typename F> ReadResult RunCodec(F&& f) {
    ReadResult r;
    std::atomic<bool> aborting = false;
    try {
        f(aborting);
    } catch (const sx::EPxImageError& e) {
        aborting = true;
        r.error = e.Message();
    }
    r.aborting = aborting;
    return r;
}

inline ReadResult ReadBmp(const Bytes& bytes, sx::TPxBitmap& b, sx::TIOParamsVals& p, int64_t size = 0) {
    return RunCodec([&](std::atomic<bool>& ab) {
        sx::TMemoryStream ms(bytes);
        sx::TPxProgressRec pr;
        pr.Aborting = &ab;
        sx::ReadBMPStream(ms, b, size, p, pr, false);
    });
}

inline ReadResult ReadPxm(const Bytes& bytes, sx::TPxBitmap& b, sx::TIOParamsVals& p) {
    return RunCodec([&](std::atomic<bool>& ab) {
        sx::TMemoryStream ms(bytes);
        sx::TPxProgressRec pr;
        pr.Aborting = &ab;
        sx::ReadPXMStream(ms, b, p, pr, false);
    });
}

inline Bytes WriteWith(void (*writer)(sx::TStream&, sx::TPxBitmap&, sx::TIOParamsVals&, sx::TPxProgressRec&),
                       sx::TPxBitmap& b, sx::TIOParamsVals& p) {
    sx::TMemoryStream ms;
    std::atomic<bool> ab = false;
    sx::TPxProgressRec pr;
    pr.Aborting = &ab;
    writer(ms, b, p, pr);
    return ms.Data();
}

// A fixture of tests/io/data/<family>/ (defined in iotest.cpp, which alone
// sees the checkout's paths).
std::string Fixture(const std::string& family, const std::string& name);

inline Bytes FileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

inline ReadResult ReadBytes(sx::TPxCodecReadProc proc, const Bytes& bytes, sx::TPxBitmap& b, sx::TIOParamsVals& p,
                            bool paramsOnly = false) {
    return RunCodec([&](std::atomic<bool>& ab) {
        sx::TMemoryStream ms(bytes);
        sx::TPxProgressRec pr;
        pr.Aborting = &ab;
        sx::TPxReadArgs args;
        args.paramsOnly = paramsOnly;
        args.size = static_cast<int64_t>(bytes.size());
        proc(ms, b, p, pr, args);
    });
}

// Largest difference of any channel of any pixel; sizes must agree.
inline int MaxDiff(sx::TPxBitmap& a, sx::TPxBitmap& b) {
    EXPECT_EQ(a.GetWidth(), b.GetWidth());
    EXPECT_EQ(a.GetHeight(), b.GetHeight());
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return 999;
    int worst = 0;
    auto pa = Pixels(a), pb = Pixels(b);
    for (size_t i = 0; i < pa.size(); ++i)
        for (int sh = 0; sh < 24; sh += 8)
            worst = std::max(worst, std::abs(int((pa[i] >> sh) & 0xFF) - int((pb[i] >> sh) & 0xFF)));
    return worst;
}

// Pixels as red, green, blue bytes, top row first (as the tools' rgb: output).
inline Bytes RgbBytes(sx::TPxBitmap& b) {
    Bytes out;
    for (uint32_t c : Pixels(b)) out.insert(out.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    return out;
}

// Mean difference of a channel over all pixels; sizes must agree.
inline double MeanDiff(sx::TPxBitmap& a, sx::TPxBitmap& b) {
    auto pa = Pixels(a), pb = Pixels(b);
    EXPECT_EQ(pa.size(), pb.size());
    if (pa.size() != pb.size() || pa.empty()) return 999;
    double total = 0;
    for (size_t i = 0; i < pa.size(); ++i)
        for (int sh = 0; sh < 24; sh += 8) total += std::abs(int((pa[i] >> sh) & 0xFF) - int((pb[i] >> sh) & 0xFF));
    return total / (3.0 * double(pa.size()));
}

// Pixels of a PBM, PGM or PPM file (the other decoders' reference output).
inline void LoadPxmFile(const std::string& path, sx::TPxBitmap& b) {
    sx::TIOParamsVals p;
    auto r = ReadPxm(FileBytes(path), b, p);
    ASSERT_FALSE(r.aborting) << path << ": " << r.error;
}

// A smooth picture with some texture, like a photograph.
inline void MakePhoto(sx::TPxBitmap& b, int w, int h) {
    b.Allocate(w, h, sx::Pixel24RGB);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = b.Scanline(y);
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int n = int(seed >> 29);
            row[3 * x] = uint8_t(x * 240 / std::max(w - 1, 1) + n);
            row[3 * x + 1] = uint8_t(y * 200 / std::max(h - 1, 1) + n);
            row[3 * x + 2] = uint8_t((x + y) * 240 / (w + h) + n);
        }
    }
}

} // namespace iotest

#include <cstdio>
#include <optional>
#include <unistd.h>

namespace iotest {

// Runs a command and returns its standard output (nullopt when it fails).
inline std::optional<Bytes> RunCommand(const std::string& cmd) {
    FILE* p = popen((cmd + " 2>/dev/null").c_str(), "r");
    if (!p) return std::nullopt;
    Bytes out;
    uint8_t buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.insert(out.end(), buf, buf + n);
    if (pclose(p) != 0) return std::nullopt;
    return out;
}

inline bool HaveTool(const char* name) { return RunCommand(std::string("command -v ") + name).has_value(); }

// A temporary path of this process: test binaries of several checkouts run at once.
inline std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + "sx_io_" + std::to_string(::getpid()) + "_" + name;
}

} // namespace iotest
