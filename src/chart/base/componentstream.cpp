/*
 * Saves component trees as a tagged binary stream, loads them back, and converts that stream to an
 * indented text form and back. TWriter emits name and value pairs for properties that differ from
 * a reference object, then reads its own output back into that reference, so that later components
 * are judged against what a reader holds by then. TReader walks the same layout, in which a zero
 * byte closes a list of properties, items or children, and makes child objects by class name
 * before filling them. The text converters sit on TReader and TWriter and move tokens without
 * making any objects. TWriter buffers its output, so its bytes reach the stream when the buffer
 * fills, on FlushBuffer or on destruction.
 */
#include "chart/base/componentstream.h"

#include "platform/streams.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace sx {

// Integers are copied to and from the stream as they lie in memory, so a host of the other byte
// order would swap their bytes.
static_assert(std::endian::native == std::endian::little, "the component stream is little-endian");

namespace {

constexpr size_t WriterBufferSize = 4096;
// Deeper nesting than any chart has is a broken (or hostile) stream.
constexpr int MaxDepth = 32;

// Decides the tag WriteString uses. The cast matters where char is signed, since bytes from 0x80
// up would compare as negative and pass the test.
bool Ascii(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Compares names without regard to case, byte by byte. tolower is undefined for negative values
// other than EOF, hence the casts to unsigned char.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Being noreturn, it can end a switch or a function that must return a value without a dummy
// return after it.
[[noreturn]] void Malformed(const std::string& what) { throw EReadError(what); }

// Appends one code point as one to four bytes. For 0x20AC the third branch gives 0xE0|2, 0x80|0x02
// and 0x80|0x2C, that is E2 82 AC. The callers keep the code at or below 0x10FFFF and outside the
// surrogate range.
void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Collects the properties an object declares in code rather than in its class table; an object
// that is not a TPersistent has none. DefineProperties is not const, so the const is cast away for
// the call.
std::vector<TDefinedProperty> DefinedOf(const TObject& object) {
    std::vector<TDefinedProperty> defined;
    if (auto* p = dynamic_cast<const TPersistent*>(&object)) const_cast<TPersistent*>(p)->DefineProperties(defined);
    return defined;
}

} // namespace

// ---------------------------------------------------------------- extended

void DoubleToExtended(double value, uint8_t out[10]) {
    // Splits the double into sign, 11-bit exponent and 52-bit fraction and rebuilds them with a
    // 15-bit exponent and a 64-bit mantissa. For 1.0 the exponent 1023 becomes 16383 and the
    // mantissa 1<<63, so the bytes are seven 00, then 80 FF 3F. The wider format holds every
    // double exactly.
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const uint16_t sign = (bits >> 63) ? 0x8000 : 0;
    const int exp = int((bits >> 52) & 0x7FF);
    const uint64_t frac = bits & ((uint64_t(1) << 52) - 1);
    uint64_t mantissa = 0;
    int e = 0;
    // Infinity and NaN keep the largest exponent, and the fraction bits that tell them apart move
    // up with the rest.
    if (exp == 0x7FF) {
        e = 0x7FFF;
        mantissa = (uint64_t(1) << 63) | (frac << 11);
    } else if (exp != 0) {
        e = exp - 1023 + 16383;
        // The extended format stores the leading 1 that a double leaves implied, so bit 63 is set
        // here and the 52 fraction bits are shifted to end just below it.
        mantissa = (uint64_t(1) << 63) | (frac << 11);
    } else if (frac != 0) {
        // Subnormal doubles are normal numbers in the wider format.
        const int top = 63 - std::countl_zero(frac);
        // The highest set bit moves up to bit 63 and the exponent makes up for the shift. The
        // smallest double has frac 1, so top is 0, the mantissa is 1<<63 and e is 15309.
        mantissa = frac << (63 - top);
        e = top - 1074 + 16383;
    }
    std::memcpy(out, &mantissa, 8);
    // Zero reaches this point with mantissa and e both 0, so only the sign is left and -0.0 is
    // stored with 0x8000 here.
    const uint16_t se = uint16_t(sign | e);
    std::memcpy(out + 8, &se, 2);
}

// Reverses DoubleToExtended, but a mantissa with more than 53 significant bits is rounded, because
// a double cannot hold it.
double ExtendedToDouble(const uint8_t in[10]) {
    uint64_t mantissa;
    uint16_t se;
    std::memcpy(&mantissa, in, 8);
    std::memcpy(&se, in + 8, 2);
    const bool negative = (se & 0x8000) != 0;
    const int e = se & 0x7FFF;
    double v;
    if (e == 0x7FFF) {
        // The shift drops the explicit leading bit, so what remains is the fraction: zero means
        // infinity, anything else NaN.
        v = (mantissa << 1) ? std::nan("") : HUGE_VAL;
    } else if (mantissa == 0) {
        v = 0;
    } else {
        // The mantissa is a whole number here, so 63 is taken off along with the bias. For 1.0
        // that is ldexp(2^63, -63). Values too large for a double become infinite and those too
        // small become zero.
        v = std::ldexp(double(mantissa), e - 16383 - 63);
    }
    return negative ? -v : v;
}

// ---------------------------------------------------------------- writer

TWriter::TWriter(TStream& stream, TStreamHooks hooks) : FStream(stream), FHooks(std::move(hooks)) {
    FBuffer.reserve(WriterBufferSize);
}

// An exception must not leave a destructor, so a failed flush is swallowed here; call FlushBuffer
// first where a write error has to be noticed. While an exception is unwinding nothing is flushed,
// which keeps the tail of a broken stream from being written.
TWriter::~TWriter() {
    if (std::uncaught_exceptions() == 0) {
        try {
            FlushBuffer();
        } catch (...) {
        }
    }
}

// The buffer is cleared after the stream has taken the bytes, so they are still held if
// WriteBuffer throws.
void TWriter::FlushBuffer() {
    if (FBuffer.empty()) return;
    FStream.WriteBuffer(FBuffer.data(), int64_t(FBuffer.size()));
    FBuffer.clear();
}

void TWriter::Write(const void* data, size_t count) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The old bytes go out first to keep the order of the stream. With 4000 bytes held, 200 more
    // cause a flush and are then buffered, while a block of 5000 goes straight to the stream after
    // the flush.
    if (FBuffer.size() + count > WriterBufferSize) {
        FlushBuffer();
        if (count > WriterBufferSize) {
            FStream.WriteBuffer(bytes, int64_t(count));
            return;
        }
    }
    FBuffer.insert(FBuffer.end(), bytes, bytes + count);
}

void TWriter::WriteSignature() { Write(StreamSignature, 4); }

void TWriter::WriteValueType(TValueType type) {
    const uint8_t b = uint8_t(type);
    Write(&b, 1);
}

// A short string is one length byte and up to 255 bytes of text; longer text is cut. An empty
// string is a single zero byte, the same byte that EndOfList takes for the end of a list.
void TWriter::WriteStr(const std::string& text) {
    const uint8_t n = uint8_t(std::min<size_t>(text.size(), 255));
    Write(&n, 1);
    Write(text.data(), n);
}

