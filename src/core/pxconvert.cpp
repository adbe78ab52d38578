/*
 * Converts images between the pixel formats and copies pixels to and from platform bitmaps and
 * masks. A conversion moves the old contents aside, allocates the target format and lets
 * ConvertRows fill it row by row, while 1-bit targets go to the dither or threshold routine. A
 * bitmap that lives in a platform bitmap is converted in a plain work copy, which StoreResult then
 * writes back. The quantizer factory is one shared object, and it has to be installed before a
 * 24-bit image can become an 8-bit palette image.
 */
#include "core/pxconvert.h"

#include "core/pxbitmap.h"
#include "core/colour/reduce.h"
#include "core/pxhelpers.h"
#include "core/pxmask.h"
#include "core/pxprogress.h"
#include "core/tbitmap.h"
#include "platform/exceptions.h"
#include "platform/forksafe.h"

#include <cstring>
#include <string>
#include <vector>

namespace sx {

namespace {

TPxQuantizerFactory& QuantizerFactory() {
    // constinit makes the holder itself constant-initialised, so it is ready before any dynamic
    // initialiser runs. The result is a reference: SetPxQuantizerFactory assigns through it and
    // the other functions read the same object.
    constinit static TMadeOnce<TPxQuantizerFactory> factory;
    return factory.Get();
}

const char* FormatName(TPxBitmapPixelFormat format) {
    switch (format) {
    case PixelNone: return "none";
    case Pixel1Bit: return "1-bit";
    case Pixel8Palette: return "8-bit palette";
    case Pixel8Gray: return "8-bit gray";
    case Pixel16Gray: return "16-bit gray";
    case Pixel24RGB: return "24-bit RGB";
    }
    // Reached for values outside the enumeration. ConvertPixelFormat refuses such values through
    // RefuseConversion, which still needs a name for its message.
    return "unknown";
}

[[noreturn]] void RefuseConversion(TPxBitmapPixelFormat format, const std::string& why) {
    throw EInvalidOperation(std::string("Cannot convert the image to ") + FormatName(format) + ": " + why);
}

// Low byte first, whatever the byte order of the machine: the bytes 0x34, 0x12 read as 0x1234. x
// counts pixels, not bytes. PutWord is the inverse for values 0 to 65535.
inline int Word(const uint8_t* row, int x) { return row[2 * x] | (row[2 * x + 1] << 8); }
inline void PutWord(uint8_t* row, int x, int v) {
    row[2 * x] = static_cast<uint8_t>(v);
    row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
}

// Makes index and gray level equal, so gray bytes can serve as palette indexes unchanged. The
// palette must have room for 256 entries.
void GrayRamp(TRGBTriple* palette) {
    for (int i = 0; i < 256; ++i) palette[i] = CreateRGB(uint8_t(i), uint8_t(i), uint8_t(i));
}

// Padding bytes past the pixels of a row are cleared, so that nothing of a
// converted image is left as allocated.
void ClearTail(uint8_t* row, int used, int rowLen) {
    if (rowLen > used) std::memset(row + used, 0, static_cast<size_t>(rowLen - used));
}

// Converts every row of src (any format but the target) into dst, which is
// allocated in the target format at src's size.
void ConvertRows(TPxBitmap& src, TPxBitmap& dst, uint8_t bwConversion) {
    const TPxBitmapPixelFormat from = src.GetPixelFormat(), to = dst.GetPixelFormat();
    const int width = src.GetWidth(), height = src.GetHeight(), rowLen = dst.GetRowLen();
    TRGBTriple* dpal = dst.GetPalette();
    const TRGBTriple* spal = src.GetPalette();
    // Entries not set below stay black. The 1-bit case relies on this, as it writes only entry 1.
    // A format without a palette gives a null dpal.
    if (dpal) std::memset(dpal, 0, sizeof(TRGBTriple) * static_cast<size_t>(dst.GetPaletteCount()));

    if (from == PixelNone) { // nothing to convert from: black
        for (int y = 0; y < height; ++y) std::memset(dst.GetScanline(y), 0, static_cast<size_t>(rowLen));
        return;
    }
    // Both routines fill the whole of dst, so the row loop is not used. The threshold -1 stands
    // for the gray of the mean colour. ConvertPixelFormat refuses settings above 1, so the dither
    // branch is taken for 0.
    if (to == Pixel1Bit) {
        TPxProgressRec none;
        if (bwConversion == 1) BWThresholdConvert(src, dst, -1, none);
        else OrderedDitherConvert(src, dst, none);
        return;
    }

    // Declared outside the row loop because the quantizer is built once from the whole image and
    // then asked for the index of each 24-bit pixel.
    std::unique_ptr<TPxQuantizerBase> quantizer;
    if (to == Pixel8Palette) {
        if (from == Pixel1Bit) {
            dpal[1] = CreateRGB(255, 255, 255);
        } else if (from == Pixel24RGB) {
            std::vector<TRGBTriple> pal(256, TRGBTriple{0, 0, 0});
            quantizer = NewPxQuantizer(src, pal.data(), 255, 256, -1, 0);
            std::memcpy(dpal, pal.data(), sizeof(TRGBTriple) * 256);
        } else {
            // The two gray sources: 8-bit values become indexes as they are, 16-bit values by
            // their high byte.
            GrayRamp(dpal);
        }
    }

    for (int y = 0; y < height; ++y) {
        const uint8_t* in = src.Scanline<uint8_t>(y);
        uint8_t* out = dst.Scanline<uint8_t>(y);
        TRGBTriple* out24 = reinterpret_cast<TRGBTriple*>(out);
        const TRGBTriple* in24 = reinterpret_cast<const TRGBTriple*>(in);
        // Number of bytes in a row that hold pixels, raised below for the wider formats. ClearTail
        // zeroes from there up to rowLen: three 24-bit pixels use 9 bytes, and the rest of the row
        // is cleared.
        int used = width;
        switch (to) {
        case Pixel8Palette:
            switch (from) {
            case Pixel1Bit: for (int x = 0; x < width; ++x) out[x] = GetBit(in, x) ? 1 : 0; break;
            case Pixel8Gray: std::memcpy(out, in, static_cast<size_t>(width)); break;
            case Pixel16Gray: for (int x = 0; x < width; ++x) out[x] = static_cast<uint8_t>(Word(in, x) >> 8); break;
            case Pixel24RGB:
                // The index is clamped to 0-255 before the cast, so a result outside that range
                // cannot wrap round to an unrelated entry.
                for (int x = 0; x < width; ++x)
                    out[x] = static_cast<uint8_t>(ClampByte(quantizer->ColorToIndex(TripleToPacked(in24[x]))));
                break;
            default: break;
            }
            break;
        case Pixel8Gray:
            switch (from) {
            case Pixel1Bit: for (int x = 0; x < width; ++x) out[x] = GetBit(in, x) ? 255 : 0; break;
            case Pixel8Palette: for (int x = 0; x < width; ++x) out[x] = static_cast<uint8_t>(TripleToGray(spal[in[x]])); break;
            // Keeps the high byte and drops the low one without rounding: 0x12FF becomes 0x12.
            case Pixel16Gray: for (int x = 0; x < width; ++x) out[x] = static_cast<uint8_t>(Word(in, x) >> 8); break;
            case Pixel24RGB: for (int x = 0; x < width; ++x) out[x] = static_cast<uint8_t>(TripleToGray(in24[x])); break;
            default: break;
            }
            break;
        case Pixel16Gray:
            used = 2 * width;
            switch (from) {
            case Pixel1Bit: for (int x = 0; x < width; ++x) PutWord(out, x, GetBit(in, x) ? 65535 : 0); break;
            // White gives 255 * 256000 / 1000 = 65280, the same as 255 * 256 for 8-bit gray below,
            // whereas a set bit above gives 65535. The high byte is 255 either way, so all of them
            // return to 255 in 8-bit gray.
            case Pixel8Palette: for (int x = 0; x < width; ++x) PutWord(out, x, TripleToGray16(spal[in[x]])); break;
            case Pixel8Gray: for (int x = 0; x < width; ++x) PutWord(out, x, in[x] * 256); break;
            case Pixel24RGB: for (int x = 0; x < width; ++x) PutWord(out, x, TripleToGray16(in24[x])); break;
            default: break;
            }
            break;
        case Pixel24RGB:
            used = 3 * width;
            switch (from) {
            case Pixel1Bit: Expand1BitRow(in, out, width); break;
            case Pixel8Palette: for (int x = 0; x < width; ++x) out24[x] = spal[in[x]]; break;
            case Pixel8Gray: for (int x = 0; x < width; ++x) out24[x] = CreateRGB(in[x], in[x], in[x]); break;
            case Pixel16Gray:
                for (int x = 0; x < width; ++x) {
                    const uint8_t g = static_cast<uint8_t>(Word(in, x) >> 8);
                    out24[x] = CreateRGB(g, g, g);
                }
                break;
            default: break;
            }
            break;
        default:
            break;
        }
        ClearTail(out, used, rowLen);
    }
}

void CopyRows(TPxBitmap& src, TPxBitmap& dst) {
    // The shorter row sets the count, so neither image is read or written past its row.
    const int n = std::min(src.GetRowLen(), dst.GetRowLen());
    for (int y = 0; y < src.GetHeight() && y < dst.GetHeight(); ++y)
        std::memcpy(dst.GetScanline(y), src.GetScanline(y), static_cast<size_t>(n));
}

void CopyPalette(TPxBitmap& src, TPxBitmap& dst) {
    const int n = std::min(src.GetPaletteCount(), dst.GetPaletteCount());
    // A format without a palette has no entries to copy, and the test keeps memcpy away from its
    // palette pointer.
    if (n > 0) std::memcpy(dst.GetPalette(), src.GetPalette(), sizeof(TRGBTriple) * static_cast<size_t>(n));
}

// Takes over the pixels and palette of a finished image (format and size
// already final) into bitmap's own storage, whatever its location: a
// borrowed platform bitmap is re-formatted in place.
void StoreResult(TPxBitmap& bitmap, TPxBitmap& result) {
    // Allocation comes first because the copies take their row length and palette size from it.
    // The platform palette is updated last, once the new entries are in place.
    bitmap.Allocate(result.GetWidth(), result.GetHeight(), result.GetPixelFormat());
    CopyRows(result, bitmap);
    CopyPalette(result, bitmap);
    bitmap.UpdateTBitmapPalette();
}

} // namespace

void SetPxQuantizerFactory(TPxQuantizerFactory factory) { QuantizerFactory() = std::move(factory); }

bool HasPxQuantizer() { return static_cast<bool>(QuantizerFactory()); }

void RequirePxQuantizer() {
    if (!HasPxQuantizer()) throw EInvalidOperation("No colour quantizer is installed");
}

std::unique_ptr<TPxQuantizerBase> NewPxQuantizer(TPxBitmap& bitmap, TRGBTriple* palette, int limit,
                                                 int colourCount, int sampling, int method) {
    // Calling an empty std::function would throw std::bad_function_call; this check turns that
    // into the EInvalidOperation callers expect.
    RequirePxQuantizer();
    auto q = QuantizerFactory()(bitmap, palette, limit, colourCount, sampling, method);
    // A factory may return null. Throwing here means callers can use the result without testing
    // it.
    if (!q) throw EInvalidOperation("The colour quantizer could not be created");
    return q;
}

void TPxBitmap::ConvertPixelFormat(TPxBitmapPixelFormat format) {
    // Comes before the checks, so asking for the present format succeeds even when the black and
    // white setting is unknown.
    if (format == FPixelFormat) return;
    // Refuse what cannot be produced before anything changes.
    if (format < Pixel1Bit || format > Pixel24RGB) RefuseConversion(format, "not a pixel format of an image");
    if (format == Pixel1Bit && FBWConversion > 1)
        RefuseConversion(format, "unknown black and white conversion " + std::to_string(FBWConversion));
    // NewPxQuantizer would throw as well, but only after the pixels had been moved and new storage
    // allocated.
    if (format == Pixel8Palette && FPixelFormat == Pixel24RGB && !HasPxQuantizer())
        RefuseConversion(format, "no colour quantizer is installed");
    if (format == Pixel16Gray && FLocation == LocationTBitmap)
        RefuseConversion(format, "a platform bitmap holds at most 8 bits of gray");

    if (FLocation == LocationTBitmap) {
        // Convert a copy in plain storage, then re-format the platform bitmap
        // (a wrapped one in place) and take the rows back.
        TPxBitmap work;
        work.SetMemoryThreshold(GetMemoryThreshold());
        work.AssignBitmap(*this);
        // The nested conversion reads this setting from work, not from this bitmap.
        work.FBWConversion = FBWConversion;
        // Should this throw, the platform bitmap has not been touched yet.
        work.ConvertPixelFormat(format);
        // The alpha channel does not depend on the pixel format: it stays.
        std::unique_ptr<TPxBitmap> alpha = std::move(FAlphaChannel);
        try {
            StoreResult(*this, work);
        } catch (...) {
            // Put back on failure too, unless the bitmap already holds a channel at that point.
            if (!FAlphaChannel) FAlphaChannel = std::move(alpha);
            throw;
        }
        FAlphaChannel = std::move(alpha);
        return;
    }

    TPxBitmap temp;
    // From here temp owns the old pixels and palette, which is why the size is read from temp and
    // the rows are converted from it.
    MoveContentsTo(temp);
    try {
        Allocate(temp.GetWidth(), temp.GetHeight(), format);
        // An image without area only changes its format; no quantizer is run for it.
        if (FWidth > 0 && FHeight > 0) ConvertRows(temp, *this, FBWConversion);
    } catch (...) {
        temp.MoveContentsTo(*this); // the image is left as it was
        throw;
    }
    UpdateTBitmapPalette();
    FIsAlpha = temp.FIsAlpha;
    FAlphaChannel = std::move(temp.FAlphaChannel); // transparency does not depend on the format
}

void TPxBitmap::CopyToTBitmap(TPxBitmap& bitmap, TBitmap& tbitmap) {
    // Format and palette are set while the bitmap is 1 x 1, and the real size is given only
    // afterwards, so the old picture is not carried through the format change at full size.
    tbitmap.SetSize(1, 1);
    const int width = bitmap.GetWidth(), height = bitmap.GetHeight();
    TRGBTriple pal[256];
    switch (bitmap.GetPixelFormat()) {
    case Pixel1Bit:
        tbitmap.SetPixelFormat(pf1bit);
        pal[0] = CreateRGB(0, 0, 0);
        pal[1] = CreateRGB(255, 255, 255);
        tbitmap.SetPaletteEntries(0, 2, pal);
        break;
    case Pixel8Palette:
        tbitmap.SetPixelFormat(pf8bit);
        tbitmap.SetPaletteEntries(0, 256, bitmap.GetPalette());
        break;
    case Pixel8Gray:
    case Pixel16Gray:
        tbitmap.SetPixelFormat(pf8bit);
        GrayRamp(pal);
        tbitmap.SetPaletteEntries(0, 256, pal);
        break;
    case Pixel24RGB:
        tbitmap.SetPixelFormat(pf24bit);
        break;
    default:
        break;
    }
    tbitmap.SetSize(width, height);
    if (bitmap.GetPixelFormat() == Pixel16Gray) {
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = bitmap.Scanline<uint8_t>(y);
            uint8_t* out = tbitmap.ScanLine(y);
            // The second byte of each low-byte-first word is the high one: 0x1234 is stored as
            // 0x12.
            for (int x = 0; x < width; ++x) out[x] = in[2 * x + 1];
        }
        return;
    }
    // Limits the copy to the shorter of the two row lengths, the platform one being computed from
    // its width and bits per pixel.
    const int n = std::min<int>(bitmap.GetRowLen(),
                                static_cast<int>(RowLen(static_cast<uint32_t>(width),
                                                        static_cast<uint32_t>(TPixelFormatBits(tbitmap.PixelFormat())))));
    if (n <= 0) return;
    for (int y = 0; y < height; ++y) std::memcpy(tbitmap.ScanLine(y), bitmap.GetScanline(y), static_cast<size_t>(n));
}

