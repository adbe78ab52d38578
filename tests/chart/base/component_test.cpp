// The object model: class records and the registry, property tables,
// ownership, destruction notices and names.
#include "chart/base/component.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace sx;

namespace {

// A component that refers to others and clears a reference when told.
class TReferrer : public TComponent {
    SX_CLASS_INFO()
public:
    using TComponent::TComponent;
    TComponent* Target = nullptr;
    TComponent* Other = nullptr;
    std::vector<std::pair<TComponent*, TOperation>> Heard;

    void ReferTo(TComponent* target, TComponent* other = nullptr) {
        Target = target;
        Other = other;
        for (TComponent* c : {target, other})
            if (c) c->FreeNotification(this);
    }

protected:
    void Notification(TComponent* component, TOperation operation) override {
        Heard.emplace_back(component, operation);
        if (operation != opRemove) return;
        if (component == Target) Target = nullptr;
        if (component == Other) Other = nullptr;
    }
};
SX_DEFINE_CLASS(TReferrer, TComponent)

// Counts its destructions, in order, into a shared log.
class TLogged : public TComponent {
    SX_CLASS_INFO()
public:
    TLogged(TComponent* owner = nullptr, std::vector<std::string>* log = nullptr) : TComponent(owner), FLog(log) {}
    ~TLogged() override {
        if (FLog) FLog->push_back(Name());
    }

private:
    std::vector<std::string>* FLog;
};
SX_DEFINE_CLASS(TLogged, TComponent)

class TAbstractThing : public TComponent {
    SX_CLASS_INFO()
public:
    virtual int Kind() const = 0;
};
SX_DEFINE_CLASS(TAbstractThing, TComponent)

// A small persistent with a redeclared default, a stored rule and a
// read-only property.
class TSample : public TPersistent {
    SX_CLASS_INFO()
public:
    int Count() const { return FCount; }
    void SetCount(int v) { Store(FCount, v); }
    std::string Caption() const { return FCaption; }
    void SetCaption(const std::string& v) { Store(FCaption, v); }
    bool Shown() const { return FShown; }
    void SetShown(bool v) { Store(FShown, v); }
    int Twice() const { return 2 * FCount; }

private:
    int FCount = 0;
    std::string FCaption;
    bool FShown = false;
};
constexpr TPropInfo SampleProps[] = {
    Prop<&TSample::Count, &TSample::SetCount>("Count", TPropKind::Integer, 0),
    Prop<&TSample::Caption, &TSample::SetCaption>(
        "Caption", TPropKind::String, {}, [](const TObject& o) { return !static_cast<const TSample&>(o).Caption().empty(); }),
    Prop<&TSample::Shown, &TSample::SetShown>("Shown", TPropKind::Boolean),
    Prop<&TSample::Twice, nullptr>("Twice", TPropKind::Integer, {}, [](const TObject&) { return false; }),
};
SX_DEFINE_CLASS(TSample, TPersistent, SampleProps)

class TSampleChild : public TSample {
    SX_CLASS_INFO()
};
constexpr TPropInfo SampleChildProps[] = {
    Prop<&TSample::Shown, &TSample::SetShown>("Shown", TPropKind::Boolean, 1),
    RangeProp<&TSample::Count, &TSample::SetCount>("Extra", 0, 1000, 5),
};
SX_DEFINE_CLASS(TSampleChild, TSample, SampleChildProps)

std::vector<std::string> NamesOf(const TClassInfo& c) {
    std::vector<std::string> names;
    for (const TPropInfo* p : c.Properties()) names.emplace_back(p->Name);
    return names;
}

TEST(ClassRegistry, CreatesRegisteredClassesByNameAndAnswersNothingOtherwise) {
    RegisterClass(TReferrer::StaticClass());
    RegisterClass(TReferrer::StaticClass()); // again: nothing happens
    RegisterClass(TAbstractThing::StaticClass());

    const struct {
        const char* name;
        const char* made; // nullptr: nothing made
    } cases[] = {
        {"TReferrer", "TReferrer"},
        {"TAbstractThing", nullptr}, // registered, but cannot be made
        {"TLogged", nullptr},        // never registered
        {"treferrer", nullptr},      // names are exact
        {"", nullptr},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TObject> made(CreateObjectOfClass(c.name));
        SCOPED_TRACE(c.name);
        if (!c.made) {
            EXPECT_EQ(made, nullptr);
            continue;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->ClassName(), c.made);
        EXPECT_TRUE(made->InheritsFrom(TComponent::StaticClass()));
        EXPECT_FALSE(made->InheritsFrom(TLogged::StaticClass()));
    }
    EXPECT_EQ(GetClass("TReferrer"), &TReferrer::StaticClass());
    EXPECT_EQ(GetClass("TReferrer")->Parent, &TComponent::StaticClass());

    // Another class under a taken name is refused; the first one stays.
    static const TClassInfo impostor("TReferrer", &TComponent::StaticClass(), nullptr, {});
    EXPECT_THROW(RegisterClass(impostor), EComponentError);
    EXPECT_EQ(GetClass("TReferrer"), &TReferrer::StaticClass());

    UnRegisterClass(TReferrer::StaticClass());
    UnRegisterClass(TAbstractThing::StaticClass());
    EXPECT_EQ(GetClass("TReferrer"), nullptr);
}

TEST(ClassRegistry, ClassBitmapFallsBackToTheParentClassName) {
    // The test resources hold a bitmap named TEST_GLYPH.
    static const TClassInfo glyph("TEST_GLYPH", &TComponent::StaticClass(), nullptr, {});
    static const TClassInfo child("TGlyphChild", &glyph, nullptr, {});
    static const TClassInfo grandChild("TGlyphGrandChild", &child, nullptr, {});
    const struct {
        const TClassInfo& c;
        bool found;
    } cases[] = {
        {glyph, true}, {child, true}, {grandChild, false}, {TComponent::StaticClass(), false}, {TObject::StaticClass(), false},
    };
    for (const auto& k : cases) {
        QImage bitmap(1, 1, QImage::Format_RGB32);
        EXPECT_EQ(LoadClassBitmap(k.c, bitmap), k.found) << k.c.Name;
        EXPECT_EQ(bitmap.size(), k.found ? QSize(3, 2) : QSize(1, 1)) << k.c.Name;
    }
}

TEST(PropertyTables, BaseFirstRedeclarationsInPlaceAndStoredRules) {
    EXPECT_EQ(NamesOf(TSample::StaticClass()), (std::vector<std::string>{"Count", "Caption", "Shown", "Twice"}));
    EXPECT_EQ(NamesOf(TSampleChild::StaticClass()),
              (std::vector<std::string>{"Count", "Caption", "Shown", "Twice", "Extra"}));
    EXPECT_EQ(NamesOf(TComponent::StaticClass()), (std::vector<std::string>{"Name", "Tag"}));

    TSampleChild s;
    const TClassInfo& c = s.ClassType();
    const struct {
        const char* prop;
        std::function<void()> change;
        bool stored;
    } cases[] = {
        {"Count", [] {}, false},               // equal to its default
        {"Count", [&] { s.SetCount(3); }, true},
        {"Shown", [] {}, true},                // no value yet equals the child's default true
        // Equal to the default, but a new object does not show: stored.
        {"Shown", [&] { s.SetShown(true); }, true},
        {"Caption", [] {}, false},             // the class's rule, no default
        {"Caption", [&] { s.SetCaption("x"); }, true},
        {"Twice", [] {}, false},               // never stored
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.prop);
        k.change();
        EXPECT_EQ(IsStoredProp(s, *c.FindProperty(k.prop)), k.stored);
    }
    // Compared with what a reader starts from when the writer knows it.
    TSampleChild shown;
    shown.SetShown(true);
    EXPECT_FALSE(IsStoredProp(s, *c.FindProperty("Shown"), &shown));
    EXPECT_TRUE(IsStoredProp(s, *c.FindProperty("Count"), &shown)); // 3, not the default

