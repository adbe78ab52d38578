/*
 * Decodes JPEG streams into 24-bit blue, green, red bitmaps and encodes bitmaps back, with the
 * library kept behind jpegglue. A read finds the start marker, copies the header's facts and
 * markers into the params, settles colour layout and scale, starts the decoder and then fills the
 * bitmap row by row. A write sets up the encoder from the same params, puts the kept markers
 * before the first row and sends the rows. Glue calls that return false become EPxImageError here,
 * while a stop through the progress record ends either direction with a plain return. The params
 * carry wishes in and results out, so the order in which they are read and overwritten matters.
 */
#include "io/codecs/jpeg/jpeg.h"

#include "io/codecutil.h"
#include "io/ioparams.h"
#include "io/codecs/jpeg/jpegglue.h"
#include "io/pixrows.h"

#include <cstdio>
// jpeglib.h needs stdio first; only its constants are used here.
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace sx {

namespace {

struct JpegJobDeleter {
    void operator()(jpegglue::Job* j) const { jpegglue::Destroy(j); }
};
using JpegJobPtr = std::unique_ptr<jpegglue::Job, JpegJobDeleter>;

// The message is copied into the exception before unwinding destroys the job that supplied it.
[[noreturn]] void JpegFail(const jpegglue::Job* job, const char* what) {
    throw EPxImageError(std::string(what) + ": " + jpegglue::Message(job));
}

// Every saved marker, but the leading JFIF header: the writer makes its own.
void KeepMarkers(const jpegglue::Job* job, TIOParamsVals& params) {
    // Cleared first because a read calls this more than once: each call rebuilds the list from the
    // job instead of adding duplicates.
    params.FJpegMarkers.clear();
    const int n = jpegglue::MarkerCount(job);
    for (int i = 0; i < n; ++i) {
        int code = 0;
        const uint8_t* data = nullptr;
        unsigned len = 0;
        if (!jpegglue::MarkerAt(job, i, code, data, len)) break;
        if (i == 0 && code == JPEG_APP0) continue;
        TIOMarker m;
        m.Type = code;
        // A marker without data is still kept, with an empty Data, so that a later write puts it
        // out again.
        if (data && len) m.Data.assign(data, data + len);
        params.FJpegMarkers.push_back(std::move(m));
    }
}

// Leaves the fields alone when there is no warning, which is why the reader zeroes them at its
// start. It is called again on the ways out of a read, as decoding rows can add warnings to those
// of the header.
void KeepWarnings(const jpegglue::Job* job, TIOParamsVals& params) {
    if (jpegglue::WarningCount(job) > 0) {
        params.FJpegWarningTot = jpegglue::WarningCount(job);
        params.FJpegWarningCode = jpegglue::LastWarningCode(job);
    }
}

// Leaving a read on an error: the markers and warnings seen so far are kept.
[[noreturn]] void FailRead(const jpegglue::Job* job, TIOParamsVals& params, const std::string& why) {
    KeepMarkers(job, params);
    KeepWarnings(job, params);
    throw EPxImageError("Error on reading JPEG: " + why);
}

// Setting 0 takes the strongest reduction that still covers the wished FWidth x FHeight. For 4000
// x 3000 and a wish of 800 x 600, 1/8 gives 500 x 375, too small, and 1/4 gives 1000 x 750, so the
// result is 4. With no wish, or one larger than the image, it is 1.
int ScaleDenominator(const TIOParamsVals& params, int imageW, int imageH) {
    switch (params.FJpegScale) {
    case 0:
        if (params.FWidth > 0 && params.FHeight > 0) {
            for (int k = 3; k >= 0; --k)
                if ((imageW >> k) >= params.FWidth && (imageH >> k) >= params.FHeight) return 1 << k;
        }
        return 1;
    case 2: return 2;
    case 3: return 4;
    case 4: return 8;
    default: return 1;
    }
}

} // namespace

int64_t FindJPEGStart(TStream& stream) {
    const int64_t pos = stream.Position();
    // 100 candidate positions and two bytes more, so that a marker starting at the last candidate,
    // offset 99, can still be compared whole. A shorter stream just ends the search earlier.
    uint8_t buf[102];
    const int64_t got = stream.Read(buf, sizeof buf);
    stream.SetPosition(pos);
    for (int64_t i = 0; i + 2 < got && i < 100; ++i)
        if (buf[i] == 0xFF && buf[i + 1] == 0xD8 && buf[i + 2] == 0xFF) return pos + i;
    return -1;
}

bool IsJPEGStream(TStream& stream) { return FindJPEGStart(stream) >= 0; }

// Inverted means that 255 is no ink, so each colour is its channel scaled by K. For 255, 128, 0
// with K 200, red is 200, green 128 * 200 / 255 = 100 and blue 0.
void InvertedCMYKToBGR(const uint8_t* cmyk, uint8_t* bgr, int count) {
    for (int i = 0; i < count; ++i, cmyk += 4, bgr += 3) {
        const int k = cmyk[3];
        bgr[2] = static_cast<uint8_t>(cmyk[0] * k / 255);
        bgr[1] = static_cast<uint8_t>(cmyk[1] * k / 255);
        bgr[0] = static_cast<uint8_t>(cmyk[2] * k / 255);
    }
}

// K is the brightest channel and the others are stretched to it. Red 200, green 100, blue 0 give K
// 200 and 255, 127, 0. Divisions round down, so the way back can lose a level: green returns as
// 99.
void BGRToInvertedCMYK(const uint8_t* bgr, uint8_t* cmyk, int count) {
    for (int i = 0; i < count; ++i, bgr += 3, cmyk += 4) {
        int k = std::max({bgr[0], bgr[1], bgr[2]});
        // Black would divide by zero; with K 1 the three channels are 0 and it still converts back
        // to black.
        if (k == 0) k = 1;
        cmyk[0] = static_cast<uint8_t>(bgr[2] * 255 / k);
        cmyk[1] = static_cast<uint8_t>(bgr[1] * 255 / k);
        cmyk[2] = static_cast<uint8_t>(bgr[0] * 255 / k);
        cmyk[3] = static_cast<uint8_t>(k);
    }
}

void ReadJPEGCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress,
                   const TPxReadArgs& args) {
    ReadJPEGStream(stream, nullptr, bitmap, params, progress, args, false);
}

