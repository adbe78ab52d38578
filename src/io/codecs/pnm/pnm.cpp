#include "io/codecs/pnm/pnm.h"

#include "io/codecutil.h"
#include "io/ioparams.h"
#include "io/pixrows.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace sx {

using namespace codec;

namespace {

constexpr const char* kPnmFmt = "PBM/PGM/PPM";
constexpr size_t kMaxToken = 1024;  // longer runs are still consumed, not stored
constexpr size_t kMaxComment = 4096;
constexpr int64_t kMaxMaxval = 65535;

// Buffered byte source over a stream; Finish() leaves the stream right after
// the last byte consumed.
class ByteSource {
public:
    explicit ByteSource(TStream& s) : s_(s), pos_(s.Position()) {}
    int Get() {
        if (bpos_ == blen_ && !Fill()) return -1;
        ++pos_;
        return buf_[bpos_++];
    }
    // Up to n bytes; returns how many.
    int64_t Read(uint8_t* dst, int64_t n) {
        int64_t done = 0;
        while (done < n) {
            if (bpos_ == blen_ && !Fill()) break;
            int64_t k = std::min<int64_t>(n - done, int64_t(blen_ - bpos_));
            std::memcpy(dst + done, buf_ + bpos_, static_cast<size_t>(k));
            bpos_ += static_cast<size_t>(k);
            done += k;
        }
        pos_ += done;
        return done;
    }
    // The next n bytes in place when the buffer holds them all, else null;
    // Skip(n) then moves past them.
    const uint8_t* Peek(int64_t n) const { return int64_t(blen_ - bpos_) >= n ? buf_ + bpos_ : nullptr; }
    void Skip(int64_t n) {
        bpos_ += static_cast<size_t>(n);
        pos_ += n;
    }
    int64_t Pos() const { return pos_; }
    void Finish() { s_.SetPosition(pos_); }

private:
    bool Fill() {
        int64_t got = s_.Read(buf_, sizeof buf_);
        bpos_ = 0;
        blen_ = got > 0 ? static_cast<size_t>(got) : 0;
        return blen_ > 0;
    }
    TStream& s_;
    int64_t pos_;
    uint8_t buf_[65536];
    size_t bpos_ = 0, blen_ = 0;
};

bool IsAlnum(int c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
    return s.substr(a, b - a);
}

void ReadToken(ByteSource& src, std::string& token) {
    token.clear();
    int c;
    for (;;) {
        c = src.Get();
        if (c < 0) return;
        if (c == '#') {
            std::string rest;
            while ((c = src.Get()) >= 0 && c != '\n' && c != '\r')
                if (rest.size() < kMaxComment) rest.push_back(static_cast<char>(c));
            token = Trim(rest);
            token.insert(token.begin(), '#');
            return;
        }
        if (IsAlnum(c)) break;
    }
    do {
        if (token.size() < kMaxToken) token.push_back(static_cast<char>(c));
        c = src.Get();
    } while (c >= 0 && IsAlnum(c));
}

// Decimal number of a token, or def when it is not one (or does not fit).
int64_t TokenToInt(const std::string& t, int64_t def) {
    if (t.empty() || t.size() > 18) return def;
    int64_t v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return def;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Next token that is not a comment; comments go to `comments` when given.
void NextValue(ByteSource& src, std::string& tok, std::vector<std::string>* comments) {
    for (;;) {
        ReadToken(src, tok);
        if (tok.empty() || tok[0] != '#') return;
        if (comments) comments->push_back(tok.substr(1));
    }
}

// Number of a plain sample token: 0 for text that is not a number; long
// numbers stop growing past any maximum value (they clamp to 255 anyway).
int64_t SampleValue(const std::string& t) {
    int64_t v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return 0;
        v = std::min<int64_t>(v * 10 + (c - '0'), kMaxMaxval + 1);
    }
    return v;
}

// trunc(v / maxval x 255) in integers (the same result for every maxval up
// to 65535); samples above the maximum are white.
uint8_t Scale(int64_t v, int64_t maxval) { return v >= maxval ? 255 : static_cast<uint8_t>(v * 255 / maxval); }

// Scaled level of every raw sample value (one or two bytes).
std::vector<uint8_t> ScaleTable(int64_t maxval, bool wide) {
    std::vector<uint8_t> t(wide ? 65536 : 256);
    for (size_t v = 0; v < t.size(); ++v) t[v] = Scale(int64_t(v), maxval);
    return t;
}

template <int Bytes> unsigned RawSample(const uint8_t* p) {
    if constexpr (Bytes == 2) return unsigned(p[0]) << 8 | p[1];
    else return p[0];
}

// A raw row of samples of one or two bytes through the level table into a
// blue, green, red row (gray repeats its level).
template <int Samples, int Bytes> void ScaleRow(const uint8_t* in, uint8_t* row, int64_t width, const uint8_t* level) {
    for (int64_t x = 0; x < width; ++x, in += Samples * Bytes, row += 3) {
        if constexpr (Samples == 3) {
            row[2] = level[RawSample<Bytes>(in)];
            row[1] = level[RawSample<Bytes>(in + Bytes)];
            row[0] = level[RawSample<Bytes>(in + 2 * Bytes)];
        } else {
            row[0] = row[1] = row[2] = level[RawSample<Bytes>(in)];
        }
    }
}

} // namespace

