/*
 * Reads PNG data from a stream into a bitmap and writes a bitmap out as PNG, with the pngglue
 * layer making the libpng calls. The reader first turns the header into caller-visible parameters,
 * then decodes row by row over one or more interlace passes, keeping colour in the bitmap and
 * alpha in its separate mask. The writer first picks a colour type from the requested depth, the
 * image and its mask, then builds each row in that layout. In both directions the header call
 * comes before the rows, since it sets the number of passes, and every pass goes through all the
 * rows. Library failures become EPxImageError, while a stop requested through the progress record
 * ends the work without an exception.
 */
#include "io/codecs/png/png.h"

#include "io/codecutil.h"
#include "io/ioparams.h"
#include "io/pixrows.h"
#include "io/quant/quantizer.h"
#include "io/codecs/png/pngglue.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace sx {

namespace {

// Lets unique_ptr release the job through pngglue, so an exception thrown halfway through a read
// or write still frees the libpng structures.
struct PngJobDeleter {
    void operator()(pngglue::Job* j) const { pngglue::Destroy(j); }
};
using PngJobPtr = std::unique_ptr<pngglue::Job, PngJobDeleter>;

// Must run while the job still exists, because the message text lives inside it; the string is
// built before unwinding destroys the job.
[[noreturn]] void PngFail(const pngglue::Job* job, const char* what) {
    throw EPxImageError(std::string(what) + ": " + pngglue::Message(job));
}

// A sample at the image's bit depth as 8 bits.
uint8_t To8Bits(uint16_t v, int depth) {
    // The high byte is kept, which matches how ReadHeader has 16-bit pixels stripped, so the
    // background and the pixels agree.
    if (depth >= 16) return static_cast<uint8_t>(v >> 8);
    if (depth >= 8) return static_cast<uint8_t>(v);
    const int top = (1 << depth) - 1;
    // Stretches the depth's range to 0..255: at depth 2 the top is 3, so 2 becomes 2 * 255 / 3 =
    // 170 and 3 becomes 255. A value above the top is clamped first, so the result always fits a
    // byte.
    return static_cast<uint8_t>(std::min<int>(v, top) * 255 / top);
}

// The file's background colour (bKGD); nothing when it has none or names a
// palette entry it does not have.
std::optional<TRGBTriple> FileBackground(const pngglue::ReadInfo& ri) {
    if (!ri.hasBkgd) return std::nullopt;
    if (ri.colorType == PNG_COLOR_TYPE_PALETTE) {
        if (ri.bkIndex >= ri.paletteCount) return std::nullopt;
        // The palette is stored red first and TRGBTriple blue first, hence the reversed indices.
        const uint8_t* c = ri.palette + 3 * ri.bkIndex;
        return TRGBTriple{c[2], c[1], c[0]};
    }
    // Palette images have been dealt with above, so the colour bit here means RGB with or without
    // alpha.
    if (ri.colorType & PNG_COLOR_MASK_COLOR)
        return TRGBTriple{To8Bits(ri.bkB, ri.bitDepth), To8Bits(ri.bkG, ri.bitDepth), To8Bits(ri.bkR, ri.bitDepth)};
    const uint8_t g = To8Bits(ri.bkGray, ri.bitDepth);
    return TRGBTriple{g, g, g};
}

// Blends every pixel onto the background by its alpha (as libpng composites
// 8-bit samples) and drops the alpha channel.
void CompositeOnto(TPxBitmap& bitmap, const TRGBTriple& bk) {
    TPxBitmap* mask = bitmap.GetAlphaChannel();
    const uint8_t bg[3] = {bk.rgbtBlue, bk.rgbtGreen, bk.rgbtRed};
    for (int y = 0; y < bitmap.GetHeight(); ++y) {
        uint8_t* row = bitmap.Scanline(y);
        const uint8_t* m = mask->Scanline(y);
        for (int x = 0; x < bitmap.GetWidth(); ++x)
            for (int c = 0; c < 3; ++c) {
                // Adding 128 and folding in the high byte divides by 255 with rounding, without a
                // division. With colour 200, alpha 128 and background 0, t is 25728, t >> 8 is
                // 100, and 25828 >> 8 gives 100. Alpha 255 returns the pixel unchanged and alpha 0
                // the background.
                const unsigned t = unsigned(row[3 * x + c]) * m[x] + unsigned(bg[c]) * (255u - m[x]) + 128u;
                row[3 * x + c] = static_cast<uint8_t>((t + (t >> 8)) >> 8);
            }
    }
    bitmap.RemoveAlphaChannel();
}

} // namespace

