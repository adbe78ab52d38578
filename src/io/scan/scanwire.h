#pragma once
// The conversation between the I/O component and its scanner helper
// (seltrix-sane), which runs the SANE backends in a process of their own so
// that a backend that crashes or hangs takes only that process with it.
//
// Each message is a 32-bit little-endian length and then that many bytes: a
// kind byte and its fields (little-endian integers, doubles by their bits,
// strings and byte runs after a 32-bit length). The component asks, the
// helper answers each request with one message; after a good Start the
// helper streams the frame as Data messages up to an End. A Cancel during
// the stream ends it with End (requested set); any other Cancel is answered
// with Status. The component closing its end of the socket ends the helper.
//
// Neither side trusts the other's bytes: TWireReader refuses lengths and
// counts beyond what the message holds.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace sx::scanwire {

// The helper's protocol socket (its standard input and output stay free for
// whatever a backend prints).
constexpr int kHelperFd = 3;
// The helper's file name, beside the program that starts it.
constexpr const char* kHelperName = "seltrix-sane";
// Largest message either side accepts.
constexpr uint32_t kMaxMessage = 4u << 20;
// Largest run of frame bytes in one Data message.
constexpr uint32_t kMaxData = 64u << 10;
// Bytes of a SANE word, the value of a single numeric option.
constexpr int32_t kWordBytes = 4;

enum class TKind : uint8_t {
    // helper -> component
    Ready = 1, // status of sane_init
    Devices,   // status, text, count, then name, vendor, model, type of each
    Status,    // status, text
    Options,   // status, text, count, then each TOption
    Frame,     // status, text, then TFrameParams when good
    Data,      // a run of frame bytes
    End,       // status, text, requested: the frame is over
    // component -> helper
    ListDevices = 32,
    Open,       // device name
    ReadOptions,
    SetOption,  // index, TValueType, then a double (Bool, Int, Fixed) or a string (String)
    Start,
    Cancel,
};

// SANE's status codes, and one of our own for a helper that failed.
using TStatus = int32_t;
constexpr TStatus kGood = 0;
constexpr TStatus kUnsupported = 1;
constexpr TStatus kCancelled = 2;
constexpr TStatus kInvalid = 4;
constexpr TStatus kEof = 5;
constexpr TStatus kNoDocs = 7;
constexpr TStatus kStoppedResponding = -1;

// SANE's option types, units, constraints and frame formats, by their numbers.
enum class TValueType : uint8_t { Bool, Int, Fixed, String, Button, Group };
enum class TUnit : uint8_t { None, Pixel, Bit, Mm, Dpi, Percent, Microsecond };
enum class TConstraint : uint8_t { None, Range, WordList, StringList };
enum class TFormat : int32_t { Gray, Rgb, Red, Green, Blue };

// An option as the device describes it, with its current value when it is
// active and readable (numbers of Fixed options already as real numbers).
struct TOption {
    std::string name;
    TValueType type = TValueType::Group;
    TUnit unit = TUnit::None;
    int32_t size = 0; // bytes of its value
    bool active = false, settable = false, hasValue = false;
    TConstraint constraint = TConstraint::None;
    double min = 0, max = 0, quant = 0;
    std::vector<double> words;
    std::vector<std::string> strings;
    double number = 0;
    std::string text;
};

// A frame as sane_get_parameters gives it; `format` may be any number a
// backend sends.
struct TFrameParams {
    int32_t format = 0;
    bool lastFrame = true;
    int32_t bytesPerLine = 0, pixelsPerLine = 0, lines = 0, depth = 0;
};

