#pragma once
// The small object model the chart classes stand on: a root class that knows
// its class record, persistent objects with Assign and one change handler,
// components with a name, an owner that frees them and destruction notices,
// a registry of classes by name, and per-class tables of published
// properties that the chart file writer and the editors read.
//
// Rules every chart class keeps:
// - a property write stores the value only when it differs, then calls the
//   change handler once; an equal value does nothing;
// - Assign copies silently (no change handler); the caller repaints;
// - a sub-object (font shadow, brush picture, ...) is created on first read;
//   writing nothing frees it, writing a value copies it into the owner's own
//   object and notifies once.
#include "platform/exceptions.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

class QImage;

namespace sx {

class TObject;
class TPersistent;
class TComponent;
struct TPropInfo;

// The same event type as the views use: a listener with the sender.
using TNotifyEvent = std::function<void(void* sender)>;

// Bytes a class streams itself (a binary property).
struct TBinaryValue {
    std::vector<uint8_t> Bytes;
    friend bool operator==(const TBinaryValue&, const TBinaryValue&) = default;
};

// A value a class streams itself: an integer, a flag, an identifier (or
// text), a list of integers, a real, a list of texts or bytes.
using TDefinedValue = std::variant<int64_t, bool, std::string, std::vector<int64_t>, double,
                                   std::vector<std::string>, TBinaryValue>;

// A property a class streams itself beside its published ones: an obsolete
// name it still reads, or a value no published property holds.
struct TDefinedProperty {
    std::string Name;
    // Takes a value read from a stream (a value of another kind is ignored).
    std::function<void(const TDefinedValue&)> Read;
    // The value to write; empty for a property that is only read.
    std::function<TDefinedValue()> Write;
    // Whether a writer writes it now (with Write only).
    bool Stored = false;
};

// What a class is: its name, its parent, how to make one (none for classes
// that cannot be made by name) and its own published properties.
struct TClassInfo {
    TClassInfo(const char* name, const TClassInfo* parent, TObject* (*create)(),
               std::span<const TPropInfo> ownProperties);
    TClassInfo(const TClassInfo&) = delete;
    TClassInfo& operator=(const TClassInfo&) = delete;

    const char* Name;
    const TClassInfo* Parent;
    TObject* (*Create)();
    // The entries this class declares: new properties, and redeclarations of
    // inherited ones (same name) that change their default or stored rule.
    std::span<const TPropInfo> OwnProperties;

    bool InheritsFrom(const TClassInfo& other) const;
    // Every published property, base class first; a redeclared property keeps
    // the place of the one it redeclares.
    const std::vector<const TPropInfo*>& Properties() const;
    const TPropInfo* FindProperty(std::string_view name) const;

private:
    mutable std::once_flag FOnce;
    mutable std::vector<const TPropInfo*> FAll;
};

// Declares the class record of a class (inside the class body); the .cpp
// defines StaticClass() with SX_DEFINE_CLASS.
#define SX_CLASS_INFO()                                                                                    \
public:                                                                                                    \
    static const ::sx::TClassInfo& StaticClass();                                                         \
    const ::sx::TClassInfo& ClassType() const override { return StaticClass(); }                          \
                                                                                                           \
private:

// Defines Class::StaticClass() with its parent and its own property table
// (any expression convertible to std::span<const TPropInfo>, evaluated once).
// With no table the class declares no property of its own.
#define SX_DEFINE_CLASS(Class, Parent, ...)                                                                \
    const ::sx::TClassInfo& Class::StaticClass() {                                                         \
        static const ::sx::TClassInfo info(#Class, &Parent::StaticClass(), ::sx::ClassFactory<Class>(),     \
                                           ::std::span<const ::sx::TPropInfo>(__VA_ARGS__));               \
        return info;                                                                                       \
    }

// The root class.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    static const TClassInfo& StaticClass();
    virtual const TClassInfo& ClassType() const { return StaticClass(); }
    std::string ClassName() const { return ClassType().Name; }
    bool InheritsFrom(const TClassInfo& c) const { return ClassType().InheritsFrom(c); }
};

template <class C> TObject* (*ClassFactory())() {
    if constexpr (std::is_default_constructible_v<C> && !std::is_abstract_v<C>)
        return []() -> TObject* { return new C; };
    else
        return nullptr;
}

