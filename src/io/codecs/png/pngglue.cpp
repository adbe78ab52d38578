// The only place that calls libpng. Errors longjmp back to the setjmp of the
// call in progress; nothing here has a destructor, so the jump skips none.
#include "io/codecs/png/pngglue.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sx::pngglue {

// State shared by the wrappers and the libpng callbacks. It must stay a plain C struct: it is
// allocated with calloc, so pointers start null and texts empty, and it is released with free.
struct Job {
    png_structp png;
    png_infop info;
    bool writing;
    ReadFn read;
    WriteFn write;
    void* ctx;
    char msg[512];
    char warning[256]; // the last warning of the call in progress
};

namespace {

// Some errors only sum up warnings given just before them ("Invalid IHDR
// data"): those of the same call go into the message too.
void OnPngError(png_structp png, png_const_charp text) {
    Job* job = static_cast<Job*>(png_get_error_ptr(png));
    if (!text) text = "libpng error";
    if (job->warning[0])
        std::snprintf(job->msg, sizeof job->msg, "%s (%s)", text, job->warning);
    else
        std::snprintf(job->msg, sizeof job->msg, "%s", text);
    // libpng requires that an error handler does not return; the jump lands in the setjmp of the
    // wrapper being run, which then returns false.
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp png, png_const_charp text) {
    Job* job = static_cast<Job*>(png_get_error_ptr(png));
    // Each warning replaces the one before, and text too long for the buffer is cut. The wrappers
    // clear it on entry, so an old warning cannot end up in a later error.
    std::snprintf(job->warning, sizeof job->warning, "%s", text ? text : "");
}

void OnRead(png_structp png, png_bytep data, size_t n) {
    Job* job = static_cast<Job*>(png_get_io_ptr(png));
    // png_error does not return, so a short read never lets the library go on with a partly filled
    // buffer.
    if (job->read(job->ctx, data, n) != n) png_error(png, "Unexpected end of PNG data");
}

void OnWrite(png_structp png, png_bytep data, size_t n) {
    Job* job = static_cast<Job*>(png_get_io_ptr(png));
    if (!job->write(job->ctx, data, n)) png_error(png, "the stream took fewer bytes than written");
}

// Deliberately does nothing: given a null flush function, libpng may fall back on its own, which
// treats the io pointer as a C FILE.
void OnFlush(png_structp) {}

// Gives back a complete job or null. Whatever was created before a failure is released through
// Destroy, which copes with a missing png or info.
Job* NewPngJob(bool writing) {
    Job* job = static_cast<Job*>(std::calloc(1, sizeof(Job)));
    if (!job) return nullptr;
    job->writing = writing;
    if (writing)
        job->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, job, OnPngError, OnPngWarning);
    else
        job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job, OnPngError, OnPngWarning);
    if (job->png) job->info = png_create_info_struct(job->png);
    if (!job->png || !job->info) {
        Destroy(job);
        return nullptr;
    }
    return job;
}

} // namespace

Job* ReadCreate(ReadFn fn, void* ctx) {
    Job* job = NewPngJob(false);
    if (!job) return nullptr;
    job->read = fn;
    job->ctx = ctx;
    // The io pointer is the job rather than the caller's ctx, so that OnRead can reach both the
    // callback and its context.
    png_set_read_fn(job->png, job, OnRead);
    // A damaged ancillary chunk is dropped, but a damaged IHDR, PLTE or IDAT
    // fails the read: its bytes cannot be trusted to make a picture.
    png_set_crc_action(job->png, PNG_CRC_DEFAULT, PNG_CRC_WARN_DISCARD);
    return job;
}

// Depth, colour type, palette and background are taken as the file has them; channels and rowBytes
// are taken after the transformations and describe the rows ReadRow delivers.
bool ReadHeader(Job* job, ReadInfo& ri) {
    job->warning[0] = 0;
    png_structp png = job->png;
    png_infop info = job->info;
    // Reached a second time when the library fails. Only false is returned then and no local
    // changed since is read, so none has to be volatile.
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, ct = 0, il = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &ct, &il, nullptr, nullptr);
    ri.width = w;
    ri.height = h;
    ri.bitDepth = depth;
    ri.colorType = ct;
    ri.interlaced = il != PNG_INTERLACE_NONE;
    png_uint_32 px = 0, py = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &px, &py, &unit)) {
        ri.hasPhys = true;
        ri.physX = px;
        ri.physY = py;
        ri.physUnit = unit;
    }
    png_colorp pal = nullptr;
    int n = 0;
    // For other colour types paletteCount stays 0, even if the file carries a suggested palette.
    if (ct == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(png, info, &pal, &n) && n > 0) {
        if (n > 256) n = 256;
        ri.paletteCount = n;
        for (int i = 0; i < n; ++i) {
            ri.palette[3 * i] = pal[i].red;
            ri.palette[3 * i + 1] = pal[i].green;
            ri.palette[3 * i + 2] = pal[i].blue;
        }
    }
    png_color_16p bk = nullptr;
    if (png_get_bKGD(png, info, &bk) && bk) {
        ri.hasBkgd = true;
        ri.bkIndex = bk->index;
        ri.bkGray = bk->gray;
        ri.bkR = bk->red;
        ri.bkG = bk->green;
        ri.bkB = bk->blue;
    }
    // Only black-and-white images stay packed; a 1-bit palette keeps its colours.
    const bool packed = depth == 1 && ct == PNG_COLOR_TYPE_GRAY && !png_get_valid(png, info, PNG_INFO_tRNS);
    if (!packed) {
        // Turns palette entries into RGB, widens low gray depths to 8 bits and makes tRNS a real
        // alpha channel. A 4-bit palette image with tRNS thus arrives as 4 channels of 8 bits, or
        // 4 bytes a pixel.
        png_set_expand(png);
        if (depth == 16) png_set_strip_16(png);
        if (ct == PNG_COLOR_TYPE_GRAY || ct == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
        png_set_bgr(png);
    }
    // Gives 7 for an Adam7 image and 1 otherwise. It has to be requested before the update below,
    // which fixes the row layout.
    ri.passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    ri.channels = png_get_channels(png, info);
    ri.rowBytes = png_get_rowbytes(png, info);
    return true;
}