// Picks the smallest size that holds the value: 127 takes one byte after its tag, 128 and -200
// take two, 40000 takes four. ReadInteger accepts all four sizes, so the width carries no meaning.
void TWriter::WriteInteger(int64_t value) {
    if (value >= INT8_MIN && value <= INT8_MAX) {
        WriteValueType(TValueType::Int8);
        const int8_t v = int8_t(value);
        Write(&v, 1);
    } else if (value >= INT16_MIN && value <= INT16_MAX) {
        WriteValueType(TValueType::Int16);
        const int16_t v = int16_t(value);
        Write(&v, 2);
    } else if (value >= INT32_MIN && value <= INT32_MAX) {
        WriteValueType(TValueType::Int32);
        const int32_t v = int32_t(value);
        Write(&v, 4);
    } else {
        WriteValueType(TValueType::Int64);
        Write(&value, 8);
    }
}

void TWriter::WriteBoolean(bool value) { WriteValueType(value ? TValueType::True : TValueType::False); }

// Plain ASCII up to 255 bytes gets a one-byte length and longer ASCII a four-byte one. Text with
// other characters is tagged as UTF-8 whatever its length, so even a single accented letter has
// the four-byte length.
void TWriter::WriteString(const std::string& text) {
    if (!Ascii(text)) {
        WriteValueType(TValueType::UTF8String);
        const int32_t n = int32_t(text.size());
        Write(&n, 4);
        Write(text.data(), text.size());
    } else if (text.size() <= 255) {
        WriteValueType(TValueType::String);
        WriteStr(text);
    } else {
        WriteValueType(TValueType::LString);
        const int32_t n = int32_t(text.size());
        Write(&n, 4);
        Write(text.data(), text.size());
    }
}

void TWriter::WriteIdent(const std::string& ident) {
    WriteValueType(TValueType::Ident);
    WriteStr(ident);
}

void TWriter::WriteFloat(double value) {
    WriteValueType(TValueType::Extended);
    uint8_t e[10];
    DoubleToExtended(value, e);
    Write(e, 10);
}

void TWriter::WriteBinary(const std::vector<uint8_t>& bytes) {
    WriteValueType(TValueType::Binary);
    const int32_t n = int32_t(bytes.size());
    Write(&n, 4);
    Write(bytes.data(), bytes.size());
}

// Names follow one another with no count, and an empty string marks the end. An empty name among
// them would therefore close the set early.
void TWriter::WriteSet(const std::vector<std::string>& names) {
    WriteValueType(TValueType::Set);
    for (const std::string& n : names) WriteStr(n);
    WriteStr({});
}

// Picks the tag from the type held in the variant. Both vectors become lists, the one of strings
// too, so names that ReadDefinedValue took from a set are written back as a list. The last branch
// takes the remaining alternative, the binary value.
void TWriter::WriteDefinedValue(const TDefinedValue& value) {
    std::visit(
        [this](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, int64_t>) {
                WriteInteger(v);
            } else if constexpr (std::is_same_v<T, bool>) {
                WriteBoolean(v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                WriteString(v);
            } else if constexpr (std::is_same_v<T, std::vector<int64_t>>) {
                WriteListBegin();
                for (int64_t i : v) WriteInteger(i);
                WriteListEnd();
            } else if constexpr (std::is_same_v<T, double>) {
                WriteFloat(v);
            } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                WriteListBegin();
                for (const std::string& s : v) WriteString(s);
                WriteListEnd();
            } else {
                WriteBinary(v.Bytes);
            }
        },
        value);
}

// Writes the name and then the value. Sub-objects and collections would get a name without a value
// here, so WriteProperties must deal with them before calling this.
void TWriter::WritePublished(const TObject& object, const TPropInfo& prop, const std::string& prefix) {
    const TPropValue value = prop.Get(object);
    WriteStr(prefix + prop.Name);
    switch (prop.Kind) {
    case TPropKind::Integer:
    case TPropKind::Color: WriteInteger(std::get<int64_t>(value)); break;
    case TPropKind::Boolean: WriteBoolean(std::get<int64_t>(value) != 0); break;
    case TPropKind::Enumeration: {
        const int64_t i = std::get<int64_t>(value);
        if (i >= 0 && size_t(i) < prop.Names.size()) WriteIdent(prop.Names[size_t(i)]);
        else WriteInteger(i);
        break;
    }
    case TPropKind::Set: {
        // Bit i stands for the name at index i, so 5 with three names writes the first and the
        // third. Bits past the last name or past bit 31 are not written; ReadPublished keeps to
        // the same limit of 32.
        const int64_t bits = std::get<int64_t>(value);
        std::vector<std::string> names;
        for (size_t i = 0; i < prop.Names.size() && i < 32; ++i)
            if (bits & (int64_t(1) << i)) names.emplace_back(prop.Names[i]);
        WriteSet(names);
        break;
    }
    case TPropKind::String: WriteString(std::get<std::string>(value)); break;
    case TPropKind::Float: WriteFloat(std::get<double>(value)); break;
    case TPropKind::Component: {
        // A reference is stored as the name of the component. A null pointer, an object that is no
        // component and a component without a name are all written as nil.
        const auto* c = dynamic_cast<const TComponent*>(std::get<TObject*>(value));
        if (c && !c->Name().empty()) WriteIdent(c->Name());
        else WriteValueType(TValueType::Nil);
        break;
    }
    case TPropKind::Object:
    case TPropKind::Collection: break;
    }
}

// Writes the properties that IsStoredProp finds worth storing beside the reference, published ones
// first and defined ones after. Sub-objects are not nested but flattened into dotted names such as
// Pen.Color, with prefix holding the part up to the last dot. The closing null tag is left to the
// caller, since the recursion for sub-objects must not write one.
void TWriter::WriteProperties(const TObject& object, const std::string& prefix, const TObject* reference) {
    // What a reader starts from, when the caller does not know it.
    std::unique_ptr<TObject> made;
    // Values are compared property by property, so a reference of another class is no use and a
    // prototype of the object's own class takes its place. The unique_ptr keeps that prototype
    // alive until the whole object is written.
    if (!reference || &reference->ClassType() != &object.ClassType()) {
        made = MakePrototype(object.ClassType());
        reference = made.get();
    }
    for (const TPropInfo* prop : object.ClassType().Properties()) {
        if (!IsStoredProp(object, *prop, reference)) continue;
        if (prop->Kind == TPropKind::Object) {
            // Peek is preferred to Get where the property has one, and a null sub-object writes
            // nothing at all.
            const TObject* sub = prop->Peek ? prop->Peek(object) : std::get<TObject*>(prop->Get(object));
            // The reader finds the sub-object of the same place of its own
            // object (made there on first read, like this one).
            const TObject* subReference = reference ? std::get<TObject*>(prop->Get(*reference)) : nullptr;
            if (sub) WriteProperties(*sub, prefix + prop->Name + ".", subReference);
            continue;
        }
        if (prop->Kind == TPropKind::Collection) {
            WriteStr(prefix + prop->Name);
            // The const is cast away because WriteCollection adds items to the reference's own
            // collection.
            WriteCollection(object, *prop->Items, const_cast<TObject*>(reference));
            continue;
        }
        // ReadProperty does not accept a published property without a setter, so writing one would
        // make the stream unreadable.
        if (!prop->Set) continue;
        WritePublished(object, *prop, prefix);
    }
    // Defined properties are not compared with the reference; the object itself says through
    // Stored whether they are to be written.
    for (const TDefinedProperty& d : DefinedOf(object)) {
        if (!d.Write || !d.Stored) continue;
        WriteStr(prefix + d.Name);
        WriteDefinedValue(d.Write());
    }
}