    SetPropValue(s, "Count", int64_t{7});
    EXPECT_EQ(std::get<int64_t>(GetPropValue(s, "Twice")), 14);
    SetPropValue(s, "Caption", std::string("title"));
    EXPECT_EQ(s.Caption(), "title");
    EXPECT_THROW(SetPropValue(s, "Twice", int64_t{1}), EPropertyError);   // read-only
    EXPECT_THROW(SetPropValue(s, "Count", std::string("7")), EPropertyError); // wrong kind
    EXPECT_THROW(GetPropValue(s, "Nothing"), EPropertyError);
    EXPECT_THROW(SetPropValue(s, "Extra", int64_t{2000}), ERangeError);
    EXPECT_EQ(s.Count(), 7);
}

// An integer property holds what its setter's type holds: a value beyond
// it is refused, not wrapped round to another number (2^31 was -2^31).
TEST(PropertyTables, IntegersOutsideTheSettersTypeAreRefused) {
    const TPropInfo& count = *TSample::StaticClass().FindProperty("Count");
    EXPECT_EQ(count.Min, INT32_MIN);
    EXPECT_EQ(count.Max, INT32_MAX);
    // A declared range narrower than the type stays.
    const TPropInfo& extra = *TSampleChild::StaticClass().FindProperty("Extra");
    EXPECT_EQ(extra.Min, 0);
    EXPECT_EQ(extra.Max, 1000);
    TSample s;
    SetPropValue(s, "Count", int64_t{INT32_MIN});
    EXPECT_EQ(s.Count(), INT32_MIN);
    for (const int64_t wide : {int64_t{INT32_MAX} + 1, int64_t{INT32_MIN} - 1, int64_t{1} << 32}) {
        EXPECT_THROW(SetPropValue(s, "Count", wide), ERangeError) << wide;
        EXPECT_EQ(s.Count(), INT32_MIN) << wide;
    }
}