// The first four signature bytes decide; a damaged rest of the signature is
// the reader's to report.
bool IsPNGStream(TStream& stream) {
    uint8_t sig[8];
    const int64_t pos = stream.Position();
    const int64_t got = stream.Read(sig, 8);
    // The position is put back whatever was read, so the probe leaves the stream as it found it
    // for the next one or for the reader.
    stream.SetPosition(pos);
    return got >= 4 && pngglue::HasSignature(sig, static_cast<size_t>(got));
}

void ReadPNGCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress,
                  const TPxReadArgs& args) {
    // Declared before the job because the job keeps a pointer to it; locals are destroyed in
    // reverse order, so the context outlives its user.
    codec::TStreamReadCtx ctx{&stream, args.size > 0 ? args.size : -1};
    PngJobPtr job(pngglue::ReadCreate(codec::StreamReadCb, &ctx));
    if (!job) throw EPxImageError("Error on reading PNG: out of memory");
    pngglue::ReadInfo ri;
    if (!pngglue::ReadHeader(job.get(), ri)) PngFail(job.get(), "Error on reading PNG");

    // Indexed by PNG colour type: gray 1, RGB 3, palette 1, gray with alpha 2, RGB with alpha 4.
    // Types 1 and 5 do not exist and hold 0.
    static const int samples[7] = {1, 0, 3, 1, 2, 0, 4};
    params.FWidth = static_cast<int>(ri.width);
    params.FHeight = static_cast<int>(ri.height);
    // Depth and sample count describe the file, not the bitmap: a 16-bit file reports 16 here
    // although its pixels are delivered as 8 bits.
    params.FBitsPerSample = ri.bitDepth;
    params.FSamplesPerPixel = ri.colorType >= 0 && ri.colorType < 7 ? samples[ri.colorType] : 3;
    params.FDpiX = params.FDpiY = 0;
    if (ri.hasPhys && ri.physUnit == PNG_RESOLUTION_METER) {
        // Pixels per metre to dots per inch: 2835 gives 28.35 * 2.54 = 72.009, rounded to 72.
        params.FDpiX = static_cast<int>(std::lround(ri.physX / 100.0 * 2.54));
        params.FDpiY = static_cast<int>(std::lround(ri.physY / 100.0 * 2.54));
    }
    // Covers a missing pHYs chunk, an unknown unit and a density that rounds to 0; each axis falls
    // back on its own.
    if (params.FDpiX == 0) params.FDpiX = ScreenDpiX;
    if (params.FDpiY == 0) params.FDpiY = ScreenDpiY;
    params.FColorMap.clear();
    params.FColorMapCount = 0;
    for (int i = 0; i < ri.paletteCount; ++i)
        params.FColorMap.push_back(TRGBTriple{ri.palette[3 * i + 2], ri.palette[3 * i + 1], ri.palette[3 * i]});
    params.FColorMapCount = ri.paletteCount;
    params.FPNGInterlaced = ri.interlaced;
    // Without a bKGD chunk the colour the caller put there stays.
    if (auto bk = FileBackground(ri)) params.FPNGBackground = *bk;
    // Everything the caller can ask about the file is set by now, and the bitmap has not been
    // touched.
    if (args.paramsOnly) return;

    // ReadHeader expands all other gray images to three channels, so a single channel can only
    // mean packed 1-bit black and white.
    const bool packed = ri.channels == 1;
    if (!packed && ri.channels != 3 && ri.channels != 4)
        throw EPxImageError("Error on reading PNG: unsupported channel layout");
    codec::AllocateCleared(bitmap, params.FWidth, params.FHeight, packed ? Pixel1Bit : Pixel24RGB, "PNG");
    const int w = params.FWidth, h = params.FHeight;
    const bool alpha = ri.channels == 4;
    TPxBitmap* mask = nullptr;
    if (alpha) {
        mask = bitmap.GetAlphaChannel();
        // Starts out opaque, so rows that a failed read never reaches are not treated as
        // transparent.
        mask->Fill(255);
        mask->SetFull(false);
    }
    // Each pass adds its pixels to the row as the earlier passes left it, so
    // the bitmap itself holds the image between passes and an error in a
    // later pass keeps what the earlier ones delivered.
    const size_t rowBytes = ri.rowBytes;
    // Without alpha the library writes straight into the scanline, so a row longer than the
    // scanline would run past its end. Rows with alpha go through buf, which is sized from
    // rowBytes itself.
    if (!alpha && rowBytes > static_cast<size_t>(bitmap.GetRowLen()))
        throw EPxImageError("Error on reading PNG: unexpected row size");
    std::vector<uint8_t> buf(alpha ? rowBytes : 0);
    // Progress counts rows over all passes: 100 rows in 7 passes make 700 steps of 1/7 percent.
    progress.Per1 = 100.0 / (static_cast<double>(h) * ri.passes);
    progress.Val = 0;
    bool failed = false, stopped = false;
    for (int pass = 0; pass < ri.passes && !failed && !stopped; ++pass) {
        for (int y = 0; y < h; ++y) {
            uint8_t* dst = bitmap.Scanline(y);
            if (!alpha) {
                failed = !pngglue::ReadRow(job.get(), dst);
            } else if (ri.interlaced && !PNG_ROW_IN_INTERLACE_PASS(y, pass)) {
                // Not a row of this pass: the library leaves it alone.
                failed = !pngglue::ReadRow(job.get(), buf.data());
            } else {
                uint8_t* m = mask->Scanline(y);
                uint8_t* row = buf.data();
                // The library fills in only this pass's pixels, and buf still holds some other
                // row. The row is therefore rebuilt from bitmap and mask first, otherwise copying
                // it back would overwrite earlier passes with foreign pixels.
                if (ri.interlaced) {
                    for (int x = 0; x < w; ++x) {
                        row[4 * x] = dst[3 * x];
                        row[4 * x + 1] = dst[3 * x + 1];
                        row[4 * x + 2] = dst[3 * x + 2];
                        row[4 * x + 3] = m[x];
                    }
                }
                failed = !pngglue::ReadRow(job.get(), row);
                // After a failure nothing is copied back, so the bitmap row stays as the earlier
                // passes left it.
                if (!failed) {
                    for (int x = 0; x < w; ++x) {
                        dst[3 * x] = row[4 * x];
                        dst[3 * x + 1] = row[4 * x + 1];
                        dst[3 * x + 2] = row[4 * x + 2];
                        m[x] = row[4 * x + 3];
                    }
                }
            }
            if (failed) break;
            ++progress.Val;
            codec::Report(progress, static_cast<int>(std::lround(progress.Val * progress.Per1)));
            if (codec::Aborted(progress)) {
                stopped = true;
                break;
            }
        }
    }
    // Compositing waits for the end: until then the alpha channel keeps each
    // pixel's own colour and alpha, which a later interlaced pass adds to. A
    // stopped read's picture is incomplete anyway: a pass over the whole of
    // it would only delay the stop.
    if (alpha && args.compositeAlpha) {
        if (stopped) bitmap.RemoveAlphaChannel();
        else CompositeOnto(bitmap, params.FPNGBackground);
    }
    // Thrown only after compositing, so the caller's bitmap holds the rows decoded so far in their
    // final form.
    if (failed) PngFail(job.get(), "Error on reading PNG");
    if (stopped) return;
    // A damaged tail after the last row costs nothing: the pixels are complete.
    pngglue::ReadEnd(job.get());
}

void WritePNGCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress) {
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    if (w <= 0 || h <= 0) throw EPxImageError("Error on creating PNG: the image is empty");
    TPxBitmap* alphaSrc = bitmap.HasAlphaChannel() ? bitmap.GetAlphaChannel() : nullptr;
    // A mask that is marked full or differs in size from the image is ignored, and the image is
    // written as opaque.
    const bool useAlpha = alphaSrc && !alphaSrc->GetFull() && alphaSrc->GetWidth() == w && alphaSrc->GetHeight() == h;

    pngglue::WriteInfo wi;
    wi.width = static_cast<uint32_t>(w);
    wi.height = static_cast<uint32_t>(h);
    wi.interlaced = params.FPNGInterlaced;
    wi.compression = std::clamp(params.FPNGCompression, 0, 9);
    // These are libpng filter masks; any setting other than 0, 1 or 2 becomes -1, which leaves the
    // choice to the library.
    wi.filter = params.FPNGFilter == 0 ? PNG_FILTER_NONE : params.FPNGFilter == 1 ? PNG_FILTER_SUB
              : params.FPNGFilter == 2 ? PNG_FILTER_PAETH : -1;
    // Dots per inch to pixels per metre: 72 gives 2834.6, rounded to 2835, which the reader turns
    // back into 72. A negative density is written as 0, which the reader replaces with the
    // screen's.
    wi.physX = static_cast<uint32_t>(std::lround(std::max(params.FDpiX, 0) * 100 / 2.54));
    wi.physY = static_cast<uint32_t>(std::lround(std::max(params.FDpiY, 0) * 100 / 2.54));
    const TRGBTriple bk = params.FPNGBackground;

    std::optional<codec::OneBitSource> one;
    std::unique_ptr<TPxQuantizer> mapper;
    // Declared out here because wi.palette points into it until WriteHeader has run.
    std::vector<uint8_t> pal;
    enum { Gray1, Gray8, GrayAlpha, Palette, RGB, RGBA } kind;
    const int bkGray = codec::TripleGray(bk.rgbtRed, bk.rgbtGreen, bk.rgbtBlue);
    // The depth asked for decides, not the bitmap's: a 1-bit bitmap saved at
    // 8 bits goes out as 8-bit gray or RGB, read through GetRowBGR.
    if (params.FBitsPerSample == 1) {
        kind = Gray1;
        one.emplace(bitmap, true);
        wi.colorType = PNG_COLOR_TYPE_GRAY;
        wi.bitDepth = 1;
        wi.hasBkgd = true;
        // WriteHeader takes the gray background from bkR, so the level goes there, here cut to
        // black or white at 128. Alpha is not written in this form.
        wi.bkR = bkGray >= 128 ? 1 : 0;
    } else if (params.FSamplesPerPixel == 1 && params.FBitsPerSample >= 8 && codec::IsGrayImage(bitmap)) {
        // A gray image keeps every level: a palette (at most 255 entries
        // besides the background) cannot hold 256 of them.
        kind = useAlpha ? GrayAlpha : Gray8;
        wi.colorType = useAlpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY;
        wi.bitDepth = 8;
        wi.hasBkgd = true;
        wi.bkR = static_cast<uint16_t>(bkGray);
    } else if (params.FSamplesPerPixel == 1) {
        kind = Palette;
        // The cap of 255 leaves room for the background in entry 0: 8 bits give 255 + 1 = 256
        // entries, 4 bits give 16 + 1 = 17. Since 17 no longer fits 4 bits, the file depth is 8
        // for every palette size.
        const int n = std::min(1 << std::clamp(params.FBitsPerSample, 1, 8), 255);
        std::vector<TRGBTriple> p(n);
        mapper = std::make_unique<TPxQuantizer>(bitmap, p.data(), 255, n, -1, 0);
        pal = {bk.rgbtRed, bk.rgbtGreen, bk.rgbtBlue};
        for (const auto& t : p) {
            pal.push_back(t.rgbtRed);
            pal.push_back(t.rgbtGreen);
            pal.push_back(t.rgbtBlue);
        }
        wi.colorType = PNG_COLOR_TYPE_PALETTE;
        wi.bitDepth = 8;
        // Taken after the last push_back, as growing the vector could move its data.
        wi.palette = pal.data();
        wi.paletteCount = static_cast<int>(pal.size() / 3);
        wi.trnsIndex0 = useAlpha;
        wi.hasBkgd = true;
        wi.bkIndex = 0; // entry 0 is the background colour itself
    } else {
        kind = useAlpha ? RGBA : RGB;
        wi.colorType = useAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
        wi.bitDepth = 8;
        wi.hasBkgd = true;
        wi.bkR = bk.rgbtRed;
        wi.bkG = bk.rgbtGreen;
        wi.bkB = bk.rgbtBlue;
    }

    codec::TStreamWriteCtx ctx{&stream, &progress};
    PngJobPtr job(pngglue::WriteCreate(codec::StreamWriteCb, &ctx));
    if (!job) throw EPxImageError("Error on creating PNG: out of memory");
    if (!pngglue::WriteHeader(job.get(), wi)) {
        // A stop request can surface as a failed library call, so it is checked before the failure
        // is reported as an error.
        if (codec::Aborted(progress)) return;
        PngFail(job.get(), "Error on creating PNG");
    }
    // Wide enough for the largest layout, four bytes a pixel; the other kinds use only the front
    // part.
    std::vector<uint8_t> row(static_cast<size_t>(w) * 4 + 8);
    std::vector<uint8_t> bgr(static_cast<size_t>(w) * 3);
    // The pass count is valid only after WriteHeader has filled it in.
    progress.Per1 = 100.0 / (static_cast<double>(h) * wi.passes);
    progress.Val = 0;
    for (int pass = 0; pass < wi.passes; ++pass) {
        for (int y = 0; y < h; ++y) {
            const uint8_t* out = nullptr;
            switch (kind) {
            case Gray1:
                out = one->Row(y);
                break;
            case Gray8:
            case GrayAlpha: {
                codec::GetRowBGR(bitmap, y, bgr.data());
                const uint8_t* m = kind == GrayAlpha ? alphaSrc->Scanline(y) : nullptr;
                const int step = m ? 2 : 1;
                for (int x = 0; x < w; ++x) {
                    // IsGrayImage has established that the three channels are equal, so the blue
                    // byte serves as the gray level.
                    row[step * x] = bgr[3 * x];
                    if (m) row[2 * x + 1] = m[x];
                }
                out = row.data();
                break;
            }
            case RGB:
                codec::GetRowBGR(bitmap, y, bgr.data());
                // Goes out blue first as it is; wi.bgr, true by default, has the library swap the
                // order.
                out = bgr.data();
                break;
            case RGBA: {
                codec::GetRowBGR(bitmap, y, bgr.data());
                const uint8_t* m = alphaSrc->Scanline(y);
                for (int x = 0; x < w; ++x) {
                    row[4 * x] = bgr[3 * x];
                    row[4 * x + 1] = bgr[3 * x + 1];
                    row[4 * x + 2] = bgr[3 * x + 2];
                    row[4 * x + 3] = m[x];
                }
                out = row.data();
                break;
            }
            case Palette: {
                codec::GetRowBGR(bitmap, y, bgr.data());
                const uint8_t* m = useAlpha ? alphaSrc->Scanline(y) : nullptr;
                // A pixel that is not fully opaque, even at alpha 254, becomes the transparent
                // entry 0. The others are shifted by one to skip that entry, so mapper colour 0 is
                // written as index 1.
                for (int x = 0; x < w; ++x)
                    row[x] = m && m[x] != 255 ? 0
                             : static_cast<uint8_t>(
                                   mapper->ColorToIndex(reinterpret_cast<const TRGBTriple*>(bgr.data())[x]) + 1);
                out = row.data();
                break;
            }
            }
            if (!pngglue::WriteRow(job.get(), out)) {
                if (codec::Aborted(progress)) return;
                PngFail(job.get(), "Error on creating PNG");
            }
            ++progress.Val;
            codec::Report(progress, static_cast<int>(std::lround(progress.Val * progress.Per1)));
            if (codec::Aborted(progress)) return;
        }
    }
    // Writes what remains after the last row, so a failure here means an incomplete file and is
    // reported, unless a stop was requested.
    if (!pngglue::WriteEnd(job.get()) && !codec::Aborted(progress)) PngFail(job.get(), "Error on creating PNG");
}

} // namespace sx