void TWriter::WriteCollection(const TObject& owner, const TCollectionAccess& items, TObject* reference) {
    WriteValueType(TValueType::Collection);
    // Each item is a list tag, its properties and a null tag, and one more null tag after the loop
    // closes the collection. Item properties start with an empty prefix, because a reader resolves
    // their names from the item and not from the owner.
    for (int i = 0; i < items.Count(owner); ++i) {
        WriteListBegin();
        // A reader adds each item to its own collection before reading it.
        WriteProperties(items.Item(owner, i), {}, reference ? &items.Add(*reference) : nullptr);
        WriteListEnd();
    }
    WriteListEnd();
}

// Writes the component without a signature and without a reference, so it and its children are
// compared with fresh prototypes of their classes.
void TWriter::WriteComponent(TComponent& component) { WriteComponent(component, nullptr, nullptr); }

namespace {
// A child as a reader makes it before it reads the child's properties: by
// its class, owned by the root, loading, named, given to its parent.
// Nothing when the reader could not make it so.
TComponent* ReferenceChild(const TComponent& child, TComponent& parent, TComponent& root, const TStreamHooks& hooks,
                           std::vector<TComponent*>& made) {
    // An unregistered class, one without a Create function and one that makes no TComponent all
    // end in a null result, and the child is then written against a prototype.
    const TClassInfo* info = GetClass(child.ClassName());
    TObject* object = info && info->Create ? info->Create() : nullptr;
    auto* c = dynamic_cast<TComponent*>(object);
    if (!c) {
        delete object;
        return nullptr;
    }
    // From here on the root owns the object, so a throw from SetName or AdoptChild leaks nothing.
    // ReadComponentBody takes the same steps in the same order, and the two must stay alike for
    // the comparison to hold.
    root.InsertComponent(c);
    c->SetLoading(true);
    // Recorded before the calls that may throw, so that the loading flag is also taken off a child
    // that could not be named or adopted.
    made.push_back(c);
    try {
        if (!child.Name().empty()) c->SetName(child.Name());
        if (hooks.AdoptChild) hooks.AdoptChild(parent, *c);
    } catch (const Exception&) {
        return nullptr; // freed with the root
    }
    return c;
}
} // namespace

// The layout is class name, component name, properties, null tag, children in the same layout,
// null tag. A non-null reference must come with its referenceRoot, which becomes the owner of the
// reference children.
void TWriter::WriteComponent(TComponent& component, TComponent* reference, TComponent* referenceRoot) {
    WriteStr(component.ClassName());
    WriteStr(component.Name());
    if (!reference) {
        WriteProperties(component);
        WriteListEnd();
    } else {
        // The properties go to a stream of their own because they are needed twice: once for the
        // output and once to be read into the reference.
        TMemoryStream properties;
        {
            TWriter writer(properties, FHooks);
            writer.WriteProperties(component, {}, reference);
            writer.WriteListEnd();
            // An explicit flush lets a write error come out as an exception, which the destructor
            // would swallow.
            writer.FlushBuffer();
        }
        Write(properties.Data().data(), properties.Data().size());
        // The reference takes what was written, as the reader's object will,
        // so that the components after this one are compared with what the
        // reader has made by then (a series joining a chart takes a colour
        // no series before it holds).
        properties.SetPosition(0);
        try {
            TReader(properties, FHooks).ReadProperties(*reference);
        } catch (const Exception&) {
            reference = nullptr; // its children are compared with new objects
        }
    }
    if (FHooks.Children)
        for (TComponent* child : FHooks.Children(component)) {
            // Once a reference is missing, everything below it is written without one too, since a
            // reference child needs a reference parent to be given to.
            TComponent* childReference =
                reference ? ReferenceChild(*child, *reference, *referenceRoot, FHooks, FReferences) : nullptr;
            WriteComponent(*child, childReference, childReference ? referenceRoot : nullptr);
        }
    // Closes the list of children. It is written even when there are no hooks or no children,
    // because the reader expects it.
    WriteListEnd();
}

// Writes the signature and the whole tree. The last bytes may still be in the buffer on return and
// reach the stream on FlushBuffer or when the writer is destroyed.
void TWriter::WriteRootComponent(TComponent& root) {
    WriteSignature();
    // Whether a value is stored is decided against what a reader holds when
    // it reads the value: the root made new, each child made, named and
    // given to its parent as the reader does, after the components before
    // it were read.
    std::unique_ptr<TObject> made = MakePrototype(root.ClassType());
    // With no prototype, or one that is not a component, the reference stays null and the tree is
    // compared with prototypes class by class.
    auto* reference = dynamic_cast<TComponent*>(made.get());
    if (reference) {
        reference->SetLoading(true);
        FReferences.assign(1, reference);
    }
    // Declared after made and so destroyed before it: the loading flags are cleared while the
    // reference components still exist. Being a destructor, it also runs when writing throws, and
    // it leaves no pointers to freed objects in FReferences.
    struct TDone {
        std::vector<TComponent*>& Made;
        ~TDone() {
            for (TComponent* c : Made) c->SetLoading(false);
            Made.clear();
        }
    } done{FReferences};
    WriteComponent(root, reference, reference);
}

// ---------------------------------------------------------------- reader

TReader::TReader(TStream& stream, TStreamHooks hooks) : FStream(stream), FHooks(std::move(hooks)) {}

void TReader::ReadBuffer(void* data, size_t count) { FStream.ReadBuffer(data, int64_t(count)); }

// Used to check a length from the stream before memory is set aside for it, so a length of two
// billion in a stream of a hundred bytes fails at once instead of allocating.
size_t TReader::Remaining() {
    const int64_t left = FStream.Size() - FStream.Position();
    return left > 0 ? size_t(left) : 0;
}

void TReader::ReadSignature() {
    char sig[4];
    ReadBuffer(sig, 4);
    if (std::memcmp(sig, StreamSignature, 4) != 0) Malformed("Invalid stream format");
}