void PXMReadToken(TStream& stream, std::string& token) {
    ByteSource src(stream);
    ReadToken(src, token);
    src.Finish();
}

bool IsPXMStream(TStream& stream) {
    const int64_t p0 = stream.Position();
    bool ok = false;
    try {
        ByteSource src(stream);
        std::string tok;
        int stage = 0, form = 0;
        int64_t w = -1, h = -1;
        for (int n = 0; n < 501; ++n) {
            ReadToken(src, tok);
            if (tok.empty()) break;
            if (tok[0] == '#') continue;
            if (stage == 0) {
                if (tok.size() != 2 || tok[0] != 'P' || tok[1] < '1' || tok[1] > '6') break;
                form = tok[1] - '0';
            } else if (stage == 1) {
                w = TokenToInt(tok, -1);
            } else if (stage == 2) {
                h = TokenToInt(tok, -1);
                if (form == 1 || form == 4) break;
            } else {
                break; // the maximum value: read, not checked
            }
            ++stage;
        }
        ok = w > 0 && h > 0;
    } catch (...) {
        ok = false;
    }
    stream.SetPosition(p0);
    return ok;
}

void ReadPXMStream(TStream& stream, TPxBitmap& bmp, TIOParamsVals& params, TPxProgressRec& progress, bool paramsOnly) {
    ByteSource src(stream);
    const int64_t total = stream.Size();
    params.FPXMComments.clear();
    std::string tok;
    NextValue(src, tok, &params.FPXMComments);
    int form = 0;
    if (tok.size() == 2 && tok[0] == 'P' && tok[1] >= '1' && tok[1] <= '6') form = tok[1] - '0';
    const bool bitForm = form == 1 || form == 4;
    NextValue(src, tok, &params.FPXMComments);
    const int64_t width = TokenToInt(tok, -1);
    NextValue(src, tok, &params.FPXMComments);
    const int64_t height = TokenToInt(tok, -1);
    int64_t maxval = 1;
    std::string maxTok;
    if (!bitForm) {
        NextValue(src, maxTok, &params.FPXMComments);
        maxval = TokenToInt(maxTok, -1);
    }
    // The data start right after the byte that ended the last header token.

    if (width <= 0 || height <= 0)
        throw EPxImageError("Not a valid PBM/PGM/PPM file (missing or invalid image size)");
    params.FWidth = static_cast<int>(std::min<int64_t>(width, INT32_MAX));
    params.FHeight = static_cast<int>(std::min<int64_t>(height, INT32_MAX));
    params.FDpiX = ScreenDpiX;
    params.FDpiY = ScreenDpiY;
    params.FreeColorMap();
    if (form == 0) throw EPxImageError("Not a PBM/PGM/PPM file (unknown magic number)");
    params.FBitsPerSample = bitForm ? 1 : 8;
    params.FSamplesPerPixel = (form == 3 || form == 6) ? 3 : 1;
    if (maxTok.empty() && !bitForm) throw EPxImageError(std::string(kPnmFmt) + ": the maximum value is missing");
    if (maxval < 1 || maxval > kMaxMaxval) {
        if (maxTok.size() > 24) maxTok = maxTok.substr(0, 20) + "...";
        throw EPxImageError(std::string(kPnmFmt) + ": maximum value " + maxTok + " is outside 1..65535");
    }
    CheckImageSize(width, height, bitForm ? 1 : 24, kPnmFmt);
    progress.Per1 = 100.0 / double(height);
    if (paramsOnly) {
        src.Finish();
        return;
    }

    const int64_t left = total - src.Pos();
    const int samples = params.FSamplesPerPixel;
    // Raw samples above a maximum of 255 take two bytes, most significant first.
    const bool wide = maxval > 255;
    const int64_t rawRow = form == 4 ? (width + 7) / 8 : width * samples * (wide ? 2 : 1);
    // Refuse before allocating when the data cannot be there (plain forms need
    // at least one byte per sample).
    if ((form >= 4 ? rawRow * height : width * height * samples) > left)
        throw EPxImageError("Unexpected end of PBM/PGM/PPM data (the file is truncated or damaged)");
    // The binary forms fill every row in full; the plain ones build rows bit
    // by bit and sample by sample on a cleared image.
    const TPxBitmapPixelFormat pf = bitForm ? Pixel1Bit : Pixel24RGB;
    if (form >= 4) AllocateChecked(bmp, static_cast<int>(width), static_cast<int>(height), pf, kPnmFmt);
    else AllocateCleared(bmp, static_cast<int>(width), static_cast<int>(height), pf, kPnmFmt);
    UnwrittenRows unwritten(bmp);
    const int64_t usedBytes = bitForm ? (width + 7) / 8 : width * 3;
    const size_t pad = form >= 4 ? static_cast<size_t>(bmp.GetRowLen() - usedBytes) : 0;

    auto truncated = [&]() {
        src.Finish();
        throw EPxImageError("Unexpected end of PBM/PGM/PPM data (the file is truncated or damaged)");
    };
    const bool rawSamples = form == 5 || form == 6;
    std::vector<uint8_t> buf(static_cast<size_t>(rawSamples ? rawRow : 0));
    // A maximum of 255 needs no scaling: P6 rows are then only swapped.
    const std::vector<uint8_t> levels = rawSamples && maxval != 255 ? ScaleTable(maxval, wide) : std::vector<uint8_t>();
    const uint8_t* level = levels.empty() ? nullptr : levels.data();
    for (int64_t y = 0; y < height; ++y) {
        if (Aborted(progress)) break;
        uint8_t* row = bmp.Scanline(static_cast<int>(y));
        // A raw row straight from the read buffer unless it crosses its end.
        const uint8_t* in = nullptr;
        if (rawSamples) {
            in = src.Peek(rawRow);
            if (in) src.Skip(rawRow);
            else if (src.Read(buf.data(), rawRow) == rawRow) in = buf.data();
            else truncated();
        }
        switch (form) {
        case 1:
            for (int64_t x = 0; x < width;) {
                int c = src.Get();
                if (c < 0) truncated();
                if (c == '0') row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7)), ++x;
                else if (c == '1') ++x;
            }
            break;
        case 2:
        case 3:
            for (int64_t i = 0; i < width * samples; ++i) {
                ReadToken(src, tok);
                if (tok.empty()) truncated();
                uint8_t v = Scale(SampleValue(tok), maxval);
                if (form == 2) {
                    row[3 * i] = row[3 * i + 1] = row[3 * i + 2] = v;
                } else {
                    row[(i / 3) * 3 + 2 - i % 3] = v; // red, green, blue into blue, green, red
                }
            }
            break;
        case 4:
            if (src.Read(row, rawRow) != rawRow) truncated();
            for (int64_t k = 0; k < rawRow; ++k) row[k] = static_cast<uint8_t>(~row[k]); // the file's 1 is black
            break;
        case 5:
            if (wide) ScaleRow<1, 2>(in, row, width, level);
            else if (level) ScaleRow<1, 1>(in, row, width, level);
            else
                for (int64_t x = 0; x < width; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = in[x];
            break;
        case 6:
            if (wide) ScaleRow<3, 2>(in, row, width, level);
            else if (level) ScaleRow<3, 1>(in, row, width, level);
            else SwapRedBlue(in, row, static_cast<int>(width));
            break;
        }
        if (pad) std::memset(row + usedBytes, 0, pad);
        unwritten.next = static_cast<int>(y + 1);
        Report(progress, static_cast<int>(double(y + 1) * progress.Per1));
    }
    src.Finish();
}

