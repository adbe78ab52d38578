#pragma once
// Thin layer over OpenJPEG: its streams run on our TStream (read, write,
// skip and seek callbacks), its error and warning handlers feed one message,
// and nothing of the library's types leaks out. Calls return false with the
// message instead of raising.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sx {
class TStream;
}

namespace sx::opjglue {

enum class TColourSpace { NotGiven, Gray, SRGB, SYCC, Other };

// A component as the library gives it: its origin and size in its own
// samples, its subsampling steps on the reference grid, and (after Decode)
// w x h samples.
struct TComponent {
    uint32_t x0 = 0, y0 = 0, w = 0, h = 0, dx = 1, dy = 1;
    int prec = 0;
    bool sgnd = false;
    const int32_t* data = nullptr;
};

struct TImageInfo {
    uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0; // the image area on the reference grid
    TColourSpace space = TColourSpace::NotGiven;
    std::vector<TComponent> comps;
};

enum class TDecodeResult { Done, Failed, Stopped };

// How the image is decoded. The library decodes in one call whatever it is
// given and hears nothing meanwhile, so the image goes to it in pieces and a
// stop takes effect between them: a tiled image tile by tile, a single tile
// in bands of bandRows rows of the reference grid (0: at once). A band costs
// the library's partial decoding, which does more work than a whole tile.
// Whole: at once whatever the layout (a JP2 file whose channel boxes the
// library applies to its first piece only).
struct TDecodeSteps {
    int bandRows = 0;
    bool whole = false;
    // After each piece, with the pieces done and their count; false stops.
    std::function<bool(int done, int count)> next;
};

// Decodes a JP2 file or a bare code stream from the stream's position; the
// decoder never reads more than `limit` bytes.
class TDecoder {
public:
    TDecoder(TStream& stream, int64_t limit, bool jp2);
    ~TDecoder();
    TDecoder(const TDecoder&) = delete;
    TDecoder& operator=(const TDecoder&) = delete;
    bool ReadHeader(TImageInfo& info);
    // After ReadHeader: decodes every component, in pieces as steps say; the
    // sample pointers stay valid until the decoder goes. Failed leaves the
    // reason in Message().
    TDecodeResult Decode(TImageInfo& info, const TDecodeSteps& steps);
    const std::string& Message() const;

private:
    struct Impl;
    std::unique_ptr<Impl> p_;
};

struct TEncodeOptions {
    bool jp2 = true;    // else a bare code stream
    double ratio = 0;   // compression ratio of the one quality layer; 0: lossless
    bool rlcp = false;  // progression RLCP, else LRCP
};

// An image of one gray or three RGB components of one precision, unsigned,
// filled plane by plane, then written with the reversible 5/3 transform.
class TEncoder {
public:
    TEncoder(int width, int height, int components, int precision);
    ~TEncoder();
    TEncoder(const TEncoder&) = delete;
    TEncoder& operator=(const TEncoder&) = delete;
    // nullptr when the image could not be made (Message says why).
    int32_t* Plane(int component);
    bool Write(TStream& stream, const TEncodeOptions& options);
    const std::string& Message() const;

private:
    struct Impl;
    std::unique_ptr<Impl> p_;
};

} // namespace sx::opjglue
