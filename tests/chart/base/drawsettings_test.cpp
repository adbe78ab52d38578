// Pens, brushes, fonts, shadows and 3D view options: the write rule over
// every property of the tables, stored rules, presets, Assign, OrthoRatio
// and the zoom and offset notices.
#include "chart/base/chartmessages.h"
#include "chart/base/drawsettings.h"
#include "chart/chartenv.h"
#include "platform/scopedlang.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using namespace sx;

namespace {

using test::ScopedLang;

// The library's texts give a default size and name, and InitDefaultChartFont turns them into the
// defaults that a new TPlotFont starts with. Under a Japanese locale the stock values 8 and Arial
// are replaced by the application font's, here Courier 13.
TEST(DefaultChartFont, EightPointArialUnlessJapaneseWhereTheApplicationFontRules) {
    test::EnsureChartLibrary();
    EXPECT_EQ(DefaultChartFontName(), "Arial");
    EXPECT_EQ(DefaultChartFontSize(), 8);
    TPlotFont made;
    EXPECT_EQ(made.Name(), "Arial");
    EXPECT_EQ(made.Size(), 8);
    EXPECT_EQ(made.Color(), clBlack);
    // Drawn with a font that is there.
    EXPECT_EQ(QFontInfo(QFont("Arial")).family(), "DejaVu Sans");

    // The application font belongs to the whole process, so it is kept here and put back after the
    // loop.
    const QFont appFont = QGuiApplication::font();
    QGuiApplication::setFont(QFont("Courier", 13));
    const struct {
        const char* lang;
        const char* sizeText;
        const char* nameText;
        const char* name;
        int size;
    } cases[] = {
        {"ja_JP.UTF-8", "8", "Arial", "Courier", 13},
        {"ja_JP.UTF-8", "10", "Verdana", "Verdana", 10}, // only 8 and Arial give way
        {"de_DE.UTF-8", "8", "Arial", "Arial", 8},
        {"C", "12", "Arial", "Arial", 12},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.lang) + " " + k.sizeText + " " + k.nameText);
        // The language and both texts have to be in place before InitDefaultChartFont, which works
        // the defaults out from them. This object lives to the end of the round, past the checks.
        ScopedLang lang(k.lang);
        ChartMessages[msgDefaultFontSize] = k.sizeText;
        ChartMessages[msgDefaultFontName] = k.nameText;
        InitDefaultChartFont();
        EXPECT_EQ(DefaultChartFontName(), k.name);
        EXPECT_EQ(DefaultChartFontSize(), k.size);
        // Made after the call, since it is a new font that takes up the defaults.
        TPlotFont f;
        EXPECT_EQ(f.Name(), k.name);
        EXPECT_EQ(f.Size(), k.size);
    }
    // The application font goes back before the library setup is asked for again, as the defaults
    // can depend on it.
    QGuiApplication::setFont(appFont);
    test::EnsureChartLibrary();
    EXPECT_EQ(DefaultChartFontName(), "Arial");
}

// The classes that the table-driven tests below go through. Each must be creatable through its
// class info and descend from TPersistent. A class added here is at once held to the notice rule
// and to the rule that a fresh object stores nothing.
const TClassInfo* const SettingClasses[] = {
    &TPen::StaticClass(),          &TChartPen::StaticClass(),     &TChartHiddenPen::StaticClass(),
    &TDottedGrayPen::StaticClass(), &TDarkGrayPen::StaticClass(),  &TWhitePen::StaticClass(),
    &TChartAxisPen::StaticClass(),  &TBrush::StaticClass(),        &TChartBrush::StaticClass(),
    &TFont::StaticClass(),          &TPlotFont::StaticClass(),     &TPlotShadow::StaticClass(),
    &TView3DOptions::StaticClass(), &TPlotGradient::StaticClass(), &TPlotFontGradient::StaticClass(),
};

// A fresh object of the class with a handler that counts.
struct Counted {
    std::unique_ptr<TPersistent> Obj;
    int Calls = 0;
    // Create returns a general object, hence the cast. For a class outside TPersistent it would
    // give null, which the next line dereferences.
    explicit Counted(const TClassInfo& c) : Obj(dynamic_cast<TPersistent*>(c.Create())) {
        // The handler keeps the address of this Counted, so the object has to stay where it was
        // built; a moved one would go on counting in the old place.
        Obj->SetOnChange([this](void*) { ++Calls; });
    }
};

