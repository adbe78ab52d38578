#pragma once
// The component stream: a component with its published and defined
// properties and its child components, as bytes (after the signature
// "TPF0") or as text ("object" ... "end").
//
// A component is written as its class name and its name (short strings: a
// length byte and the characters), (property name, tagged value) pairs, a
// null tag, its children, a null tag. Properties of sub-objects are
// written with dotted names ("Pen.Color"). Each value starts with a tag
// byte; all numbers are little-endian:
//   0 null       end of a list, of properties or of children
//   1 list       values up to a null tag
//   2 int8       1 byte         3 int16  2 bytes       4 int32  4 bytes
//   5 extended   10 bytes (80-bit: 64-bit mantissa, sign and 15-bit exponent)
//   6 string     length byte, bytes (ASCII)
//   7 identifier length byte, bytes
//   8 false      9 true         (no bytes)
//   10 binary    int32 size, bytes
//   11 set       identifiers (length byte, bytes) up to an empty one
//   12 long string int32 length, bytes (ASCII)
//   13 nil       (no bytes)
//   14 collection items, each a list of properties, up to a null tag
//   15 single    4 bytes        16 currency int64 of 1/10000   17 date 8-byte double
//   18 wide string int32 count, UTF-16 units
//   19 int64     8 bytes
//   20 UTF-8 string int32 length, bytes
#include "chart/base/component.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sx {

class TStream;

enum class TValueType : uint8_t {
    Null, List, Int8, Int16, Int32, Extended, String, Ident, False, True, Binary, Set, LString, Nil,
    Collection, Single, Currency, Date, WString, Int64, UTF8String,
};

// The signature before the root component.
inline constexpr char StreamSignature[4] = {'T', 'P', 'F', '0'};

// What the stream needs to know of a family of components.
struct TStreamHooks {
    // The child components written after a component's properties.
    std::function<std::vector<TComponent*>(TComponent&)> Children;
    // Gives a child that was read to its parent (before its properties).
    std::function<void(TComponent& parent, TComponent& child)> AdoptChild;
};

// 80-bit extended bytes of a double and back.
void DoubleToExtended(double value, uint8_t out[10]);
double ExtendedToDouble(const uint8_t in[10]);

// Writes into a buffer of 4096 bytes that goes to the stream as it fills.
class TWriter {
public:
    explicit TWriter(TStream& stream, TStreamHooks hooks = {});
    // Writes what is left in the buffer (unless unwinding).
    ~TWriter();
    TWriter(const TWriter&) = delete;
    TWriter& operator=(const TWriter&) = delete;

    void WriteSignature();
    // The root: the signature, then the component. A value is stored when
    // it differs from what a reader holds at that point: the root made new,
    // each child made by its class, named and given to its parent (the
    // AdoptChild hook) after the components before it were read.
    void WriteRootComponent(TComponent& root);
    // The component with its properties and children; each value is
    // compared with a new object of its class.
    void WriteComponent(TComponent& component);
    // The stored published properties (sub-objects with dotted names,
    // collections as lists of items), then the defined ones. reference is
    // what a reader of the stream starts from (IsStoredProp); without one a
    // new object of the class is made to compare with.
    void WriteProperties(const TObject& object, const std::string& prefix = {}, const TObject* reference = nullptr);

    void WriteValueType(TValueType type);
    void WriteInteger(int64_t value);
    void WriteBoolean(bool value);
    // Text in UTF-8: string, long string or UTF-8 string as it needs.
    void WriteString(const std::string& text);
    void WriteIdent(const std::string& ident);
    void WriteFloat(double value);
    void WriteBinary(const std::vector<uint8_t>& bytes);
    void WriteSet(const std::vector<std::string>& names);
    void WriteListBegin() { WriteValueType(TValueType::List); }
    void WriteListEnd() { WriteValueType(TValueType::Null); }
    void WriteDefinedValue(const TDefinedValue& value);
    // A name without a tag: length byte and bytes.
    void WriteStr(const std::string& text);
    void Write(const void* data, size_t count);
    void FlushBuffer();

private:
    // reference: the component as a reader holds it before it reads the
    // properties (none: a new object); referenceRoot owns the references.
    void WriteComponent(TComponent& component, TComponent* reference, TComponent* referenceRoot);
    void WritePublished(const TObject& object, const TPropInfo& prop, const std::string& prefix);
    void WriteCollection(const TObject& owner, const TCollectionAccess& items, TObject* reference);

    TStream& FStream;
    TStreamHooks FHooks;
    std::vector<uint8_t> FBuffer;
    // The components of the reference tree of a root being written.
    std::vector<TComponent*> FReferences;
};

// Reads what TWriter wrote. A stream that ends early raises EReadError, a
// malformed one EReadError with what is wrong.
class TReader {
public:
    explicit TReader(TStream& stream, TStreamHooks hooks = {});

    // Raises EReadError "Invalid stream format" without "TPF0".
    void ReadSignature();
    // The root component: its class must be root's class, a class it
    // derives from, or a registered class derived from root's. Children are
    // made by class name from the class registry, owned by root. Loaded()
    // runs for every component read once all is read.
    void ReadRootComponent(TComponent& root);

    TValueType ReadValueType();
    TValueType PeekValueType();
    bool EndOfList();
    void ReadListEnd();
    std::string ReadStr();
    int64_t ReadInteger();
    double ReadFloat();
    std::string ReadString();
    // An identifier, or False, True and nil as words; text as well (the
    // text form quotes names that would read back as other values).
    std::string ReadIdent();
    std::vector<uint8_t> ReadBinary();
    // Any value as a defined value (a value that fits none raises).
    TDefinedValue ReadDefinedValue();
    // Skips one value.
    void SkipValue();
    // The properties of object up to the null tag.
    void ReadProperties(TObject& object);
    void ReadBuffer(void* data, size_t count);

private:
    void ReadComponentBody(TComponent& component, TComponent& root, int depth);
    void ReadProperty(TObject& object, const std::string& path);
    void ReadPublished(TObject& object, const TPropInfo& prop);
    // Empties the collection, then adds and reads each item.
    void ReadCollection(TObject& owner, const TCollectionAccess& items);
    size_t Remaining();

    TStream& FStream;
    TStreamHooks FHooks;
    std::vector<TComponent*> FLoaded;
    int FDepth = 0;
};

// The text form of a binary component stream (after its signature check).
void ObjectBinaryToText(TStream& input, TStream& output);
// The binary stream (with its signature) of a text form, from the input's
// position to its end; a text that is not one raises EReadError naming the
// line.
void ObjectTextToBinary(TStream& input, TStream& output);

} // namespace sx