// The check relies on UTF8String being the highest tag; a tag with a larger value would be refused
// here until the bound is moved.
TValueType TReader::ReadValueType() {
    uint8_t b;
    ReadBuffer(&b, 1);
    if (b > uint8_t(TValueType::UTF8String)) Malformed("Invalid stream format");
    return TValueType(b);
}

// Looks at the tag by reading it and stepping back one byte, so the stream has to support seeking.
TValueType TReader::PeekValueType() {
    const TValueType t = ReadValueType();
    FStream.Seek(-1, TSeekOrigin::Current);
    return t;
}

bool TReader::EndOfList() {
    // Also before a name, whose length byte is no tag.
    uint8_t b;
    // The raw byte is read because ReadValueType would refuse a name whose length is greater than
    // the highest tag.
    ReadBuffer(&b, 1);
    FStream.Seek(-1, TSeekOrigin::Current);
    return b == 0;
}

void TReader::ReadListEnd() {
    if (ReadValueType() != TValueType::Null) Malformed("Invalid stream format");
}

// Reads the length byte and then that many bytes, so the result has 0 to 255 bytes and no tag is
// involved.
std::string TReader::ReadStr() {
    uint8_t n;
    ReadBuffer(&n, 1);
    std::string s(n, '\0');
    if (n) ReadBuffer(s.data(), n);
    return s;
}

// Each size is read into a signed variable of its own width, so widening keeps the sign: the byte
// FF after an Int8 tag gives -1, not 255.
int64_t TReader::ReadInteger() {
    switch (ReadValueType()) {
    case TValueType::Int8: {
        int8_t v;
        ReadBuffer(&v, 1);
        return v;
    }
    case TValueType::Int16: {
        int16_t v;
        ReadBuffer(&v, 2);
        return v;
    }
    case TValueType::Int32: {
        int32_t v;
        ReadBuffer(&v, 4);
        return v;
    }
    case TValueType::Int64: {
        int64_t v;
        ReadBuffer(&v, 8);
        return v;
    }
    default: Malformed("Invalid property value");
    }
}

// Whole numbers are accepted too, since the text form shows 2.0 as 2 and the parser turns that
// into an integer. The tag is only peeked at first because ReadInteger reads it itself.
double TReader::ReadFloat() {
    switch (PeekValueType()) {
    case TValueType::Int8:
    case TValueType::Int16:
    case TValueType::Int32:
    case TValueType::Int64: return double(ReadInteger());
    default: break;
    }
    switch (ReadValueType()) {
    case TValueType::Extended: {
        uint8_t e[10];
        ReadBuffer(e, 10);
        return ExtendedToDouble(e);
    }
    case TValueType::Single: {
        float f;
        ReadBuffer(&f, 4);
        return f;
    }
    case TValueType::Date: {
        double d;
        ReadBuffer(&d, 8);
        return d;
    }
    case TValueType::Currency: {
        int64_t c;
        ReadBuffer(&c, 8);
        // Currency is stored as a whole number of ten-thousandths, so 12345 is 1.2345.
        return double(c) / 10000;
    }
    default: Malformed("Invalid property value");
    }
}

// Takes the five text tags and returns their bytes, converting the 16-bit form to UTF-8. The other
// forms are passed on as they are, without a check of their encoding.
std::string TReader::ReadString() {
    const TValueType t = ReadValueType();
    switch (t) {
    case TValueType::String:
    case TValueType::Ident: return ReadStr();
    case TValueType::LString:
    case TValueType::UTF8String: {
        int32_t n;
        ReadBuffer(&n, 4);
        if (n < 0 || size_t(n) > Remaining()) Malformed("Invalid string length");
        std::string s(size_t(n), '\0');
        if (n) ReadBuffer(s.data(), size_t(n));
        return s;
    }
    case TValueType::WString: {
        int32_t n;
        ReadBuffer(&n, 4);
        // The length counts 16-bit units, so ten units need twenty bytes. Widening to size_t
        // before doubling keeps a large n from overflowing an int.
        if (n < 0 || size_t(n) * 2 > Remaining()) Malformed("Invalid string length");
        std::vector<uint16_t> units(static_cast<size_t>(n));
        if (n) ReadBuffer(units.data(), size_t(n) * 2);
        std::string s;
        for (size_t i = 0; i < units.size(); ++i) {
            uint32_t c = units[i];
            // A high unit followed by a low one makes a single character, and the second is taken
            // by the ++i: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate without
            // its partner becomes U+FFFD.
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
                c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
            else if (c >= 0xD800 && c < 0xE000)
                c = 0xFFFD;
            AppendUtf8(s, c);
        }
        return s;
    }
    default: Malformed("Invalid property value");
    }
}

std::string TReader::ReadIdent() {
    switch (PeekValueType()) {
    case TValueType::String:
    case TValueType::LString:
    case TValueType::UTF8String:
    case TValueType::WString: return ReadString(); // a name the text form quoted
    default: break;
    }
    const TValueType t = ReadValueType();
    // These three words have tags of their own and no text in the stream, so the name is put back
    // here. An enumeration that has a value called True can thus be read.
    if (t == TValueType::False) return "False";
    if (t == TValueType::True) return "True";
    if (t == TValueType::Nil) return "nil";
    if (t != TValueType::Ident) Malformed("Invalid property value");
    return ReadStr();
}

std::vector<uint8_t> TReader::ReadBinary() {
    if (ReadValueType() != TValueType::Binary) Malformed("Invalid property value");
    int32_t n;
    ReadBuffer(&n, 4);
    // The size is checked against what is left in the stream before the vector is made.
    if (n < 0 || size_t(n) > Remaining()) Malformed("Invalid binary size");
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    if (n) ReadBuffer(bytes.data(), size_t(n));
    return bytes;
}

// Finds the type of the result from the tag, as there is no property description to go by. Each
// branch must consume the whole value, tag included, or the next name would be read from the
// middle of it.
TDefinedValue TReader::ReadDefinedValue() {
    switch (PeekValueType()) {
    case TValueType::Int8:
    case TValueType::Int16:
    case TValueType::Int32:
    case TValueType::Int64: return ReadInteger();
    case TValueType::False: ReadValueType(); return false;
    case TValueType::True: ReadValueType(); return true;
    case TValueType::Ident:
    case TValueType::String:
    case TValueType::LString:
    case TValueType::UTF8String:
    case TValueType::WString: return ReadString();
    case TValueType::Extended:
    case TValueType::Single:
    case TValueType::Date:
    case TValueType::Currency: return ReadFloat();
    case TValueType::Binary: return TBinaryValue{ReadBinary()};
    case TValueType::Set: {
        ReadValueType();
        std::vector<std::string> names;
        for (std::string n = ReadStr(); !n.empty(); n = ReadStr()) names.push_back(n);
        return names;
    }
    case TValueType::List: {
        ReadValueType();
        std::vector<int64_t> numbers;
        std::vector<std::string> texts;
        // Items are sorted into numbers and texts as they come. A default item goes through
        // ReadString, which throws for anything but text, so a float or a nested list in here is
        // refused.
        while (!EndOfList()) {
            switch (PeekValueType()) {
            case TValueType::Int8:
            case TValueType::Int16:
            case TValueType::Int32:
            case TValueType::Int64: numbers.push_back(ReadInteger()); break;
            default: texts.push_back(ReadString());
            }
        }
        ReadListEnd();
        // The order of a mixed list could not be kept in two vectors, so it is refused. An empty
        // list comes back as an empty vector of numbers, even where the property was written from
        // strings.
        if (!numbers.empty() && !texts.empty()) Malformed("Invalid property value");
        if (!texts.empty()) return texts;
        return numbers;
    }
    default: Malformed("Invalid property value");
    }
}