// Row must hold rowBytes bytes. In an interlaced image the library merges the pass's pixels into
// what the row already contains, so the caller supplies the earlier content.
bool ReadRow(Job* job, uint8_t* row) {
    job->warning[0] = 0;
    if (setjmp(png_jmpbuf(job->png))) return false;
    png_read_row(job->png, row, nullptr);
    return true;
}

bool ReadEnd(Job* job) {
    job->warning[0] = 0;
    if (setjmp(png_jmpbuf(job->png))) return false;
    png_read_end(job->png, nullptr);
    return true;
}

Job* WriteCreate(WriteFn fn, void* ctx) {
    Job* job = NewPngJob(true);
    if (!job) return nullptr;
    job->write = fn;
    job->ctx = ctx;
    png_set_write_fn(job->png, job, OnWrite, OnFlush);
    return job;
}

// Sets all the chunks that precede the pixels, writes them, and returns the pass count in
// wi.passes; WriteRow may be called only after this succeeds.
bool WriteHeader(Job* job, WriteInfo& wi) {
    job->warning[0] = 0;
    png_structp png = job->png;
    png_infop info = job->info;
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, wi.width, wi.height, wi.bitDepth, wi.colorType,
                 wi.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (wi.colorType == PNG_COLOR_TYPE_PALETTE) {
        // A local array is enough, because png_set_PLTE copies the entries.
        png_color pal[256];
        int n = wi.paletteCount > 256 ? 256 : wi.paletteCount;
        for (int i = 0; i < n; ++i) {
            pal[i].red = wi.palette[3 * i];
            pal[i].green = wi.palette[3 * i + 1];
            pal[i].blue = wi.palette[3 * i + 2];
        }
        png_set_PLTE(png, info, pal, n);
        if (wi.trnsIndex0) {
            png_byte alpha = 0;
            // One alpha value covers entry 0; palette entries beyond the end of tRNS count as
            // opaque.
            png_set_tRNS(png, info, &alpha, 1, nullptr);
        }
    }
    png_set_pHYs(png, info, wi.physX, wi.physY, PNG_RESOLUTION_METER);
    if (wi.filter >= 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, wi.filter);
    if (wi.hasBkgd) {
        png_color_16 bk{};
        bk.index = wi.bkIndex;
        bk.red = wi.bkR;
        bk.green = wi.bkG;
        bk.blue = wi.bkB;
        // WriteInfo has no separate gray field, so bkR doubles as the gray level; the library
        // writes only the members that suit the colour type.
        bk.gray = wi.bkR;
        png_set_bKGD(png, info, &bk);
    }
    png_set_compression_level(png, wi.compression);
    // Affects the pixel rows only; the palette is handed over red first in any case.
    if (wi.bgr) png_set_bgr(png);
    png_write_info(png, info);
    wi.passes = png_set_interlace_handling(png);
    return true;
}

// For an interlaced image the caller passes every full row again in each pass, and the library
// picks out the pixels it needs.
bool WriteRow(Job* job, const uint8_t* row) {
    job->warning[0] = 0;
    if (setjmp(png_jmpbuf(job->png))) return false;
    png_write_row(job->png, row);
    return true;
}

bool WriteEnd(Job* job) {
    job->warning[0] = 0;
    if (setjmp(png_jmpbuf(job->png))) return false;
    png_write_end(job->png, nullptr);
    return true;
}

// The text belongs to the job and is gone after Destroy; a null job or one without an error gives
// the general text.
const char* Message(const Job* job) { return job && job->msg[0] ? job->msg : "PNG error"; }

// Accepts null and half-built jobs. The writing flag matters because libpng has separate destroy
// functions for its read and write structures.
void Destroy(Job* job) {
    if (!job) return;
    if (job->png) {
        if (job->writing)
            png_destroy_write_struct(&job->png, job->info ? &job->info : nullptr);
        else
            png_destroy_read_struct(&job->png, job->info ? &job->info : nullptr, nullptr);
    }
    std::free(job);
}

// Compares just the first four of the eight signature bytes, so a match does not prove that the
// rest is intact.
bool HasSignature(const uint8_t* bytes, size_t n) { return n >= 4 && png_sig_cmp(bytes, 0, 4) == 0; }

} // namespace sx::pngglue