// Persistent objects: Assign and one change handler.
class TPersistent : public TObject {
    SX_CLASS_INFO()
public:
    explicit TPersistent(TNotifyEvent onChange = {}) : FOnChange(std::move(onChange)) {}

    // Copies source into this object: a class copies what it knows of the
    // source and lets its base copy the rest. A source no class of the chain
    // knows raises EConvertError "Cannot assign a X to a Y".
    virtual void Assign(const TPersistent& source);

    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent handler) { FOnChange = std::move(handler); }

    // Calls the change handler (when one is set) with this object as sender.
    void Changed() const {
        if (FOnChange) FOnChange(const_cast<TPersistent*>(this));
    }

    // The properties this object streams itself, base class first.
    virtual void DefineProperties(std::vector<TDefinedProperty>& properties) { (void)properties; }

protected:
    // The last step of Assign: a source may know how to copy itself into this.
    virtual void AssignTo(TPersistent& dest) const;

    // The write rule: stores value and notifies only when it differs.
    template <class T, class U> bool Store(T& field, const U& value) {
        if (field == value) return false;
        field = value;
        Changed();
        return true;
    }

private:
    TNotifyEvent FOnChange;
};

// A sub-object made on first read. It reports its changes through its
// owner's change handler as it is at the time, with itself as sender.
template <class T> T& MadeSubObject(TPersistent& owner, std::unique_ptr<T>& field) {
    if (!field) {
        field = std::make_unique<T>([&owner](void* sender) {
            if (owner.OnChange()) owner.OnChange()(sender);
        });
    }
    return *field;
}

// Writing a sub-object: nothing frees it, a value is copied into the owner's
// own object. Either notifies the owner once (freeing only when there was
// an object).
template <class T> void WriteSubObject(TPersistent& owner, std::unique_ptr<T>& field, const T* value) {
    if (!value) {
        if (!field) return;
        field.reset();
    } else {
        MadeSubObject(owner, field).Assign(*value);
    }
    owner.Changed();
}

enum TComponentStateFlag : unsigned { csLoading = 1u << 0, csDesigning = 1u << 1, csDestroying = 1u << 2 };
enum TOperation { opInsert, opRemove };

// Components: a name, an owner that frees them, an owned list and
// destruction notices.
class TComponent : public TPersistent {
    SX_CLASS_INFO()
public:
    explicit TComponent(TComponent* owner = nullptr);
    // Tells everyone registered for this component's destruction, frees the
    // owned components (last first), then leaves the owner. A class that has
    // to hear about its owned components while it goes calls
    // DestroyComponents() in its own destructor.
    ~TComponent() override;

    const std::string& Name() const { return FName; }
    // Empty, or an identifier unique among the owner's components (compared
    // without case); otherwise raises and keeps the old name.
    virtual void SetName(const std::string& name);
    intptr_t Tag() const { return FTag; }
    void SetTag(intptr_t tag) { FTag = tag; }

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int index) const { return FComponents.at(static_cast<size_t>(index)); }
    int ComponentIndex() const;
    // Moves the component to index in its owner's list (clamped to it).
    void SetComponentIndex(int index);
    // The owned component of that name (without case), or nothing.
    TComponent* FindComponent(std::string_view name) const;

    // Takes component from its present owner; this owner frees it from now on.
    void InsertComponent(TComponent* component);
    // Gives component up: nobody owns it after this.
    void RemoveComponent(TComponent* component);
    void DestroyComponents();

    // Ties this component and component together: whichever is freed first
    // tells the other (Notification with opRemove) and is forgotten by it.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

    unsigned ComponentState() const { return FState; }
    bool Loading() const { return (FState & csLoading) != 0; }
    bool Designing() const { return (FState & csDesigning) != 0; }
    bool Destroying() const { return (FState & csDestroying) != 0; }
    void SetLoading(bool on);
    void SetDesigning(bool on);
    // Called after a reader has set every stored property.
    virtual void Loaded() {}

protected:
    // Told of components inserted into or removed from this owner, and of the
    // destruction of a component this one registered for. A component that
    // refers to another clears its reference here.
    virtual void Notification(TComponent* component, TOperation operation);