// Moves past one complete value without keeping it. Unlike ReadDefinedValue it takes lists of
// mixed or nested values, because it recurses for each entry.
void TReader::SkipValue() {
    switch (PeekValueType()) {
    case TValueType::Null: Malformed("Invalid stream format");
    case TValueType::Nil:
    case TValueType::False:
    case TValueType::True: ReadValueType(); return;
    case TValueType::Collection: {
        ReadValueType();
        // FDepth counts the lists and collections open at the moment: 32 levels pass and the 33rd
        // throws, which bounds the recursion.
        if (++FDepth > MaxDepth) Malformed("Invalid stream format");
        while (!EndOfList()) {
            // An item may have its index as an integer in front of the list tag; it is read and
            // dropped.
            if (PeekValueType() != TValueType::List) ReadInteger();
            if (ReadValueType() != TValueType::List) Malformed("Invalid stream format");
            while (!EndOfList()) {
                ReadStr();
                SkipValue();
            }
            ReadListEnd();
        }
        ReadListEnd();
        --FDepth;
        return;
    }
    case TValueType::List:
        ReadValueType();
        if (++FDepth > MaxDepth) Malformed("Invalid stream format");
        while (!EndOfList()) SkipValue();
        ReadListEnd();
        --FDepth;
        return;
    default: ReadDefinedValue(); return;
    }
}

// Reads the value that follows a name and sets it according to the declared kind, not the tag
// found. A tag that does not suit the kind throws.
void TReader::ReadPublished(TObject& object, const TPropInfo& prop) {
    switch (prop.Kind) {
    case TPropKind::Integer:
    case TPropKind::Color: SetPropValue(object, prop.Name, ReadInteger()); return;
    case TPropKind::Boolean: {
        const TValueType t = ReadValueType();
        if (t != TValueType::False && t != TValueType::True) Malformed("Invalid property value");
        prop.Set(object, int64_t(t == TValueType::True));
        return;
    }
    case TPropKind::Enumeration: {
        // Case is ignored, and the position in Names becomes the value. An unknown name is an
        // error, so the property does not quietly keep its old value.
        const std::string ident = ReadIdent();
        for (size_t i = 0; i < prop.Names.size(); ++i)
            if (SameName(ident, prop.Names[i])) return prop.Set(object, int64_t(i));
        Malformed("Invalid property value");
    }
    case TPropKind::Set: {
        if (ReadValueType() != TValueType::Set) Malformed("Invalid property value");
        int64_t bits = 0;
        for (std::string n = ReadStr(); !n.empty(); n = ReadStr()) {
            size_t i = 0;
            while (i < prop.Names.size() && !SameName(n, prop.Names[i])) ++i;
            // An unknown member fails the whole set, and prop.Set is not reached, so the object
            // keeps its former bits.
            if (i == prop.Names.size() || i >= 32) Malformed("Invalid property value");
            bits |= int64_t(1) << i;
        }
        prop.Set(object, bits);
        return;
    }
    case TPropKind::String: prop.Set(object, ReadString()); return;
    case TPropKind::Float: prop.Set(object, ReadFloat()); return;
    case TPropKind::Component:
        // References between components are not kept by this reader.
        SkipValue();
        return;
    case TPropKind::Object:
    case TPropKind::Collection: Malformed("Invalid property value");
    }
}

// Follows a dotted path one sub-object at a time. For Pen.Color the loop finds Pen, makes its
// object the target and leaves Color in rest, which is then looked up in that object's class.
void TReader::ReadProperty(TObject& object, const std::string& path) {
    TObject* target = &object;
    std::string_view rest = path;
    for (size_t dot = rest.find('.'); dot != std::string_view::npos; dot = rest.find('.')) {
        const TPropInfo* sub = target->ClassType().FindProperty(rest.substr(0, dot));
        if (!sub || sub->Kind != TPropKind::Object) Malformed("Property " + path + " does not exist");
        target = std::get<TObject*>(sub->Get(*target));
        // A null sub-object has nothing to set the value on, so it is reported like an unknown
        // property.
        if (!target) Malformed("Property " + path + " does not exist");
        rest.remove_prefix(dot + 1);
    }
    const TPropInfo* prop = target->ClassType().FindProperty(rest);
    // Tested ahead of the setter check, because a collection is filled through its access
    // functions and needs no setter.
    if (prop && prop->Kind == TPropKind::Collection) {
        ReadCollection(*target, *prop->Items);
        return;
    }
    if (prop && prop->Kind != TPropKind::Object && prop->Set) {
        ReadPublished(*target, *prop);
        return;
    }
    // A published sub-object named without a dot, or a property without a setter, also falls
    // through to the defined properties. The value is read before Read is tested, so a property
    // that has no Read still leaves the stream at the next name.
    for (const TDefinedProperty& d : DefinedOf(*target)) {
        if (!SameName(d.Name, rest)) continue;
        const TDefinedValue value = ReadDefinedValue();
        if (d.Read) d.Read(value);
        return;
    }
    Malformed("Property " + path + " does not exist");
}

void TReader::ReadCollection(TObject& owner, const TCollectionAccess& items) {
    if (ReadValueType() != TValueType::Collection) Malformed("Invalid property value");
    if (++FDepth > MaxDepth) Malformed("Invalid stream format");
    // The stream replaces the items already there. When TWriter reads its own output back into the
    // reference, this also drops the items that WriteCollection added for comparison.
    items.Clear(owner);
    while (!EndOfList()) {
        // An item may carry its index; the items come in order anyway.
        if (PeekValueType() != TValueType::List) ReadInteger();
        if (ReadValueType() != TValueType::List) Malformed("Invalid stream format");
        ReadProperties(items.Add(owner));
    }
    ReadListEnd();
    --FDepth;
}

// Reads name and value pairs up to the closing null tag and takes that tag too. Values set before
// an error stay set, as nothing is rolled back.
void TReader::ReadProperties(TObject& object) {
    while (!EndOfList()) {
        const std::string name = ReadStr();
        ReadProperty(object, name);
    }
    ReadListEnd();
}