TEST(Persistent, AssignFromAClassNobodyKnowsRaisesAndNames) {
    TSample a;
    TReferrer b;
    try {
        a.Assign(b);
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Cannot assign a TReferrer to a TSample");
    }
}

TEST(Components, OwnerFreesWhatItOwnsLastFirstAndMovesAreClean) {
    std::vector<std::string> log;
    auto* owner = new TLogged(nullptr, &log);
    owner->SetName("Owner");
    auto* a = new TLogged(owner, &log);
    a->SetName("A");
    auto* b = new TLogged(owner, &log);
    b->SetName("B");
    auto* inner = new TLogged(b, &log);
    inner->SetName("Inner");
    EXPECT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(b->ComponentIndex(), 1);
    EXPECT_EQ(inner->Owner(), b);

    // Moving to another owner takes it off the first one's list.
    TLogged other(nullptr, nullptr);
    other.InsertComponent(a);
    EXPECT_EQ(owner->ComponentCount(), 1);
    EXPECT_EQ(a->Owner(), &other);
    other.RemoveComponent(a);
    EXPECT_EQ(a->Owner(), nullptr);
    owner->InsertComponent(a);

    // Each logs as its destructor starts, before its base frees what it
    // owns; the owned go last first (A was inserted again after B).
    delete owner;
    EXPECT_EQ(log, (std::vector<std::string>{"Owner", "A", "B", "Inner"}));

    // A component freed by hand leaves its owner's list.
    TLogged keeper;
    delete new TLogged(&keeper);
    EXPECT_EQ(keeper.ComponentCount(), 0);
}

