/*
 * Implements the runtime class records, component ownership, class registry and by-name property
 * access that the chart classes share. A class record links to its parent's, and the property
 * functions look a name up in the merged table the record builds on first use. Ownership and
 * destruction notices are kept as raw pointers on both sides of a link, so both ends have to be
 * updated together. Insertions, removals and notices reach other components through the virtual
 * Notification. The registry is shared by the whole process and guarded by a mutex, while
 * component lists have no lock.
 */
#include "chart/base/component.h"

#include "chart/base/plotutils.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

namespace sx {

// ---- Class records

TClassInfo::TClassInfo(const char* name, const TClassInfo* parent, TObject* (*create)(),
                       std::span<const TPropInfo> ownProperties)
    : Name(name), Parent(parent), Create(create), OwnProperties(ownProperties) {}

// Compares record addresses, not names, which works because each class has one static record. A
// class counts as inheriting from itself.
bool TClassInfo::InheritsFrom(const TClassInfo& other) const {
    for (const TClassInfo* c = this; c; c = c->Parent)
        if (c == &other) return true;
    return false;
}

const std::vector<const TPropInfo*>& TClassInfo::Properties() const {
    // The parent's list is built under the parent's own flag, so the recursion up the chain does
    // not wait on itself. The list holds pointers into the property tables, which must outlive the
    // record.
    std::call_once(FOnce, [this] {
        if (Parent) FAll = Parent->Properties();
        for (const TPropInfo& p : OwnProperties) {
            auto same = std::find_if(FAll.begin(), FAll.end(),
                                     [&](const TPropInfo* q) { return std::string_view(q->Name) == p.Name; });
            // Replacing in place keeps the order stable: with Name and Tag inherited, a class that
            // redeclares Tag and adds Width gets Name, its own Tag, Width.
            if (same != FAll.end()) *same = &p;
            else FAll.push_back(&p);
        }
    });
    return FAll;
}

const TPropInfo* TClassInfo::FindProperty(std::string_view name) const {
    for (const TPropInfo* p : Properties())
        if (name == p->Name) return p;
    return nullptr;
}

const TClassInfo& TObject::StaticClass() {
    static const TClassInfo info("TObject", nullptr, nullptr, {});
    return info;
}

// ---- TPersistent

SX_DEFINE_CLASS(TPersistent, TObject)

void TPersistent::Assign(const TPersistent& source) { source.AssignTo(*this); }

// Reached when neither side could do the copy: the target's Assign fell through to the base, and
// the source does not override this.
void TPersistent::AssignTo(TPersistent& dest) const {
    throw EConvertError("Cannot assign a " + ClassName() + " to a " + dest.ClassName());
}

// ---- TComponent

namespace {
bool SameText(std::string_view a, std::string_view b) {
    // The size test must come first, since std::equal reads as many characters from b as a has.
    // The casts matter because tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

TPropValue NameOf(const TObject& o) { return static_cast<const TComponent&>(o).Name(); }
void SetNameOf(TObject& o, const TPropValue& v) { static_cast<TComponent&>(o).SetName(std::get<std::string>(v)); }
// IsStoredProp asks this rule about the object and then about the reference; false for both means
// Name is not written as a property.
bool Never(const TObject&) { return false; }

// The name goes with the component's header in a stream, not as a property.
constexpr TPropInfo ComponentProps[] = {
    {"Name", TPropKind::String, &NameOf, &SetNameOf, {}, &Never},
    Prop<&TComponent::Tag, &TComponent::SetTag>("Tag", TPropKind::Integer, 0),
};
} // namespace

SX_DEFINE_CLASS(TComponent, TPersistent, ComponentProps)

bool IsValidIdent(std::string_view name) {
    auto alpha = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
    if (name.empty() || !alpha(name[0])) return false;
    return std::all_of(name.begin() + 1, name.end(),
                       [&](char c) { return alpha(c) || std::isdigit(static_cast<unsigned char>(c)); });
}

TComponent::TComponent(TComponent* owner) {
    // This runs before any derived constructor, so the owner's Notification gets a component that
    // is still a plain, unnamed TComponent.
    if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
    FState |= csDestroying;
    // Whoever refers to this component hears of it while it still has its name.
    while (!FFreeNotifies.empty()) {
        // The entry is dropped on both sides before the call, so the other component no longer
        // points here even if its handler frees it. The loop rereads the list each time because a
        // handler may change it.
        TComponent* other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        auto& theirs = other->FFreeNotifies;
        theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
        other->Notification(this, opRemove);
    }
    // Derived parts are already gone here, so the removals reach TComponent's empty Notification
    // and not an override.
    DestroyComponents();
    // Does nothing when the owner is the one deleting, because DestroyComponents has already
    // cleared FOwner.
    LeaveOwner();
}

void TComponent::LeaveOwner() {
    if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::SetName(const std::string& name) {
    if (name == FName) return;
    if (!name.empty() && !IsValidIdent(name)) throw EComponentError("'" + name + "' is not a valid component name");
    if (!name.empty() && FOwner) {
        TComponent* same = FOwner->FindComponent(name);
        // Finding itself is allowed, so a change of case alone, such as series1 to Series1, goes
        // through. Without an owner no duplicate is looked for; InsertComponent checks that later.
        if (same && same != this) throw EComponentError("A component named " + name + " already exists");
    }
    FName = name;
}

int TComponent::ComponentIndex() const {
    if (!FOwner) return -1;
    const auto& list = FOwner->FComponents;
    return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TComponent::SetComponentIndex(int index) {
    if (!FOwner) return;
    auto& list = FOwner->FComponents;
    const auto at = std::find(list.begin(), list.end(), this);
    if (at == list.end()) return;
    // The index is clamped to the list without this component. Moving A to 5 in A, B, C leaves two
    // entries, clamps to 2 and gives B, C, A.
    list.erase(at);
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

TComponent* TComponent::FindComponent(std::string_view name) const {
    // Unnamed components hold an empty name, so an empty search would otherwise match the first of
    // them.
    if (name.empty()) return nullptr;
    for (TComponent* c : FComponents)
        if (SameText(c->FName, name)) return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
    if (!component || component->FOwner == this) return;
    // Checked before the old owner lets go, so a name clash raises with the ownership unchanged.
    if (!component->FName.empty() && FindComponent(component->FName))
        throw EComponentError("A component named " + component->FName + " already exists");
    if (component->FOwner) component->FOwner->RemoveComponent(component);
    FComponents.push_back(component);
    component->FOwner = this;
    Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
    auto it = std::find(FComponents.begin(), FComponents.end(), component);
    if (it == FComponents.end()) return;
    FComponents.erase(it);
    // The link is cleared on both sides before the notice, so a handler sees the component already
    // without an owner. The component is not freed; that falls to the caller.
    component->FOwner = nullptr;
    Notification(component, opRemove);
}

void TComponent::DestroyComponents() {
    // The list is reread on each turn because a destructor or handler may remove further
    // components.
    while (!FComponents.empty()) {
        TComponent* last = FComponents.back();
        // Removing first means the owner is told once, while the component is still whole, and its
        // destructor finds no owner to leave.
        RemoveComponent(last);
        delete last;
    }
}

void TComponent::FreeNotification(TComponent* component) {
    if (!component || component == this) return;
    // Duplicates are skipped, so however often a pair is tied, it gets one notice and one
    // RemoveFreeNotification unties it.
    auto add = [](std::vector<TComponent*>& list, TComponent* c) {
        if (std::find(list.begin(), list.end(), c) == list.end()) list.push_back(c);
    };
    add(FFreeNotifies, component);
    add(component->FFreeNotifies, this);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
    if (!component) return;
    FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), component), FFreeNotifies.end());
    auto& theirs = component->FFreeNotifies;
    theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
}

void TComponent::SetLoading(bool on) { FState = on ? (FState | csLoading) : (FState & ~csLoading); }
void TComponent::SetDesigning(bool on) { FState = on ? (FState | csDesigning) : (FState & ~csDesigning); }

void TComponent::Notification(TComponent*, TOperation) {}

std::string UniqueComponentName(const TComponent* owner, const std::string& base) {
    return UniqueComponentName(owner, base, {});
}

std::string UniqueComponentName(const TComponent* owner, const std::string& base,
                                const std::vector<const TComponent*>& others) {
    std::vector<const TComponent*> named = others;
    if (owner)
        for (int i = 0; i < owner->ComponentCount(); ++i) named.push_back(owner->Components(i));
    // One pass over the names collects the numbers taken: a name takes n
    // when it is base (any case) followed by n as written, so that a gallery
    // of many charts does not search its names once per number.
    std::vector<long> taken;
    for (const TComponent* component : named) {
        const std::string_view name = component->Name();
        if (name.size() <= base.size() || !SameText(name.substr(0, base.size()), base)) continue;
        const std::string_view digits = name.substr(base.size());
        // The first digit must be 1 to 9, because a generated name has no leading zero: Series03
        // does not take 3.
        if (digits.size() > 18 || digits.front() < '1' || digits.front() > '9') continue;
        long n = 0;
        bool number = true;
        for (char c : digits) {
            if (c < '0' || c > '9') {
                number = false;
                break;
            }
            n = n * 10 + (c - '0');
        }
        if (number) taken.push_back(n);
    }
    std::sort(taken.begin(), taken.end());
    long n = 1;
    // With base Series and the names series1, Series3 and SeriesA, taken is 1, 3: n moves to 2, 3
    // stops the loop, and the result is Series2. Repeated numbers are below n by then and change
    // nothing.
    for (long t : taken) {
        if (t > n) break;
        if (t == n) ++n;
    }
    return base + std::to_string(n);
}

bool LoadClassBitmap(const TClassInfo& info, QImage& bitmap) {
    return LoadResourceBitmap(bitmap, info.Name, info.Parent ? info.Parent->Name : "");
}

// ---- Registry

namespace {
struct Registry {
    std::mutex Lock;
    // Holds pointers to the records, not copies, so a record must outlive its registration. The
    // transparent comparison lets a string_view be looked up without building a string.
    std::map<std::string, const TClassInfo*, std::less<>> Classes;
};
Registry& TheRegistry() {
    // Made on first use, so classes can be registered from static initialisers in any order.
    static Registry r;
    return r;
}
} // namespace

void RegisterClass(const TClassInfo& info) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.Lock);
    auto [it, added] = r.Classes.emplace(info.Name, &info);
    if (!added && it->second != &info) throw EComponentError(std::string("Class ") + info.Name + " already registered");
}

