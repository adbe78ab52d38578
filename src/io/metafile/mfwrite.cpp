/*
 * Holds what the WMF and EMF writers have in common: converters for text, bitmaps and rectangle
 * lists, and the base class's object table and output step. Handles come from NewObject, are
 * checked by CheckObject and go back through FreeObject. WriteOut ends the cycle by setting
 * FFinished, after which CheckOpen makes all four throw.
 */
#include "io/metafile/mfwrite.h"

#include "core/pxbitmap.h"
#include "io/metafile/mfwritecore.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

#include <algorithm>
#include <cstring>

namespace sx::metafile {

// ---- Shared helpers

std::vector<uint32_t> CodePoints(std::string_view s) {
    std::vector<uint32_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const uint8_t b = uint8_t(s[i]);
        // The lead byte tells how many continuation bytes follow; -1 marks a byte that cannot
        // lead. E2 82 AC has two: c goes from 2 to 0x82 to 0x20AC.
        int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        uint32_t c = extra == 0 ? b : extra == 1 ? b & 0x1F : extra == 2 ? b & 0x0F : b & 0x07;
        bool ok = extra >= 0 && i + size_t(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const uint8_t n = uint8_t(s[i + size_t(k)]);
            ok = (n & 0xC0) == 0x80;
            c = c << 6 | (n & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are malformed too.
        static constexpr uint32_t Least[] = {0, 0x80, 0x800, 0x10000};
        // ok is tested first because extra may be -1, which must not index Least.
        if (ok && (c < Least[extra] || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF)) ok = false;
        if (!ok) {
            out.push_back(0xFFFD);
            // Only one byte is skipped, so a valid character after a broken lead survives: E2 41
            // gives U+FFFD and then 'A'.
            ++i;
            continue;
        }
        out.push_back(c);
        i += size_t(extra) + 1;
    }
    return out;
}

uint8_t Cp1252Of(uint32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return uint8_t(c);
    // The printable characters Windows-1252 puts at 0x80 - 0x9F.
    static constexpr uint16_t High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                          0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    // The zero slots cannot match, since c = 0 has already returned above.
    for (int i = 0; i < 32; ++i)
        if (High[i] == c) return uint8_t(0x80 + i);
    return '?';
}

std::vector<uint8_t> Dib24(const TPxBitmap& bitmap) {
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    if (w <= 0 || h <= 0) throw EInvalidOperation("Metafile: a bitmap without pixels");
    // Rounds the row up to a multiple of 4 bytes: 5 pixels take 15 bytes and get a stride of 16.
    // The padding keeps the zeros of the vector's fill.
    const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
    std::vector<uint8_t> dib(DibHeaderSize + stride * size_t(h), 0);
    uint8_t* p = dib.data();
    auto put32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) p[at + size_t(k)] = uint8_t(v >> 8 * k);
    };
    put32(0, uint32_t(DibHeaderSize));
    put32(4, uint32_t(w));
    put32(8, uint32_t(h)); // positive: bottom-up
    p[12] = 1;             // planes
    p[14] = 24;            // bits
    put32(20, uint32_t(stride * size_t(h)));
    put32(24, 3780); // 96 dots per inch
    put32(28, 3780);
    const bool direct = bitmap.GetPixelFormat() == Pixel24RGB;
    for (int y = 0; y < h; ++y) {
        // Row 0 of the bitmap lands last, as the positive height requires.
        uint8_t* out = p + DibHeaderSize + stride * size_t(h - 1 - y);
        if (direct) {
            std::memcpy(out, bitmap.Scanline<uint8_t>(y), size_t(w) * 3);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            TRGBTriple t{};
            bitmap.GetPixelRGB(x, y, t);
            out[3 * x] = t.rgbtBlue;
            out[3 * x + 1] = t.rgbtGreen;
            out[3 * x + 2] = t.rgbtRed;
        }
    }
    return dib;
}