private:
    void LeaveOwner();

    std::string FName;
    intptr_t FTag = 0;
    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    unsigned FState = 0;
};

// True for a valid component name: a letter or '_', then letters, digits or '_'.
bool IsValidIdent(std::string_view name);

// base followed by the smallest number from 1 up that no component of owner
// bears (base + "1" without an owner).
std::string UniqueComponentName(const TComponent* owner, const std::string& base);
// The same, and no component of others either (components that share a
// name space with owner's without being owned by it).
std::string UniqueComponentName(const TComponent* owner, const std::string& base,
                                const std::vector<const TComponent*>& others);

// The bitmap resource named after the class, else after its parent class
// (the gallery's and editors' icons); false when neither exists.
bool LoadClassBitmap(const TClassInfo& info, QImage& bitmap);

// ---- Class registry (streaming, editor forms)

// Registers a class under its name; registering it again does nothing, a
// different class under a taken name raises.
void RegisterClass(const TClassInfo& info);
void UnRegisterClass(const TClassInfo& info);
// The registered class of that name, or nothing.
const TClassInfo* GetClass(std::string_view name);
// A new object of the registered class of that name; nothing for an unknown
// name or a class that cannot be made.
TObject* CreateObjectOfClass(std::string_view name);

// ---- Published properties

// A set of up to 32 elements of an enumeration, as its bits.
template <class E> class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> elements) {
        for (E e : elements) FBits |= Bit(e);
    }
    static constexpr TSet FromBits(unsigned bits) {
        TSet s;
        s.FBits = bits;
        return s;
    }
    constexpr unsigned Bits() const { return FBits; }
    constexpr bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr void Include(E e) { FBits |= Bit(e); }
    constexpr void Exclude(E e) { FBits &= ~Bit(e); }
    friend constexpr bool operator==(TSet, TSet) = default;

private:
    static constexpr unsigned Bit(E e) { return 1u << static_cast<unsigned>(e); }
    unsigned FBits = 0;
};

enum class TPropKind : uint8_t {
    Integer,     // int64
    Boolean,     // 0 or 1
    Enumeration, // ordinal; Names holds the identifiers
    Set,         // bit i for element i; Names holds the identifiers
    Color,       // TColor
    String,
    Float,
    Object,      // a TPersistent sub-object owned by the owner (copied in on write)
    Component,   // a reference to another component
    Collection,  // owned items, each with its own properties (TCollectionAccess)
};

// A property value: int64 for the ordinal kinds (Integer, Boolean,
// Enumeration, Set, Color), double, text or an object.
using TPropValue = std::variant<int64_t, double, std::string, TObject*>;

using TPropGetter = TPropValue (*)(const TObject&);
using TPropSetter = void (*)(TObject&, const TPropValue&);
using TStoredRule = bool (*)(const TObject&);
using TObjectPeek = TObject* (*)(const TObject&);

// The items of a collection property: how many, one of them, a new one at
// the end, and emptying it (a reader empties a collection before it reads
// the items).
struct TCollectionAccess {
    int (*Count)(const TObject& owner);
    TObject& (*Item)(const TObject& owner, int index);
    TObject& (*Add)(TObject& owner);
    void (*Clear)(TObject& owner);
};

struct TPropInfo {
    const char* Name;
    TPropKind Kind;
    TPropGetter Get;
    TPropSetter Set;               // nothing for a read-only property
    std::optional<int64_t> Default; // ordinal kinds: not stored while equal
    // The class's own stored rule; when present it decides in place of the
    // default, which is then only what editors show as the default (see
    // IsStoredProp).
    TStoredRule Stored = nullptr;
    std::span<const char* const> Names = {};
    // Object and Component kinds: the property's class.
    const TClassInfo& (*Class)() = nullptr;
    // Object kind created on first read: the object when it exists, without
    // creating it (so a writer can skip what was never made).
    TObjectPeek Peek = nullptr;
    // Integer range (inclusive): editors offer it, SetPropValue checks it.
    int64_t Min = INT64_MIN;
    int64_t Max = INT64_MAX;
    // Collection kind: its items.
    const TCollectionAccess* Items = nullptr;
};

// A new object of the class, to compare with; nothing when the class cannot
// be made by itself.
std::unique_ptr<TObject> MakePrototype(const TClassInfo& info);

