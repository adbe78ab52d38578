#include "io/codecs/j2k/j2k.h"

#include "io/codecs/j2k/openjpegglue.h"
#include "io/codecutil.h"
#include "io/ioparams.h"
#include "platform/forksafe.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace sx {

TJ2kBanding J2kBanding;

using namespace codec;

namespace {

constexpr const char* kJ2kFmt = "JPEG-2000";

bool StartsWith(TStream& s, const uint8_t* magic, int n) {
    const int64_t pos = s.Position();
    uint8_t b[12];
    bool ok = false;
    try {
        ok = s.Read(b, n) == n && std::equal(b, b + n, magic);
    } catch (...) {
    }
    s.SetPosition(pos);
    return ok;
}

// One component's samples as 8-bit values: the column and row of its sample
// for every pixel (-1 outside it) and its samples scaled by
// trunc(v / (2^prec - 1) x 255), signed ones shifted to unsigned first.
struct TPlane {
    const int32_t* data = nullptr;
    uint32_t width = 0;
    std::vector<int64_t> col, row;
    int prec = 8;
    int64_t offset = 0, top = 255;
    std::vector<uint8_t> lut; // precisions up to 16

    TPlane(const opjglue::TComponent& c, const opjglue::TImageInfo& im, int w, int h)
        : data(c.data), width(c.w), col(size_t(w)), row(size_t(h)), prec(c.prec) {
        // Pixel x lies on the reference grid at im.x0 + x; the component's
        // first sample at c.x0 x dx.
        auto place = [](std::vector<int64_t>& out, int64_t origin, int64_t first, int64_t step, int64_t count) {
            for (size_t i = 0; i < out.size(); ++i) {
                const int64_t g = origin + int64_t(i) - first * step;
                const int64_t k = g < 0 ? -1 : g / step;
                out[i] = k < count ? k : -1;
            }
        };
        place(col, im.x0, c.x0, c.dx, c.w);
        place(row, im.y0, c.y0, c.dy, c.h);
        top = (int64_t(1) << prec) - 1;
        offset = c.sgnd ? int64_t(1) << (prec - 1) : 0;
        if (prec <= 16) {
            lut.resize(size_t(top) + 1);
            for (int64_t v = 0; v <= top; ++v) lut[size_t(v)] = static_cast<uint8_t>(v * 255 / top);
        }
    }
    uint8_t At(int x, int y) const {
        const int64_t cx = col[size_t(x)], cy = row[size_t(y)];
        if (cx < 0 || cy < 0) return 0;
        const int64_t v = std::clamp<int64_t>(int64_t(data[cy * width + cx]) + offset, 0, top);
        return lut.empty() ? static_cast<uint8_t>(v * 255 / top) : lut[size_t(v)];
    }
};

uint8_t Clamp255(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

using opjglue::TColourSpace;

// Gray, sRGB or sYCC; a space not given (bare code streams) is gray for
// one or two components and RGB for more. Refuses the rest, and components
// the conversion cannot take.
TColourSpace ResolveSpace(const opjglue::TImageInfo& info) {
    const size_t n = info.comps.size();
    const TColourSpace space =
        info.space == TColourSpace::NotGiven ? (n >= 3 ? TColourSpace::SRGB : TColourSpace::Gray) : info.space;
    if (space == TColourSpace::Other) throw EPxImageError("Unsupported JPEG-2000 colour space");
    const size_t used = space == TColourSpace::Gray ? 1 : 3;
    if (n < used)
        throw EPxImageError("JPEG-2000 image with " + std::to_string(n) + " components in a colour space of " +
                            std::to_string(used));
    for (size_t c = 0; c < used; ++c) {
        const auto& k = info.comps[c];
        if (k.prec < 1 || k.prec > 31 || k.dx == 0 || k.dy == 0)
            throw EPxImageError("Unsupported JPEG-2000 component: precision " + std::to_string(k.prec));
    }
    return space;
}

[[noreturn]] void J2kFail(const char* what, const std::string& why) {
    throw EPxImageError(std::string(what) + ": " + why);
}

// Big-endian reads that report a short read instead of raising.
struct TMarkerReader {
    TStream& s;
    bool ok = true;
    uint64_t Get(int bytes) {
        uint8_t b[8] = {};
        if (!ok || s.Read(b, bytes) != bytes) {
            ok = false;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v = v << 8 | b[i];
        return v;
    }
};

// Calls f(type, bodyStart, bodyEnd) for each box from start to end until f
// returns false, the boxes end or one is broken (OpenJPEG then says what is
// wrong).
template <typename F> void ForEachBox(TStream& stream, int64_t start, int64_t end, F&& f) {
    TMarkerReader r{stream};
    int64_t pos = start;
    while (pos + 8 <= end) {
        stream.SetPosition(pos);
        uint64_t box = r.Get(4);
        const uint64_t type = r.Get(4);
        int64_t header = 8;
        if (box == 1) {
            box = r.Get(8);
            header = 16;
        }
        if (!r.ok) return;
        const int64_t rest = end - pos;
        if (box == 0) box = static_cast<uint64_t>(rest);
        if (box < static_cast<uint64_t>(header)) return;
        const int64_t size = static_cast<int64_t>(std::min<uint64_t>(box, uint64_t(rest)));
        if (!f(static_cast<uint32_t>(type), pos + header, pos + size)) return;
        if (box >= static_cast<uint64_t>(rest)) return;
        pos += static_cast<int64_t>(box);
    }
}

constexpr uint32_t kJp2c = 0x6A703263, kJp2h = 0x6A703268;

// Where a JP2 file's code stream box starts and how many bytes it has; false
// when there is none.
bool FindCodeStream(TStream& stream, int64_t start, int64_t end, int64_t& at, int64_t& length) {
    bool found = false;
    ForEachBox(stream, start, end, [&](uint32_t type, int64_t body, int64_t bodyEnd) {
        if (type != kJp2c) return true;
        at = body;
        length = bodyEnd - body;
        found = length > 0;
        return false;
    });
    return found;
}

// True when the JP2 header holds a palette, a component mapping or channel
// definitions: OpenJPEG applies the channel definitions to the first piece
// it decodes only, so such a file is decoded at once. Position restored.
bool HasChannelBoxes(TStream& stream, int64_t start, int64_t end) {
    const int64_t at = stream.Position();
    bool found = false;
    try {
        ForEachBox(stream, start, end, [&](uint32_t type, int64_t body, int64_t bodyEnd) {
            if (type != kJp2h) return type != kJp2c;
            ForEachBox(stream, body, bodyEnd, [&](uint32_t child, int64_t, int64_t) {
                found = child == 0x70636C72 || child == 0x636D6170 || child == 0x63646566; // pclr, cmap, cdef
                return !found;
            });
            return false;
        });
    } catch (...) {
        found = true; // unreadable: as the library sees it, at once
    }
    stream.SetPosition(at);
    return found;
}

// Refuses, before OpenJPEG sees it, a code stream whose size and tile
// markers declare more tiles than its bytes can hold: every tile needs a
// tile-part of its own, at least its SOT and SOD markers (14 bytes). A
// damaged stream would otherwise have the library build and decode every
// missing tile: seconds and gigabytes for a few kilobytes. (The area alone
// cannot be bounded so: a blank picture of any size codes into a few bytes a
// tile. The image size limit bounds it.)
void CheckDeclaredTiles(TStream& stream, int64_t size, bool jp2) {
    const int64_t start = stream.Position();
    struct Restore {
        TStream& s;
        int64_t at;
        ~Restore() {
            try {
                s.SetPosition(at);
            } catch (...) {
            }
        }
    } restore{stream, start};
    int64_t at = start, length = size;
    if (jp2 && !FindCodeStream(stream, start, start + size, at, length)) return;
    stream.SetPosition(at);
    TMarkerReader r{stream};
    if (r.Get(2) != 0xFF4F || r.Get(2) != 0xFF51) return;
    r.Get(2 + 2); // Lsiz, Rsiz
    const uint64_t x1 = r.Get(4), y1 = r.Get(4), x0 = r.Get(4), y0 = r.Get(4);
    const uint64_t tw = r.Get(4), th = r.Get(4), tx0 = r.Get(4), ty0 = r.Get(4);
    // Values OpenJPEG refuses by itself are left to it.
    if (!r.ok || x1 <= x0 || y1 <= y0 || tw == 0 || th == 0 || tx0 > x0 || ty0 > y0 || tx0 + tw <= x0 ||
        ty0 + th <= y0)
        return;
    const uint64_t across = (x1 - tx0 + tw - 1) / tw, down = (y1 - ty0 + th - 1) / th;
    const std::string declared = "the code stream declares " + std::to_string(x1 - x0) + " x " +
                                 std::to_string(y1 - y0) + " pixels in " + std::to_string(across) + " x " +
                                 std::to_string(down) + " tiles";
    // Tiles are numbered in 16 bits.
    if (across > 65535 || down > 65535 || across * down > 65535)
        J2kFail("Error on reading JPEG-2000", declared + ", more than a code stream can number");
    if (across * down * 14 > uint64_t(length))
        J2kFail("Error on reading JPEG-2000", declared + ", which its " + std::to_string(length) + " bytes cannot hold");
}

} // namespace

const TYCbCrTables& YCbCrTables() {
    constinit static TMadeOnce<TYCbCrTables> tables;
    return tables.Get([] {
        TYCbCrTables t{};
        const float kr = 0.299f, kg = 0.587f, kb = 0.114f;
        const float crr = 2 - 2 * kr, cbb = 2 - 2 * kb, crg = kr * crr / kg, cbg = kb * cbb / kg;
        for (int i = 0; i < 256; ++i) {
            const float c = static_cast<float>(i - 128);
            t.CrToR[i] = static_cast<int>(std::nearbyint(crr * c));
            t.CbToB[i] = static_cast<int>(std::nearbyint(cbb * c));
            t.CrToG[i] = -static_cast<int>(std::nearbyint(crg * c));
            t.CbToG[i] = -static_cast<int>(std::nearbyint(cbg * c));
        }
        return t;
    });
}

bool IsJP2Stream(TStream& stream) {
    static const uint8_t magic[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    return StartsWith(stream, magic, 12);
}

bool IsJ2KStream(TStream& stream) {
    static const uint8_t magic[4] = {0xFF, 0x4F, 0xFF, 0x51};
    return StartsWith(stream, magic, 4);
}

void ReadJ2000(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress,
               bool paramsOnly, int64_t size) {
    const bool jp2 = IsJP2Stream(stream);
    if (!jp2 && !IsJ2KStream(stream)) throw EPxImageError("Not a JPEG-2000 file (no JP2 or code-stream signature)");
    const int64_t left = stream.Size() - stream.Position(), limit = size > 0 ? std::min(size, left) : left;
    CheckDeclaredTiles(stream, limit, jp2);
    const int64_t start = stream.Position();
    const bool channelBoxes = jp2 && !paramsOnly && HasChannelBoxes(stream, start, start + limit);
    opjglue::TDecoder dec(stream, limit, jp2);
    opjglue::TImageInfo info;
    if (!dec.ReadHeader(info)) J2kFail("Error on reading JPEG-2000", dec.Message());

    // A JP2 file's colour space is known once decoded; the header can tell
    // only a bare code stream's.
    TColourSpace space = ResolveSpace(info);
    int used = space == TColourSpace::Gray ? 1 : 3;
    const int64_t width = int64_t(info.x1) - info.x0, height = int64_t(info.y1) - info.y0;
    params.FWidth = static_cast<int>(std::clamp<int64_t>(width, 0, INT32_MAX));
    params.FHeight = static_cast<int>(std::clamp<int64_t>(height, 0, INT32_MAX));
    params.FBitsPerSample = info.comps[0].prec;
    params.FSamplesPerPixel = used;
    params.FDpiX = ScreenDpiX;
    params.FDpiY = ScreenDpiY;
    params.FreeColorMap();
    if (paramsOnly) return;

    CheckImageSize(width, height, params.FBitsPerSample == 1 && used == 1 ? 1 : 24, kJ2kFmt);
    // Every component is decoded before we convert one.
    int64_t samples = 0;
    for (const auto& k : info.comps) samples += int64_t(k.w) * k.h;
    if (samples > IOMaxImageBytes / 4)
        throw EPxImageError("The JPEG-2000 components need more memory than an image may take");
    // Decoding takes the first 90 percent, the conversion the rest.
    opjglue::TDecodeSteps steps;
    steps.whole = channelBoxes;
    if (width * height > J2kBanding.minPixels)
        steps.bandRows = static_cast<int>(
            std::max<int64_t>(J2kBanding.minRows, (height + J2kBanding.bands - 1) / std::max(J2kBanding.bands, 1)));
    steps.next = [&progress](int done, int count) {
        Report(progress, done * 90 / count);
        return !Aborted(progress);
    };
    if (Aborted(progress)) return;
    switch (dec.Decode(info, steps)) {
    case opjglue::TDecodeResult::Failed: J2kFail("Error on reading JPEG-2000", dec.Message());
    case opjglue::TDecodeResult::Stopped: return;
    case opjglue::TDecodeResult::Done: break;
    }
    space = ResolveSpace(info);
    used = space == TColourSpace::Gray ? 1 : 3;
    params.FSamplesPerPixel = used;
    const bool oneBit = params.FBitsPerSample == 1 && used == 1;

    const int w = static_cast<int>(width), h = static_cast<int>(height);
    AllocateChecked(bitmap, w, h, oneBit ? Pixel1Bit : Pixel24RGB, kJ2kFmt);
    UnwrittenRows unwritten(bitmap);
    std::vector<TPlane> planes;
    for (int c = 0; c < used; ++c) planes.emplace_back(info.comps[size_t(c)], info, w, h);
    const TYCbCrTables& t = YCbCrTables();
    progress.Per1 = 10.0 / h;
    for (int y = 0; y < h; ++y) {
        uint8_t* dst = bitmap.Scanline(y);
        if (oneBit) {
            std::fill_n(dst, bitmap.GetRowLen(), 0);
            for (int x = 0; x < w; ++x)
                if (planes[0].At(x, y)) dst[x >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7));
        } else if (used == 1) {
            for (int x = 0; x < w; ++x) dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = planes[0].At(x, y);
        } else {
            for (int x = 0; x < w; ++x) {
                const int a = planes[0].At(x, y), b = planes[1].At(x, y), c = planes[2].At(x, y);
                uint8_t* p = dst + 3 * x;
                if (space == TColourSpace::SYCC) { // Y, Cb, Cr
                    p[2] = Clamp255(a + t.CrToR[c]);
                    p[1] = Clamp255(a + t.CbToG[b] + t.CrToG[c]);
                    p[0] = Clamp255(a + t.CbToB[b]);
                } else {
                    p[2] = static_cast<uint8_t>(a);
                    p[1] = static_cast<uint8_t>(b);
                    p[0] = static_cast<uint8_t>(c);
                }
            }
        }
        if (!oneBit) std::fill(dst + 3 * w, dst + bitmap.GetRowLen(), 0);
        unwritten.next = y + 1;
        Report(progress, 90 + static_cast<int>((y + 1) * progress.Per1));
        if (Aborted(progress)) return;
    }
}

void WriteJ2000(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress, int format) {
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    if (w <= 0 || h <= 0) throw EPxImageError("Error on writing JPEG-2000: the image is empty");
    const bool oneBit = bitmap.GetPixelFormat() == Pixel1Bit;
    if (oneBit) {
        params.FBitsPerSample = 1;
        params.FJ2000ColorSpace = 0;
    }
    if (params.FJ2000ColorSpace > 2)
        throw EPxImageError("Error on writing JPEG-2000: unknown colour space " +
                            std::to_string(params.FJ2000ColorSpace));
    const int bits = params.FBitsPerSample;
    if (bits < 1 || bits > 16)
        throw EPxImageError("Error on writing JPEG-2000: " + std::to_string(bits) + " bits per sample");
    const bool gray = params.FJ2000ColorSpace == 0;
    const int64_t maxval = (int64_t(1) << bits) - 1;
    opjglue::TEncoder enc(w, h, gray ? 1 : 3, bits);
    int32_t* planes[3] = {enc.Plane(0), enc.Plane(1), enc.Plane(2)};
    if (!planes[0]) J2kFail("Error on writing JPEG-2000", enc.Message());
    progress.Per1 = 100.0 / h;
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = bitmap.Scanline(y);
        const size_t at = size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            if (oneBit) {
                planes[0][at + x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
                continue;
            }
            const uint8_t* p = src + 3 * x; // blue, green, red
            if (gray) {
                const int g = (p[2] * 21 + p[1] * 71 + p[0] * 8) / 100;
                planes[0][at + x] = static_cast<int32_t>(g * maxval / 255);
            } else {
                for (int c = 0; c < 3; ++c) planes[c][at + x] = static_cast<int32_t>(p[2 - c] * maxval / 255);
            }
        }
        Report(progress, static_cast<int>(y * progress.Per1));
        if (Aborted(progress)) return;
    }
    opjglue::TEncodeOptions options;
    options.jp2 = format == 0;
    // A rate below 1 is the part of the uncompressed size kept; anything else
    // (1 or more, 0, negative, not a number) is lossless.
    const double rate = params.FJ2000Rate;
    options.ratio = rate > 0 && rate < 1 ? 1 / rate : 0;
    options.rlcp = params.FJ2000ScalableBy == 1;
    if (!enc.Write(stream, options)) J2kFail("Error on writing JPEG-2000", enc.Message());
}

void ReadJ2000Codec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress,
                    const TPxReadArgs& args) {
    ReadJ2000(stream, bitmap, params, progress, args.paramsOnly, args.size);
}

void WriteJP2Codec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress) {
    WriteJ2000(stream, bitmap, params, progress, 0);
}

void WriteJ2KCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress) {
    WriteJ2000(stream, bitmap, params, progress, 1);
}

} // namespace sx