// Reads what follows the class and the name: the properties, then the children until the second
// null tag. The stream comes from outside, so depth is counted; the root is 0 and a component at
// depth 32 may have no children.
void TReader::ReadComponentBody(TComponent& component, TComponent& root, int depth) {
    ReadProperties(component);
    while (!EndOfList()) {
        if (depth >= MaxDepth) Malformed("Invalid stream format");
        const std::string className = ReadStr();
        const std::string name = ReadStr();
        TObject* made = GetClass(className) ? CreateObjectOfClass(className) : nullptr;
        if (!made) Malformed("Class " + className + " not found");
        auto* child = dynamic_cast<TComponent*>(made);
        if (!child) {
            delete made;
            Malformed("Class " + className + " not found");
        }
        // The child is owned by the root, whatever its depth in the tree, and AdoptChild ties it
        // to its real parent. Ownership comes before the calls that may throw, so a failure later
        // on does not leak the child.
        root.InsertComponent(child);
        child->SetLoading(true);
        FLoaded.push_back(child);
        if (!name.empty()) child->SetName(name);
        if (FHooks.AdoptChild) FHooks.AdoptChild(component, *child);
        // The properties are read after naming and adoption, which is the state ReferenceChild
        // copies for the writer.
        ReadComponentBody(*child, root, depth + 1);
    }
    ReadListEnd();
}

// Fills an existing root from the stream. The class in the stream may be that of the root, an
// ancestor or a descendant; an unrelated class is refused with the same message as an unknown one.
void TReader::ReadRootComponent(TComponent& root) {
    ReadSignature();
    const std::string className = ReadStr();
    ReadStr(); // the root keeps its own name
    const TClassInfo* info = GetClass(className);
    if (!info || !(root.InheritsFrom(*info) || info->InheritsFrom(root.ClassType())))
        Malformed("Class " + className + " not found");
    // The list starts with the root and grows in the order the components are read, so parents
    // come before their children.
    FLoaded.assign(1, &root);
    root.SetLoading(true);
    try {
        ReadComponentBody(root, root, 0);
    } catch (...) {
        // After a failure the flags are cleared but Loaded is not called. Components made so far
        // remain with the root.
        for (TComponent* c : FLoaded) c->SetLoading(false);
        throw;
    }
    // Two passes, so that when the first Loaded runs no component of this tree is still marked as
    // loading and one may look at another.
    for (TComponent* c : FLoaded) c->SetLoading(false);
    for (TComponent* c : FLoaded) c->Loaded();
}

// ---------------------------------------------------------------- text form

namespace {

// Turns a binary stream into text in a single pass, writing as it reads. Value handles one value
// of any kind and calls itself for lists and for the properties of collection items; Component
// does the same for the tree.
class TTextConverter {
public:
    TTextConverter(TStream& in, TStream& out) : FReader(in), FIn(in), FOut(out) {}

    void Convert() {
        FReader.ReadSignature();
        Component(0);
    }

private:
    // The line break is written before a line and not after it. That lets Value put a closing
    // bracket at the end of the last line, and leaves the text without a final break.
    void Line(int indent, const std::string& text) {
        if (FFirstLine) FFirstLine = false;
        else Put("\r\n");
        Put(std::string(size_t(indent) * 2, ' '));
        Put(text);
    }
    void Put(const std::string& s) { FOut.WriteBuffer(s.data(), int64_t(s.size())); }

    void Component(int indent) {
        if (indent > MaxDepth) throw EReadError("Invalid stream format");
        const std::string className = FReader.ReadStr();
        const std::string name = FReader.ReadStr();
        // An unnamed component has neither name nor colon, which is how the parser tells the two
        // forms apart.
        Line(indent, "object " + (name.empty() ? std::string() : name + ": ") + className);
        while (!FReader.EndOfList()) {
            const std::string prop = FReader.ReadStr();
            Value(indent + 1, prop + " = ");
        }
        // This null tag ends the properties and the second one, below, ends the children.
        FReader.ReadListEnd();
        while (!FReader.EndOfList()) Component(indent + 1);
        FReader.ReadListEnd();
        Line(indent, "end");
    }