void WritePXMStream(TStream& s, TPxBitmap& bmp, TIOParamsVals& params, TPxProgressRec& progress) {
    const int w = bmp.GetWidth(), h = bmp.GetHeight();
    if (w <= 0 || h <= 0) throw EPxImageError("Cannot write an empty image as PBM/PGM/PPM");
    std::string comments;
    for (std::string line : params.FPXMComments) {
        std::replace(line.begin(), line.end(), '\n', ' '); // a line break would end the comment early
        std::replace(line.begin(), line.end(), '\r', ' ');
        comments += "\n# " + line + "\n";
    }
    int form;
    if ((params.FBitsPerSample == 1 && params.FSamplesPerPixel == 1) || bmp.GetPixelFormat() == Pixel1Bit) form = 4;
    else if (params.FBitsPerSample == 8 && params.FSamplesPerPixel == 1) form = 5;
    else form = 6;
    std::string header = "P";
    header += std::to_string(form);
    header += ' ';
    header += comments;
    header += std::to_string(w);
    header += ' ';
    header += std::to_string(h);
    header += form == 4 ? "\n" : " 255\n";
    if (!WriteOrFlag(s, progress, header.data(), int64_t(header.size()))) return;
    progress.Per1 = 100.0 / h;

    if (form == 4) {
        OneBitSource ob(bmp, false);
        const int rowLen = ob.RowBytes();
        std::vector<uint8_t> out(rowLen);
        for (int y = 0; y < h; ++y) {
            if (Aborted(progress)) return;
            const uint8_t* r = ob.Row(y);
            for (int k = 0; k < rowLen; ++k) out[k] = static_cast<uint8_t>(~r[k]);
            if (w % 8) out[rowLen - 1] &= static_cast<uint8_t>(0xFF00 >> (w % 8)); // clean padding bits
            if (!WriteOrFlag(s, progress, out.data(), rowLen)) return;
            Report(progress, static_cast<int>((y + 1) * progress.Per1));
        }
        return;
    }
    // Rows go out in batches of about 64 KB: one write call a row costs more
    // than the conversion on a large image, and a batch much larger than the
    // cache makes the kernel copy it from memory (about twice as slow).
    const size_t rowBytes = size_t(w) * (form == 5 ? 1 : 3);
    const size_t batchRows = std::max<size_t>(1, (size_t(64) << 10) / rowBytes);
    std::vector<uint8_t> bgr(size_t(w) * 3), out(rowBytes * std::min<size_t>(batchRows, size_t(h)));
    size_t filled = 0;
    auto flush = [&] {
        const bool ok = WriteOrFlag(s, progress, out.data(), int64_t(filled));
        filled = 0;
        return ok;
    };
    const bool direct = bmp.GetPixelFormat() == Pixel24RGB;
    for (int y = 0; y < h; ++y) {
        if (Aborted(progress)) {
            flush();
            return;
        }
        const uint8_t* row = bgr.data();
        if (direct) row = bmp.Scanline(y);
        else GetRowBGR(bmp, y, bgr.data());
        uint8_t* o = out.data() + filled;
        if (form == 5) {
            for (int x = 0; x < w; ++x) o[x] = static_cast<uint8_t>(TripleGray(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
        } else {
            SwapRedBlue(row, o, w);
        }
        filled += rowBytes;
        if (filled == out.size() && !flush()) return;
        Report(progress, static_cast<int>((y + 1) * progress.Per1));
    }
    flush();
}

void ReadPXMCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress,
                  const TPxReadArgs& args) {
    ReadPXMStream(stream, bitmap, params, progress, args.paramsOnly);
}

void WritePXMCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress) {
    WritePXMStream(stream, bitmap, params, progress);
}

} // namespace sx