class TWireWriter {
public:
    explicit TWireWriter(TKind kind) : FBytes(4, 0) { U8(static_cast<uint8_t>(kind)); }
    TWireWriter& U8(uint8_t v) {
        FBytes.push_back(v);
        return *this;
    }
    TWireWriter& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    TWireWriter& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) FBytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    TWireWriter& F64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        U32(static_cast<uint32_t>(bits));
        return U32(static_cast<uint32_t>(bits >> 32));
    }
    TWireWriter& Bytes(const void* data, size_t n) {
        U32(static_cast<uint32_t>(n));
        const auto* b = static_cast<const uint8_t*>(data);
        FBytes.insert(FBytes.end(), b, b + n);
        return *this;
    }
    TWireWriter& Str(const std::string& s) { return Bytes(s.data(), s.size()); }
    TWireWriter& Option(const TOption& o) {
        Str(o.name).U8(static_cast<uint8_t>(o.type)).U8(static_cast<uint8_t>(o.unit)).I32(o.size);
        U8(o.active).U8(o.settable).U8(o.hasValue).U8(static_cast<uint8_t>(o.constraint));
        F64(o.min).F64(o.max).F64(o.quant).U32(static_cast<uint32_t>(o.words.size()));
        for (double w : o.words) F64(w);
        U32(static_cast<uint32_t>(o.strings.size()));
        for (const std::string& s : o.strings) Str(s);
        return F64(o.number).Str(o.text);
    }
    TWireWriter& Frame(const TFrameParams& f) {
        I32(f.format).U8(f.lastFrame).I32(f.bytesPerLine).I32(f.pixelsPerLine);
        return I32(f.lines).I32(f.depth);
    }
    // The message with its length in front.
    const std::vector<uint8_t>& Done() {
        const uint32_t n = static_cast<uint32_t>(FBytes.size() - 4);
        for (int i = 0; i < 4; ++i) FBytes[static_cast<size_t>(i)] = static_cast<uint8_t>(n >> (8 * i));
        return FBytes;
    }

private:
    std::vector<uint8_t> FBytes;
};

// Reads one message's fields; a field past the end, a length beyond the
// rest or an unknown enumeration value marks the message bad and reads as
// zero, so a caller checks Ok() once at the end.
class TWireReader {
public:
    TWireReader(const uint8_t* data, size_t size) : FData(data), FLeft(size) {}
    bool Ok() const { return FOk; }
    bool AtEnd() const { return FLeft == 0; }
    uint8_t U8() {
        uint8_t v = 0;
        Take(&v, 1);
        return v;
    }
    bool Bool() { return U8() != 0; }
    uint32_t U32() {
        uint8_t b[4] = {0, 0, 0, 0};
        Take(b, 4);
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    double F64() {
        const uint64_t lo = U32(), hi = U32();
        const uint64_t bits = lo | hi << 32;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // A byte run's start and length, left in the message.
    const uint8_t* Bytes(size_t& n) {
        n = U32();
        if (n > FLeft) {
            Fail();
            n = 0;
            return nullptr;
        }
        const uint8_t* p = FData;
        FData += n;
        FLeft -= n;
        return p;
    }
    std::string Str() {
        size_t n = 0;
        const uint8_t* p = Bytes(n);
        return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
    }
    // A count of items of at least `itemBytes` each that the rest can hold.
    uint32_t Count(size_t itemBytes) {
        const uint32_t n = U32();
        if (n <= FLeft / itemBytes) return n;
        Fail();
        return 0;
    }
    template <typename E> E Enum(E last) {
        const uint8_t v = U8();
        if (v > static_cast<uint8_t>(last)) Fail();
        return FOk ? static_cast<E>(v) : E{};
    }
    TOption Option() {
        TOption o;
        o.name = Str();
        o.type = Enum(TValueType::Group);
        o.unit = Enum(TUnit::Microsecond);
        o.size = I32();
        o.active = Bool();
        o.settable = Bool();
        o.hasValue = Bool();
        o.constraint = Enum(TConstraint::StringList);
        o.min = F64();
        o.max = F64();
        o.quant = F64();
        for (uint32_t i = 0, n = Count(8); i < n; ++i) o.words.push_back(F64());
        for (uint32_t i = 0, n = Count(4); i < n; ++i) o.strings.push_back(Str());
        o.number = F64();
        o.text = Str();
        return o;
    }
    TFrameParams Frame() {
        TFrameParams f;
        f.format = I32();
        f.lastFrame = Bool();
        f.bytesPerLine = I32();
        f.pixelsPerLine = I32();
        f.lines = I32();
        f.depth = I32();
        return f;
    }

private:
    void Fail() {
        FOk = false;
        FLeft = 0;
    }
    void Take(void* dst, size_t n) {
        if (n > FLeft) return Fail();
        std::memcpy(dst, FData, n);
        FData += n;
        FLeft -= n;
    }
    const uint8_t* FData;
    size_t FLeft;
    bool FOk = true;
};

} // namespace sx::scanwire