    // Writes printable ASCII in quotes, with a quote doubled, and other characters as # and their
    // decimal code. The bytes 61 C3 A9 62 give 'a'#233'b', since (3<<6)|0x29 is 233. Line breaks
    // become #13 and #10, so a string stays on one line.
    static std::string Quoted(const std::string& utf8) {
        std::string out;
        bool open = false;
        for (size_t i = 0; i < utf8.size();) {
            const unsigned char c = static_cast<unsigned char>(utf8[i]);
            if (c >= 0x20 && c < 0x7F) {
                if (!open) out += '\'';
                open = true;
                if (c == '\'') out += '\'';
                out += char(c);
                ++i;
                continue;
            }
            if (open) out += '\'';
            open = false;
            uint32_t code = c;
            size_t len = 1;
            if (c >= 0xF0) len = 4, code = c & 0x07;
            else if (c >= 0xE0) len = 3, code = c & 0x0F;
            else if (c >= 0xC0) len = 2, code = c & 0x1F;
            // A sequence cut off by the end of the text gives its first byte as a code by itself,
            // which keeps the loop below from reading past the end.
            if (i + len > utf8.size()) len = 1, code = c;
            for (size_t k = 1; k < len; ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
            out += '#' + std::to_string(code);
            i += len;
        }
        if (open) out += '\'';
        // Without this an empty string would leave nothing after the equals sign and the parser
        // would fail.
        return out.empty() ? "''" : out;
    }

    // Uses 15 digits where they give back the same double, so 0.1 stays 0.1, and 17 where they do
    // not: the sum of 0.1 and 0.2 prints as 0.30000000000000004.
    static std::string FloatText(double v) {
        char text[40];
        std::snprintf(text, sizeof text, "%.15g", v);
        if (std::strtod(text, nullptr) != v) std::snprintf(text, sizeof text, "%.17g", v);
        return text;
    }

    // Writes one value, with head holding the name and equals sign, or nothing inside a list. The
    // indent doubles as the nesting limit, so a value indented more than 128 steps is refused.
    void Value(int indent, const std::string& head) {
        if (indent > 4 * MaxDepth) throw EReadError("Invalid stream format");
        switch (FReader.PeekValueType()) {
        case TValueType::List: {
            FReader.ReadValueType();
            Line(indent, head + "(");
            while (!FReader.EndOfList()) Value(indent + 1, {});
            FReader.ReadListEnd();
            Put(")");
            return;
        }
        case TValueType::Collection: {
            FReader.ReadValueType();
            Line(indent, head + "<");
            while (!FReader.EndOfList()) {
                std::string item = "item";
                // An index in the stream is kept in the text as item [3], and the parser puts it
                // back in front of the list tag.
                if (FReader.PeekValueType() != TValueType::List)
                    item += " [" + std::to_string(FReader.ReadInteger()) + "]";
                if (FReader.ReadValueType() != TValueType::List) throw EReadError("Invalid stream format");
                Line(indent + 1, item);
                while (!FReader.EndOfList()) {
                    const std::string prop = FReader.ReadStr();
                    Value(indent + 2, prop + " = ");
                }
                FReader.ReadListEnd();
                Line(indent + 1, "end");
            }
            FReader.ReadListEnd();
            Put(">");
            return;
        }
        case TValueType::Binary: {
            const std::vector<uint8_t> bytes = FReader.ReadBinary();
            Line(indent, head + "{");
            static const char* hex = "0123456789ABCDEF";
            // A row holds 32 bytes as 64 digits, so 40 bytes make a row of 32 and one of 8. The
            // parser ignores the breaks between rows.
            for (size_t at = 0; at < bytes.size(); at += 32) {
                std::string row;
                for (size_t k = at; k < std::min(bytes.size(), at + 32); ++k) {
                    row += hex[bytes[k] >> 4];
                    row += hex[bytes[k] & 15];
                }
                Line(indent + 1, row);
            }
            Put("}");
            return;
        }
        case TValueType::Set: {
            FReader.ReadValueType();
            std::string names;
            for (std::string n = FReader.ReadStr(); !n.empty(); n = FReader.ReadStr())
                names += (names.empty() ? "" : ", ") + n;
            Line(indent, head + "[" + names + "]");
            return;
        }
        case TValueType::Int8:
        case TValueType::Int16:
        case TValueType::Int32:
        case TValueType::Int64: Line(indent, head + std::to_string(FReader.ReadInteger())); return;
        case TValueType::Extended:
        case TValueType::Single:
        case TValueType::Date:
        case TValueType::Currency: Line(indent, head + FloatText(FReader.ReadFloat())); return;
        case TValueType::Ident: {
            // A name that the text would give back as a number, a flag or
            // nil (a component named inf) goes quoted; readers of names
            // take text.
            const std::string ident = FReader.ReadIdent();
            static constexpr std::string_view OtherValues[] = {"inf", "nan", "True", "False", "nil"};
            const bool other = std::find(std::begin(OtherValues), std::end(OtherValues), ident) != std::end(OtherValues);
            Line(indent, head + (other ? Quoted(ident) : ident));
            return;
        }
        case TValueType::False:
        case TValueType::True:
        case TValueType::Nil: Line(indent, head + FReader.ReadIdent()); return;
        case TValueType::String:
        case TValueType::LString:
        case TValueType::WString:
        case TValueType::UTF8String: Line(indent, head + Quoted(FReader.ReadString())); return;
        // A null tag closes a list and is no value, so one found after a name means the stream is
        // broken.
        case TValueType::Null: throw EReadError("Invalid stream format");
        }
    }

    TReader FReader;
    TStream& FIn;
    TStream& FOut;
    bool FFirstLine = true;
};

} // namespace

// Text goes out while the input is read, so after an exception the output may hold the first part
// of the text.
void ObjectBinaryToText(TStream& input, TStream& output) { TTextConverter(input, output).Convert(); }

// ---------------------------------------------------------------- text form back to binary

namespace {

// Reads the text form token by token and writes the binary stream.
class TTextParser {
public:
    // Takes the text by value and keeps it, since the parser moves about in it by index and looks
    // ahead.
    TTextParser(std::string text, TStream& out) : FText(std::move(text)), FWriter(out) {}

    void Convert() {
        FWriter.WriteSignature();
        Component(0);
        SkipBlanks();
        if (FAt != FText.size()) Fail("end of text expected");
        // Flushed here so that a write error reaches the caller. When parsing fails, the writer's
        // destructor runs during unwinding and drops what is still buffered.
        FWriter.FlushBuffer();
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        const long line = 1 + long(std::count(FText.begin(), FText.begin() + long(std::min(FAt, FText.size())), '\n'));
        throw EReadError("Line " + std::to_string(line) + ": " + what);
    }

    void SkipBlanks() {
        while (FAt < FText.size() && std::isspace(static_cast<unsigned char>(FText[FAt]))) ++FAt;
    }
    // Moves FAt past blanks as a side effect, which the other methods count on. At the end of the
    // text it gives a zero character, which matches no symbol and so makes the caller fail or
    // stop.
    char Peek() {
        SkipBlanks();
        return FAt < FText.size() ? FText[FAt] : '\0';
    }
    void Expect(char c) {
        if (Peek() != c) Fail(std::string("'") + c + "' expected");
        ++FAt;
    }
    // The dot belongs to an identifier, so a path such as Pen.Color is taken as one name, as
    // ReadProperty wants it.
    static bool IdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }
    bool AtIdent() {
        const char c = Peek();
        return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
    }
    std::string Ident() {
        if (!AtIdent()) Fail("identifier expected");
        // Taken after AtIdent, which has already moved FAt past the blanks.
        const size_t start = FAt;
        while (FAt < FText.size() && IdentChar(FText[FAt])) ++FAt;
        // WriteStr has one byte for the length and would cut a longer name without a word.
        if (FAt - start > 255) Fail("identifier too long");
        return FText.substr(start, FAt - start);
    }
    // The next identifier, without taking it.
    std::string PeekIdent() {
        if (!AtIdent()) return {};
        const size_t at = FAt;
        std::string ident = Ident();
        FAt = at;
        return ident;
    }

    void Component(int depth) {
        if (depth > MaxDepth) Fail("objects nested too deep");
        if (Ident() != "object") Fail("'object' expected");
        // The first identifier is either the name or the class, and only a colon after it tells
        // which. Without a colon the name stays empty.
        std::string name, className = Ident();
        if (Peek() == ':') {
            ++FAt;
            name = className;
            className = Ident();
        }
        FWriter.WriteStr(className);
        FWriter.WriteStr(name);
        // The properties stop at the first child or at the closing word, neither of which is
        // taken. Properties writes the null tag that separates them from the children.
        Properties({"end", "object"}, depth);
        while (PeekIdent() == "object") Component(depth + 1);
        if (Ident() != "end") Fail("'end' expected");
        FWriter.WriteListEnd();
    }

    // Name = value pairs up to one of the closing words, then the null tag.
    void Properties(std::initializer_list<const char*> closing, int depth) {
        for (;;) {
            const std::string next = PeekIdent();
            if (next.empty()) Fail("property name expected");
            // The closing words are compared with their exact case and are left in the text for
            // the caller, which decides what follows.
            if (std::any_of(closing.begin(), closing.end(), [&](const char* w) { return next == w; })) break;
            FWriter.WriteStr(Ident());
            Expect('=');
            Value(depth);
        }
        FWriter.WriteListEnd();
    }