void UnRegisterClass(const TClassInfo& info) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.Lock);
    auto it = r.Classes.find(info.Name);
    // Only the record that holds the name can remove it; another record of the same name leaves
    // the entry alone.
    if (it != r.Classes.end() && it->second == &info) r.Classes.erase(it);
}

const TClassInfo* GetClass(std::string_view name) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.Lock);
    auto it = r.Classes.find(name);
    return it == r.Classes.end() ? nullptr : it->second;
}

TObject* CreateObjectOfClass(std::string_view name) {
    // GetClass has released the lock before the factory runs, so a constructor may use the
    // registry itself. The caller owns the new object.
    const TClassInfo* info = GetClass(name);
    return info && info->Create ? info->Create() : nullptr;
}

// ---- Property access

std::unique_ptr<TObject> MakePrototype(const TClassInfo& info) {
    return std::unique_ptr<TObject>(info.Create ? info.Create() : nullptr);
}

bool IsStoredProp(const TObject& obj, const TPropInfo& prop, const TObject* reference) {
    std::unique_ptr<TObject> made;
    // What a reader starts from, made only when it is needed.
    auto start = [&]() -> const TObject* {
        // The getters cast without checking, and defaults may differ between classes, so only a
        // reference of exactly the same class is used.
        if (!reference || &reference->ClassType() != &obj.ClassType()) {
            made = MakePrototype(obj.ClassType());
            reference = made.get();
        }
        return reference;
    };
    if (prop.Stored) {
        if (prop.Stored(obj)) return true;
        // The rule finds the value the class would not store, but the
        // reader's object holds one the rule would store (a constructor
        // changed it): only the stream can give the value back.
        const TObject* r = start();
        return r && prop.Stored(*r) && prop.Get(*r) != prop.Get(obj);
    }
    // Sub-objects are decided through Peek because Get would create the missing one.
    switch (prop.Kind) {
    case TPropKind::Object:
        // A sub-object that was never made holds only what a new one holds.
        return !prop.Peek || prop.Peek(obj) != nullptr;
    case TPropKind::Collection: return prop.Items->Count(obj) > 0;
    default: break;
    }
    if (!prop.Default) return true;
    const TPropValue v = prop.Get(obj);
    const int64_t* ordinal = std::get_if<int64_t>(&v);
    if (!ordinal || *ordinal != *prop.Default) return true;
    // Equal to the declared default, which a constructor may not have kept.
    const TObject* r = start();
    // With a declared default of 0 and a constructor that sets 5, an object holding 0 is stored,
    // or a reader would end up with 5. If no object can be made to compare with, the property is
    // not stored.
    return r && prop.Get(*r) != v;
}

