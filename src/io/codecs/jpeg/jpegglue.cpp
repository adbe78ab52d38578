// The only place that calls libjpeg. Errors longjmp back to the setjmp of the
// call in progress; nothing here has a destructor, so the jump skips none.
#include "io/codecs/jpeg/jpegglue.h"

#include <cstdio>
// jpeglib.h needs stdio first.
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace sx::jpegglue {

namespace {
constexpr size_t kBufSize = 65536;
}

// One zero-filled block serves both directions: compress says which of d and c is in use. The
// library structs point into it (err, src, dest, buf), so a Job must never be copied or moved once
// created.
struct Job {
    jpeg_error_mgr err; // first: the library hands it back as cinfo->err
    std::jmp_buf jump;
    bool compress;
    // Set only after the library's create call came back. Until then the struct must not be used
    // or destroyed, so Destroy and the entry points that test this flag leave the library alone.
    bool created;
    jpeg_decompress_struct d;
    jpeg_compress_struct c;
    jpeg_source_mgr src;
    jpeg_destination_mgr dest;
    ReadFn read;
    WriteFn write;
    void* ctx;
    bool startOfFile;
    bool emptySource;
    int warnings;
    int lastWarning;
    jpeg_progress_mgr progress;
    InputStepFn inputStep;
    void* inputCtx;
    bool stopped;
    char msg[JMSG_LENGTH_MAX + 32];
    uint8_t buf[kBufSize];
};

namespace {

// Valid because err is the first member and both create functions point cinfo->err at it. Moving
// err would break every callback here.
Job* JobOf(j_common_ptr cinfo) { return reinterpret_cast<Job*>(cinfo->err); }

// The library does not expect this to return. The text is formatted before the jump, while the
// error's code and parameters are at hand. Each wrapper that can fail arms its own setjmp, since a
// jump into a function that has already returned is undefined.
void ErrorExit(j_common_ptr cinfo) {
    Job* job = JobOf(cinfo);
    cinfo->err->format_message(cinfo, job->msg);
    std::longjmp(job->jump, 1);
}

// Level -1 marks a warning about damaged data; zero and above are trace messages and are dropped.
// The code is copied because msg_code is overwritten by later messages.
void EmitMessage(j_common_ptr cinfo, int level) {
    if (level != -1) return;
    Job* job = JobOf(cinfo);
    ++job->warnings;
    job->lastWarning = cinfo->err->msg_code;
}

// The library's default prints to stderr; this keeps it quiet.
void OutputMessage(j_common_ptr) {}

// The library's progress hook: while the scans are read in, between two
// rows of blocks of a scan.
void InputProgress(j_common_ptr cinfo) {
    Job* job = JobOf(cinfo);
    const jpeg_progress_mgr& p = job->progress;
    // Whole passes plus the fraction of the current one: 2 of 10 passes done and 30 of 60 counted
    // gives (2 + 0.5) / 10 = 0.25. Zero limits count as no progress instead of dividing by zero.
    const double pass = p.pass_limit > 0 ? double(p.pass_counter) / double(p.pass_limit) : 0;
    const double done = p.total_passes > 0 ? (p.completed_passes + pass) / p.total_passes : 0;
    if (!job->inputStep || job->inputStep(job->inputCtx, done)) return;
    // Set before the jump, so that Stopped can tell a cancelled read from a library error; both
    // make StartDecompress return false.
    job->stopped = true;
    std::snprintf(job->msg, sizeof job->msg, "stopped");
    std::longjmp(job->jump, 1);
}

// The library calls this when it begins a new datastream, so warnings count from there.
// lastWarning keeps its old value and means something only while the count is above zero.
void ResetError(j_common_ptr cinfo) {
    Job* job = JobOf(cinfo);
    job->warnings = 0;
    cinfo->err->msg_code = 0;
}

void SrcInit(j_decompress_ptr cinfo) { JobOf(reinterpret_cast<j_common_ptr>(cinfo))->startOfFile = true; }

boolean SrcFill(j_decompress_ptr cinfo) {
    Job* job = JobOf(reinterpret_cast<j_common_ptr>(cinfo));
    size_t n = job->read(job->ctx, job->buf, kBufSize);
    // At the end of the data a made-up end-of-image marker is supplied, so a truncated image
    // finishes with a warning instead of waiting for bytes. emptySource is set only when the very
    // first read of a datastream yields nothing, hence the test before startOfFile is cleared.
    if (n == 0) {
        if (job->startOfFile) job->emptySource = true;
        WARNMS(cinfo, JWRN_JPEG_EOF);
        job->buf[0] = 0xFF;
        job->buf[1] = JPEG_EOI;
        n = 2;
    }
    job->src.next_input_byte = job->buf;
    job->src.bytes_in_buffer = n;
    job->startOfFile = false;
    return TRUE;
}

void SrcSkip(j_decompress_ptr cinfo, long n) {
    Job* job = JobOf(reinterpret_cast<j_common_ptr>(cinfo));
    if (n <= 0) return;
    // A skip may span several buffers: with 1000 bytes left and n = 70000, n falls to 69000, then
    // to 3464 after a full refill, and the next buffer is entered at 3464. At the end of the
    // source each refill still gives two bytes, so the loop ends.
    while (static_cast<size_t>(n) > job->src.bytes_in_buffer) {
        n -= static_cast<long>(job->src.bytes_in_buffer);
        SrcFill(cinfo);
    }
    job->src.next_input_byte += n;
    job->src.bytes_in_buffer -= static_cast<size_t>(n);
}

// Bytes read ahead into buf are not handed back, so the source may stand beyond the image's end.
void SrcTerm(j_decompress_ptr) {}

void DestInit(j_compress_ptr cinfo) {
    Job* job = JobOf(reinterpret_cast<j_common_ptr>(cinfo));
    job->dest.next_output_byte = job->buf;
    job->dest.free_in_buffer = kBufSize;
}

// A failed write is noted by the caller's callback; the encoder goes on into
// the same buffer and the caller stops at its next row test.
boolean DestEmpty(j_compress_ptr cinfo) {
    Job* job = JobOf(reinterpret_cast<j_common_ptr>(cinfo));
    // The whole buffer goes out, whatever free_in_buffer says: the library does not keep that
    // field up to date when it calls here.
    job->write(job->ctx, job->buf, kBufSize);
    job->dest.next_output_byte = job->buf;
    job->dest.free_in_buffer = kBufSize;
    return TRUE;
}

// Sends the partly filled last buffer: 65000 bytes free means 536 are written. It runs from
// jpeg_finish_compress, so without FinishCompress these bytes never reach the callback.
void DestTerm(j_compress_ptr cinfo) {
    Job* job = JobOf(reinterpret_cast<j_common_ptr>(cinfo));
    const size_t n = kBufSize - job->dest.free_in_buffer;
    if (n > 0) job->write(job->ctx, job->buf, n);
}

Job* NewJpegJob(bool compress) {
    Job* job = static_cast<Job*>(std::calloc(1, sizeof(Job)));
    if (!job) return nullptr;
    job->compress = compress;
    // Fills in every default handler, so the replacements must follow it. format_message stays the
    // library's and is what ErrorExit uses.
    jpeg_std_error(&job->err);
    job->err.error_exit = ErrorExit;
    job->err.emit_message = EmitMessage;
    job->err.output_message = OutputMessage;
    job->err.reset_error_mgr = ResetError;
    return job;
}

} // namespace

Job* DecompressCreate(ReadFn fn, void* ctx) {
    Job* job = NewJpegJob(false);
    if (!job) return nullptr;
    job->read = fn;
    job->ctx = ctx;
    job->d.err = &job->err;
    if (setjmp(job->jump)) return job; // created stays false; Message tells why
    // This clears the struct except for err, so err is set before it and d.src after it.
    jpeg_create_decompress(&job->d);
    job->created = true;
    job->src.init_source = SrcInit;
    job->src.fill_input_buffer = SrcFill;
    job->src.skip_input_data = SrcSkip;
    job->src.resync_to_restart = jpeg_resync_to_restart;
    job->src.term_source = SrcTerm;
    job->d.src = &job->src;
    // Asks for comment and APP0 to APP15 segments to be kept whole; it must precede the header
    // read, which fills the list that MarkerCount and MarkerAt walk.
    jpeg_save_markers(&job->d, JPEG_COM, 0xFFFF);
    for (int m = 0; m < 16; ++m) jpeg_save_markers(&job->d, JPEG_APP0 + m, 0xFFFF);
    return job;
}

namespace {
bool ReadTablesOnly(Job* job) {
    if (setjmp(job->jump)) return false;
    // FALSE accepts a stream that holds tables and no image; the tables stay in d for the image
    // read later.
    jpeg_read_header(&job->d, FALSE);
    return true;
}
} // namespace

bool ReadTables(Job* job, ReadFn fn, void* ctx) {
    if (!job->created) return false;
    ReadFn ownFn = job->read;
    void* ownCtx = job->ctx;
    job->read = fn;
    job->ctx = ctx;
    // The setjmp lives in the helper, so a failure comes back here as a plain false and the job's
    // own source is restored either way.
    const bool ok = ReadTablesOnly(job);
    job->read = ownFn;
    job->ctx = ownCtx;
    // The tables' leftover bytes are not the image's.
    job->src.bytes_in_buffer = 0;
    job->src.next_input_byte = nullptr;
    job->emptySource = false;
    return ok;
}

bool ReadHeader(Job* job, HeaderInfo& info) {
    if (!job->created) return false;
    if (setjmp(job->jump)) return false;
    // TRUE makes a stream without an image an error. info is written only after this succeeds, so
    // a failed call leaves it as it was.
    jpeg_read_header(&job->d, TRUE);
    info.width = static_cast<int>(job->d.image_width);
    info.height = static_cast<int>(job->d.image_height);
    info.colorSpace = job->d.jpeg_color_space;
    info.components = job->d.num_components;
    info.progressive = job->d.progressive_mode != 0;
    info.hasJFIF = job->d.saw_JFIF_marker != 0;
    info.densityUnit = job->d.density_unit;
    info.xDensity = job->d.X_density;
    info.yDensity = job->d.Y_density;
    return true;
}

// Must come before StartDecompress, which attaches the progress hook only when a callback is set.
void SetInputSteps(Job* job, InputStepFn fn, void* ctx) {
    job->inputStep = fn;
    job->inputCtx = ctx;
}

bool StartDecompress(Job* job, DecodeSetup& s) {
    // Only while the scans are read in: the rows are the caller's to count.
    job->progress.progress_monitor = InputProgress;
    job->d.progress = job->inputStep ? &job->progress : nullptr;
    if (setjmp(job->jump)) {
        job->d.progress = nullptr;
        return false;
    }
    // The header read sets these defaults and jpeg_start_decompress fixes them, so overrides
    // belong between the two.
    if (s.inColorSpace >= 0) job->d.jpeg_color_space = static_cast<J_COLOR_SPACE>(s.inColorSpace);
    if (s.outColorSpace >= 0) job->d.out_color_space = static_cast<J_COLOR_SPACE>(s.outColorSpace);
    if (s.dctMethod == 0) job->d.dct_method = JDCT_ISLOW;
    else if (s.dctMethod == 1) job->d.dct_method = JDCT_IFAST;
    else if (s.dctMethod == 2) job->d.dct_method = JDCT_FLOAT;
    job->d.scale_num = 1;
    // The output is 1/scaleDenom of the size, rounded up: 1000 pixels at 8 give 125. Size row
    // buffers from outWidth and outComponents, not from the header.
    job->d.scale_denom = static_cast<unsigned>(s.scaleDenom);
    jpeg_start_decompress(&job->d);
    job->d.progress = nullptr;
    s.outWidth = static_cast<int>(job->d.output_width);
    s.outHeight = static_cast<int>(job->d.output_height);
    s.outComponents = job->d.output_components;
    return true;
}

bool ReadScanline(Job* job, uint8_t* row, int& got) {
    got = 0;
    if (setjmp(job->jump)) return false;
    JSAMPROW rows[1] = {row};
    // At most one row is asked for. Past the last row the library delivers none and only warns, so
    // the result is true with got at 0.
    got = static_cast<int>(jpeg_read_scanlines(&job->d, rows, 1));
    return true;
}

int OutputScanline(const Job* job) { return static_cast<int>(job->d.output_scanline); }

bool FinishDecompress(Job* job) {
    if (setjmp(job->jump)) return false;
    // Fails when rows are still unread. It also releases the saved markers.
    jpeg_finish_decompress(&job->d);
    return true;
}

bool SourceWasEmpty(const Job* job) { return job->emptySource; }

bool Stopped(const Job* job) { return job->stopped; }

int MarkerCount(const Job* job) {
    int n = 0;
    if (job->created)
        for (jpeg_saved_marker_ptr m = job->d.marker_list; m; m = m->next) ++n;
    return n;
}

// Walks the list from its head on each call. data points into the library's memory and is valid
// only until FinishDecompress or Destroy.
bool MarkerAt(const Job* job, int index, int& code, const uint8_t*& data, unsigned& length) {
    if (!job->created) return false;
    jpeg_saved_marker_ptr m = job->d.marker_list;
    for (int i = 0; m && i < index; ++i) m = m->next;
    if (!m) return false;
    code = m->marker;
    data = m->data;
    length = m->data_length;
    return true;
}

Job* CompressCreate(WriteFn fn, void* ctx) {
    Job* job = NewJpegJob(true);
    if (!job) return nullptr;
    job->write = fn;
    job->ctx = ctx;
    job->c.err = &job->err;
    if (setjmp(job->jump)) return job;
    jpeg_create_compress(&job->c);
    job->created = true;
    job->dest.init_destination = DestInit;
    job->dest.empty_output_buffer = DestEmpty;
    job->dest.term_destination = DestTerm;
    job->c.dest = &job->dest;
    return job;
}

bool StartCompress(Job* job, const EncodeSetup& s) {
    if (!job->created) return false;
    if (setjmp(job->jump)) return false;
    jpeg_compress_struct& c = job->c;
    c.image_width = static_cast<JDIMENSION>(s.width);
    c.image_height = static_cast<JDIMENSION>(s.height);
    c.input_components = s.inComponents;
    c.in_color_space = static_cast<J_COLOR_SPACE>(s.inColorSpace);
    // The defaults are chosen from in_color_space, so that is set first, and every setting below
    // would be overwritten if it came earlier.
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, static_cast<J_COLOR_SPACE>(s.colorSpace));
    c.density_unit = 1;
    c.X_density = static_cast<UINT16>(s.dpiX);
    c.Y_density = static_cast<UINT16>(s.dpiY);
    if (s.dctMethod == 0) c.dct_method = JDCT_ISLOW;
    else if (s.dctMethod == 1) c.dct_method = JDCT_IFAST;
    else if (s.dctMethod == 2) c.dct_method = JDCT_FLOAT;
    c.optimize_coding = s.optimize ? TRUE : FALSE;
    c.smoothing_factor = s.smoothing;
    jpeg_set_quality(&c, s.quality, TRUE);
    // The scan script depends on the component count, so it follows jpeg_set_colorspace.
    if (s.progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    return true;
}

// Accepted only between StartCompress and the first WriteScanline; the library raises an error
// otherwise.
bool WriteMarker(Job* job, int code, const uint8_t* data, unsigned length) {
    if (setjmp(job->jump)) return false;
    jpeg_write_marker(&job->c, code, data, length);
    return true;
}

bool WriteScanline(Job* job, const uint8_t* row) {
    if (setjmp(job->jump)) return false;
    // The library's type lacks const, but it only reads the row.
    JSAMPROW rows[1] = {const_cast<JSAMPROW>(row)};
    jpeg_write_scanlines(&job->c, rows, 1);
    return true;
}

int NextScanline(const Job* job) { return static_cast<int>(job->c.next_scanline); }

bool FinishCompress(Job* job) {
    if (setjmp(job->jump)) return false;
    jpeg_finish_compress(&job->c);
    return true;
}

int WarningCount(const Job* job) { return job->warnings; }
int LastWarningCode(const Job* job) { return job->lastWarning; }
// Accepts null, since the create functions return null when memory runs out. The text lives in the
// job and goes with it.
const char* Message(const Job* job) { return job && job->msg[0] ? job->msg : "JPEG error"; }

void Destroy(Job* job) {
    if (!job) return;
    if (job->created) {
        if (job->compress) jpeg_destroy_compress(&job->c);
        else jpeg_destroy_decompress(&job->d);
    }
    std::free(job);
}

} // namespace sx::jpegglue
