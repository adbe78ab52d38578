// The data of marks and pointers: per-point formats, remembered positions,
// the width of a mark's text (traced), the pointer's size check, defaults,
// the write rule of the frame settings and Assign.
#include "chart/series/marks.h"
#include "chart/series/pointer.h"
#include "chart/series/series.h"

#include "chart/base/chartmessages.h"
#include "chart/canvas/plotcanvas3d.h"
#include "chart/canvas/tracedevice.h"
#include "chart/chartenv.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace sx;

namespace {

// Identity, not equality, is what counts here: FormatOf answers with the marks object itself until
// a point has an item of its own, so each check compares addresses.
TEST(Marks, FormatOfIsThePointsOwnFormatOnlyWhereOneWasMade) {
    TChartSeries s;
    TSeriesMarks& m = s.Marks();
    EXPECT_EQ(&m.FormatOf(3), &m);
    EXPECT_EQ(m.Items().Count(), 0); // asking made nothing

    // Making item 3 on an empty list stretches it to four slots, 0 to 3, of which only the last is
    // filled. The empty slots and the indexes outside the list, 9 and -1, must still fall back to
    // the marks, while making an item at a negative index raises.
    TMarksItem& item = m.Item(3);
    EXPECT_EQ(m.Items().Count(), 4);
    EXPECT_EQ(m.Items().ItemIfAny(2), nullptr);
    EXPECT_EQ(&m.Item(3), &item); // made once
    EXPECT_EQ(&m.FormatOf(3), &item);
    EXPECT_EQ(&m.FormatOf(2), &m);
    EXPECT_EQ(&m.FormatOf(9), &m);
    EXPECT_EQ(&m.FormatOf(-1), &m);
    EXPECT_THROW(m.Item(-1), EListError);
    EXPECT_TRUE(m.Items().Any());

    // An item's own defaults; a fresh one stores nothing.
    EXPECT_EQ(item.Color(), clInfoBk);
    EXPECT_EQ(item.BevelWidth(), 2);
    EXPECT_EQ(item.ShadowIfAny()->Color(), clGray);
    EXPECT_EQ(item.ShadowIfAny()->Size(), 1);
    EXPECT_FALSE(item.Transparent());
    // Object properties are skipped because they hold settings of their own; the shadow's colour
    // is therefore checked on the shadow itself below.
    for (const TPropInfo* p : TMarksItem::StaticClass().Properties()) {
        if (p->Kind != TPropKind::Object) {
            EXPECT_FALSE(IsStoredProp(item, *p)) << p->Name;
        }
    }
    EXPECT_FALSE(IsStoredProp(*item.ShadowIfAny(), *TPlotShadow::StaticClass().FindProperty("Color")));

    // The reference item must not be used after this call, which is why the last check goes
    // through m alone.
    m.Items().Clear();
    EXPECT_EQ(&m.FormatOf(3), &m);
}

TEST(Marks, TheTextWidthIsTheWidestLineInThePointsFormatFont) {
    test::EnsureChartLibrary();
    TChartSeries s;
    s.AddXYPoint(0, 12, "abcd");
    s.AddXYPoint(1, 123456, "ab");
    s.Marks().SetStyle(smsLabelValue);
    s.Marks().SetMultiLine(true);
    // The device is declared before the canvas that draws on it, so it is destroyed after it.
    TTraceDevice device;
    TPlotCanvas3D canvas;
    canvas.AttachDevice(&device);
    // Attaching may log calls of its own; clearing here lets the SelectFont check below count just
    // the measuring.
    device.ClearLog();
    // The trace's characters are half the font height wide: 8 points are
    // 11 pixels, so 5 per character.
    const struct {
        int index;
        int width;
    } cases[] = {{0, 20}, {1, 35}}; // "abcd" over "12"; "ab" over "123,456"
    // Four characters of 5 pixels give 20 for "abcd" against 10 for "12". At point 1 the value is
    // the wider line, and its thousands separator counts as a character: seven times 5 is 35.
    for (const auto& k : cases) EXPECT_EQ(s.Marks().TextWidthOf(canvas, k.index), k.width) << k.index;
    // One font selection for each of the two measurements, both with the font of the marks, since
    // neither point has an item yet.
    EXPECT_EQ(device.Calls("SelectFont"), (std::vector<std::string>{"SelectFont(Arial,-11,400)", "SelectFont(Arial,-11,400)"}));

    // A point's own font; one line when not multi-line.
    s.Marks().Item(0).Font().SetSize(16);
    // The trace reports this font as 21 pixels high, so a character is 10 wide and "abcd" measures
    // 40. On a single line the text becomes "abcd 12", seven characters, hence 70.
    EXPECT_EQ(s.Marks().TextWidthOf(canvas, 0), 40);
    s.Marks().SetMultiLine(false);
    EXPECT_EQ(s.Marks().TextWidthOf(canvas, 0), 70);
    EXPECT_EQ(device.Calls("SelectFont").back(), "SelectFont(Arial,-21,400)");
    // The widest over the points whose format is visible: the hidden marks
    // leave point 0's own format, then only point 1 is left.
    EXPECT_EQ(s.MaxMarkWidth(canvas), 70);
    // The two switches swap the roles: the marks now show, but point 0's own item is hidden and
    // its wider 70 must drop out. Point 1 has ten characters in the 5 pixel font.
    s.Marks().SetVisible(true);
    s.Marks().Item(0).SetVisible(false);
    EXPECT_EQ(s.MaxMarkWidth(canvas), 50); // "ab 123,456"
    s.Marks().SetStyle(smsLegend); // an empty text
    EXPECT_EQ(s.Marks().TextWidthOf(canvas, 1), 0);
}

TEST(Marks, PositionsAreOptionalPerPointAndKnowWhetherAnyIsCustom) {
    TSeriesMarksPositions p;
    EXPECT_EQ(p.Position(0), nullptr);
    // As with the formats, making position 2 fills up to that index, leaving 0 and 1 as empty
    // slots that read back as null. Reading past the end, at 3, gives null as well and does not
    // raise.
    p.Make(2).LeftTop = {5, 6};
    EXPECT_EQ(p.Count(), 3);
    EXPECT_EQ(p.Position(1), nullptr);
    EXPECT_EQ(p.Position(2)->LeftTop, (TPoint{5, 6}));
    EXPECT_EQ(p.Position(3), nullptr);
    EXPECT_FALSE(p.ExistCustom());
    TSeriesMarkPosition custom;
    custom.Custom = true;
    custom.LeftTop = {10, 20};
    custom.Width = 30;
    custom.Height = 15;
    // Append adds behind the last slot, here index 3, without filling the hole at 1. The bounds
    // below follow from left 10 plus width 30 and top 20 plus height 15.
    p.Append(custom);
    EXPECT_TRUE(p.ExistCustom());
    EXPECT_EQ(p.Position(3)->Bounds(), (TRect{10, 20, 40, 35}));
    // The range reaches far beyond the four slots and is cut to what exists. Only the empty slot 0
    // is left, so the custom flag has to go with the deleted position.
    p.DeleteRange(1, 10);
    EXPECT_EQ(p.Count(), 1);
    EXPECT_FALSE(p.ExistCustom());
    EXPECT_THROW(p.Make(-2), EListError);
}

TEST(Pointer, SizesMustBeAboveZeroAndARefusedSizeStays) {
    TChartSeries s;
    TSeriesPointer pointer(&s);
    int repaints = 0;
    // The counter hangs on the series, not on the pointer, so it also proves that the pointer
    // passes its changes on to the series it was built with.
    s.SetOnChange([&](void*) { ++repaints; });
    const struct {
        int value;
        bool raises;
    } cases[] = {{0, true}, {-3, true}, {6, false}, {1, false}};
    // All cases share one pointer, so their order matters. The refused 0 and -3 must leave the
    // default 4; then 6 and 1 each differ from the size before them, so that every accepted write
    // is a real change with exactly one notification.
    for (const auto& k : cases) {
        for (bool horizontal : {true, false}) {
            SCOPED_TRACE(std::to_string(k.value) + (horizontal ? " horizontal" : " vertical"));
            const int before = horizontal ? pointer.HorizSize() : pointer.VertSize();
            repaints = 0;
            try {
                if (horizontal) pointer.SetHorizSize(k.value);
                else pointer.SetVertSize(k.value);
                // Reached only if the setter did not raise, so a bad size that slips through fails
                // here rather than passing unnoticed.
                EXPECT_FALSE(k.raises);
            } catch (const ChartException& e) {
                EXPECT_TRUE(k.raises);
                EXPECT_EQ(e.Message(), "Pointer size must be greater than zero");
            }
            EXPECT_EQ(horizontal ? pointer.HorizSize() : pointer.VertSize(), k.raises ? before : k.value);
            EXPECT_EQ(repaints, k.raises ? 0 : 1);
        }
    }
    // Writing by property name must meet the same check as the setter. The size that stays is 1,
    // left by the last case above.
    EXPECT_THROW(SetPropValue(pointer, "HorizSize", int64_t{0}), ChartException);
    EXPECT_EQ(pointer.HorizSize(), 1);
}

TEST(Pointer, DefaultsOfPointersCalloutsAndMarks) {
    TSeriesPointer pointer;
    EXPECT_EQ(pointer.Style(), psRectangle);
    EXPECT_EQ(pointer.HorizSize(), 4);
    EXPECT_EQ(pointer.VertSize(), 4);
    EXPECT_TRUE(pointer.InflateMargins());
    EXPECT_TRUE(pointer.Draw3D());
    EXPECT_TRUE(pointer.Dark3D());
    EXPECT_EQ(pointer.GetColor(), clPlotColor);
    EXPECT_EQ(pointer.PenIfAny()->Color(), clPlotColor);
    EXPECT_FALSE(pointer.Gradient().Visible());
    EXPECT_TRUE(pointer.AllowSizeChange());
    EXPECT_FALSE(pointer.FullGradient());

    TCallout callout;
    EXPECT_TRUE(callout.Visible());
    EXPECT_FALSE(callout.Draw3D());
    EXPECT_EQ(callout.GetColor(), clBlack);
    EXPECT_EQ(callout.ArrowIfAny()->Color(), clWhite);
    EXPECT_EQ(callout.ArrowHead(), ahNone);
    EXPECT_EQ(callout.ArrowHeadSize(), 8);
    EXPECT_EQ(callout.Distance(), 0);
    EXPECT_TRUE(callout.FullGradient());

    TSeriesMarks marks;
    EXPECT_FALSE(marks.Visible());
    EXPECT_EQ(marks.Style(), smsLabel);
    EXPECT_EQ(marks.DrawEvery(), 1);
    EXPECT_EQ(marks.BackColor(), clInfoBk);
    // A callout on its own starts visible, as checked above, but the one owned by the marks starts
    // hidden.
    EXPECT_FALSE(marks.Callout().Visible());
    EXPECT_EQ(marks.ArrowLength(), 8);
    EXPECT_EQ(marks.Arrow().Color(), clWhite);
    EXPECT_EQ(marks.ShadowIfAny()->Color(), clGray);
    EXPECT_EQ(marks.ShadowIfAny()->Size(), 1);
    EXPECT_EQ(marks.Gradient().Direction(), gdRightLeft);
    EXPECT_EQ(marks.Gradient().StartColor(), clSilver);
    EXPECT_EQ(marks.Gradient().EndColor(), clWhite);

    // Fresh objects store only what their class has no default for.
    const struct {
        TPersistent* obj;
        std::vector<std::string> stored;
    } cases[] = {
        {&pointer, {"Visible"}},
        {&callout, {}},
        {&marks, {}},
        {&marks.Gradient(), {}},
    };
    // The list is compared as a whole and in property order, so a property that starts to be
    // stored by mistake fails as surely as one that is missing. Object properties are left out,
    // and the marks' gradient has its own row instead.
    for (const auto& k : cases) {
        std::vector<std::string> stored;
        for (const TPropInfo* p : k.obj->ClassType().Properties())
            if (p->Kind != TPropKind::Object && IsStoredProp(*k.obj, *p)) stored.emplace_back(p->Name);
        EXPECT_EQ(stored, k.stored) << k.obj->ClassName();
    }
}

// A value of the property's kind other than v.
TPropValue Different(const TPropInfo& p, const TPropValue& v) {
    switch (p.Kind) {
    case TPropKind::Boolean: return int64_t{std::get<int64_t>(v) == 0};
    // Wraps round after the last name: with four names, 3 becomes 0 and 1 becomes 2. A type with a
    // single name would give the same value back.
    case TPropKind::Enumeration: return (std::get<int64_t>(v) + 1) % static_cast<int64_t>(p.Names.size());
    // Flipping the lowest bit yields another colour for any start value.
    case TPropKind::Color: return std::get<int64_t>(v) ^ 1;
    default: {
        const int64_t i = std::get<int64_t>(v);
        // Steps down where stepping up would leave the range: with a maximum of 100, 0 becomes 7,
        // but 95 becomes 88.
        return i + 7 <= p.Max ? i + 7 : i - 7;
    }
    }
}

TEST(Marks, FrameSettingsNotifyOnceButColourTransparencyAndVisibilityOnlyStoreWithoutAChart) {
    const TClassInfo* classes[] = {&TPlotShape::StaticClass(),    &TMarksItem::StaticClass(),
                                   &TSeriesMarks::StaticClass(),  &TSeriesPointer::StaticClass(),
                                   &TCallout::StaticClass(),      &TMarksCallout::StaticClass()};
    const std::vector<std::string> storeOnly{"Color", "BackColor", "Transparent", "Visible"};
    for (const TClassInfo* c : classes) {
        for (const TPropInfo* p : c->Properties()) {
            SCOPED_TRACE(std::string(c->Name) + "." + p->Name);
            // A new object for each property keeps the count of one write apart from the next and
            // lets every property start from its default.
            std::unique_ptr<TPersistent> o(dynamic_cast<TPersistent*>(c->Create()));
            int calls = 0;
            o->SetOnChange([&](void*) { ++calls; });
            if (p->Kind == TPropKind::Object) {
                // A copy goes into the own object; the object stays.
                TObject* own = std::get<TObject*>(p->Get(*o));
                // The source object dies at the end of this pass, so a setter that kept the
                // pointer instead of copying would leave the property dangling. Comparing the
                // address with the one read before rules that out.
                std::unique_ptr<TObject> value(p->Class().Create());
                p->Set(*o, value.get());
                EXPECT_EQ(std::get<TObject*>(p->Get(*o)), own);
                EXPECT_EQ(calls, 1);
                continue;
            }
            const TPropValue before = p->Get(*o);
            // Writing back the value just read must stay silent; only the second write, with a
            // different value, may notify.
            p->Set(*o, before);
            EXPECT_EQ(calls, 0);
            const TPropValue other = Different(*p, before);
            p->Set(*o, other);
            EXPECT_EQ(p->Get(*o), other);
            // The exception goes by property name across all six classes, so a new setting with
            // one of these names falls under the quiet rule too.
            const bool quiet = std::find(storeOnly.begin(), storeOnly.end(), p->Name) != storeOnly.end();
            EXPECT_EQ(calls, quiet ? 0 : 1);
        }
    }
    // Changes of the owned settings come through the shape.
    TSeriesMarks marks;
    int calls = 0;
    marks.SetOnChange([&](void*) { ++calls; });
    marks.Font().SetSize(20);
    marks.Frame().SetWidth(2);
    marks.Brush().SetStyle(bsCross);
    marks.Shadow().SetSize(4);
    marks.Gradient().SetVisible(true);
    marks.Item(2).SetColor(clRed); // no chart: only stored
    marks.Item(2).SetBevel(bvLowered);
    // Five changes of owned settings plus the bevel make six. The item's colour adds nothing, and
    // neither does making item 2, which the second call finds again.
    EXPECT_EQ(calls, 6);
    // A divisor below 1 is kept as given and counts as 1 where it divides.
    marks.SetDrawEvery(0);
    // The getter returns the raw 0, while EveryNth gives the value that is fit for dividing.
    EXPECT_EQ(marks.DrawEvery(), 0);
    EXPECT_EQ(marks.EveryNth(), 1);
    EXPECT_THROW(marks.SetTransparency(101), ERangeError);
}

TEST(Marks, AssignCopiesSettingsCalloutAndPerPointFormats) {
    TSeriesMarks a, b;
    a.SetAngle(90);
    a.SetClip(true);
    a.SetDrawEvery(3);
    a.SetStyle(smsXY);
    a.SetMultiLine(true);
    a.Callout().SetLength(12);
    a.Callout().SetArrowHead(ahSolid);
    a.Item(1).SetBevelWidth(9);
    a.SetColor(clRed);
    a.SetTransparency(40);
    a.Font().SetSize(15);
    a.Positions().Make(0);
    // Gives the target an item the source lacks. Assign must replace the whole list and not merge
    // it, so slot 0 has to be empty afterwards.
    b.Item(0);
    b.Assign(a);
    EXPECT_EQ(b.Angle(), 90);
    EXPECT_TRUE(b.Clip());
    EXPECT_EQ(b.DrawEvery(), 3);
    EXPECT_EQ(b.Style(), smsXY);
    EXPECT_TRUE(b.MultiLine());
    // Reads the length set on the source's callout, so the arrow length and the callout's length
    // are one value.
    EXPECT_EQ(b.ArrowLength(), 12);
    EXPECT_EQ(b.Callout().ArrowHead(), ahSolid);
    EXPECT_EQ(b.Items().ItemIfAny(0), nullptr);
    EXPECT_EQ(b.Items().ItemIfAny(1)->BevelWidth(), 9);
    EXPECT_EQ(b.Color(), clRed);
    EXPECT_EQ(b.Transparency(), 0); // not a frame setting that copies
    EXPECT_EQ(b.FontIfAny()->Size(), 15);
    EXPECT_EQ(b.Positions().Count(), 0); // positions belong to the drawing

    TSeriesPointer p, q;
    // Each value differs from the pointer's default, such as 7 against 4 and false against true;
    // otherwise a setting that was not copied would go unseen.
    p.SetStyle(psStar);
    p.SetHorizSize(7);
    p.SetDraw3D(false);
    p.Gradient().SetVisible(true);
    p.SetVisible(false);
    p.Pen().SetWidth(3);
    q.Assign(p);
    EXPECT_EQ(q.Style(), psStar);
    EXPECT_EQ(q.HorizSize(), 7);
    EXPECT_FALSE(q.Draw3D());
    EXPECT_TRUE(q.Gradient().Visible());
    EXPECT_FALSE(q.Visible());
    EXPECT_EQ(q.PenIfAny()->Width(), 3);
}

} // namespace