void TPxBitmap::CopyFromTBitmap(TBitmap& tbitmap) {
    if (FLocation == LocationTBitmap) {
        // Read into plain storage first: the source may be our own platform bitmap.
        TPxBitmap work;
        work.SetMemoryThreshold(GetMemoryThreshold());
        work.CopyFromTBitmap(tbitmap);
        // With no format or no area there is nothing to store, and the present picture and its
        // alpha channel stay.
        if (work.GetPixelFormat() == PixelNone || work.GetWidth() <= 0 || work.GetHeight() <= 0) return;
        StoreResult(*this, work);
        RemoveAlphaChannel(); // a new picture: an old channel would not fit it
        FFull = false;
        return;
    }
    const int width = tbitmap.Width(), height = tbitmap.Height();
    // An image without columns has no rows to copy (and no row storage).
    const int rows = width > 0 ? height : 0;
    const TPixelFormat pf = tbitmap.PixelFormat();
    TRGBTriple pal[256] = {};
    // The palette is cleared before reading, so entries past those requested, such as 2 to 255 for
    // a 1-bit source, are black.
    auto allocate = [&](TPxBitmapPixelFormat format, int entries) {
        Allocate(width, height, format);
        if (format == Pixel8Palette) {
            std::memset(FPalette.get(), 0, sizeof(TRGBTriple) * 256);
            tbitmap.GetPaletteEntries(0, entries, FPalette.get());
        }
    };
    switch (pf) {
    case pf1bit: {
        const int got = tbitmap.GetPaletteEntries(0, 2, pal);
        // Pixel1Bit always means 0 black and 1 white here. Any other pair, even white then black,
        // becomes an 8-bit palette image so that its colours survive. Fewer than two entries read
        // counts as black and white.
        const bool monochrome = got < 2 || (pal[0] == CreateRGB(0, 0, 0) && pal[1] == CreateRGB(255, 255, 255));
        if (monochrome) {
            allocate(Pixel1Bit, 0);
            for (int y = 0; y < rows; ++y) std::memcpy(GetScanline(y), tbitmap.ScanLine(y), static_cast<size_t>(FRowLen));
        } else {
            allocate(Pixel8Palette, 2);
            for (int y = 0; y < rows; ++y) {
                const uint8_t* in = tbitmap.ScanLine(y);
                uint8_t* out = Scanline<uint8_t>(y);
                for (int x = 0; x < width; ++x) out[x] = GetBit(in, x) ? 1 : 0;
                ClearTail(out, width, FRowLen);
            }
        }
        break;
    }
    case pf4bit:
        allocate(Pixel8Palette, 16);
        for (int y = 0; y < rows; ++y) {
            const uint8_t* in = tbitmap.ScanLine(y);
            uint8_t* out = Scanline<uint8_t>(y);
            // Two pixels share a byte, the left one in the high half: 0xA3 gives index 10, then 3.
            for (int x = 0; x < width; ++x) out[x] = (x & 1) ? (in[x >> 1] & 0x0F) : (in[x >> 1] >> 4);
            ClearTail(out, width, FRowLen);
        }
        break;
    case pf8bit:
        allocate(Pixel8Palette, 256);
        for (int y = 0; y < rows; ++y) std::memcpy(GetScanline(y), tbitmap.ScanLine(y), static_cast<size_t>(FRowLen));
        break;
    case pf15bit:
    case pf16bit:
    case pf24bit:
    case pf32bit:
        allocate(Pixel24RGB, 0);
        for (int y = 0; y < rows; ++y) {
            const uint8_t* in = tbitmap.ScanLine(y);
            uint8_t* out = Scanline<uint8_t>(y);
            TRGBTriple* out24 = reinterpret_cast<TRGBTriple*>(out);
            if (pf == pf24bit) {
                std::memcpy(out, in, static_cast<size_t>(FRowLen));
                continue;
            }
            for (int x = 0; x < width; ++x) {
                if (pf == pf32bit) {
                    // The first three bytes are taken in memory order, as in a 24-bit row, and the
                    // fourth is dropped.
                    out24[x] = TRGBTriple{in[4 * x], in[4 * x + 1], in[4 * x + 2]};
                    continue;
                }
                // Each field is scaled up by a shift's worth, so the low bits stay 0: 0xFFFF in
                // pf16bit gives red 248, green 252, blue 248. Green has six bits there but five in
                // pf15bit.
                const int w = Word(in, x);
                if (pf == pf15bit)
                    out24[x] = CreateRGB(uint8_t(((w >> 10) & 31) * 8), uint8_t(((w >> 5) & 31) * 8), uint8_t((w & 31) * 8));
                else
                    out24[x] = CreateRGB(uint8_t(((w >> 11) & 31) * 8), uint8_t(((w >> 5) & 63) * 4), uint8_t((w & 31) * 8));
            }
            ClearTail(out, 3 * width, FRowLen);
        }
        break;
    default:
        // Leaves before FFull is reset, so the bitmap keeps both its contents and that flag.
        return; // device-dependent or custom: nothing
    }
    FFull = false;
}