// A value of the property's kind other than v.
TPropValue Different(const TPropInfo& p, const TPropValue& v) {
    switch (p.Kind) {
    case TPropKind::String:
        return std::get<std::string>(v) + "x";
    case TPropKind::Float:
        return std::get<double>(v) + 1.5;
    case TPropKind::Boolean:
        // Booleans travel as int64_t in the property value, so the result is 1 for zero and 0 for
        // anything else.
        return int64_t{std::get<int64_t>(v) == 0};
    case TPropKind::Enumeration:
        // Steps to the next name and wraps at the end: with four names, 3 becomes (3 + 1) % 4 = 0.
        // The enumeration needs at least two names for the result to differ.
        return (std::get<int64_t>(v) + 1) % static_cast<int64_t>(p.Names.size());
    case TPropKind::Set:
    case TPropKind::Color:
        // Flipping the lowest bit adds or removes the set's first element, or shifts a colour by
        // one, so the value differs whatever it was.
        return std::get<int64_t>(v) ^ 1;
    default: {
        const int64_t i = std::get<int64_t>(v);
        // Goes up by 7 unless that passes the property's maximum, then down: with a maximum of
        // 100, 95 becomes 88, while 0 becomes 7. Staying in range matters because a setter may
        // throw, as the shadow's transparency does.
        return i + 7 <= p.Max ? i + 7 : i - 7;
    }
    }
}

// The write rule for each property of each class in the list: the same value is silent and a new
// one gives exactly one notice. Object properties follow rules of their own and are handled first.
TEST(DrawSettings, EveryPropertyNotifiesOnceForANewValueAndNeverForTheSame) {
    for (const TClassInfo* c : SettingClasses) {
        for (const TPropInfo* p : c->Properties()) {
            SCOPED_TRACE(std::string(c->Name) + "." + p->Name);
            Counted k(*c);
            TPersistent& o = *k.Obj;
            if (p->Kind == TPropKind::Object) {
                // Made on first read, silently; a written value is copied into
                // the owner's own object; nothing frees it.
                ASSERT_EQ(p->Peek(o), nullptr);
                TObject* own = std::get<TObject*>(p->Get(o));
                ASSERT_NE(own, nullptr);
                EXPECT_EQ(p->Peek(o), own);
                EXPECT_EQ(k.Calls, 0);
                // The value stays the test's property and is freed at the end of this block. The
                // setter copies from it, so the owner's pointer is the same one before and after.
                std::unique_ptr<TObject> value(p->Class().Create());
                p->Set(o, value.get());
                EXPECT_EQ(std::get<TObject*>(p->Get(o)), own);
                EXPECT_EQ(k.Calls, 1);
                // Writing null drops the owner's object and counts as a change; writing it again
                // finds nothing to drop and stays silent.
                p->Set(o, static_cast<TObject*>(nullptr));
                EXPECT_EQ(p->Peek(o), nullptr);
                EXPECT_EQ(k.Calls, 2);
                p->Set(o, static_cast<TObject*>(nullptr));
                EXPECT_EQ(k.Calls, 2);
                continue;
            }
            const TPropValue before = p->Get(o);
            // Writes back what was just read. A setter without a comparison would already count
            // one notice here.
            p->Set(o, before);
            EXPECT_EQ(k.Calls, 0);
            const TPropValue other = Different(*p, before);
            p->Set(o, other);
            EXPECT_EQ(k.Calls, 1);
            EXPECT_EQ(p->Get(o), other);
            p->Set(o, other);
            EXPECT_EQ(k.Calls, 1);
        }
    }
}

// If the constructor and the table disagreed on a value, a fresh object would count as changed and
// be written out. Reading through Get and IsStoredProp must not raise a notice either, even where
// the read makes a sub-object.
TEST(DrawSettings, FreshObjectsHoldTheirDefaultsAndStoreNothing) {
    for (const TClassInfo* c : SettingClasses) {
        if (c == &TFont::StaticClass()) continue; // the plain font has no default name
        Counted k(*c);
        for (const TPropInfo* p : c->Properties()) {
            SCOPED_TRACE(std::string(c->Name) + "." + p->Name);
            EXPECT_FALSE(IsStoredProp(*k.Obj, *p));
            if (p->Default) {
                // The table's default is a plain number and is wrapped as a property value so that
                // both sides have the same type.
                EXPECT_EQ(p->Get(*k.Obj), TPropValue(*p->Default));
            }
        }
        EXPECT_EQ(k.Calls, 0) << c->Name;
    }
}