// Cuts the plane at every top and bottom edge, then collects the spans between neighbouring cuts.
// (0,0)-(10,10) with (5,5)-(15,15) gives [0,10) for rows 0-5, [0,15) for 5-10 and [5,15) for
// 10-15.
std::vector<TBand> Bands(std::span<const TRectL> rects) {
    std::vector<TRectL> rs;
    std::vector<int32_t> ys;
    for (TRectL r : rects) {
        if (r.Left > r.Right) std::swap(r.Left, r.Right);
        if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
        if (r.Left == r.Right || r.Top == r.Bottom) continue;
        rs.push_back(r);
        ys.push_back(r.Top);
        ys.push_back(r.Bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<TBand> bands;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        TBand band{ys[i], ys[i + 1], {}};
        // No edge lies inside a band, so a rectangle covers it wholly or not at all.
        for (const TRectL& r : rs)
            if (r.Top <= band.Top && r.Bottom >= band.Bottom) band.Spans.emplace_back(r.Left, r.Right);
        if (band.Spans.empty()) continue;
        std::sort(band.Spans.begin(), band.Spans.end());
        size_t n = 0;
        for (const auto& s : band.Spans) {
            // Merges in place: the first n spans are finished, and n never passes the span being
            // read. Touching spans join too, [0,5) and [5,9) becoming [0,9).
            if (n && s.first <= band.Spans[n - 1].second) band.Spans[n - 1].second = std::max(band.Spans[n - 1].second, s.second);
            else band.Spans[n++] = s;
        }
        band.Spans.resize(n);
        // Bands with equal spans join only when they touch, which keeps a skipped empty gap open.
        if (!bands.empty() && bands.back().Bottom == band.Top && bands.back().Spans == band.Spans)
            bands.back().Bottom = band.Bottom;
        else
            bands.push_back(std::move(band));
    }
    return bands;
}

// ---- The writer's frame

TMetafileWriter::TMetafileWriter(TStream& stream, int width, int height)
    : FStream(stream), FWidth(width), FHeight(height) {
    if (width < 1 || height < 1) throw EInvalidOperation("Metafile: a picture needs at least one pixel");
}

void TMetafileWriter::CheckOpen() const {
    if (FFinished) throw EInvalidOperation("Metafile: the file is already written");
}

TMfHandle TMetafileWriter::NewObject() {
    CheckOpen();
    size_t i = FFirstIndex;
    while (i < FAlive.size() && FAlive[i]) ++i;
    if (i > 0xFFFF) throw EInvalidOperation("Metafile: more than 65535 objects at once");
    if (i >= FAlive.size()) FAlive.resize(i + 1, false);
    FAlive[i] = true;
    // A high-water mark that FreeObject does not lower. It counts from index 0, so a first handle
    // of 1 gives a size of 2.
    FTableSize = std::max(FTableSize, i + 1);
    return TMfHandle(i);
}

void TMetafileWriter::CheckObject(TMfHandle object) const {
    CheckOpen();
    if (object >= FAlive.size() || !FAlive[object])
        throw EInvalidOperation("Metafile: object " + std::to_string(object) + " does not exist");
}

void TMetafileWriter::FreeObject(TMfHandle object) {
    CheckObject(object);
    FAlive[object] = false;
}

void TMetafileWriter::WriteOut(std::initializer_list<std::span<const uint8_t>> parts) {
    CheckOpen();
    // Set before the first write, so a failed attempt also closes the writer and cannot be
    // repeated after partial output.
    FFinished = true;
    try {
        for (auto part : parts) FStream.WriteBuffer(part.data(), int64_t(part.size()));
    } catch (const EWriteError&) {
        // An EWriteError leaves unchanged; the handler below turns other Exceptions into one,
        // keeping their message.
        throw;
    } catch (const Exception& e) {
        throw EWriteError(e.Message());
    }
}

} // namespace sx::metafile
