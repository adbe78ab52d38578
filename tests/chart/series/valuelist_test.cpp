// Value lists: ordered inserts, statistics and their cache, the capacity's
// steps, exact lookup, rotation, renumbering, index errors, odd values and
// the obsolete multiplier of stored forms.
#include "chart/series/valuelist.h"

#include "chart/chartenv.h"
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

// Helpers keep to this file when test files are compiled together.
namespace valuelist_test {

using namespace sx;

namespace {

using Values = std::vector<double>;

// Bounded by Count, not by Capacity: after one insert the list has room for 1000 values but holds
// only one.
Values ValuesOf(const TChartValueList& l) { return Values(l.Data(), l.Data() + l.Count()); }

// Inserts at the end by index, which bypasses the list's order. Tests can therefore build any
// starting sequence, sorted or not.
void Fill(TChartValueList& l, const Values& values) {
    for (double v : values) l.InsertValue(l.Count(), v);
}

// AddOrdered finds the place, and an equal value goes behind those already there, in either
// direction. Adding 1, 3, 2 in ascending order returns 0, 1 and 1, since the 2 pushes the 3 on to
// index 2.
TEST(ValueList, OrderedInsertsReturnTheIndexTakenAndPutAnEqualValueAfterItsEquals) {
    const struct {
        const char* what;
        TChartListOrder order;
        // With an order set, the starting values must already follow it, because nothing sorts
        // them before the first insert.
        Values start, added;
        // The index at the moment of each insert, one per added value. Later inserts may move the
        // value on.
        std::vector<int> indexes;
        Values result;
    } cases[] = {
        {"ascending", loAscending, {}, {1, 3, 2}, {0, 1, 1}, {1, 2, 3}},
        {"ascending, an equal", loAscending, {1, 5, 7}, {5}, {2}, {1, 5, 5, 7}},
        {"ascending, below all", loAscending, {1, 5, 7}, {0}, {0}, {0, 1, 5, 7}},
        {"ascending, equal to the last", loAscending, {1, 5}, {5}, {2}, {1, 5, 5}},
        {"descending", loDescending, {}, {3, 1, 2}, {0, 1, 1}, {3, 2, 1}},
        {"descending, an equal", loDescending, {7, 5, 1}, {5}, {2}, {7, 5, 5, 1}},
        {"descending, above all", loDescending, {7, 5, 1}, {9}, {0}, {9, 7, 5, 1}},
        {"none appends", loNone, {}, {3, 1, 2}, {0, 1, 2}, {3, 1, 2}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        TChartValueList l;
        Fill(l, k.start);
        l.SetOrder(k.order);
        std::vector<int> indexes;
        for (double v : k.added) indexes.push_back(l.AddOrdered(v));
        EXPECT_EQ(indexes, k.indexes);
        EXPECT_EQ(ValuesOf(l), k.result);
    }
}

TEST(ValueList, StatisticsAreCachedUntilTheNextChangeAndAllZeroWhenEmpty) {
    const struct {
        Values values;
        // For 1, -3, 2 the total is 0, the absolute total 1 + 3 + 2 = 6 and the range 2 - (-3) =
        // 5. An empty list answers 0 to each.
        double lowest, highest, total, totalAbs, range;
    } cases[] = {
        {{}, 0, 0, 0, 0, 0},
        {{4}, 4, 4, 4, 4, 0},
        {{1, -3, 2}, -3, 2, 0, 6, 5},
        {{-1, -5}, -5, -1, -6, 6, 4},
        {{5, 9, 1}, 1, 9, 15, 15, 8},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::PrintToString(k.values));
        TChartValueList l;
        Fill(l, k.values);
        EXPECT_EQ(l.LowestValue(), k.lowest);
        EXPECT_EQ(l.HighestValue(), k.highest);
        EXPECT_EQ(l.TotalValue(), k.total);
        EXPECT_EQ(l.TotalAbsolute(), k.totalAbs);
        EXPECT_EQ(l.ValueRange(), k.range);
    }

    // Every kind of change makes the next question recompute.
    TChartValueList l;
    Fill(l, {1, 2});
    // The question before the change matters: it fills the cache, so a change that forgot to drop
    // it would show as an old answer afterwards.
    EXPECT_EQ(l.HighestValue(), 2);
    l.SetValue(0, 10);
    EXPECT_EQ(l.HighestValue(), 10);
    l.AddOrdered(-4);
    EXPECT_EQ(l.LowestValue(), -4);
    // Takes out the 10 and leaves 2 and -4.
    l.DeleteValue(0);
    EXPECT_EQ(l.TotalValue(), -2);
    // Asks for five values where two are left; those two go and nothing is raised.
    l.DeleteValues(0, 5);
    EXPECT_EQ(l.TotalAbsolute(), 0);
    Fill(l, {3});
    l.ClearValues();
    EXPECT_EQ(l.HighestValue(), 0);
}

TEST(ValueList, CapacityGrowsByOneThousandAndOnlyClearingReleasesIt) {
    TChartValueList l;
    EXPECT_EQ(l.Capacity(), 0);
    l.AddOrdered(0);
    EXPECT_EQ(l.Capacity(), 1000);
    // Fills the first step exactly. The 1000th value must not yet make the list grow.
    for (int i = 1; i < 1000; ++i) l.AddOrdered(i);
    EXPECT_EQ(l.Capacity(), 1000);
    l.InsertValue(0, -1); // the 1001st
    EXPECT_EQ(l.Capacity(), 2000);
    // 1001 - 900 leaves 101 values in the room for 2000, so deleting many values does not give
    // memory back.
    l.DeleteValues(0, 900);
    EXPECT_EQ(l.Capacity(), 2000);
    EXPECT_EQ(l.Count(), 101);
    l.ClearValues();
    EXPECT_EQ(l.Capacity(), 0);
    EXPECT_EQ(l.Count(), 0);
    // Growth starts again from nothing, and 2500 values need three steps.
    for (int i = 0; i < 2500; ++i) l.AddOrdered(i);
    EXPECT_EQ(l.Capacity(), 3000);
    EXPECT_EQ(l.Value(2499), 2499);
}

TEST(ValueList, LookupRotationRenumberingAndCompare) {
    TChartValueList l;
    Fill(l, {0.3, 0.1, 0.3});
    // Exact: the sum 0.1 + 0.2 is not 0.3.
    EXPECT_EQ(l.IndexOfValue(0.1 + 0.2), -1);
    // The value stands at 0 and at 2; the lowest index is returned.
    EXPECT_EQ(l.IndexOfValue(0.3), 0);
    EXPECT_EQ(l.IndexOfValue(0.1), 1);

    const struct {
        Values before, after;
    } rotations[] = {{{1, 2, 3}, {2, 3, 1}}, {{5}, {5}}, {{}, {}}};
    // The first value moves to the end and the others move down by one. Lists of one value or none
    // stay as they are.
    for (const auto& k : rotations) {
        TChartValueList r;
        Fill(r, k.before);
        r.RotateValues();
        EXPECT_EQ(ValuesOf(r), k.after);
    }

    // Overwrites the three values with their indexes and keeps the count.
    l.FillSequence();
    EXPECT_EQ(ValuesOf(l), (Values{0, 1, 2}));
    l.SetValue(2, -1);
    // The values are now 0, 1, -1. The result is the sign in the list's own order, so the same
    // pair gives 1 once the order is descending.
    EXPECT_EQ(l.CompareValues(0, 1), -1);
    EXPECT_EQ(l.CompareValues(0, 2), 1);
    EXPECT_EQ(l.CompareValues(1, 1), 0);
    l.SetOrder(loDescending);
    EXPECT_EQ(l.CompareValues(0, 1), 1);

    // A list of its own sorts its values alone.
    l.SortValues();
    EXPECT_EQ(ValuesOf(l), (Values{1, 0, -1}));
    l.SetOrder(loNone);
    // Without an order SortValues must do nothing. Swapping the ends of 1, 0, -1 gives -1, 0, 1,
    // which a sort in the former descending order would turn back.
    l.ExchangeValues(0, 2);
    l.SortValues();
    EXPECT_EQ(ValuesOf(l), (Values{-1, 0, 1}));
}

TEST(ValueList, IndexesOutsideTheValuesRaiseAndChangeNothing) {
    TChartValueList l;
    Fill(l, {1, 2, 3});
    EXPECT_THROW(l.Value(3), EListError);
    EXPECT_THROW(l.Value(-1), EListError);
    EXPECT_THROW(l.SetValue(3, 0), EListError);
    // Index 3, equal to the count, would still be allowed and append, as Fill does. 4 is the first
    // one outside.
    EXPECT_THROW(l.InsertValue(4, 0), EListError);
    EXPECT_THROW(l.DeleteValue(-1), EListError);
    EXPECT_THROW(l.ExchangeValues(0, 3), EListError);
    // Deleting a range is the exception to the rule: it is cut to the values that exist and does
    // not raise. Only index 2 is left of this one, and the result also shows that the failed calls
    // above changed nothing.
    l.DeleteValues(2, 10); // the part that exists
    EXPECT_EQ(ValuesOf(l), (Values{1, 2}));
    // Covers the indexes -1 and 0, so only the first value goes.
    l.DeleteValues(-1, 2); // likewise
    EXPECT_EQ(ValuesOf(l), (Values{2}));
    TChartValueList empty;
    EXPECT_THROW(empty.FirstValue(), EListError);
    EXPECT_THROW(empty.LastValue(), EListError);
}

TEST(ValueList, NotANumberAndInfinitiesAreStoredAsGivenAndEveryOperationEnds) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    TChartValueList l;
    // An ascending order makes every insert compare values. Comparisons with NaN are false both
    // ways, so the search must end without relying on them.
    l.SetOrder(loAscending);
    for (double v : {2.0, nan, -inf, 1.0, inf, nan}) l.AddOrdered(v);
    EXPECT_EQ(l.Count(), 6);
    EXPECT_EQ(std::count_if(l.Data(), l.Data() + 6, [](double v) { return std::isnan(v); }), 2);
    EXPECT_TRUE(std::isnan(l.TotalValue()));
    // NaN is not equal even to itself, so an exact lookup cannot find it.
    EXPECT_EQ(l.IndexOfValue(nan), -1);
    l.SortValues();
    Values sorted = ValuesOf(l);
    // No sorted sequence is expected, as NaN has no place in one. What must hold is that sorting
    // neither loses nor doubles a value.
    EXPECT_EQ(std::count_if(sorted.begin(), sorted.end(), [](double v) { return std::isnan(v); }), 2);
    for (double v : {-inf, 1.0, 2.0, inf}) EXPECT_NE(l.IndexOfValue(v), -1);
}

TEST(ValueList, AssignCopiesTheSettingsNotTheValues) {
    // The names differ so that the check below can tell that b keeps its own.
    TChartValueList a(nullptr, "A"), b(nullptr, "B");
    Fill(a, {1, 2});
    a.SetOrder(loDescending);
    a.SetDateTime(true);
    a.SetValueSource("Field");
    b.Assign(a);
    EXPECT_EQ(b.Order(), loDescending);
    EXPECT_TRUE(b.DateTime());
    EXPECT_EQ(b.ValueSource(), "Field");
    EXPECT_EQ(b.Name(), "B");
    EXPECT_EQ(b.Count(), 0);
    // DateTime is stored against the series type's own default.
    const TPropInfo& dateTime = *TChartValueList::StaticClass().FindProperty("DateTime");
    // The property is stored only where it differs from the default. It is true here against a
    // default of false; once the default becomes true as well, there is nothing left to store.
    EXPECT_TRUE(IsStoredProp(b, dateTime));
    b.SetDefaultDateTime(true);
    EXPECT_FALSE(IsStoredProp(b, dateTime));
}

TEST(ValueList, AStoredMultiplierOtherThanOneTellsTheUserOnce) {
    std::vector<std::string> shown;
    MessageHooks hooks;
    // Stands in for the dialog, so that the test collects the text and nobody has to press a
    // button.
    hooks.messageDlg = [&](const std::string& text, TMsgDlgType type, TMsgDlgButtons) {
        EXPECT_EQ(type, TMsgDlgType::Error);
        shown.push_back(text);
        return int(mrOk);
    };
    ScopedMessageHooks scoped(hooks);
    const struct {
        double value;
        size_t messages;
    } cases[] = {{1, 0}, {2, 1}, {0, 1}, {std::numeric_limits<double>::quiet_NaN(), 1}};
    // Anything but exactly 1 counts, including 0 and NaN, which compares unequal to 1. The texts
    // are cleared for each case, so the check after the loop sees the message of the last one.
    for (const auto& k : cases) {
        shown.clear();
        TChartValueList l;
        l.ReadObsoleteMultiplier(k.value);
        EXPECT_EQ(shown.size(), k.messages) << k.value;
    }
    EXPECT_EQ(shown.front(), "Error: Multiplier property is obsolete.\rModify PlotDefs (enable Multiplier) and recompile.");
}

} // namespace

} // namespace valuelist_test