// Names are compared as ordered lists, so moving a property in a table fails as surely as losing
// one. The hidden and the dotted pen add no properties to the chart pen's, and the font gradient
// puts Outline after the plain gradient's eight.
TEST(DrawSettings, TablesListEveryPublishedPropertyInOrder) {
    using L = std::vector<std::string>;
    const L pen{"Color", "Width", "Style", "Mode", "EndStyle", "SmallDots", "Visible"};
    const struct {
        const TClassInfo& c;
        L names;
    } cases[] = {
        {TChartPen::StaticClass(), pen},
        {TChartHiddenPen::StaticClass(), pen},
        {TDottedGrayPen::StaticClass(), pen},
        {TChartBrush::StaticClass(), {"Color", "Style", "Image"}},
        {TPlotFont::StaticClass(),
         {"Color", "Charset", "Name", "Height", "Size", "Style", "InterCharSize", "OutLine", "Shadow", "Gradient"}},
        {TPlotShadow::StaticClass(), {"Color", "HorizSize", "VertSize", "Transparency"}},
        {TView3DOptions::StaticClass(),
         {"Elevation", "HorizOffset", "Orthogonal", "OrthoAngle", "Perspective", "Rotation", "Tilt", "VertOffset",
          "Zoom", "ZoomText"}},
        {TPlotGradient::StaticClass(),
         {"Balance", "Direction", "EndColor", "MidColor", "RadialX", "RadialY", "StartColor", "Visible"}},
        {TPlotFontGradient::StaticClass(),
         {"Balance", "Direction", "EndColor", "MidColor", "RadialX", "RadialY", "StartColor", "Visible", "Outline"}},
    };
    for (const auto& k : cases) {
        L names;
        // Properties() has to give the inherited entries too, ahead of the class's own, for these
        // lists to match.
        for (const TPropInfo* p : k.c.Properties()) names.emplace_back(p->Name);
        EXPECT_EQ(names, k.names) << k.c.Name;
    }
}

// Each preset is stated twice in the code under test, once in what its constructor sets and once
// in its class table. The two must agree: a property equal to its table default is not written, so
// a reader is left with the constructor's value. 8421504 is 0x808080 and 16777215 is 0xFFFFFF.
TEST(DrawSettings, PresetPensAndTheirPublishedDefaults) {
    const struct {
        const TClassInfo& c;
        TColor color;
        TPenStyle style;
        int width;
        bool visible;
    } cases[] = {
        {TChartPen::StaticClass(), clBlack, psSolid, 1, true},
        {TChartHiddenPen::StaticClass(), clBlack, psSolid, 1, false},
        {TDottedGrayPen::StaticClass(), 8421504, psDot, 1, true},
        {TDarkGrayPen::StaticClass(), 8421504, psSolid, 1, true},
        {TWhitePen::StaticClass(), 16777215, psSolid, 1, true},
        {TChartAxisPen::StaticClass(), clBlack, psSolid, 2, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.c.Name);
        std::unique_ptr<TChartPen> pen(dynamic_cast<TChartPen*>(k.c.Create()));
        EXPECT_EQ(pen->Color(), k.color);
        EXPECT_EQ(pen->Style(), k.style);
        EXPECT_EQ(pen->Width(), k.width);
        EXPECT_EQ(pen->Visible(), k.visible);
        EXPECT_EQ(pen->DefaultVisible(), k.visible);
        EXPECT_EQ(pen->EndStyle(), esRound);
        EXPECT_EQ(pen->Mode(), pmCopy);
        EXPECT_FALSE(pen->SmallDots());
        // From here the table is asked instead of the object. FindProperty has to find the
        // preset's own default, not the one of the base pen.
        EXPECT_EQ(*k.c.FindProperty("Color")->Default, k.color);
        EXPECT_EQ(*k.c.FindProperty("Style")->Default, k.style);
        EXPECT_EQ(*k.c.FindProperty("Width")->Default, k.width);
        EXPECT_EQ(*k.c.FindProperty("Visible")->Default, k.visible);
    }
}

