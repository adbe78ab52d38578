// The series base: where points go, colours and labels that exist only when
// a point needs them, deleting and clearing with everything that belongs to
// a point, events and the update counter, sorting whole points, copying
// from another series, and the property write rule.
#include "chart/series/series.h"

#include "chart/base/chartmessages.h"
#include "chart/base/plotutils.h"
#include "chart/chartenv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace sx;

namespace {

using Values = std::vector<double>;

// Copies the values in use, up to Count; the list's capacity may be larger.
Values ValuesOf(const TChartValueList& l) { return Values(l.Data(), l.Data() + l.Count()); }

// Runs over the points and not over the label list, so a point without a stored label gives an
// empty text and the result has one entry per point.
std::vector<std::string> LabelsOf(const TChartSeries& s) {
    std::vector<std::string> out;
    for (int i = 0; i < s.ValuesCount(); ++i) out.push_back(s.Labels().GetLabel(i));
    return out;
}

// Gives the colour as stored, where clPlotColor means that the point has none of its own.
// PointColor gives the colour resolved for drawing.
std::vector<TColor> ColorsOf(const TChartSeries& s) {
    std::vector<TColor> out;
    for (int i = 0; i < s.ValuesCount(); ++i) out.push_back(s.StoredColor(i));
    return out;
}

// Five points (i, 10 i) labelled "p<i>", point 2 blue, marks positions and
// formats for points 1 and 3.
struct FivePoints {
    FivePoints() {
        // The blue point makes the colour list exist, and the labels make the label list exist, so
        // deleting has both to keep in step.
        for (int i = 0; i < 5; ++i) s.AddXYPoint(i, 10 * i, "p" + std::to_string(i), i == 2 ? clBlue : clPlotColor);
        // The widths and bevels are odd marker values. They show which entry is found at an index
        // after others have moved.
        s.Marks().Positions().Make(1).Width = 11;
        s.Marks().Positions().Make(3).Width = 33;
        s.Marks().Item(1).SetBevelWidth(5);
        s.Marks().Item(3).SetBevelWidth(7);
    }
    TChartSeries s;
};

// The points arrive with X 2, 0 and 1. The first goes to 0, the second before it to 0, and the
// third between them to 1. The returned index is the place at that moment, not a lasting handle.
TEST(Series, TheXListAloneDecidesWherePointsGo) {
    TChartSeries s;
    std::vector<int> indexes;
    for (auto [x, y] : {std::pair{2.0, 5.0}, {0.0, 7.0}, {1.0, 6.0}}) indexes.push_back(s.AddXYPoint(x, y));
    EXPECT_EQ(indexes, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(ValuesOf(s.XValues()), (Values{0, 1, 2}));
    EXPECT_EQ(ValuesOf(s.YValues()), (Values{7, 6, 5}));
    EXPECT_EQ(s.XValues().Name(), "X");
    EXPECT_EQ(s.YValues().Name(), "Y");

    // The next position: X for a vertical series, Y for a horizontal one.
    TChartSeries v, h;
    // Turns the roles round: the values now go into X and the running position into Y.
    h.MakeHorizontal();
    for (TChartSeries* t : {&v, &h}) {
        t->AddValue(10);
        t->AddValue(20);
        t->AddNullPoint("gap");
    }
    EXPECT_EQ(ValuesOf(v.XValues()), (Values{0, 1, 2}));
    EXPECT_EQ(ValuesOf(v.YValues()), (Values{10, 20, 0}));
    // The values arrive as 10, 20 and 0. X sorts the null point's 0 to the front, and its position
    // 2 moves with it, which gives Y 2, 0, 1.
    EXPECT_EQ(ValuesOf(h.XValues()), (Values{0, 10, 20})); // X keeps its order
    EXPECT_EQ(ValuesOf(h.YValues()), (Values{2, 0, 1}));
    EXPECT_EQ(&h.MandatoryValueList(), &h.XValues());
    EXPECT_FALSE(h.YMandatory());

    // A null point keeps its coordinates, so it counts in the statistics.
    EXPECT_TRUE(v.IsNullPoint(2));
    EXPECT_FALSE(v.IsNullPoint(1));
    // This lowest value comes from the null point, which stores 0 for its value.
    EXPECT_EQ(v.LowestY(), 0);
    EXPECT_EQ(v.HighestY(), 20);
    EXPECT_EQ(v.HighestX(), 2);
    EXPECT_EQ(v.Labels().GetLabel(2), "gap");
}

TEST(Series, ExtraListsInsertTheirPendingValueAndAreFoundByName) {
    TChartSeries s;
    // The constructor adds the list to the series, which then owns it, so the test never deletes
    // it.
    auto* size = new TChartValueList(&s, "Size");
    // Each added point takes the value waiting in TempValue, so it must be set before the point is
    // added.
    size->TempValue = 7;
    s.AddXYPoint(1, 1);
    size->TempValue = 3;
    s.AddXYPoint(0, 2);
    // The second point has the smaller X and goes first, and its 3 goes with it.
    EXPECT_EQ(ValuesOf(*size), (Values{3, 7}));
    EXPECT_EQ(&s.ValueListByName("sIZE"), size);
    EXPECT_EQ(&s.ValueListByName("X"), &s.YValues()); // only extra lists are searched
    // The result is a reference and cannot say "not found", so an unknown name gives the Y values.
    EXPECT_EQ(&s.ValueListByName("Other"), &s.YValues());
    // Removes the point with X 0, and its 3 leaves the extra list too.
    s.DeletePoint(0);
    EXPECT_EQ(ValuesOf(*size), (Values{7}));
}

TEST(Series, AColourListExistsOnlyOnceAPointHasItsOwnColour) {
    TChartSeries s;
    s.SetSeriesColor(clGreen);
    for (int i = 0; i < 3; ++i) s.AddValue(i);
    EXPECT_FALSE(s.HasColorList());
    EXPECT_EQ(s.Labels().Count(), 0);
    // The first point with a colour makes the list, and the three points before it are filled in
    // with clPlotColor.
    s.AddValue(3, "", clRed);
    ASSERT_TRUE(s.HasColorList());
    EXPECT_EQ(ColorsOf(s), (std::vector<TColor>{clPlotColor, clPlotColor, clPlotColor, clRed}));

    const struct {
        bool eachPoint;
        std::vector<TColor> colours;
    } cases[] = {
        {false, {clGreen, clGreen, clGreen, clRed}},
        {true, {PaletteColor(0), PaletteColor(1), PaletteColor(2), clRed}},
    };
    // Both rows read the same stored colours. Changing ColorEachPoint only changes how a point
    // without its own colour is resolved.
    for (const auto& k : cases) {
        s.SetColorEachPoint(k.eachPoint);
        std::vector<TColor> got;
        // A point's own colour wins. Otherwise it is the palette colour for the index, or the
        // series colour when ColorEachPoint is off.
        for (int i = 0; i < 4; ++i) got.push_back(s.PointColor(i));
        EXPECT_EQ(got, k.colours) << k.eachPoint;
    }

    // Writing clPlotColor makes no list; another colour does; outside the
    // points nothing happens.
    TChartSeries t;
    t.AddValue(1);
    t.AddValue(2);
    t.SetPointColor(0, clPlotColor);
    EXPECT_FALSE(t.HasColorList());
    // Bad indexes are ignored here, whereas DeletePoint throws for them.
    t.SetPointColor(5, clRed);
    t.SetPointColor(-1, clRed);
    EXPECT_FALSE(t.HasColorList());
    // clNone is stored like any other colour, and it is what makes a point null.
    t.SetPointColor(1, clNone);
    EXPECT_EQ(ColorsOf(t), (std::vector<TColor>{clPlotColor, clNone}));
    EXPECT_TRUE(t.IsNullPoint(1));
}

TEST(Series, LabelsFillUpToTheIndexWhereATextNeedsIt) {
    // The list grows only for a text. Setting "c" at 2 in a list of one fills index 1 with an
    // empty text, while setting an empty text at 4 adds nothing. Inserting an empty text still
    // moves the later labels up, unless the list is empty.
    const struct {
        const char* what;
        std::vector<std::string> start;
        int index;
        std::string text;
        bool insert;
        std::vector<std::string> result;
    } cases[] = {
        {"insert into nothing: empty text", {}, 3, "", true, {}},
        {"insert into nothing: a text", {}, 2, "c", true, {"", "", "c"}},
        {"insert between", {"a", "b"}, 1, "x", true, {"a", "x", "b"}},
        {"insert an empty text", {"a"}, 0, "", true, {"", "a"}},
        {"insert past the end", {"a"}, 3, "d", true, {"a", "", "", "d"}},
        {"set past the end", {"a"}, 2, "c", false, {"a", "", "c"}},
        {"set empty past the end", {"a"}, 4, "", false, {"a"}},
        {"set empty clears", {"a", "b"}, 0, "", false, {"", "b"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        TLabelsList l;
        // Inserting at Count appends, so the start texts keep their order.
        for (const std::string& t : k.start) l.InsertLabel(l.Count(), t);
        if (k.insert) l.InsertLabel(k.index, k.text);
        else l.SetLabel(k.index, k.text);
        std::vector<std::string> got;
        for (int i = 0; i < l.Count(); ++i) got.push_back(l.GetLabel(i));
        EXPECT_EQ(got, k.result);
        // Reading outside the list gives an empty text, so callers need not check the index.
        EXPECT_EQ(l.GetLabel(l.Count() + 5), "");
        EXPECT_EQ(l.GetLabel(-1), "");
    }

    // A series starts its labels with the first labelled point.
    TChartSeries s;
    s.AddValue(1);
    s.AddValue(2);
    EXPECT_EQ(s.Labels().Count(), 0);
    // X 0.5 goes between 0 and 1, so the label belongs at index 1 and the point before it needs an
    // empty one.
    s.AddXYPoint(0.5, 3, "half");
    s.AddValue(4);
    EXPECT_EQ(LabelsOf(s), (std::vector<std::string>{"", "half", "", ""}));
}

TEST(Series, DeletingAPointRemovesAllThatBelongsToItAndABadIndexChangesNothing) {
    // For five points, 5 is the first index past the end.
    for (int bad : {5, -1, 99}) {
        FivePoints f;
        try {
            // The next line is reached only when nothing was thrown, and then records the failure.
            f.s.DeletePoint(bad);
            ADD_FAILURE() << bad;
        } catch (const ChartException& e) {
            EXPECT_EQ(e.Message(), "Series Delete: ValueIndex " + std::to_string(bad) + " out of bounds (0 to 4).");
        }
        EXPECT_EQ(f.s.ValuesCount(), 5);
    }
    TChartSeries empty;
    // Without points there is no valid index, so even 0 throws.
    EXPECT_THROW(empty.DeletePoint(0), ChartException);

    FivePoints f;
    // Takes out a point that has a label, a marks position and a format, ahead of others that have
    // them too.
    f.s.DeletePoint(1);
    EXPECT_EQ(ValuesOf(f.s.XValues()), (Values{0, 2, 3, 4}));
    EXPECT_EQ(ValuesOf(f.s.YValues()), (Values{0, 20, 30, 40}));
    EXPECT_EQ(LabelsOf(f.s), (std::vector<std::string>{"p0", "p2", "p3", "p4"}));
    EXPECT_EQ(ColorsOf(f.s), (std::vector<TColor>{clPlotColor, clBlue, clPlotColor, clPlotColor}));
    // The deleted point's own position is gone and point 2 never had one, so nothing stands at
    // index 1 now. The position of point 3 has moved to 2.
    EXPECT_EQ(f.s.Marks().Positions().Position(1), nullptr);
    EXPECT_EQ(f.s.Marks().Positions().Position(2)->Width, 33);
    EXPECT_EQ(f.s.Marks().Items().ItemIfAny(1), nullptr);
    // Here the formats move down with their points, which DeletePointRange does not do.
    EXPECT_EQ(f.s.Marks().Items().ItemIfAny(2)->BevelWidth(), 7);
}

TEST(Series, DeletingARunRemovesThePointsOfItThatExist) {
    // The run is cut to the points that exist. Index -1 with count 2 covers -1 and 0, so only
    // point 0 goes. Old point 2, which has no position, then stands at index 1, hence -1.
    const struct {
        int index, count;
        Values x;
        bool colours;
        int position3; // the width of the position now at index 1, or -1
    } cases[] = {
        {1, 2, {0, 3, 4}, true, 33},
        {3, 10, {0, 1, 2}, true, 11},   // past the end: up to the last point
        {5, 3, {0, 1, 2, 3, 4}, true, 11},
        {2, 0, {0, 1, 2, 3, 4}, true, 11},
        {-1, 2, {1, 2, 3, 4}, true, -1}, // before the start: from the first point
        {0, 5, {}, false, -1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.index) + "," + std::to_string(k.count));
        FivePoints f;
        f.s.DeletePointRange(k.index, k.count);
        EXPECT_EQ(ValuesOf(f.s.XValues()), k.x);
        // All lists must keep the same length, whatever part of the run existed.
        EXPECT_EQ(f.s.YValues().Count(), f.s.XValues().Count());
        EXPECT_EQ(f.s.Labels().Count(), f.s.ValuesCount());
        EXPECT_EQ(f.s.HasColorList(), k.colours); // freed once empty
        const TSeriesMarkPosition* p = f.s.Marks().Positions().Position(1);
        EXPECT_EQ(p ? p->Width : -1, k.position3);
        // Per-point formats stay where they were.
        EXPECT_EQ(f.s.Marks().Items().ItemIfAny(3)->BevelWidth(), 7);
    }
}

TEST(Series, ClearingEmptiesEverythingAndAlwaysTellsOnClearValues) {
    // Starts with every kind of per-point data, so each check for emptiness below has something to
    // lose.
    FivePoints f;
    int cleared = 0;
    f.s.OnClearValues = [&](TChartSeries* sender) {
        EXPECT_EQ(sender, &f.s);
        ++cleared;
    };
    f.s.ClearPoints();
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(f.s.ValuesCount(), 0);
    EXPECT_FALSE(f.s.HasColorList());
    EXPECT_EQ(f.s.Labels().Count(), 0);
    EXPECT_EQ(f.s.Marks().Positions().Count(), 0);
    EXPECT_EQ(f.s.Marks().Items().Count(), 0);
    // The memory is given back too; a count of 0 alone would not show that.
    EXPECT_EQ(f.s.XValues().Capacity(), 0);
    // The series is already empty, and the handler is still called.
    f.s.ClearPoints();
    EXPECT_EQ(cleared, 2);

    // While a stored form reads the per-point formats, clearing keeps them.
    FivePoints g;
    // Stands for the time when a form is being read. The formats may already be in place when the
    // points are cleared.
    g.s.Marks().Items().Loading = true;
    g.s.ClearPoints();
    EXPECT_NE(g.s.Marks().Items().ItemIfAny(3), nullptr);
    EXPECT_EQ(g.s.Marks().Positions().Count(), 0);
}

TEST(Series, EventsOfAddingAndTheUpdateCounter) {
    TChartSeries s;
    std::vector<int> added;
    bool accept = false;
    s.OnAfterAdd = [&](TChartSeries*, int index) { added.push_back(index); };
    // Captures accept by reference, so changing the variable later changes the handler's answer.
    s.OnBeforeAdd = [&](TChartSeries*) { return accept; };
    // A refused point gives -1 and leaves nothing behind: the label and the colour passed with it
    // must not create their lists.
    EXPECT_EQ(s.AddXYPoint(1, 1, "label", clRed), -1);
    EXPECT_EQ(s.AddValue(3), -1);
    EXPECT_EQ(s.ValuesCount(), 0);
    EXPECT_FALSE(s.HasColorList());
    EXPECT_EQ(s.Labels().Count(), 0);
    EXPECT_TRUE(added.empty());

    accept = true;
    s.AddXYPoint(5, 1);
    s.AddXYPoint(2, 1);
    // X 5 went to index 0, then X 2 went before it, also to index 0.
    EXPECT_EQ(added, (std::vector<int>{0, 0}));

    // The histogram's fill: no event per point inside an update.
    added.clear();
    // Also frees the memory, so the capacity checked below comes from the 256 points alone.
    s.ClearPoints();
    s.BeginUpdate();
    // Updates nest, and each BeginUpdate needs its own EndUpdate.
    s.BeginUpdate();
    for (int i = 0; i < 256; ++i) s.AddXYPoint(i, i * 3);
    s.EndUpdate();
    EXPECT_TRUE(s.Updating());
    s.EndUpdate();
    EXPECT_FALSE(s.Updating());
    // One call too many must not leave the counter at -1, or the next BeginUpdate would bring it
    // only to 0.
    s.EndUpdate(); // not below 0
    EXPECT_TRUE(added.empty());
    EXPECT_EQ(s.ValuesCount(), 256);
    // The list grows in large steps: 256 points take room for 1000.
    EXPECT_EQ(s.XValues().Capacity(), 1000);
    s.AddValue(1);
    // Events are back after the update, and the new point follows the 256 with indexes 0 to 255.
    EXPECT_EQ(added, (std::vector<int>{256}));
}

TEST(Series, SortingMovesWholePointsAndRenumbersThePositions) {
    TChartSeries s;
    s.AddXYPoint(0, 3, "c", clRed);
    s.AddXYPoint(1, 1, "a");
    s.AddXYPoint(2, 2, "b", clBlue);
    s.AddXYPoint(3, 0);
    // Setting the order is only a setting for the test's purpose; the points are put in order by
    // SortByOrder.
    s.YValues().SetOrder(loAscending);
    s.SortByOrder();
    EXPECT_EQ(ValuesOf(s.YValues()), (Values{0, 1, 2, 3}));
    // X is numbered anew from 0. Had it moved with the points it would read 3, 1, 2, 0.
    EXPECT_EQ(ValuesOf(s.XValues()), (Values{0, 1, 2, 3}));
    // The point without a label had the lowest value, so its empty text comes first.
    EXPECT_EQ(LabelsOf(s), (std::vector<std::string>{"", "a", "b", "c"}));
    EXPECT_EQ(ColorsOf(s), (std::vector<TColor>{clPlotColor, clPlotColor, clBlue, clRed}));

    // A fed position list keeps its values; no order, no sorting.
    TChartSeries t;
    // X is ten times Y and keeps its own order, so the points already stand as 1, 2, 3 although
    // they are added as 3, 1, 2.
    for (double y : {3, 1, 2}) t.AddXYPoint(10 * y, y);
    // With a value source the positions count as data, so sorting must not number them anew.
    t.XValues().SetValueSource("Field");
    // The Y list has no order yet, so this call changes nothing.
    t.SortByOrder();
    EXPECT_EQ(ValuesOf(t.YValues()), (Values{1, 2, 3}));
    t.YValues().SetOrder(loDescending);
    t.SortByOrder();
    EXPECT_EQ(ValuesOf(t.YValues()), (Values{3, 2, 1}));
    // X moved with its points here, in contrast to the series above.
    EXPECT_EQ(ValuesOf(t.XValues()), (Values{30, 20, 10}));
}

TEST(Series, CopyingPointsFromAnotherSeriesKeepsOneColourAndLabelPerPoint) {
    TChartSeries source;
    auto* extra = new TChartValueList(&source, "Extra");
    extra->TempValue = 50;
    source.AddXYPoint(0, 5, "five", clRed);
    extra->TempValue = 60;
    source.AddXYPoint(1, 6);

    TChartSeries target;
    // These become lists 2 and 3 of the target, after X and Y. Their 9 waits for the target's own
    // point.
    for (const char* name : {"Size", "More"}) (new TChartValueList(&target, name))->TempValue = 9;
    target.AddXYPoint(0.5, 1, "own", clBlue);
    int added = 0;
    // Set after the target's own point, so only the copied points are counted.
    target.OnAfterAdd = [&](TChartSeries*, int) { ++added; };
    target.AddPointFrom(source, 0);
    target.AddPointFrom(source, 1);
    EXPECT_EQ(added, 2);
    // The copied points go where their X belongs: 0 before the target's 0.5 and 1 after it.
    EXPECT_EQ(ValuesOf(target.XValues()), (Values{0, 0.5, 1}));
    EXPECT_EQ(ValuesOf(target.YValues()), (Values{5, 1, 6}));
    // Extra lists are matched by their place and not by name: "Extra" of the source fills "Size"
    // of the target.
    EXPECT_EQ(ValuesOf(target.ValuesList()[2]), (Values{50, 9, 60}));
    EXPECT_EQ(ValuesOf(target.ValuesList()[3]), (Values{0, 9, 0})); // the source has no fourth list
    EXPECT_EQ(ColorsOf(target), (std::vector<TColor>{clRed, clBlue, clPlotColor}));
    // The second source point has no label, so the target gets an empty one to keep one label per
    // point.
    EXPECT_EQ(LabelsOf(target), (std::vector<std::string>{"five", "own", ""}));

    // Between a vertical and a horizontal series the coordinates cross.
    TChartSeries h;
    h.MakeHorizontal();
    // The source's Y values 5 and 6 become X, and its X values 0 and 1 become Y, so values stay
    // values and positions stay positions.
    h.CopyValuesFrom(source);
    EXPECT_EQ(ValuesOf(h.XValues()), (Values{5, 6}));
    EXPECT_EQ(ValuesOf(h.YValues()), (Values{0, 1}));
    // Each BeginUpdate made while copying must have been matched by an EndUpdate.
    EXPECT_FALSE(h.Updating());
    h.CopyValuesFrom(h); // not from itself: only cleared
    EXPECT_EQ(h.ValuesCount(), 0);
}

TEST(Series, EveryPublishedWriteRepaintsOnceForANewValueAndNeverForTheSame) {
    TChartSeries s;
    int repaints = 0;
    s.SetOnChange([&](void*) { ++repaints; });
    // Walks the class's property table, so a property published later is covered without a change
    // here.
    for (const TPropInfo* p : TChartSeries::StaticClass().Properties()) {
        // Objects are written by copying and are checked below. Properties that TComponent also
        // has are left out.
        if (p->Kind == TPropKind::Object || TComponent::StaticClass().FindProperty(p->Name)) continue;
        SCOPED_TRACE(p->Name);
        // Read through the property, so writing it back is a write of the same value.
        const TPropValue before = p->Get(s);
        repaints = 0;
        p->Set(s, before);
        EXPECT_EQ(repaints, 0);
        TPropValue other = before;
        // Always gives a different value: a boolean is flipped, and a number goes to (i + 1) % 3,
        // so -1 becomes 0, 0 becomes 1 and 2 becomes 0.
        if (auto* i = std::get_if<int64_t>(&other)) *i = p->Kind == TPropKind::Boolean ? !*i : (*i + 1) % 3;
        else std::get<std::string>(other) += "x";
        p->Set(s, other);
        // Exactly one: a setter that repaints twice fails, as does one that forgets to.
        EXPECT_EQ(repaints, 1);
        EXPECT_EQ(p->Get(s), other);
    }
    // Owned objects take a copy and repaint.
    TChartValueList fed;
    fed.SetValueSource("Field");
    repaints = 0;
    SetPropValue(s, "XValues", static_cast<TObject*>(&fed));
    EXPECT_EQ(s.XValues().ValueSource(), "Field");
    // The copy takes the contents but not the name, so the series' X list stays "X" although fed
    // has a name of its own.
    EXPECT_EQ(s.XValues().Name(), "X");
    EXPECT_EQ(repaints, 1);
    // Brush, pen, marks, points and labels repaint the series too.
    TChartSeries r;
    repaints = 0;
    r.SetOnChange([&](void*) { ++repaints; });
    r.Brush().SetColor(clRed);
    r.Pen().SetWidth(3);
    r.Marks().SetAngle(90);
    r.Marks().Callout().SetLength(2);
    // Asking for an item makes it when there is none, even for a point that does not exist, and
    // making it must not repaint by itself.
    r.Marks().Item(4).SetBevel(bvRaised);
    r.AddValue(1);
    r.Labels().SetLabel(0, "x");
    // One for each of the seven writes above.
    EXPECT_EQ(repaints, 7);

    // Stored only when they differ from a fresh series.
    TChartSeries fresh;
    // A stored property is one that is written to a form. If a default changes without its stored
    // rule, a fresh series is caught here.
    for (const TPropInfo* p : TChartSeries::StaticClass().Properties()) {
        if (p->Kind != TPropKind::Object) {
            EXPECT_FALSE(IsStoredProp(fresh, *p)) << p->Name;
        }
    }
    EXPECT_EQ(fresh.ValueFormat(), "#,##0.###");
    EXPECT_EQ(fresh.PercentFormat(), "##0.## %");
    EXPECT_EQ(fresh.Depth(), -1);
    EXPECT_EQ(fresh.ZOrder(), -1);
    EXPECT_EQ(fresh.SeriesColor(), clPlotColor);
    EXPECT_EQ(fresh.Brush().Color(), clPlotColor);
    EXPECT_EQ(fresh.GetHorizAxis(), nullptr); // no chart, no axes
    EXPECT_EQ(fresh.ParentChart(), nullptr);
}

TEST(Series, CustomAxesSelectThemselvesAndOtherAxesDropThem) {
    TChartSeries s;
    auto* axis = reinterpret_cast<TChartAxis*>(&s); // only compared, never used
    // Setting an axis object also switches the axis kind to custom, so the two cannot disagree.
    s.SetCustomHorizAxis(axis);
    s.SetCustomVertAxis(axis);
    EXPECT_EQ(s.HorizAxis(), aCustomHorizAxis);
    EXPECT_EQ(s.VertAxis(), aCustomVertAxis);
    s.SetLoading(true); // a stored form sets the axis kind after the axis
    s.SetHorizAxis(aTopAxis);
    // While loading, the kind may change without dropping the axis that was read just before.
    EXPECT_EQ(s.CustomHorizAxis(), axis);
    s.SetLoading(false);
    // Outside loading, choosing another kind lets go of the custom axis.
    s.SetHorizAxis(aBottomAxis);
    EXPECT_EQ(s.CustomHorizAxis(), nullptr);
    s.SetVertAxis(aBothVertAxis);
    EXPECT_EQ(s.CustomVertAxis(), nullptr);
    s.SetCustomVertAxis(axis);
    // Taking the custom axis away returns the series to the default left axis.
    s.SetCustomVertAxis(nullptr);
    EXPECT_EQ(s.VertAxis(), aLeftAxis);
}

TEST(Series, NotANumberAndInfinitiesAreStoredAsGiven) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    TChartSeries s;
    // Comparisons with NaN are false, so the order of these points means little. The test
    // therefore checks counts and statistics and no positions.
    s.AddXYPoint(nan, 1);
    s.AddXYPoint(1, inf);
    s.AddXYPoint(-inf, nan);
    s.AddValue(nan);
    EXPECT_EQ(s.ValuesCount(), 4);
    // The NaN among the Y values must not hide the infinity.
    EXPECT_EQ(s.HighestY(), inf);
    // A sum that contains NaN is NaN.
    EXPECT_TRUE(std::isnan(s.YValues().TotalValue()));
    s.YValues().SetOrder(loAscending);
    // Sorting must come to an end and keep every point, even though NaN has no place in an order.
    s.SortByOrder();
    EXPECT_EQ(s.ValuesCount(), 4);
    s.DeletePointRange(1, 2);
    EXPECT_EQ(s.ValuesCount(), 2);
}

// What one-by-one adding leaves behind, NaN-safe for comparison.
struct BulkSnapshot {
    // Values are kept as texts because NaN never equals itself, so two equal lists of doubles with
    // a NaN would compare as different.
    std::vector<std::string> X, Y, Extra, Labels, Events;
    std::vector<TColor> Colors;
    // Part of the comparison, so adding together must also grow the memory in the same steps.
    int XCapacity = 0, YCapacity = 0;
    std::string Temp;
};

std::vector<std::string> BulkTexts(const TChartValueList& l) {
    std::vector<std::string> out;
    // to_string prints six decimals, enough to tell the values used here apart.
    for (int i = 0; i < l.Count(); ++i) out.push_back(std::to_string(l.Value(i)));
    return out;
}

TEST(Series, AddingPointsTogetherEqualsAddingThemOneByOne) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each setup switches on one feature that adding in bulk has to treat like adding singly.
    enum Setup { Plain, Descending, Labelled, Coloured, Told, Refusing, Extra };
    // The before points are added singly in both runs, and only x is added in the way under test.
    // In the last row 999 points are there and 1502 follow, which makes 2501 and passes a capacity
    // of 1000 on the way.
    const struct {
        const char* what;
        Setup setup;
        bool updating;
        Values before, x;
    } cases[] = {
        {"in order", Plain, true, {}, {0, 1, 2, 2, 5}},
        {"after points of its own", Plain, true, {1, 3}, {3, 4}},
        {"one going before the last", Plain, true, {1, 3}, {4, 2, 6}},
        {"not a number", Plain, true, {}, {0, nan, 1}},
        {"a descending list", Descending, true, {9}, {8, 8, 3}},
        {"into a descending list out of order", Descending, true, {9}, {8, 10}},
        {"a label list", Labelled, true, {0}, {1, 2}},
        {"a colour list", Coloured, true, {0}, {1, 2}},
        {"outside an update", Told, false, {}, {0, 1, 2}},
        {"a refusing OnBeforeAdd", Refusing, true, {}, {0, 1, 2, 3}},
        {"an extra list", Extra, true, {}, {0, 1}},
        {"past a capacity step", Plain, true, Values(999, 0.0), Values(1502, 1.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Builds a new series for each way of adding, so nothing carries over from one run to the
        // other.
        const auto run = [&](bool together) {
            TChartSeries s;
            BulkSnapshot snap;
            // Owned by the series, like any list made with it, so it is not deleted here.
            TChartValueList* extra = c.setup == Extra ? new TChartValueList(&s, "Size") : nullptr;
            if (extra) extra->TempValue = 4;
            // Must come before the points, since the order decides where each one goes.
            if (c.setup == Descending) s.XValues().SetOrder(loDescending);
            for (double x : c.before)
                s.AddXYPoint(x, -x, c.setup == Labelled ? "a" : "", c.setup == Coloured ? clRed : clPlotColor);
            int seen = 0;
            // Set after the before points, so only the points under test are recorded.
            s.OnAfterAdd = [&](TChartSeries*, int index) { snap.Events.push_back("after " + std::to_string(index)); };
            // Refuses every second call, starting with the first, so of X 0, 1, 2 and 3 only 1 and
            // 3 are added.
            if (c.setup == Refusing) s.OnBeforeAdd = [&](TChartSeries*) { return ++seen % 2 == 0; };
            if (c.updating) s.BeginUpdate();
            Values y;
            // Y depends on X, so a value that ends up at the wrong point shows in the comparison.
            for (double x : c.x) y.push_back(2 * x + 1);
            if (together) s.AppendXYPoints(c.x.data(), y.data(), int(c.x.size()));
            else
                for (size_t i = 0; i < c.x.size(); ++i) s.AddXYPoint(c.x[i], y[i]);
            if (c.updating) s.EndUpdate();
            // Read after the update has ended, so the snapshot shows the final state.
            snap.X = BulkTexts(s.XValues());
            snap.Y = BulkTexts(s.YValues());
            if (extra) snap.Extra = BulkTexts(*extra);
            snap.Labels = LabelsOf(s);
            snap.Colors = ColorsOf(s);
            snap.XCapacity = s.XValues().Capacity();
            snap.YCapacity = s.YValues().Capacity();
            // The values left waiting in the lists are compared too, since later code can read
            // them.
            snap.Temp = std::to_string(s.XValues().TempValue) + " " + std::to_string(s.YValues().TempValue);
            return snap;
        };
        // Adding singly is the reference. No expected values are written down, so the two ways may
        // change only together.
        const BulkSnapshot single = run(false), together = run(true);
        EXPECT_EQ(together.X, single.X);
        EXPECT_EQ(together.Y, single.Y);
        EXPECT_EQ(together.Extra, single.Extra);
        EXPECT_EQ(together.Labels, single.Labels);
        EXPECT_EQ(together.Colors, single.Colors);
        EXPECT_EQ(together.Events, single.Events);
        EXPECT_EQ(together.XCapacity, single.XCapacity);
        EXPECT_EQ(together.YCapacity, single.YCapacity);
        EXPECT_EQ(together.Temp, single.Temp);
    }
}

} // namespace