void TPxBitmap::CopyFromMask(TPxMask* mask) {
    // Without a mask the bitmap keeps its size and is filled with 255.
    if (!mask) {
        Fill(255);
        return;
    }
    const int depth = mask->BitsPerPixel();
    if (depth == 1 || depth == 8) {
        Allocate(mask->Width(), mask->Height(), depth == 1 ? Pixel1Bit : Pixel8Gray);
        const size_t n = static_cast<size_t>(std::min(FRowLen, mask->RowLen()));
        for (int y = 0; y < FHeight; ++y) std::memcpy(GetScanline(y), mask->GetScanline(y), n);
    }
    FFull = mask->Full();
}

void TPxBitmap::CopyToMask(TPxBitmap& bitmap, TPxMask& mask) {
    const TPxBitmapPixelFormat format = bitmap.GetPixelFormat();
    // Only these two formats have a mask depth; for others the mask is left as it was.
    if (format != Pixel1Bit && format != Pixel8Gray) return;
    mask.Allocate(bitmap.GetWidth(), bitmap.GetHeight(), format == Pixel1Bit ? 1 : 8);
    const size_t n = static_cast<size_t>(std::min(bitmap.GetRowLen(), mask.RowLen()));
    for (int y = 0; y < mask.Height(); ++y) std::memcpy(mask.GetScanline(y), bitmap.GetScanline(y), n);
    mask.SetFull(bitmap.GetFull());
}

} // namespace sx