// Whether a writer stores the property of obj. The class's own rule, when
// it has one, decides, unless the rule would store reference's value and
// that differs from obj's (a constructor changed what its class calls the
// default); a sub-object is stored once it was made, a collection when it
// has items. Any other property is stored when its value
// differs from the declared default or from the value reference holds, so
// that a reader finds every value a new object would not have. reference is
// what a reader starts from: a new object of the class, or the sub-object
// at the same place of a new owner (which may differ from a lone new object
// of the sub-object's class, as a title's font is blue). Without one a new
// object of obj's class is made to compare with, when the class can be made.
// A property with neither a default nor a rule is always stored.
bool IsStoredProp(const TObject& obj, const TPropInfo& prop, const TObject* reference = nullptr);

// By name on an object's class; unknown names and values of another kind
// raise EPropertyError, an integer outside the property's range or a
// colour outside TColor ERangeError.
TPropValue GetPropValue(const TObject& obj, std::string_view name);
void SetPropValue(TObject& obj, std::string_view name, const TPropValue& value);

class EPropertyError : public Exception { using Exception::Exception; };
class EComponentError : public Exception { using Exception::Exception; };

// A subrange property written out of its range (the value stays).
class ERangeError : public Exception {
public:
    ERangeError() : Exception("Range check error") {}
};

// ---- Building property tables from getters and setters

namespace propdetail {
template <class M> struct Member;
template <class C, class R> struct Member<R (C::*)() const> {
    using Class = C;
    using Type = std::decay_t<R>;
};
template <class C, class A> struct Member<void (C::*)(A)> {
    using Class = C;
    using Type = std::decay_t<A>;
};

template <class T> TPropValue ToValue(const T& v) {
    if constexpr (std::is_same_v<T, std::string>) return v;
    else if constexpr (std::is_floating_point_v<T>) return static_cast<double>(v);
    else if constexpr (std::is_pointer_v<T>) return static_cast<TObject*>(const_cast<std::remove_const_t<std::remove_pointer_t<T>>*>(v));
    else if constexpr (std::is_enum_v<T>) return static_cast<int64_t>(v);
    else if constexpr (requires { v.Bits(); }) return static_cast<int64_t>(v.Bits());
    else return static_cast<int64_t>(v);
}

template <class T> T FromValue(const TPropValue& v) {
    if constexpr (std::is_same_v<T, std::string>) return std::get<std::string>(v);
    else if constexpr (std::is_floating_point_v<T>) return static_cast<T>(std::get<double>(v));
    else if constexpr (std::is_pointer_v<T>) {
        TObject* o = std::get<TObject*>(v);
        T t = dynamic_cast<T>(o);
        if (o && !t) throw EPropertyError("Invalid property value");
        return t;
    }
    else if constexpr (std::is_same_v<T, bool>) return std::get<int64_t>(v) != 0;
    else if constexpr (requires { T::FromBits(0); }) return T::FromBits(static_cast<unsigned>(std::get<int64_t>(v)));
    else return static_cast<T>(std::get<int64_t>(v));
}

template <auto Get> TPropValue GetThunk(const TObject& o) {
    using M = Member<decltype(Get)>;
    return ToValue<typename M::Type>((static_cast<const typename M::Class&>(o).*Get)());
}

template <auto Set> void SetThunk(TObject& o, const TPropValue& v) {
    using M = Member<decltype(Set)>;
    (static_cast<typename M::Class&>(o).*Set)(FromValue<typename M::Type>(v));
}

// A sub-object getter: T& (C::*)(), creating the object on first read,
// which is why a const reader may call it.
template <class M> struct ObjectGetter;
template <class C, class R> struct ObjectGetter<R& (C::*)()> {
    using Class = C;
    using Type = R;
};

template <auto Get> TPropValue ObjectGetThunk(const TObject& o) {
    using M = ObjectGetter<decltype(Get)>;
    auto& owner = const_cast<typename M::Class&>(static_cast<const typename M::Class&>(o));
    return static_cast<TObject*>(&(owner.*Get)());
}

template <auto Peek> TObject* PeekThunk(const TObject& o) {
    using M = Member<decltype(Peek)>;
    return const_cast<TObject*>(static_cast<const TObject*>((static_cast<const typename M::Class&>(o).*Peek)()));
}

template <auto Set> constexpr TPropSetter SetterOf() {
    if constexpr (std::is_same_v<decltype(Set), std::nullptr_t>) return nullptr;
    else return &SetThunk<Set>;
}

// An integer property holds what its setter's parameter holds: a wider value
// written by name or read from a stream raises ERangeError instead of
// wrapping round to another number.
template <auto Set> constexpr void LimitToSetter(TPropInfo& p) {
    if constexpr (!std::is_same_v<decltype(Set), std::nullptr_t>) {
        using T = typename Member<decltype(Set)>::Type;
        if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
            p.Min = std::max<int64_t>(p.Min, int64_t(std::numeric_limits<T>::min()));
            if constexpr (std::is_signed_v<T> || sizeof(T) < sizeof(int64_t))
                p.Max = std::min<int64_t>(p.Max, int64_t(std::numeric_limits<T>::max()));
        }
    }
}
} // namespace propdetail