// Whether Visible is stored depends on the kind of pen: true is stored for a hidden pen and left
// out for a plain one, and false the other way round. EndStyle is measured against a default that
// can be set on the single pen, so a flat end is not stored once flat is that pen's default.
TEST(DrawSettings, VisibleAndEndStyleAreStoredAgainstThePensOwnDefaults) {
    const struct {
        const char* what;
        // Each maker returns a new pen that the loop takes over in a unique_ptr, so a row must not
        // hand out a pen that something else owns.
        std::function<TChartPen*()> make;
        bool visible;
        bool visibleStored;
        bool endStored;
    } cases[] = {
        {"hidden pen made visible", [] { auto* p = new TChartHiddenPen; p->SetVisible(true); return p; }, true, true, false},
        {"plain pen made invisible", [] { auto* p = new TChartPen; p->SetVisible(false); return p; }, false, true, false},
        {"hidden pen as made", [] { return new TChartHiddenPen; }, false, false, false},
        {"plain pen as made", [] { return new TChartPen; }, true, false, false},
        {"border pen: flat is its default",
         [] {
             auto* p = new TChartHiddenPen;
             // The first call moves the default, the second sets the value. With the value alone,
             // flat would differ from the round default and be stored.
             p->SetDefaultEndStyle(esFlat);
             p->SetEndStyle(esFlat);
             return p;
         },
         false, false, false},
        {"square end on a plain pen", [] { auto* p = new TChartPen; p->SetEndStyle(esSquare); return p; }, true, false, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        std::unique_ptr<TChartPen> pen(k.make());
        // The class is asked from the object, since the pointer's type is TChartPen even for a
        // hidden pen, whose Visible has another default.
        const TClassInfo& c = pen->ClassType();
        EXPECT_EQ(pen->Visible(), k.visible);
        EXPECT_EQ(IsStoredProp(*pen, *c.FindProperty("Visible")), k.visibleStored);
        EXPECT_EQ(IsStoredProp(*pen, *c.FindProperty("EndStyle")), k.endStored);
    }
}

// Assign takes over values without calling the target's change handler. It also copes with a
// source that knows fewer properties than the target, and refuses one of an unrelated kind.
TEST(DrawSettings, AssignCopiesSilentlyAndOnlyWhatTheSourceKnows) {
    int calls = 0;
    // One counter serves the four targets that follow, so a single zero near the end speaks for
    // all of them.
    auto count = [&](void*) { ++calls; };

    TChartPen src;
    src.SetColor(clRed);
    src.SetWidth(3);
    src.SetStyle(psDash);
    src.SetMode(pmXor);
    src.SetVisible(false);
    src.SetSmallDots(true);
    src.SetEndStyle(esFlat);
    TChartPen dst(count);
    dst.Assign(src);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(std::make_tuple(dst.Color(), dst.Width(), dst.Style(), dst.Mode()),
              std::make_tuple(clRed, 3, psDash, pmXor));
    EXPECT_EQ(std::make_tuple(dst.Visible(), dst.SmallDots(), dst.EndStyle()), std::make_tuple(false, true, esFlat));

    // From a plain pen only the pen's own fields come.
    TPen plain;
    plain.SetColor(clBlue);
    dst.Assign(plain);
    EXPECT_EQ(dst.Color(), clBlue);
    // TPen has no Visible, so the target keeps the false it took from the first source instead of
    // falling back to its default true.
    EXPECT_FALSE(dst.Visible());

    TPlotShadow shadow;
    shadow.SetColor(clNavy);
    shadow.SetHorizSize(-4);
    shadow.SetVertSize(6);
    shadow.SetTransparency(30);
    TPlotShadow shadowCopy(count);
    shadowCopy.Assign(shadow);
    EXPECT_EQ(std::make_tuple(shadowCopy.Color(), shadowCopy.HorizSize(), shadowCopy.VertSize(), shadowCopy.Transparency()),
              std::make_tuple(clNavy, -4, 6, 30));

    TView3DOptions view;
    view.SetElevation(300);
    view.SetHorizOffset(5);
    view.SetOrthogonal(false);
    view.SetOrthoAngle(60);
    view.SetPerspective(0);
    view.SetRotation(10);
    view.SetTilt(7);
    view.SetVertOffset(-5);
    view.SetZoom(150);
    view.SetZoomText(false);
    TView3DOptions viewCopy(nullptr, count);
    // Zoom and offset have handlers beside the general one. They feed the same counter, so Assign
    // must be silent on all three.
    viewCopy.OnZoomChanging = [&](int) { ++calls; };
    viewCopy.OnOffsetChange = [&](bool) { ++calls; };
    viewCopy.Assign(view);
    // Going through the property table compares each listed property, so one added to the table
    // later is checked here without a new line.
    for (const TPropInfo* p : TView3DOptions::StaticClass().Properties())
        EXPECT_EQ(p->Get(viewCopy), p->Get(view)) << p->Name;

    TPlotFont font;
    font.SetInterCharSize(2);
    font.SetSize(12);
    font.SetStyle({fsBold, fsUnderline});
    // Shadow, outline and gradient come into being on this first access, so the source has all
    // three while the target starts with just a shadow.
    font.Shadow().SetHorizSize(3);
    font.OutLine().SetVisible(true);
    font.Gradient().SetVisible(true);
    TPlotFont fontCopy(count);
    fontCopy.Shadow(); // an own shadow is kept as an object, with the source's values
    TPlotShadow* ownShadow = &fontCopy.Shadow();
    fontCopy.Assign(font);
    // The address must not change: Assign fills the object the target already has, so a reference
    // taken earlier still points to the live shadow.
    EXPECT_EQ(&fontCopy.Shadow(), ownShadow);
    EXPECT_EQ(fontCopy.Shadow().HorizSize(), 3);
    EXPECT_TRUE(fontCopy.OutLine().Visible());
    EXPECT_TRUE(fontCopy.Gradient().Visible());
    EXPECT_EQ(fontCopy.InterCharSize(), 2);
    EXPECT_EQ(fontCopy.Size(), 12);
    EXPECT_EQ(fontCopy.Style(), (TFontStyles{fsBold, fsUnderline}));
    EXPECT_EQ(calls, 0);

    // Sub-objects of the copy report through the copy's handler.
    fontCopy.Shadow().SetVertSize(9);
    EXPECT_EQ(calls, 1);

    // A pen has nothing a shadow could take over, and the attempt raises an error instead of
    // leaving the target silently unchanged.
    EXPECT_THROW(shadowCopy.Assign(src), EConvertError);
}

TEST(DrawSettings, BrushPictureIsMadeOnReadAndCopiedIn) {
    int calls = 0;
    TChartBrush fresh;
    EXPECT_EQ(fresh.Color(), clDefault);
    // ImageIfAny must be asked before Image(), because the latter makes the picture it returns.
    EXPECT_EQ(fresh.ImageIfAny(), nullptr);
    EXPECT_FALSE(fresh.Image().HasGraphic()); // made empty on read

    // Assigning a brush whose picture is empty leaves the target's empty.
    TChartBrush target([&](void*) { ++calls; });
    QImage pattern(8, 8, QImage::Format_RGB32);
    pattern.fill(Qt::red);
    // The pattern goes straight into the picture, past the brush's own setters, and the brush's
    // handler must still hear of it once.
    target.Image().SetImage(pattern);
    EXPECT_EQ(calls, 1); // the picture tells the brush's owner
    // The target holds a red picture at this point, so an Assign that skipped an empty source
    // picture would leave it there.
    target.Assign(fresh);
    EXPECT_FALSE(target.Image().HasGraphic());

    TPicture picture;
    picture.SetImage(pattern);
    // The brush copies the pixels into its own picture. The caller keeps its picture and may clear
    // it, as a few lines down, without touching the brush.
    target.SetImage(&picture);
    EXPECT_NE(&target.Image(), &picture);
    EXPECT_EQ(target.Image().Image(), pattern);
    picture.Clear();
    EXPECT_TRUE(target.Image().HasGraphic());

    TChartBrush copy;
    copy.Assign(target);
    EXPECT_EQ(copy.Image().Image(), pattern);
    EXPECT_NE(&copy.Image(), &target.Image());
}

// Size is one number for two fields: with 2 across and 5 down it reads 5, and setting it to 4
// writes 4 to both. Transparency takes 0 to 100 with both ends included.
TEST(DrawSettings, ShadowSizeAndTransparencyRange) {
    int calls = 0;
    TPlotShadow s([&](void*) { ++calls; });
    s.SetHorizSize(2);
    s.SetVertSize(5);
    EXPECT_EQ(s.Size(), 5);
    // The two setters above were counted as well, so the counter starts again before SetSize is
    // measured.
    calls = 0;
    s.SetSize(4);
    EXPECT_EQ(std::make_pair(s.HorizSize(), s.VertSize()), std::make_pair(4, 4));
    // One notice for two changed fields: SetSize must not simply call both setters, as each of
    // them would tell the owner.
    EXPECT_EQ(calls, 1);
    s.SetSize(4);
    EXPECT_EQ(calls, 1);

    const struct {
        int value;
        bool ok;
    } cases[] = {{0, true}, {100, true}, {55, true}, {-1, false}, {101, false}};
    for (const auto& k : cases) {
        // Back to a known 40 before the counter is cleared, so that a refused value can be seen to
        // leave both the field and the counter alone.
        s.SetTransparency(40);
        calls = 0;
        if (k.ok) {
            s.SetTransparency(k.value);
            EXPECT_EQ(s.Transparency(), k.value);
        } else {
            // The range is checked before anything is stored or announced, so -1 and 101 leave 40
            // in place.
            EXPECT_THROW(s.SetTransparency(k.value), ERangeError) << k.value;
            EXPECT_EQ(s.Transparency(), 40);
            EXPECT_EQ(calls, 0);
        }
    }
}

// A point is 1/72 inch, so the height is -(size * ppi / 72), rounded: 8 * 96 / 72 = 10.67 gives
// -11, and 8 * 600 / 72 = 66.67 gives -67. The way back rounds too: 11 * 72 / 96 = 8.25 gives 8.
TEST(DrawSettings, FontHeightFollowsTheSizeAtTheFontsResolution) {
    TPlotFont f;
    const struct {
        int ppi;
        int size;
        int height;
    } cases[] = {{96, 8, -11}, {96, 12, -16}, {96, 10, -13}, {600, 8, -67}, {72, 9, -9}};
    for (const auto& k : cases) {
        // The resolution is set first because the height that follows from the size is worked out
        // with it.
        f.SetPixelsPerInch(k.ppi);
        f.SetSize(k.size);
        EXPECT_EQ(f.Height(), k.height) << k.ppi << " " << k.size;
        // Moves the size away, so the check after SetHeight cannot pass on the value left from
        // before.
        f.SetSize(1);
        f.SetHeight(k.height);
        EXPECT_EQ(f.Size(), k.size) << k.ppi << " " << k.height;
    }
}

// In orthogonal mode the ratio is the tangent of the angle, and angles beyond 90 are mirrored: 150
// counts as 30 and gives about 0.577. A flat 0 gives 0. Outside that mode the ratio is 1 whatever
// the angle.
TEST(View3DOptions, OrthoRatio) {
    const struct {
        bool orthogonal;
        int angle;
        double ratio;
    } cases[] = {
        {true, 45, 1.0}, {true, 135, 1.0}, {true, 30, std::tan(std::numbers::pi / 6)}, {true, 150, std::tan(std::numbers::pi / 6)},
        {true, 0, 0.0},  {false, 30, 1.0}, {false, 45, 1.0},
    };
    for (const auto& k : cases) {
        TView3DOptions v;
        v.SetOrthogonal(k.orthogonal);
        v.SetOrthoAngle(k.angle);
        EXPECT_NEAR(v.OrthoRatio(), k.ratio, 1e-12) << k.orthogonal << " " << k.angle;
    }
}

// OnZoomChanging comes first, while Zoom() still gives the old number, so a handler can compare
// both. For offsets the order is reversed: the general notice comes first and then the one that
// names the direction.
TEST(View3DOptions, ZoomIsAnnouncedBeforeItIsStoredAndOffsetsSayWhichOne) {
    std::vector<std::string> events;
    TView3DOptions v(nullptr, [&](void*) { events.push_back("repaint"); });
    // Reads the zoom from inside the handler; "140 over 100" in the result proves that the new
    // value was not stored yet.
    v.OnZoomChanging = [&](int zoom) { events.push_back("zoom " + std::to_string(zoom) + " over " + std::to_string(v.Zoom())); };
    v.OnOffsetChange = [&](bool horizontal) { events.push_back(horizontal ? "horizontal" : "vertical"); };

    v.SetZoom(100); // equal: nothing
    v.SetZoom(140);
    v.SetHorizOffset(3);
    v.SetVertOffset(-2);
    v.SetVertOffset(-2);
    // Five calls give six events, two for each real change. The zoom of 100 it already had and the
    // repeated -2 add nothing.
    EXPECT_EQ(events, (std::vector<std::string>{"zoom 140 over 100", "repaint", "repaint", "horizontal", "repaint",
                                                "vertical"}));
    EXPECT_EQ(v.Zoom(), 140);
}

} // namespace