void ReadJPEGStream(TStream& stream, TStream* tables, TPxBitmap& bitmap, TIOParamsVals& params,
                    TPxProgressRec& progress, const TPxReadArgs& args, bool forceRGB) {
    params.FJpegWarningTot = 0;
    params.FJpegWarningCode = 0;
    const int64_t start0 = stream.Position();
    const int64_t p = FindJPEGStart(stream);
    if (p < 0) throw EPxImageError("Not a JPEG file: no start of image marker");
    // From here on the markers describe this stream, also when it fails.
    params.FJpegMarkers.clear();
    stream.SetPosition(p);
    // args.size counts from the position at entry, so bytes skipped before the start marker come
    // off it: size 1000 with 10 skipped leaves 990. The floor of 0 keeps an overdrawn size from
    // turning into the -1 that stands for no size given.
    codec::TStreamReadCtx ctx{&stream, args.size > 0 ? std::max<int64_t>(args.size - (p - start0), 0) : -1};
    // Declared after ctx, so it is destroyed first and its pointer to ctx holds for its whole
    // life.
    JpegJobPtr job(jpegglue::DecompressCreate(codec::StreamReadCb, &ctx));
    if (!job) throw EPxImageError("Error on reading JPEG: out of memory");
    // The tables go into the same job ahead of the header, since the image's scans refer to them.
    // Their stream is read from its beginning and its position is not restored, so the image
    // stream itself must not be rewound this way.
    if (tables && tables != &stream) {
        tables->SetPosition(0);
        codec::TStreamReadCtx tctx{tables, -1};
        if (!jpegglue::ReadTables(job.get(), codec::StreamReadCb, &tctx))
            FailRead(job.get(), params, std::string("in the tables: ") + jpegglue::Message(job.get()));
    }
    jpegglue::HeaderInfo hi;
    if (!jpegglue::ReadHeader(job.get(), hi))
        FailRead(job.get(), params, jpegglue::SourceWasEmpty(job.get()) ? "the file is empty" : jpegglue::Message(job.get()));
    KeepMarkers(job.get(), params);
    KeepWarnings(job.get(), params);

    params.FBitsPerSample = 8;
    jpegglue::DecodeSetup ds;
    bool cmyk = false;
    // The FJpegColorSpace numbers are the ones WriteJPEGCodec understands, so a file read and
    // saved keeps its colour space. Gray is expanded to three equal bytes by the library, and YCCK
    // comes out as CMYK, leaving one conversion to do here.
    switch (hi.colorSpace) {
    case JCS_GRAYSCALE: params.FJpegColorSpace = 1; params.FSamplesPerPixel = 1; ds.outColorSpace = JCS_EXT_BGR; break;
    case JCS_RGB: params.FJpegColorSpace = 0; params.FSamplesPerPixel = 3; ds.outColorSpace = JCS_EXT_BGR; break;
    case JCS_YCbCr: params.FJpegColorSpace = 2; params.FSamplesPerPixel = 3; ds.outColorSpace = JCS_EXT_BGR; break;
    case JCS_CMYK: params.FJpegColorSpace = 3; params.FSamplesPerPixel = 4; ds.outColorSpace = JCS_CMYK; cmyk = true; break;
    case JCS_YCCK: params.FJpegColorSpace = 4; params.FSamplesPerPixel = 4; ds.outColorSpace = JCS_CMYK; cmyk = true; break;
    default: break;
    }
    if (forceRGB && hi.components == 3) {
        // Samples stored as RGB: no colour conversion, straight into blue, green, red.
        ds.inColorSpace = JCS_RGB;
        ds.outColorSpace = JCS_EXT_BGR;
        cmyk = false;
    }
    ds.dctMethod = params.FJpegDCTMethod <= 2 ? params.FJpegDCTMethod : -1;
    // A density of 1 x 1 does not count as real, which lets ReadJPEGExtras put the EXIF resolution
    // in its place.
    params.FJpegHasDensity = hi.hasJFIF && !(hi.xDensity == 1 && hi.yDensity == 1);
    // Without a JFIF header (camera files, our RGB and CMYK output) the file
    // has no resolution: the screen's, as for other formats, rather than the
    // library's 1 x 1 (a print a hundred times too large) or the last file's.
    if (!hi.hasJFIF) {
        params.FDpiX = ScreenDpiX;
        params.FDpiY = ScreenDpiY;
    } else if (hi.densityUnit == 0 || hi.densityUnit == 1) {
        params.FDpiX = hi.xDensity;
        params.FDpiY = hi.yDensity;
    } else if (hi.densityUnit == 2) {
        // Dots per centimetre become dots per inch, rounded down: 118 gives 299.
        params.FDpiX = static_cast<int>(hi.xDensity * 2.54);
        params.FDpiY = static_cast<int>(hi.yDensity * 2.54);
    }
    params.FColorMap.clear();
    params.FColorMapCount = 0;
    params.FJpegProgressive = hi.progressive;
    params.FOriginalWidth = hi.width;
    params.FOriginalHeight = hi.height;
    // Must run before FWidth and FHeight are overwritten below: until then they hold the caller's
    // wished size, afterwards the decoded one.
    ds.scaleDenom = ScaleDenominator(params, hi.width, hi.height);
    params.FJpegScaleDenom = ds.scaleDenom;
    // The decoder's own buffers grow with the image (whole frames when progressive).
    codec::CheckImageSize(hi.width, hi.height, 32, "JPEG");

    // A file of several scans is read whole before its first row: that reading
    // takes the first half of the progress, and hears a stop.
    struct TInput {
        TPxProgressRec& progress;
        bool seen = false;
    } input{progress};
    jpegglue::SetInputSteps(
        job.get(),
        [](void* ctx, double done) {
            // A fraction of 0.4 is reported as 20 percent. Returning false makes StartDecompress
            // fail, and Stopped then tells this from a real error.
            auto& in = *static_cast<TInput*>(ctx);
            in.seen = true;
            codec::Report(in.progress, static_cast<int>(done * 50));
            return !codec::Aborted(in.progress);
        },
        &input);
    if (!jpegglue::StartDecompress(job.get(), ds)) {
        // A stop is no error: the read returns before the bitmap is allocated, with the header's
        // markers already kept.
        if (jpegglue::Stopped(job.get())) {
            KeepWarnings(job.get(), params);
            return;
        }
        FailRead(job.get(), params, jpegglue::Message(job.get()));
    }
    params.FWidth = ds.outWidth;
    params.FHeight = ds.outHeight;
    // Starting a file of several scans reads on through it and may meet further markers, so the
    // list is built anew.
    KeepMarkers(job.get(), params);
    // Gray and colour come out 3 bytes a pixel, CMYK 4; any other layout would
    // not fit the rows, so it is refused before a row is read, for a
    // parameter read too.
    const int outBytes = cmyk ? 4 : 3;
    if (ds.outComponents != outBytes)
        FailRead(job.get(), params,
                 "unsupported number of colour components (" + std::to_string(ds.outComponents) + ")");
    // Only here, because the output size is known once the decoder has started. For a file of
    // several scans even this reading goes through the whole input.
    if (args.paramsOnly) {
        KeepWarnings(job.get(), params);
        return;
    }

    const int w = ds.outWidth, h = ds.outHeight;
    codec::AllocateChecked(bitmap, w, h, Pixel24RGB, "JPEG");
    codec::UnwrittenRows unwritten(bitmap);
    const size_t pad = static_cast<size_t>(bitmap.GetRowLen()) - static_cast<size_t>(w) * 3;
    int y = 0;
    // Four bytes a pixel would overrun the bitmap's row, so CMYK is decoded here and converted
    // afterwards.
    std::vector<uint8_t> buf(cmyk ? static_cast<size_t>(w) * 4 : 0);
    // With the first half spent on input, 200 rows count 0.25 percent each, and row 100 reports 50
    // + 25 = 75.
    const int base = input.seen ? 50 : 0;
    progress.Per1 = (100.0 - base) / h;
    progress.Val = 0;
    bool failed = false;
    while (jpegglue::OutputScanline(job.get()) < h) {
        uint8_t* row = bitmap.Scanline(y);
        int got = 0;
        if (!jpegglue::ReadScanline(job.get(), cmyk ? buf.data() : row, got)) {
            failed = true;
            break;
        }
        if (got <= 0) break;
        if (cmyk) InvertedCMYKToBGR(buf.data(), row, w);
        // The decoder fills only w * 3 bytes, so the rest of the row is zeroed to leave no stray
        // memory in the bitmap.
        if (pad) std::memset(row + static_cast<size_t>(w) * 3, 0, pad);
        y += got;
        unwritten.next = y;
        progress.Val += got;
        codec::Report(progress, base + static_cast<int>(progress.Val * progress.Per1));
        if (codec::Aborted(progress)) break;
    }
    if (failed) FailRead(job.get(), params, jpegglue::Message(job.get()));
    // Reached by a stop or by a decoder that gave no more rows without failing; both leave a
    // partial picture marked as aborted. A stop heard after the last row finds y equal to h and
    // the read completes.
    if (y < h) {
        codec::SetAborting(progress);
        KeepWarnings(job.get(), params);
        return;
    }
    jpegglue::FinishDecompress(job.get()); // trailing damage does not matter now
    KeepWarnings(job.get(), params);
}

