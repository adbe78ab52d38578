#include "io/formats.h"

#include "io/bmp.h"
#include "io/jpeg.h"
#include "io/png.h"
#include "io/pnm.h"

#include "platform/streams.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace sx {

TGIFLZWDecodeProc GIFLZWDecodeHook = nullptr;
TGIFLZWEncodeProc GIFLZWEncodeHook = nullptr;
TTIFFLZWDecodeProc TIFFLZWDecodeHook = nullptr;
TTIFFLZWEncodeProc TIFFLZWEncodeHook = nullptr;
int ScreenDpiX = 96;
int ScreenDpiY = 96;
int64_t IOMaxImageBytes = int64_t(2) << 30;

namespace {

std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::unique_ptr<std::vector<TPxFileFormatRec>>& Registry() {
    static std::unique_ptr<std::vector<TPxFileFormatRec>> reg;
    return reg;
}

void EnsureRegistry() {
    if (!Registry()) BuildFileFormatRegistry();
}

// Built once before main: the registry exists before any component.
struct RegistryInit {
    RegistryInit() { EnsureRegistry(); }
} registryInit;

TPxFileFormatRec Row(TPxFileFormatId id, const char* name, const char* exts, bool canWrite) {
    TPxFileFormatRec r;
    r.FormatId = id;
    r.FullName = name;
    r.Extensions = exts;
    r.ReadHook = ReadBuiltinFormat;
    r.WriteHook = canWrite ? WriteBuiltinFormat : nullptr;
    r.TestHook = nullptr; // the built-in content test always says no
    return r;
}

} // namespace

void ReadBuiltinFormat(TStream&, TPxBitmap&, TIOParamsVals&, TPxProgressRec&, bool) {}
void WriteBuiltinFormat(TStream&, TPxBitmap&, TIOParamsVals&, TPxProgressRec&) {}
bool TryBuiltinFormat(TStream&) { return false; }

void BuildFileFormatRegistry() {
    auto reg = std::make_unique<std::vector<TPxFileFormatRec>>();
    reg->push_back(Row(iffTIFF, "TIFF Bitmap", "TIF;TIFF;FAX;G3N;G3F", true));
    reg->push_back(Row(iffGIF, "CompuServe Bitmap", "GIF", true));
    TPxFileFormatRec jpg = Row(iffJPEG, "JPEG Bitmap", "JPG;JPEG;JPE", true);
    jpg.CodecRead = ReadJPEGCodec;
    jpg.CodecWrite = WriteJPEGCodec;
    jpg.CodecDetect = IsJPEGStream;
    jpg.WriteDepths = {24};
    reg->push_back(jpg);
    reg->push_back(Row(iffPCX, "PaintBrush", "PCX", true));

    TPxFileFormatRec bmp = Row(iffBMP, "Windows Bitmap", "BMP;DIB;RLE", true);
    bmp.CodecRead = ReadBMPCodec;
    bmp.CodecWrite = WriteBMPCodec;
    bmp.WriteDepths = {1, 4, 8, 24};
    bmp.FileSetsViewDpi = true;
    bmp.StreamSetsViewDpi = false;
    reg->push_back(bmp);

    reg->push_back(Row(iffICO, "Windows Icon", "ICO", false));
    reg->push_back(Row(iffCUR, "Windows Cursor", "CUR", false));
    TPxFileFormatRec png = Row(iffPNG, "Portable Network Graphics", "PNG", true);
    png.CodecRead = ReadPNGCodec;
    png.CodecWrite = WritePNGCodec;
    png.CodecDetect = IsPNGStream;
    png.WriteDepths = {1, 4, 8, 24};
    reg->push_back(png);
    reg->push_back(Row(iffWMF, "Windows Metafile", "WMF", false));
    reg->push_back(Row(iffEMF, "Enhanced Windows Metafile", "EMF", false));
    reg->push_back(Row(iffTGA, "Targa Bitmap", "TGA;TARGA;VDA;ICB;VST;PIX", true));

    TPxFileFormatRec pxm = Row(iffPXM, " Portable Pixmap, GreyMap, BitMap", "PXM;PPM;PGM;PBM", true);
    pxm.CodecRead = ReadPXMCodec;
    pxm.CodecWrite = WritePXMCodec;
    pxm.CodecDetect = IsPXMStream;
    pxm.WriteDepths = {1, 8, 24};
    pxm.FileSetsViewDpi = false;
    pxm.StreamSetsViewDpi = false;
    reg->push_back(pxm);

    reg->push_back(Row(iffJP2, "JPEG2000", "JP2", true));
    reg->push_back(Row(iffJ2K, "JPEG2000 Code Stream", "J2K;JPC;J2C", true));
    Registry() = std::move(reg);
}

void AddFileFormat(const TPxFileFormatRec& rec) {
    EnsureRegistry();
    Registry()->push_back(rec);
}

void FreeFileFormatRegistry() { Registry().reset(); }

const std::vector<TPxFileFormatRec>& FileFormatRegistry() {
    EnsureRegistry();
    return *Registry();
}

TPxFileFormatRec* FindFileFormat(TPxFileFormatId id) {
    EnsureRegistry();
    for (auto& r : *Registry())
        if (r.FormatId == id) return &r;
    return nullptr;
}

static std::vector<std::string> SplitExts(const std::string& list) {
    std::vector<std::string> out;
    size_t p = 0;
    while (p <= list.size()) {
        size_t q = list.find(';', p);
        if (q == std::string::npos) q = list.size();
        out.push_back(list.substr(p, q - p));
        p = q + 1;
    }
    return out;
}

