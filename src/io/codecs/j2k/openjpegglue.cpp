// The only place that calls OpenJPEG. The library reports through handlers
// and return values, never by jumping, so plain RAII holds here.
#include "io/codecs/j2k/openjpegglue.h"

#include "platform/streams.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace sx::opjglue {

// Members of TDecoder::Impl and TEncoder::Impl, so not file-local.

// The caller's stream as the library sees it: positions count from where
// the image starts, and a reader never passes `limit` (-1: no limit).
struct TStreamIO {
    // Borrowed, so the caller's stream must outlive every library stream made from this.
    TStream* stream;
    int64_t base;
    int64_t limit;
};

// Messages of one call: errors first, the last warning when there is none.
struct TMessages {
    // Get returns a reference to `text`, so its result holds only until the next Get.
    std::string errors, warning, text;
    const std::string& Get() {
        text = !errors.empty() ? errors : warning;
        if (text.empty()) text = "the JPEG-2000 library gave no reason";
        return text;
    }
};

namespace {

// OpenJPEG's own return value for the end of the data or a failure in the read and write
// callbacks.
constexpr OPJ_SIZE_T kEnd = static_cast<OPJ_SIZE_T>(-1);

// No exception may leave a callback, since the frames above it are the library's C code; each one
// becomes a failure value.
OPJ_SIZE_T ReadCb(void* buffer, OPJ_SIZE_T n, void* user) {
    auto* io = static_cast<TStreamIO*>(user);
    try {
        int64_t want = static_cast<int64_t>(n);
        // With a limit of 1000 and the stream 900 bytes past base, a request for 4096 is cut to
        // 100. The next one gets 0 and reports the end, even if the stream itself goes on.
        if (io->limit >= 0) want = std::min(want, io->limit - (io->stream->Position() - io->base));
        if (want <= 0) return kEnd;
        const int64_t got = io->stream->Read(buffer, want);
        return got > 0 ? static_cast<OPJ_SIZE_T>(got) : kEnd;
    } catch (...) {
        return kEnd;
    }
}

OPJ_SIZE_T WriteCb(void* buffer, OPJ_SIZE_T n, void* user) {
    auto* io = static_cast<TStreamIO*>(user);
    try {
        const int64_t put = io->stream->Write(buffer, static_cast<int64_t>(n));
        // A short write counts as a failure, not as progress.
        return put == static_cast<int64_t>(n) ? n : kEnd;
    } catch (...) {
        return kEnd;
    }
}

OPJ_BOOL SeekCb(OPJ_OFF_T offset, void* user) {
    auto* io = static_cast<TStreamIO*>(user);
    // An offset equal to the limit is allowed: it is the position just behind the last byte.
    if (offset < 0 || (io->limit >= 0 && offset > io->limit)) return OPJ_FALSE;
    try {
        io->stream->SetPosition(io->base + offset);
        return OPJ_TRUE;
    } catch (...) {
        return OPJ_FALSE;
    }
}

OPJ_OFF_T SkipCb(OPJ_OFF_T n, void* user) {
    auto* io = static_cast<TStreamIO*>(user);
    try {
        const int64_t at = io->stream->Position() - io->base;
        // Going through SeekCb applies the same bounds to a skip. One that would pass the limit or
        // go before base is refused whole and leaves the position as it was.
        return SeekCb(at + n, user) ? n : -1;
    } catch (...) {
        return -1;
    }
}

std::string Trimmed(const char* msg) {
    std::string s = msg ? msg : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

void OnJ2kError(const char* msg, void* client) {
    auto* m = static_cast<TMessages*>(client);
    if (!m->errors.empty()) m->errors += "; ";
    m->errors += Trimmed(msg);
}

void OnJ2kWarning(const char* msg, void* client) { static_cast<TMessages*>(client)->warning = Trimmed(msg); }

void OnInfo(const char*, void*) {}

// The codec keeps the address of `m`, so `m` must outlive it.
void Handlers(opj_codec_t* codec, TMessages& m) {
    opj_set_error_handler(codec, OnJ2kError, &m);
    opj_set_warning_handler(codec, OnJ2kWarning, &m);
    opj_set_info_handler(codec, OnInfo, &m);
}

opj_stream_t* MakeStream(TStreamIO& io, bool input) {
    opj_stream_t* s = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, input ? OPJ_TRUE : OPJ_FALSE);
    if (!s) return nullptr;
    // The null free function leaves `io` with its owner; destroying the library's stream does not
    // touch it.
    opj_stream_set_user_data(s, &io, nullptr);
    if (input) {
        opj_stream_set_read_function(s, ReadCb);
        if (io.limit >= 0) opj_stream_set_user_data_length(s, static_cast<OPJ_UINT64>(io.limit));
    } else {
        opj_stream_set_write_function(s, WriteCb);
    }
    opj_stream_set_skip_function(s, SkipCb);
    opj_stream_set_seek_function(s, SeekCb);
    return s;
}

TColourSpace SpaceOf(OPJ_COLOR_SPACE c) {
    if (static_cast<int>(c) == 0) return TColourSpace::NotGiven; // bare code streams name none
    switch (c) {
    case OPJ_CLRSPC_GRAY: return TColourSpace::Gray;
    case OPJ_CLRSPC_SRGB: return TColourSpace::SRGB;
    case OPJ_CLRSPC_SYCC: return TColourSpace::SYCC;
    // CMYK, e-YCC and the library's "unknown" end here.
    default: return TColourSpace::Other;
    }
}

// With withData the data pointers still belong to `image` and are good only as long as it is.
void Describe(const opj_image_t* image, TImageInfo& info, bool withData) {
    info.x0 = image->x0;
    info.y0 = image->y0;
    info.x1 = image->x1;
    info.y1 = image->y1;
    info.space = SpaceOf(image->color_space);
    info.comps.assign(image->numcomps, TComponent{});
    for (OPJ_UINT32 i = 0; i < image->numcomps; ++i) {
        const opj_image_comp_t& c = image->comps[i];
        info.comps[i] = TComponent{c.x0, c.y0, c.w, c.h, c.dx, c.dy, static_cast<int>(c.prec), c.sgnd != 0,
                                   withData ? c.data : nullptr};
    }
}

} // namespace