// Failures of the encoder mark the progress as aborting before they throw. A stop returns without
// finishing the file, so the stream then holds at most part of one.
void WriteJPEGCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress) {
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    if (w <= 0 || h <= 0) throw EPxImageError("Error on creating JPEG: the image is empty");
    if (w > JPEG_MAX_DIMENSION || h > JPEG_MAX_DIMENSION)
        throw EPxImageError("Error on creating JPEG: the image is too large for the format");
    jpegglue::EncodeSetup es;
    es.width = w;
    es.height = h;
    es.inComponents = 3;
    es.inColorSpace = JCS_EXT_BGR;
    bool cmyk = false;
    switch (params.FJpegColorSpace) {
    case 1: es.colorSpace = JCS_GRAYSCALE; break;
    case 2: es.colorSpace = JCS_YCbCr; break;
    case 3: es.colorSpace = JCS_CMYK; cmyk = true; break;
    case 4: es.colorSpace = JCS_YCCK; cmyk = true; break;
    default: es.colorSpace = JCS_RGB; break;
    }
    if (cmyk) {
        es.inComponents = 4;
        es.inColorSpace = JCS_CMYK;
    }
    // A density of 0 means none is set and takes the screen's; the upper bound is what the 16-bit
    // JFIF field can hold.
    es.dpiX = std::clamp(params.FDpiX != 0 ? params.FDpiX : ScreenDpiX, 0, 65535);
    es.dpiY = std::clamp(params.FDpiY != 0 ? params.FDpiY : ScreenDpiY, 0, 65535);
    es.dctMethod = params.FJpegDCTMethod <= 2 ? params.FJpegDCTMethod : -1;
    es.optimize = params.FJpegOptimalHuffman;
    es.smoothing = std::clamp(params.FJpegSmooth, 0, 100);
    es.quality = std::clamp(params.FJpegQuality, 0, 100);
    es.progressive = params.FJpegProgressive;

    codec::TStreamWriteCtx ctx{&stream, &progress};
    JpegJobPtr job(jpegglue::CompressCreate(codec::StreamWriteCb, &ctx));
    if (!job) throw EPxImageError("Error on creating JPEG: out of memory");
    if (codec::Aborted(progress)) return;
    if (!jpegglue::StartCompress(job.get(), es)) {
        codec::SetAborting(progress);
        JpegFail(job.get(), "Error on creating JPEG");
    }
    // The library accepts markers only between the start of compression and the first row.
    for (const TIOMarker& m : params.FJpegMarkers) {
        // A segment's 16-bit length counts its own two bytes, hence 65535 - 2. A longer marker is
        // left out and the write goes on.
        if (m.Data.size() > 65533) continue; // cannot be one marker segment
        if (!jpegglue::WriteMarker(job.get(), m.Type, m.Data.data(), static_cast<unsigned>(m.Data.size()))) {
            codec::SetAborting(progress);
            JpegFail(job.get(), "Error on creating JPEG");
        }
    }
    // Only a 24-bit bitmap that needs no CMYK can hand its rows over untouched; others pass
    // through bgr, and for CMYK through buf as well.
    const bool direct = bitmap.GetPixelFormat() == Pixel24RGB && !cmyk;
    std::vector<uint8_t> bgr(direct ? 0 : static_cast<size_t>(w) * 3);
    std::vector<uint8_t> buf(cmyk ? static_cast<size_t>(w) * 4 : 0);
    progress.Per1 = 100.0 / h;
    progress.Val = 0;
    // The library's count ends the loop and y picks the bitmap row; the two stay level because
    // each pass writes one row.
    for (int y = 0; jpegglue::NextScanline(job.get()) < h; ++y) {
        const uint8_t* row;
        if (direct) {
            row = bitmap.Scanline(y);
        } else {
            codec::GetRowBGR(bitmap, y, bgr.data());
            row = bgr.data();
            if (cmyk) {
                BGRToInvertedCMYK(bgr.data(), buf.data(), w);
                row = buf.data();
            }
        }
        if (!jpegglue::WriteScanline(job.get(), row)) {
            codec::SetAborting(progress);
            JpegFail(job.get(), "Error on creating JPEG");
        }
        ++progress.Val;
        codec::Report(progress, static_cast<int>(progress.Val * progress.Per1));
        if (codec::Aborted(progress)) return;
    }
    // Ending the file can still write much of it, as progressive and optimised output is held back
    // until now, so a failure here counts as much as one in a row.
    if (!jpegglue::FinishCompress(job.get())) {
        codec::SetAborting(progress);
        JpegFail(job.get(), "Error on creating JPEG");
    }
}

} // namespace sx