TEST(Components, DestructionNoticesClearEveryReferenceAndNothingElse) {
    auto* series = new TComponent;
    auto* source = new TComponent;
    TReferrer first, second;
    first.ReferTo(series, source);
    second.ReferTo(series);

    delete source; // only first refers to it
    EXPECT_EQ(first.Other, nullptr);
    EXPECT_EQ(first.Target, series);
    EXPECT_EQ(second.Target, series);

    delete series;
    EXPECT_EQ(first.Target, nullptr);
    EXPECT_EQ(second.Target, nullptr);

    // A referrer that goes first is forgotten: the later free tells nobody
    // (the sanitizer sees a call into a freed referrer).
    auto* target = new TComponent;
    auto* gone = new TReferrer;
    gone->ReferTo(target);
    delete gone;
    delete target;

    // A referrer that withdrew hears nothing.
    TReferrer deaf;
    auto* quiet = new TComponent;
    deaf.ReferTo(quiet);
    deaf.RemoveFreeNotification(quiet);
    delete quiet;
    EXPECT_TRUE(deaf.Heard.empty());
}

TEST(Components, OwnerHearsInsertsAndRemovals) {
    TReferrer owner;
    auto* child = new TComponent(&owner);
    owner.RemoveComponent(child);
    owner.InsertComponent(child);
    delete child;
    ASSERT_EQ(owner.Heard.size(), 4u);
    EXPECT_EQ(owner.Heard[0].second, opInsert);
    EXPECT_EQ(owner.Heard[1].second, opRemove);
    EXPECT_EQ(owner.Heard[2].second, opInsert);
    EXPECT_EQ(owner.Heard[3].second, opRemove);
}

TEST(Components, NamesAreIdentifiersUniqueInTheOwner) {
    TComponent owner;
    auto* s1 = new TComponent(&owner);
    s1->SetName("Series1");
    auto* s2 = new TComponent(&owner);

    const struct {
        const char* name;
        bool ok;
    } cases[] = {
        {"Series2", true}, {"_x9", true},     {"", true},         {"2Series", false},
        {"My Series", false}, {"Series1", false}, {"SERIES1", false}, {"Séries", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s2->SetName("Before");
        if (c.ok) {
            s2->SetName(c.name);
            EXPECT_EQ(s2->Name(), c.name);
        } else {
            EXPECT_THROW(s2->SetName(c.name), EComponentError);
            EXPECT_EQ(s2->Name(), "Before");
        }
    }
    EXPECT_EQ(owner.FindComponent("series1"), s1);
    EXPECT_EQ(owner.FindComponent(""), nullptr);
    s1->SetName("Series1"); // its own name again is fine

    // A named component cannot join an owner that has the name already.
    TComponent loose;
    loose.SetName("series1");
    EXPECT_THROW(owner.InsertComponent(&loose), EComponentError);
    EXPECT_EQ(loose.Owner(), nullptr);
}

TEST(Components, UniqueComponentNameTakesTheSmallestFreeNumber) {
    const struct {
        std::vector<const char*> present;
        bool owner;
        const char* expected;
    } cases[] = {
        {{"Series1", "Series2"}, true, "Series3"},
        {{"Series2"}, true, "Series1"},
        {{"series1", "Series3"}, true, "Series2"}, // names compare without case
        {{}, true, "Series1"},
        {{"Series1"}, false, "Series1"},
        {{"Series3", "Series1", "Series2"}, true, "Series4"},       // in any order
        {{"Series01", "Series1x", "Series", "Serie1"}, true, "Series1"}, // none of these takes 1
        {{"SERIES1", "series2", "Series4", "Series10"}, true, "Series3"},
        {{"Series99999999999999999999"}, true, "Series1"},
    };
    for (const auto& c : cases) {
        TComponent owner;
        for (const char* n : c.present) (new TComponent(&owner))->SetName(n);
        EXPECT_EQ(UniqueComponentName(c.owner ? &owner : nullptr, "Series"), c.expected);
    }
}

} // namespace