// The codec and the library's stream hold the addresses of `msg` and `io`, so these sit in one
// heap object with them. The destructor's body frees the library's objects before those members
// go.
struct TDecoder::Impl {
    TStreamIO io;
    bool jp2;
    TMessages msg;
    opj_codec_t* codec = nullptr;
    opj_stream_t* stream = nullptr;
    opj_image_t* image = nullptr;
    // The image as its header gives it: a piece's decoding moves the
    // library's image to the piece.
    TImageInfo whole;
    // The components put together from the pieces: left unwritten until a
    // piece comes (clearing them would map every page before the first).
    std::vector<std::unique_ptr<int32_t[]>> planes;
    ~Impl() {
        if (image) opj_image_destroy(image);
        if (codec) opj_destroy_codec(codec);
        if (stream) opj_stream_destroy(stream);
    }

    // Copies the piece the library's image holds into the planes; false
    // when it lies outside them.
    bool Place(std::vector<uint64_t>& filled) {
        if (image->numcomps != whole.comps.size()) return Fail("the pieces have other components than the image");
        for (size_t c = 0; c < whole.comps.size(); ++c) {
            const TComponent& w = whole.comps[c];
            const opj_image_comp_t& p = image->comps[c];
            // The comparisons come first so that the unsigned subtractions cannot wrap. In a
            // component 100 wide, a piece 36 wide at offset 64 fits (64 > 100 - 36 is false); one
            // 37 wide does not.
            if (p.dx != w.dx || p.dy != w.dy || p.x0 < w.x0 || p.y0 < w.y0 || p.w > w.w || p.h > w.h ||
                p.x0 - w.x0 > w.w - p.w || p.y0 - w.y0 > w.h - p.h)
                return Fail("a piece lies outside its component");
            // An empty piece is no error: a subsampled component can have no sample in a narrow
            // tile.
            if (p.w == 0 || p.h == 0) continue;
            if (!p.data) return Fail("a component was not decoded");
            // Rows lie p.w apart in the piece but w.w apart in the plane. In a plane 100 wide, row
            // 2 of a piece at column 64, row 10 starts at (10 + 2) x 100 + 64 = 1264.
            for (OPJ_UINT32 y = 0; y < p.h; ++y)
                std::copy_n(p.data + size_t(y) * p.w, p.w,
                            planes[c].get() + (size_t(p.y0 - w.y0) + y) * w.w + (p.x0 - w.x0));
            // Decode compares this count with the component's full size at the end.
            filled[c] += uint64_t(p.w) * p.h;
        }
        return true;
    }

    bool Fail(const char* why) {
        // Replaces whatever errors the library had reported.
        msg.errors = why;
        return false;
    }
};

// The position at construction becomes offset 0 for the library, so the stream must already stand
// at the image's first byte.
TDecoder::TDecoder(TStream& stream, int64_t limit, bool jp2) : p_(std::make_unique<Impl>()) {
    p_->io = TStreamIO{&stream, stream.Position(), limit};
    p_->jp2 = jp2;
}

