// What JPEG files carry besides the picture: the EXIF block of marker APP1
// and the IPTC datasets in the Photoshop block of marker APP13.
#include "io/codecs/jpeg/jpeg.h"

#include "io/codecs/tiff/exif.h"
#include "io/ioparams.h"

#include <cmath>

#include <cstring>
#include <optional>

namespace sx {

namespace {

constexpr int kAPP1 = 0xE1;
constexpr int kAPP13 = 0xED;
constexpr uint16_t kIPTCResource = 0x0404;
constexpr char kPhotoshop[] = "Photoshop 3.0"; // followed by a zero byte
constexpr size_t kPhotoshopLen = sizeof kPhotoshop; // with the zero byte

bool IsPhotoshopBlock(const std::vector<uint8_t>& d) {
    return d.size() >= kPhotoshopLen && std::memcmp(d.data(), kPhotoshop, kPhotoshopLen) == 0;
}

uint32_t BE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// One image resource of a Photoshop block: where it starts and ends in the
// block (padding included) and where its data lies.
struct TResource {
    uint16_t id = 0;
    size_t begin = 0, end = 0;
    size_t data = 0, length = 0;
};

// The resources of a Photoshop block, as far as they are whole; a damaged
// tail ends the list.
std::vector<TResource> Resources(const std::vector<uint8_t>& d) {
    std::vector<TResource> out;
    size_t pos = kPhotoshopLen;
    while (pos + 12 <= d.size() && std::memcmp(&d[pos], "8BIM", 4) == 0) {
        TResource r;
        r.begin = pos;
        r.id = static_cast<uint16_t>(d[pos + 4] << 8 | d[pos + 5]);
        size_t name = size_t(1) + d[pos + 6]; // Pascal string, padded to an even length
        name += name & 1;
        const size_t sizeAt = pos + 6 + name;
        if (sizeAt + 4 > d.size()) break;
        r.data = sizeAt + 4;
        r.length = BE32(&d[sizeAt]);
        if (r.length > d.size() - r.data) break;
        r.end = std::min(d.size(), r.data + r.length + (r.length & 1));
        out.push_back(r);
        pos = r.end;
    }
    return out;
}

int FirstMarker(const TIOParamsVals& params, int type) {
    for (size_t i = 0; i < params.FJpegMarkers.size(); ++i)
        if (params.FJpegMarkers[i].Type == type) return static_cast<int>(i);
    return -1;
}
int FirstAPP13(const TIOParamsVals& params) { return FirstMarker(params, kAPP13); }

// The EXIF block; its resolution stands in when the JPEG gave no real density
// (no JFIF header, or 1 x 1), as camera files have none.
void ReadEXIF(TIOParamsVals& params) {
    const int i = FirstMarker(params, kAPP1);
    if (i < 0) return;
    const std::vector<uint8_t>& d = params.FJpegMarkers[static_cast<size_t>(i)].Data;
    if (ReadEXIFBlock(d.data(), static_cast<int>(d.size()), params) != 1 || params.FJpegHasDensity) return;
    const double f = params.FEXIFResolutionUnit == 3 ? 2.54 : 1.0;
    const double x = std::trunc(params.FEXIFXResolution * f), y = std::trunc(params.FEXIFYResolution * f);
    if (x >= 1 && y >= 1 && x <= 1e6 && y <= 1e6) {
        params.FDpiX = static_cast<int>(x);
        params.FDpiY = static_cast<int>(y);
    }
}

} // namespace

// The datasets of the first APP13 marker. In a Photoshop block only the IPTC
// resource is read: the other resources' bytes are no datasets, though a
// scan for the first dataset tag would take them for some.
void ReadJPEGExtras(TIOParamsVals& params) {
    ReadEXIF(params);
    const int i = FirstAPP13(params);
    if (i < 0) return;
    const std::vector<uint8_t>& d = params.FJpegMarkers[static_cast<size_t>(i)].Data;
    if (!IsPhotoshopBlock(d)) {
        params.FIPTCInfo.LoadFromBuffer(d.data(), static_cast<int>(d.size()));
        return;
    }
    for (const TResource& r : Resources(d))
        if (r.id == kIPTCResource) {
            params.FIPTCInfo.LoadFromBuffer(d.data() + r.data, static_cast<int>(r.length));
            return;
        }
    params.FIPTCInfo.LoadFromBuffer(nullptr, 0);
}

// A changed dataset list goes into the first APP13 marker, or a new one. The
// other resources of a Photoshop block stay as they were, and an empty list
// adds no block of its own.
void StoreJPEGExtras(TIOParamsVals& params) {
    if (!params.FIPTCInfo.UserChanged()) return;
    // The list's own block: the Photoshop header, then its one resource.
    const std::vector<uint8_t> own = params.FIPTCInfo.SaveToBuffer(true);
    const bool empty = params.FIPTCInfo.Count() == 0;
    const int i = FirstAPP13(params);
    if (i < 0) {
        if (!empty) params.FJpegMarkers.push_back(TIOMarker{kAPP13, own});
        return;
    }
    std::vector<uint8_t>& d = params.FJpegMarkers[static_cast<size_t>(i)].Data;
    std::vector<TResource> kept;
    if (IsPhotoshopBlock(d)) kept = Resources(d);
    std::optional<size_t> at; // where the IPTC resource stood
    std::vector<uint8_t> block(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(std::min(d.size(), kPhotoshopLen)));
    bool others = false;
    for (const TResource& r : kept) {
        if (r.id == kIPTCResource) {
            if (!at) at = block.size();
            continue;
        }
        block.insert(block.end(), d.begin() + static_cast<std::ptrdiff_t>(r.begin),
                     d.begin() + static_cast<std::ptrdiff_t>(r.end));
        others = true;
    }
    if (!others) { // nothing else to keep: the list's block replaces the marker's
        if (empty) params.FJpegMarkers.erase(params.FJpegMarkers.begin() + i);
        else d = own;
        return;
    }
    if (!empty)
        block.insert(block.begin() + static_cast<std::ptrdiff_t>(at.value_or(block.size())),
                     own.begin() + kPhotoshopLen, own.end());
    d = std::move(block);
}

} // namespace sx
