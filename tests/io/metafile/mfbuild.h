/*
 * Turns chained calls into the bytes of a small metafile held in memory. Each record helper ends
 * in its builder's Raw, which appends the record to a body buffer and updates the totals that the
 * header needs. Build writes the header from those totals and puts a copy of the body after it, so
 * it changes nothing in the builder and can be called again, with or without the end record.
 * Parameter values are written as given, and the Put functions emit the low byte first whatever
 * the host's byte order.
 */
#pragma once
// Metafiles built from record tables: a WMF (placeable or plain) of 16-bit
// parameter words and an EMF of 32-bit fields, each closed by its end record.
#include "io/metafile/records.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace mftest {

using Bytes = std::vector<uint8_t>;

// Bits above the low 16 are dropped, so a negative int passed as uint32_t keeps its 16-bit two's
// complement: -2 gives the bytes FE FF.
inline void Put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// Copies the bit pattern instead of converting the value: 1.0f is 0x3F800000 and is stored as 00
// 00 80 3F.
inline void PutF(Bytes& b, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(b, v);
}

// A colour as the two words of a WMF parameter list.
inline uint16_t Lo(uint32_t c) { return uint16_t(c); }
// With a colour of 0x00BBGGRR, Lo carries green and red and Hi carries blue: 0xFF0000 gives the
// words 0 and 0x00FF.
inline uint16_t Hi(uint32_t c) { return uint16_t(c >> 16); }

// A 24-bit bottom-up packed DIB of width x height, pixels 0xRRGGBB from the top row.
inline Bytes Dib24(int width, int height, const std::vector<uint32_t>& pixels) {
    Bytes b;
    // The info header: three 32-bit fields, two words and six zero fields make 12 + 4 + 24 = 40
    // bytes, the size stored first. The positive height is what marks the rows as bottom-up.
    Put32(b, 40);
    Put32(b, uint32_t(width));
    Put32(b, uint32_t(height));
    Put16(b, 1);
    Put16(b, 24);
    for (int i = 0; i < 6; ++i) Put32(b, 0);
    // Rows are filled up to a multiple of four bytes: 3 pixels take 9 bytes and a stride of 12, 4
    // pixels take exactly 12.
    const int stride = (width * 3 + 3) & ~3;
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t c = pixels[size_t(y) * width + x];
            // The low byte of 0xRRGGBB is blue, so the bytes go out as blue, green, red, the order
            // a DIB wants.
            b.push_back(uint8_t(c));
            b.push_back(uint8_t(c >> 8));
            b.push_back(uint8_t(c >> 16));
        }
        for (int p = width * 3; p < stride; ++p) b.push_back(0);
    }
    return b;
}

class TWmfBuilder {
public:
    // A placeable file whose box is (left, top) - (right, bottom) at inch units per inch.
    TWmfBuilder(int left, int top, int right, int bottom, int inch, int objects = 16)
        : FPlaceable(true), FBox{left, top, right, bottom}, FInch(inch), FObjects(objects) {}
    // A plain file (its size comes from its window).
    explicit TWmfBuilder(int objects = 16) : FObjects(objects) {}

    TWmfBuilder& Rec(uint16_t function, std::initializer_list<int> words) {
        Bytes params;
        for (int w : words) Put16(params, uint32_t(w));
        return Raw(function, params);
    }
    // Parameters as bytes (padded to a whole word).
    TWmfBuilder& Raw(uint16_t function, Bytes params) {
        // WMF sizes count 16-bit words, so an odd byte would have no place in them. The parameters
        // came by value, and the caller's buffer is not padded.
        if (params.size() % 2) params.push_back(0);
        // The size includes the record's own head, two words of size and one of function: a
        // rectangle with four parameters is 3 + 4 = 7 words.
        Put32(FRecords, uint32_t(3 + params.size() / 2));
        FLargest = std::max<uint32_t>(FLargest, uint32_t(3 + params.size() / 2));
        Put16(FRecords, function);
        FRecords.insert(FRecords.end(), params.begin(), params.end());
        ++FCount;
        return *this;
    }
    // Common records.
    TWmfBuilder& Window(int x, int y, int w, int h) {
        // WMF stores the arguments of a call last one first, hence y before x and h before w;
        // Rectangle below does the same.
        return Rec(sx::metafile::META_SETWINDOWORG, {y, x}).Rec(sx::metafile::META_SETWINDOWEXT, {h, w});
    }
    TWmfBuilder& Brush(uint32_t colour, int style = 0, int hatch = 0) {
        return Rec(sx::metafile::META_CREATEBRUSHINDIRECT, {style, Lo(colour), Hi(colour), hatch});
    }
    TWmfBuilder& Pen(uint32_t colour, int style = 0, int width = 0) {
        return Rec(sx::metafile::META_CREATEPENINDIRECT, {style, width, 0, Lo(colour), Hi(colour)});
    }
    // The index is a slot in the object table. The creation records above carry no index, so the
    // caller has to follow which slot each object received.
    TWmfBuilder& Select(int index) { return Rec(sx::metafile::META_SELECTOBJECT, {index}); }
    TWmfBuilder& Rectangle(int l, int t, int r, int b) { return Rec(sx::metafile::META_RECTANGLE, {b, r, t, l}); }