TDecoder::~TDecoder() = default;

// Must succeed before Decode, which works on the codec, stream and image made here. After a
// failure, whatever was made is left for the Impl's destructor.
bool TDecoder::ReadHeader(TImageInfo& info) {
    Impl& d = *p_;
    d.codec = opj_create_decompress(d.jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    d.stream = MakeStream(d.io, true);
    if (!d.codec || !d.stream) {
        d.msg.errors = "out of memory";
        return false;
    }
    // Set before the first call that can fail, so that its reason reaches Message().
    Handlers(d.codec, d.msg);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    if (!opj_setup_decoder(d.codec, &params) || !opj_read_header(d.stream, d.codec, &d.image) || !d.image)
        return false;
    Describe(d.image, info, false);
    d.whole = info;
    return true;
}

// Decodes at once, tile by tile, or in bands of rows when there is a single tile. The sample
// pointers put into `info` belong to this decoder (the library's image or `planes`) and end with
// it.
TDecodeResult TDecoder::Decode(TImageInfo& info, const TDecodeSteps& steps) {
    Impl& d = *p_;
    if (!d.image) return TDecodeResult::Failed;
    OPJ_UINT32 tiles = 1;
    if (opj_codestream_info_v2_t* cs = opj_get_cstr_info(d.codec)) {
        tiles = cs->tw * cs->th; // the library refuses more than 65535
        opj_destroy_cstr_info(&cs);
    }
    const TImageInfo& w = d.whole;
    const uint32_t height = w.y1 - w.y0;
    const bool byTiles = !steps.whole && tiles > 1;
    // The area is given in signed coordinates.
    const bool byBands = !steps.whole && tiles == 1 && steps.bandRows > 0 && height > uint32_t(steps.bandRows) &&
                         w.x1 <= uint32_t(INT32_MAX) && w.y1 <= uint32_t(INT32_MAX);
    if (!byTiles && !byBands) {
        if (!opj_decode(d.codec, d.stream, d.image) || !opj_end_decompress(d.codec, d.stream))
            return TDecodeResult::Failed;
        // Success from the library is not taken as proof that each component has samples; the
        // caller reads through these pointers.
        for (OPJ_UINT32 i = 0; i < d.image->numcomps; ++i)
            if (!d.image->comps[i].data) {
                d.msg.errors = "a component was not decoded";
                return TDecodeResult::Failed;
            }
        Describe(d.image, info, true);
        // Decoding at once counts as a single step, so a stop takes effect only after it.
        return steps.next && !steps.next(1, 1) ? TDecodeResult::Stopped : TDecodeResult::Done;
    }
    d.planes.clear();
    for (const TComponent& c : w.comps) {
        // Sized for the whole component, not a piece. The nothrow form turns a failed allocation
        // into a Failed result with a message.
        d.planes.emplace_back(new (std::nothrow) int32_t[size_t(c.w) * c.h]);
        if (!d.planes.back()) {
            d.msg.errors = "out of memory";
            return TDecodeResult::Failed;
        }
    }
    std::vector<uint64_t> filled(w.comps.size());
    // Rounded up: 5000 rows in bands of 313 make 16 bands, the last with 305 rows.
    const int count = byTiles ? int(tiles) : int((height + uint32_t(steps.bandRows) - 1) / uint32_t(steps.bandRows));
    for (int i = 0; i < count; ++i) {
        bool ok;
        if (byTiles) {
            ok = opj_get_decoded_tile(d.codec, d.stream, d.image, OPJ_UINT32(i));
        } else {
            // Bands are counted on the reference grid, so the first starts at y0, not 0. `bottom`
            // is exclusive and clipped to the image for the last band.
            const uint32_t top = w.y0 + uint32_t(i) * uint32_t(steps.bandRows);
            const uint32_t bottom = std::min(w.y1, top + uint32_t(steps.bandRows));
            ok = opj_set_decode_area(d.codec, d.image, OPJ_INT32(w.x0), OPJ_INT32(top), OPJ_INT32(w.x1),
                                     OPJ_INT32(bottom)) &&
                 opj_decode(d.codec, d.stream, d.image);
        }
        // The piece must be copied out now, because the next round reuses the library's image.
        if (!ok || !d.Place(filled)) return TDecodeResult::Failed;
        if (steps.next && !steps.next(i + 1, count)) return TDecodeResult::Stopped;
    }
    // The planes start uninitialised, so too few samples copied is an error even when every call
    // succeeded.
    for (size_t c = 0; c < w.comps.size(); ++c)
        if (filled[c] != uint64_t(w.comps[c].w) * w.comps[c].h) {
            d.msg.errors = "a component was not decoded whole";
            return TDecodeResult::Failed;
        }
    // The library's image now describes the last piece, so the geometry comes from the header's
    // copy. Only the colour space is taken from the library, as a JP2 file's is known after
    // decoding.
    info = w;
    info.space = SpaceOf(d.image->color_space);
    for (size_t c = 0; c < info.comps.size(); ++c) info.comps[c].data = d.planes[c].get();
    return TDecodeResult::Done;
}

const std::string& TDecoder::Message() const { return p_->msg.Get(); }

struct TEncoder::Impl {
    TMessages msg;
    opj_image_t* image = nullptr;
    ~Impl() {
        if (image) opj_image_destroy(image);
    }
};

// A failed allocation does not throw: the image stays null, Plane then returns null, Write returns
// false and Message gives the reason.
TEncoder::TEncoder(int width, int height, int components, int precision) : p_(std::make_unique<Impl>()) {
    opj_image_cmptparm_t parm[3];
    std::memset(parm, 0, sizeof parm);
    for (auto& c : parm) {
        c.dx = c.dy = 1;
        c.w = static_cast<OPJ_UINT32>(width);
        c.h = static_cast<OPJ_UINT32>(height);
        c.prec = static_cast<OPJ_UINT32>(precision);
        c.sgnd = 0;
    }
    const int n = std::clamp(components, 1, 3);
    p_->image = opj_image_create(static_cast<OPJ_UINT32>(n), parm, n == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
    if (!p_->image) {
        p_->msg.errors = "out of memory";
        return;
    }
    // The image's area on the reference grid is set apart from the component sizes; with origin 0
    // and steps of 1 the two agree. Write also takes its sizes from x1 and y1.
    p_->image->x0 = p_->image->y0 = 0;
    p_->image->x1 = static_cast<OPJ_UINT32>(width);
    p_->image->y1 = static_cast<OPJ_UINT32>(height);
}

TEncoder::~TEncoder() = default;

// The pointer leads into the encoder's own image, to be filled row by row, `width` samples each,
// before Write.
int32_t* TEncoder::Plane(int component) {
    opj_image_t* im = p_->image;
    if (!im || component < 0 || component >= static_cast<int>(im->numcomps)) return nullptr;
    return im->comps[component].data;
}

bool TEncoder::Write(TStream& stream, const TEncodeOptions& options) {
    opj_image_t* im = p_->image;
    if (!im) return false;
    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    params.irreversible = 0; // the reversible 5/3 transform
    params.tcp_numlayers = 1;
    // A compression ratio, not a fraction: 10 aims at a tenth of the uncompressed size, and 0
    // means lossless.
    params.tcp_rates[0] = static_cast<float>(options.ratio);
    params.cp_disto_alloc = 1;
    params.prog_order = options.rlcp ? OPJ_RLCP : OPJ_LRCP;
    // The colour transform works on three components, so a gray image goes without.
    params.tcp_mct = im->numcomps == 3 ? 1 : 0;
    // Each decomposition level halves the image: small images take fewer.
    const OPJ_UINT32 side = std::min(im->x1, im->y1);
    // Counts resolutions, one more than the halvings. A shorter side of 20 gives 5 (16 <= 20 <
    // 32), a side of 1 gives 1, and from 32 up it stays at 6.
    int levels = 1;
    while (levels < 6 && (OPJ_UINT32(1) << levels) <= side) ++levels;
    params.numresolution = levels;

    // Base is the current position, so when the library seeks back to fill in a box length, it
    // lands right even if the image starts in mid-stream.
    TStreamIO io{&stream, stream.Position(), -1};
    opj_codec_t* codec = opj_create_compress(options.jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_stream_t* s = MakeStream(io, false);
    bool ok = codec && s;
    if (!ok) p_->msg.errors = "out of memory";
    if (ok) {
        Handlers(codec, p_->msg);
        // The order is the library's, and the chain stops at the first failure. Bytes already
        // written then stay in the stream.
        ok = opj_setup_encoder(codec, &params, im) && opj_start_compress(codec, im, s) && opj_encode(codec, s) &&
             opj_end_compress(codec, s);
    }
    if (codec) opj_destroy_codec(codec);
    // Must happen before `io` goes out of scope, as the library's stream points to it.
    if (s) opj_stream_destroy(s);
    return ok;
}

const std::string& TEncoder::Message() const { return p_->msg.Get(); }

} // namespace sx::opjglue