// One entry of a property table. Get is a const member returning the value,
// Set a member taking it (nullptr for read-only). Tables are constexpr
// arrays, so they stand before any code runs.
template <auto Get, auto Set>
constexpr TPropInfo Prop(const char* name, TPropKind kind, std::optional<int64_t> def = {}, TStoredRule stored = nullptr) {
    TPropInfo p{name, kind, &propdetail::GetThunk<Get>, propdetail::SetterOf<Set>(), def, stored};
    if (kind == TPropKind::Integer) propdetail::LimitToSetter<Set>(p);
    return p;
}

// An integer property read through a plain function, with its own stored rule.
template <auto Set> constexpr TPropInfo IntegerProp(const char* name, TPropGetter get, TStoredRule stored) {
    TPropInfo p{name, TPropKind::Integer, get, &propdetail::SetThunk<Set>, {}, stored};
    propdetail::LimitToSetter<Set>(p);
    return p;
}

template <auto Get, auto Set>
constexpr TPropInfo RangeProp(const char* name, int64_t min, int64_t max, std::optional<int64_t> def = {}) {
    TPropInfo p = Prop<Get, Set>(name, TPropKind::Integer, def);
    p.Min = std::max(p.Min, min);
    p.Max = std::min(p.Max, max);
    return p;
}

template <auto Get, auto Set>
constexpr TPropInfo NamedProp(const char* name, TPropKind kind, std::span<const char* const> names,
                    std::optional<int64_t> def = {}, TStoredRule stored = nullptr) {
    TPropInfo p = Prop<Get, Set>(name, kind, def, stored);
    p.Names = names;
    return p;
}

// A sub-object property: Get (T& ()) creates on first read, Peek (const T* ()
// const) does not; Set takes const T*, nothing freeing the object.
template <auto Get, auto Set, auto Peek>
constexpr TPropInfo ObjectProp(const char* name) {
    using T = typename propdetail::ObjectGetter<decltype(Get)>::Type;
    TPropInfo p{name, TPropKind::Object, &propdetail::ObjectGetThunk<Get>, propdetail::SetterOf<Set>(), {}, nullptr};
    p.Class = &T::StaticClass;
    p.Peek = &propdetail::PeekThunk<Peek>;
    return p;
}

// A sub-object its owner always holds (made with the owner): Get (T& ())
// reaches it; a writer compares it with a new owner's.
template <auto Get> constexpr TPropInfo OwnedObjectProp(const char* name) {
    using T = typename propdetail::ObjectGetter<decltype(Get)>::Type;
    TPropInfo p{name, TPropKind::Object, &propdetail::ObjectGetThunk<Get>, nullptr, {}, nullptr};
    p.Class = &T::StaticClass;
    return p;
}

namespace propdetail {
template <const TCollectionAccess& A> TPropValue CountThunk(const TObject& o) { return int64_t(A.Count(o)); }
} // namespace propdetail

// A collection property (see TCollectionAccess); its value reads as the
// number of items.
template <const TCollectionAccess& A> constexpr TPropInfo CollectionProp(const char* name) {
    TPropInfo p{name, TPropKind::Collection, &propdetail::CountThunk<A>, nullptr, {}, nullptr};
    p.Items = &A;
    return p;
}

} // namespace sx