    void Value(int depth) {
        // Allows 128 levels, the same figure as the converter, and bounds the recursion for nested
        // lists and collections.
        if (depth > 4 * MaxDepth) Fail("values nested too deep");
        const char c = Peek();
        if (c == '\'' || c == '#') return FWriter.WriteString(Text());
        if (c == '-' || c == '+' || std::isdigit(static_cast<unsigned char>(c))) return Number();
        if (c == '[') return Set();
        if (c == '(') {
            // At the end of the text Peek gives zero, and the nested Value then fails for want of
            // an identifier, so an unclosed list cannot loop for ever.
            ++FAt;
            FWriter.WriteListBegin();
            while (Peek() != ')') Value(depth + 1);
            ++FAt;
            return FWriter.WriteListEnd();
        }
        if (c == '{') return Binary();
        if (c == '<') return Collection(depth);
        const std::string ident = Ident();
        // The bare words become tags of their own or a float. The same words in quotes took the
        // string branch above, and ReadIdent accepts a string as a name.
        if (ident == "False" || ident == "True") return FWriter.WriteBoolean(ident == "True");
        if (ident == "nil") return FWriter.WriteValueType(TValueType::Nil);
        if (ident == "inf" || ident == "nan") return FWriter.WriteFloat(std::strtod(ident.c_str(), nullptr));
        FWriter.WriteIdent(ident);
    }

    // Quoted pieces and #character codes, side by side.
    std::string Text() {
        std::string text;
        Peek();
        // Pieces must touch: the loop looks at the next character without skipping blanks, so
        // 'a'#233'b' is one string and a blank ends it.
        while (FAt < FText.size() && (FText[FAt] == '\'' || FText[FAt] == '#')) {
            if (FText[FAt] == '#') {
                ++FAt;
                uint32_t code = 0;
                const size_t start = FAt;
                // Eight digits at most, so the code is no more than 99999999 and cannot overflow
                // 32 bits before the range check below.
                while (FAt < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FAt])) && FAt - start < 8)
                    code = code * 10 + uint32_t(FText[FAt++] - '0');
                if (FAt == start || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) Fail("invalid character code");
                AppendUtf8(text, code);
                continue;
            }
            for (++FAt;; ++FAt) {
                // A string may not run over a line end, so a forgotten quote is reported on the
                // line where it is missing.
                if (FAt >= FText.size() || FText[FAt] == '\n') Fail("unterminated string");
                if (FText[FAt] != '\'') {
                    text += FText[FAt];
                } else if (FAt + 1 < FText.size() && FText[FAt + 1] == '\'') {
                    // Two quotes in a row stand for one; the second is skipped here and the first
                    // by the loop.
                    text += '\'';
                    ++FAt;
                } else {
                    break;
                }
            }
            ++FAt;
        }
        return text;
    }

    // Reads a sign, digits and the marks of a real number, leaves the checking to the C library,
    // and writes an integer unless a dot or an exponent was seen.
    void Number() {
        const size_t start = FAt;
        if (FText[FAt] == '-' || FText[FAt] == '+') ++FAt;
        // An infinite or undefined value is written as a word.
        if (AtIdent()) {
            const std::string word = Ident();
            if (word != "inf" && word != "nan") Fail("invalid number " + FText.substr(start, FAt - start));
            return FWriter.WriteFloat(std::strtod(FText.substr(start, FAt - start).c_str(), nullptr));
        }
        bool real = false;
        while (FAt < FText.size()) {
            const char c = FText[FAt];
            if (std::isdigit(static_cast<unsigned char>(c))) {
                ++FAt;
            } else if (c == '.' || c == 'e' || c == 'E') {
                real = true;
                ++FAt;
                // A sign belongs to the number only directly after the exponent letter, as in
                // 1e-5; elsewhere it ends the number.
                if ((c == 'e' || c == 'E') && FAt < FText.size() && (FText[FAt] == '-' || FText[FAt] == '+')) ++FAt;
            } else {
                break;
            }
        }
        const std::string text = FText.substr(start, FAt - start);
        // The library functions set errno on failure but do not clear it on success, so an old
        // ERANGE would otherwise refuse a good number.
        errno = 0;
        char* end = nullptr;
        if (real) {
            const double v = std::strtod(text.c_str(), &end);
            // Comparing end with the length catches what the loose scan let through: for 1.2.3
            // strtod stops after 1.2. A value such as 1e999 is caught by ERANGE.
            if (end != text.c_str() + text.size() || errno == ERANGE) Fail("invalid number " + text);
            return FWriter.WriteFloat(v);
        }
        const long long v = std::strtoll(text.c_str(), &end, 10);
        // A lone sign fails here, because strtoll takes nothing and end stays at the start.
        if (end != text.c_str() + text.size() || errno == ERANGE) Fail("invalid number " + text);
        FWriter.WriteInteger(v);
    }

    void Set() {
        ++FAt;
        std::vector<std::string> names;
        while (Peek() != ']') {
            // A comma is required between names but not before the first, so [] gives an empty
            // set. Ident does not return an empty name, which WriteSet would take for the end.
            if (!names.empty()) Expect(',');
            names.push_back(Ident());
        }
        ++FAt;
        FWriter.WriteSet(names);
    }

    void Binary() {
        ++FAt;
        std::vector<uint8_t> bytes;
        // Holds the first digit of a pair, or -1 when none is waiting. For 4F it becomes 4, and
        // the F then gives 4*16+15 = 79. Blanks may stand anywhere, even inside a pair.
        int high = -1;
        for (;; ++FAt) {
            if (FAt >= FText.size()) Fail("'}' expected");
            const char c = FText[FAt];
            if (c == '}') break;
            if (std::isspace(static_cast<unsigned char>(c))) continue;
            if (!std::isxdigit(static_cast<unsigned char>(c))) Fail("hexadecimal digit expected");
            const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::toupper(c) - 'A' + 10);
            if (high < 0) {
                high = v;
            } else {
                bytes.push_back(uint8_t(high * 16 + v));
                high = -1;
            }
        }
        if (high >= 0) Fail("odd number of hexadecimal digits");
        ++FAt;
        FWriter.WriteBinary(bytes);
    }

    void Collection(int depth) {
        ++FAt;
        FWriter.WriteValueType(TValueType::Collection);
        while (Peek() != '>') {
            if (Ident() != "item") Fail("'item' expected");
            if (Peek() == '[') {
                ++FAt;
                // The index is written as a plain value ahead of the list tag, where the reader
                // looks for it.
                Number();
                Expect(']');
            }
            FWriter.WriteListBegin();
            Properties({"end"}, depth + 1);
            // Takes the closing word that Properties saw but left in place.
            Ident();
        }
        ++FAt;
        FWriter.WriteListEnd();
    }

    std::string FText;
    TWriter FWriter;
    // Index of the next character not yet taken; going back to an earlier value is how PeekIdent
    // undoes its read.
    size_t FAt = 0;
};

} // namespace

// Reads from the current position of the input to its end, not from the start. The limit of 2^30
// bytes is checked before the text is allocated.
void ObjectTextToBinary(TStream& input, TStream& output) {
    const int64_t size = input.Size() - input.Position();
    if (size < 0 || size > (int64_t(1) << 30)) throw EReadError("Invalid stream format");
    std::string text(size_t(size), '\0');
    if (size) input.ReadBuffer(text.data(), size);
    TTextParser(std::move(text), output).Convert();
}

} // namespace sx