std::string GetFileFormatExt(TPxFileFormatId id, int index) {
    auto* r = FindFileFormat(id);
    if (!r || index < 0) return "";
    auto exts = SplitExts(r->Extensions);
    return index < static_cast<int>(exts.size()) ? exts[index] : "";
}

int GetFileFormatExtCount(TPxFileFormatId id) {
    int n = 0;
    while (!GetFileFormatExt(id, n).empty()) ++n;
    return n;
}

TPxFileFormatRec* FindFileFormatByExt(const std::string& ext) {
    EnsureRegistry();
    std::string e = Lower(ext);
    for (auto& r : *Registry())
        for (const auto& x : SplitExts(r.Extensions))
            if (!x.empty() && Lower(x) == e) return &r;
    return nullptr;
}

void UpdateGIFFormatHooks() {
    if (auto* r = FindFileFormat(iffGIF)) {
        r->ReadHook = GIFLZWDecodeHook ? ReadBuiltinFormat : nullptr;
        r->WriteHook = GIFLZWEncodeHook ? WriteBuiltinFormat : nullptr;
    }
}

// ---- stream header

bool ReadStreamHeader(TStream& stream, TPxStreamHeader& header) {
    uint8_t b[12];
    if (stream.Read(b, 12) != 12) return false;
    size_t n = 0;
    while (n < 5 && n < 12 && b[n] != 0) ++n;
    header.magic.assign(reinterpret_cast<const char*>(b), n);
    header.length = static_cast<int32_t>(uint32_t(b[8]) | uint32_t(b[9]) << 8 | uint32_t(b[10]) << 16 |
                                         uint32_t(b[11]) << 24);
    return true;
}

void WriteStreamHeader(TStream& stream, const char magic[4], int32_t length) {
    uint8_t b[12] = {};
    std::memcpy(b, magic, 4);
    auto u = static_cast<uint32_t>(length);
    b[8] = u & 0xFF;
    b[9] = (u >> 8) & 0xFF;
    b[10] = (u >> 16) & 0xFF;
    b[11] = (u >> 24) & 0xFF;
    stream.WriteBuffer(b, 12);
}

// ---- content detection

TPxFileFormatId DetectStreamFormat(TStream& stream) {
    EnsureRegistry();
    int64_t p0 = 0;
    TPxFileFormatId result = iffUnknown;
    try {
        int64_t s = stream.Size();
        p0 = stream.Position();
        for (const auto& r : *Registry()) {
            if (!r.TestHook) continue;
            stream.SetPosition(p0);
            if (r.TestHook(stream)) {
                result = r.FormatId;
                break;
            }
        }
        stream.SetPosition(p0);
        if (result != iffUnknown) return result;

        uint8_t b[16] = {};
        int64_t got = stream.Read(b, 16);
        stream.SetPosition(p0);
        auto magicIs = [&](const char* m) {
            if (got < 12) return false;
            size_t n = 0;
            while (n < 5 && b[n] != 0) ++n;
            return std::string(reinterpret_cast<const char*>(b), n) == m;
        };
        auto text4Is = [&](const char* m) { // 4 bytes as a text ended by a zero byte
            if (got < 4) return false;
            size_t n = 0;
            while (n < 4 && b[n] != 0) ++n;
            return std::string(reinterpret_cast<const char*>(b), n) == m;
        };
        uint16_t w0 = static_cast<uint16_t>(b[0] | (b[1] << 8));
        if (s > 12 && magicIs("JFIF")) return iffJPEG;
        if (s > 13 && got >= 3 && std::memcmp(b, "GIF", 3) == 0) return iffGIF;
        if (s > 12 && magicIs("PCX2")) return iffPCX;
        if (s > 4 && text4Is("PCX")) return iffPCX;
        if (s > 14 && got >= 2 && w0 == 0x4D42) return iffBMP;
        if (s > 128 && got >= 2 && b[0] == 0x0A && b[1] <= 5) return iffPCX;
        if (s > 12 && magicIs("TIFF")) return iffTIFF;
        if (s > 8 && got >= 2 && (w0 == 0x4949 || w0 == 0x4D4D)) return iffTIFF;
        // Codec content tests, in this fixed order; each leaves the position alone.
        static const TPxFileFormatId order[] = {iffPNG, iffICO, iffCUR, iffTGA, iffPXM, iffJPEG, iffJP2, iffJ2K};
        for (TPxFileFormatId id : order) {
            auto* r = FindFileFormat(id);
            if (!r || !r->CodecDetect) continue;
            if (id == iffPNG && s <= 8) continue;
            stream.SetPosition(p0);
            bool hit = r->CodecDetect(stream);
            stream.SetPosition(p0);
            if (hit) return id;
        }
    } catch (...) {
        result = iffUnknown;
    }
    try {
        stream.SetPosition(p0);
    } catch (...) {
    }
    return result;
}

std::string ExtractFileExtLower(const std::string& fileName) {
    size_t slash = fileName.find_last_of('/');
    size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return Lower(fileName.substr(dot));
}

TPxFileFormatId DetectFileFormat(const std::string& fileName, bool checkExtension) {
    TPxFileFormatId result = iffUnknown;
    try {
        TFileStream f(fileName, TFileStream::fmOpenRead);
        result = DetectStreamFormat(f);
    } catch (...) {
        return iffUnknown;
    }
    if (checkExtension && result != iffUnknown) {
        std::string ext = ExtractFileExtLower(fileName);
        if (!ext.empty()) ext.erase(0, 1);
        auto* r = ext.empty() ? nullptr : FindFileFormatByExt(ext);
        if (!r) return iffUnknown;
        if (result == iffICO || result == iffCUR) return r->FormatId; // an icon named .cur is a cursor
        if (r->FormatId != result) return iffUnknown;
    }
    return result;
}

} // namespace sx