    Bytes Build(bool withEof = true) const {
        Bytes out;
        if (FPlaceable) {
            Put32(out, sx::metafile::WmfPlaceableKey);
            Put16(out, 0);
            for (int v : FBox) Put16(out, uint32_t(v));
            Put16(out, uint32_t(FInch));
            Put32(out, 0);
            uint16_t sum = 0;
            // The checksum is the XOR of the ten words before it. It reads from offset 0, so the
            // placeable header must be the first thing in the output.
            for (size_t i = 0; i < 20; i += 2) sum ^= uint16_t(out[i] | out[i + 1] << 8);
            Put16(out, sum);
        }
        Bytes records = FRecords;
        // The end record is three words long with function 0. It goes into the copy, which lets
        // later calls still add records to the builder.
        if (withEof) Put32(records, 3), Put16(records, 0);
        Put16(out, 1);
        Put16(out, 9);
        Put16(out, 0x300);
        // Counted in words from this 9-word header on; the 22 bytes of a placeable header are left
        // out.
        Put32(out, uint32_t(9 + records.size() / 2));
        Put16(out, uint32_t(FObjects));
        Put32(out, FLargest);
        Put16(out, 0);
        out.insert(out.end(), records.begin(), records.end());
        return out;
    }

private:
    bool FPlaceable = false;
    int FBox[4] = {};
    int FInch = 0;
    int FObjects;
    Bytes FRecords;
    int FCount = 0;
    // Starts at the length of the end record, the smallest a record can be.
    uint32_t FLargest = 3;
};

class TEmfBuilder {
public:
    // The frame in 0.01 mm; the reference device has pxPerMm pixels per millimetre.
    TEmfBuilder(int left, int top, int right, int bottom, int pxPerMm = 10, int handles = 16)
        : FFrame{left, top, right, bottom}, FPxPerMm(pxPerMm), FHandles(handles) {}

    TEmfBuilder& Rec(uint32_t type, std::initializer_list<int64_t> fields) {
        Bytes body;
        // The fields are 64-bit so that negative numbers and values with the top bit set both fit
        // one braced list; here they are cut to 32 bits.
        for (int64_t f : fields) Put32(body, uint32_t(f));
        return Raw(type, body);
    }
    TEmfBuilder& Raw(uint32_t type, const Bytes& body) {
        Put32(FRecords, type);
        // EMF sizes count bytes, here 8 for the type and the size itself. The body is not padded,
        // so callers pass a multiple of four bytes.
        Put32(FRecords, uint32_t(8 + body.size()));
        FRecords.insert(FRecords.end(), body.begin(), body.end());
        ++FCount;
        return *this;
    }
    // A bounds rectangle (ignored by players) then the fields.
    TEmfBuilder& Bounded(uint32_t type, std::initializer_list<int64_t> fields) {
        Bytes body(16, 0);
        for (int64_t f : fields) Put32(body, uint32_t(f));
        return Raw(type, body);
    }
    TEmfBuilder& Brush(int index, uint32_t colour, int style = 0, int hatch = 0) {
        return Rec(sx::metafile::EMR_CREATEBRUSHINDIRECT, {index, style, colour, hatch});
    }
    TEmfBuilder& Pen(int index, uint32_t colour, int style = 0, int width = 0) {
        return Rec(sx::metafile::EMR_CREATEPEN, {index, style, width, 0, colour});
    }
    TEmfBuilder& Select(int64_t index) { return Rec(sx::metafile::EMR_SELECTOBJECT, {index}); }
    TEmfBuilder& Rectangle(int l, int t, int r, int b) { return Rec(sx::metafile::EMR_RECTANGLE, {l, t, r, b}); }
    TEmfBuilder& Transform(uint32_t type, std::initializer_list<float> m, int mode = 0) {
        Bytes body;
        for (float f : m) PutF(body, f);
        // The mode is written only when it is not 0, so the same call serves a record of a bare
        // matrix and one with a mode after it.
        if (mode) Put32(body, uint32_t(mode));
        return Raw(type, body);
    }

    Bytes Build(bool withEof = true) const {
        Bytes records = FRecords;
        if (withEof) {
            Put32(records, sx::metafile::EMR_EOF);
            Put32(records, 20);
            // No palette entries, their offset, and the record's size once more as its last field,
            // as the EMF end record requires.
            Put32(records, 0), Put32(records, 16), Put32(records, 20);
        }
        Bytes out;
        Put32(out, sx::metafile::EMR_HEADER);
        Put32(out, 88);
        const int w = FFrame[2] - FFrame[0], h = FFrame[3] - FFrame[1];
        // Hundredths of a millimetre to device pixels: a frame 1000 wide is 10 mm, at 10 pixels
        // per millimetre 100 pixels.
        for (int v : {0, 0, w * FPxPerMm / 100, h * FPxPerMm / 100}) Put32(out, uint32_t(v));
        for (int v : FFrame) Put32(out, uint32_t(v));
        Put32(out, sx::metafile::EmfSignature);
        Put32(out, 0x10000);
        Put32(out, uint32_t(88 + records.size()));
        // The count covers the header and, if written, the end record, neither of which passes
        // through Raw.
        Put32(out, uint32_t(FCount + 1 + (withEof ? 1 : 0)));
        Put16(out, uint32_t(FHandles));
        Put16(out, 0);
        Put32(out, 0), Put32(out, 0), Put32(out, 0); // description, palette
        // The device is 1000 mm square, so pixels divided by millimetres gives back exactly
        // FPxPerMm.
        Put32(out, uint32_t(1000 * FPxPerMm)), Put32(out, uint32_t(1000 * FPxPerMm));
        Put32(out, 1000), Put32(out, 1000);
        out.insert(out.end(), records.begin(), records.end());
        return out;
    }

private:
    int FFrame[4];
    int FPxPerMm;
    int FHandles;
    Bytes FRecords;
    int FCount = 0;
};

} // namespace mftest