namespace {
const TPropInfo& PropOf(const TObject& obj, std::string_view name) {
    const TPropInfo* p = obj.ClassType().FindProperty(name);
    if (!p) throw EPropertyError("Unknown property: " + std::string(name));
    return *p;
}
} // namespace

TPropValue GetPropValue(const TObject& obj, std::string_view name) { return PropOf(obj, name).Get(obj); }

void SetPropValue(TObject& obj, std::string_view name, const TPropValue& value) {
    const TPropInfo& p = PropOf(obj, name);
    if (!p.Set) throw EPropertyError("Property " + std::string(name) + " is read-only");
    // Checked before the setter converts to its narrower type: 300 for a property limited to 0 to
    // 100 raises here, and the object keeps its value.
    if (const int64_t* i = std::get_if<int64_t>(&value)) {
        // A colour is a TColor, system colours the negative ones: a wider
        // number would wrap round to another colour.
        const bool outside = p.Kind == TPropKind::Color ? *i != static_cast<TColor>(*i)
                                                        : p.Kind == TPropKind::Integer && (*i < p.Min || *i > p.Max);
        if (outside) throw ERangeError();
    }
    try {
        p.Set(obj, value);
    } catch (const std::bad_variant_access&) {
        // The setter thunks unpack the variant before calling the setter, so a value of the wrong
        // kind lands here with nothing written.
        throw EPropertyError("Invalid property value");
    }
}

} // namespace sx
