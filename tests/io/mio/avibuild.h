#pragma once
// Builds small RIFF AVI files for the reader's tests: one video stream (and
// optionally an audio stream ahead of it), frames as given, with or without
// "rec " lists and an index. Free of the test framework: the benchmarks
// build their files with it too.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace avitest {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
inline Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }

enum class TIndex { None, FromMovie, FromFile };

struct TAviLayout {
    int32_t width = 4, height = 2;
    int bits = 24;
    std::string compression = std::string(4, '\0'); // four characters, as stored
    std::string handler = "DIB ";
    Bytes palette; // quads after the header
    uint32_t scale = 1, rate = 25, period = 40000;
    int64_t length = -1; // the stream header's frame count; -1: the frames given
    std::vector<Bytes> frames;
    // Palette changes ("00pc" data), each before the frame of its number.
    std::vector<std::pair<size_t, Bytes>> paletteChanges;
    bool audioFirst = false; // the video becomes stream 01, audio chunks between frames
    bool recLists = false;
    TIndex index = TIndex::FromMovie;
};

inline Bytes Chunk(const std::string& id, const Bytes& data) {
    Bytes c = Str(id);
    Put32(c, static_cast<uint32_t>(data.size()));
    c.insert(c.end(), data.begin(), data.end());
    if (data.size() & 1) c.push_back(0);
    return c;
}

inline Bytes List(const std::string& type, const std::vector<Bytes>& chunks) {
    Bytes d = Str(type);
    for (const Bytes& c : chunks) d.insert(d.end(), c.begin(), c.end());
    return Chunk("LIST", d);
}

inline Bytes StreamHeader(const std::string& type, const std::string& handler, uint32_t scale, uint32_t rate,
                          uint32_t length) {
    Bytes h = Str(type);
    auto code = Str(handler);
    code.resize(4, 0);
    h.insert(h.end(), code.begin(), code.end());
    Put32(h, 0); // flags
    Put32(h, 0); // priority, language
    Put32(h, 0); // initial frames
    Put32(h, scale);
    Put32(h, rate);
    Put32(h, 0); // start
    Put32(h, length);
    h.resize(56, 0);
    return h;
}

inline Bytes MakeAvi(const TAviLayout& s) {
    const std::string video = s.audioFirst ? "01" : "00";
    Bytes avih;
    Put32(avih, s.period);
    avih.resize(56, 0);
    std::vector<Bytes> headers = {Chunk("avih", avih)};
    if (s.audioFirst) {
        Bytes wave;
        Put16(wave, 1);
        Put16(wave, 1);
        Put32(wave, 8000);
        Put32(wave, 8000);
        Put16(wave, 1);
        Put16(wave, 8);
        headers.push_back(
            List("strl", {Chunk("strh", StreamHeader("auds", "", 1, 8000, 0)), Chunk("strf", wave)}));
    }
    Bytes format;
    Put32(format, 40);
    Put32(format, static_cast<uint32_t>(s.width));
    Put32(format, static_cast<uint32_t>(s.height));
    Put16(format, 1);
    Put16(format, s.bits);
    format.insert(format.end(), s.compression.begin(), s.compression.end());
    format.resize(40, 0);
    format.insert(format.end(), s.palette.begin(), s.palette.end());
    const uint32_t length = s.length < 0 ? static_cast<uint32_t>(s.frames.size()) : static_cast<uint32_t>(s.length);
    headers.push_back(List("strl", {Chunk("strh", StreamHeader("vids", s.handler, s.scale, s.rate, length)),
                                    Chunk("strf", format)}));
    const Bytes hdrl = List("hdrl", headers);

    // The movie list, remembering each frame chunk's place from its type code.
    Bytes movi = Str("movi");
    Bytes idx;
    const size_t moviAt = 12 + hdrl.size() + 8; // of "movi" in the file
    auto add = [&](Bytes& into, const std::string& id, const Bytes& data, size_t at) {
        if (s.index != TIndex::None && id.substr(2) != "wb") {
            idx.insert(idx.end(), id.begin(), id.end());
            Put32(idx, 0x10);
            Put32(idx, static_cast<uint32_t>(s.index == TIndex::FromFile ? moviAt + at : at));
            Put32(idx, static_cast<uint32_t>(data.size()));
        }
        const Bytes c = Chunk(id, data);
        into.insert(into.end(), c.begin(), c.end());
    };
    for (size_t k = 0; k < s.frames.size(); ++k) {
        const Bytes& f = s.frames[k];
        for (const auto& [before, change] : s.paletteChanges)
            if (before == k) add(movi, video + "pc", change, movi.size());
        const std::string id = video + (s.compression[0] == 0 ? "db" : "dc");
        if (s.recLists) {
            // LIST, size, "rec ", then the chunk.
            Bytes rec = Str("rec ");
            const size_t at = movi.size() + 12;
            add(rec, id, f, at);
            if (s.audioFirst) add(rec, "00wb", Bytes(8, 0x80), at + 8 + f.size() + (f.size() & 1));
            const Bytes l = Chunk("LIST", rec);
            movi.insert(movi.end(), l.begin(), l.end());
        } else {
            if (s.audioFirst) add(movi, "00wb", Bytes(8, 0x80), movi.size());
            add(movi, id, f, movi.size());
        }
    }
    Bytes body = Str("AVI ");
    for (const Bytes& part : {hdrl, Chunk("LIST", movi)}) body.insert(body.end(), part.begin(), part.end());
    if (s.index != TIndex::None) {
        const Bytes c = Chunk("idx1", idx);
        body.insert(body.end(), c.begin(), c.end());
    }
    return Chunk("RIFF", body);
}

} // namespace avitest
