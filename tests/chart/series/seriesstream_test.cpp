// A series' stored points ("Data") byte for byte, the flags behind them,
// reading them back, and the series' other stored properties by round trip.
#include "chart/base/chartmessages.h"
#include "chart/base/componentstream.h"
#include "chart/series/seriesstream.h"
#include "chart/testpanel.h"
#include "chart/types/bar.h"
#include "chart/types/bubble.h"
#include "chart/types/line.h"
#include "platform/messages.h"
#include "platform/streams.h"
#include "hexbytes.h"

#include <gtest/gtest.h>

#include <functional>

namespace seriesstream_test {
using namespace sx;

using sx::test::Hex;

// A point as the tests write it down. The default colour, clPlotColor, means that the point has no
// colour of its own, so it does not set the colour flag.
struct Point {
    double x, y;
    std::string label = {};
    TColor colour = clPlotColor;
};

// The lists used here have ascending x, so entry i of the list is also point i of the series.
void Fill(TChartSeries& s, const std::vector<Point>& points) {
    for (const Point& p : points) s.AddXYPoint(p.x, p.y, p.label, p.colour);
}

// The stream starts with 5 bytes, the flags first. Each point then takes 8 bytes for its value,
// and more only for what the flags announce: 8 for a position, 4 for a colour, and a length byte
// plus the text for a label. Two plain points take 5 + 2 * 8 = 21 bytes; one with a position and
// the label "abc" takes 5 + 16 + 4 = 25.
TEST(SeriesData, PointStreamBytes) {
    const struct {
        const char* what;
        std::vector<Point> points;
        // The sum of 1 for positions, 2 for colours and 4 for labels. A flag holds for the whole
        // series, so one label makes every point pay for one.
        uint8_t flags;
        size_t size;
        std::string hex; // empty: only flags and size are checked
    } cases[] = {
        {"plain positions are not stored", {{0, 10}, {1, 20}}, 0, 21,
         "00 02 00 00 00 00 00 00 00 00 00 24 40 00 00 00 00 00 00 34 40"},
        {"a position and a label", {{0.5, 3.0, "abc"}}, 5, 25,
         "05 01 00 00 00 00 00 00 00 00 00 e0 3f 00 00 00 00 00 00 08 40 03 61 62 63"},
        {"positions 0, 1, 5 give 16-byte records", {{0, 1}, {1, 2}, {5, 3}}, 1, 5 + 3 * 16, ""},
        {"an empty label in a labelled series costs a byte", {{0, 1, "ab"}, {1, 2}}, 4, 5 + 8 + 3 + 8 + 1, ""},
        {"a colour of its own costs four bytes", {{0, 1, "", clRed}}, 2, 5 + 8 + 4, ""},
        {"the series colour is no colour of its own", {{0, 1, "", clBlue}}, 0, 5 + 8, ""},
        {"an empty series", {}, 0, 5, "00 00 00 00 00"},
    };
    for (const auto& c : cases) {
        TChartSeries s;
        // Set before the points are judged, because a point whose colour equals the series colour
        // counts as having none of its own.
        s.SetSeriesColor(clBlue);
        Fill(s, c.points);
        const std::vector<uint8_t> bytes = PointDataBytes(s);
        // The flags are checked twice, as the function reports them and as the first byte stored,
        // so the two cannot drift apart.
        EXPECT_EQ(SeriesDataFlags(s), c.flags) << c.what;
        // Stops the test on a wrong size before bytes[0] is read.
        ASSERT_EQ(bytes.size(), c.size) << c.what;
        EXPECT_EQ(bytes[0], c.flags) << c.what;
        if (!c.hex.empty()) {
            EXPECT_EQ(Hex(bytes), c.hex) << c.what;
        }
    }
}

// Each flag is asked for separately. Positions can be left out only if they are exactly 0, 1, 2
// and so on, since a reader can then rebuild them from the index; any other value has to be found,
// wherever it stands.
TEST(SeriesData, FlagTests) {
    std::vector<Point> late(20001, Point{0, 1});
    // Positions equal to the index give a series with no flags at all. The three copies below each
    // change a single point of it, so only that point can raise a flag.
    for (size_t i = 0; i < late.size(); ++i) late[i].x = double(i);
    std::vector<Point> lateColour = late, lateLabel = late, lateX = late;
    lateColour[20000].colour = clRed;
    lateLabel[200].label = "late";
    // The value stays between its neighbours 15000 and 15001, so the point keeps its index in the
    // ordered list.
    lateX[15000].x = 15000.5; // neither among the first 10001 nor the last
    const struct {
        const char* what;
        std::vector<Point> points;
        // False means that the positions carry no information, so even 4 and 9 are not reported.
        bool xValuesMatter;
        bool x, colours, labels;
    } cases[] = {
        {"none", {}, true, false, false, false},
        {"0, 1, 2", {{0, 1}, {1, 1}, {2, 1}}, true, false, false, false},
        {"starts at 1", {{1, 1}, {2, 1}}, true, true, false, false},
        {"ends past count - 1", {{0, 1}, {3, 1}}, true, true, false, false},
        {"a gap inside", {{0, 1}, {1.5, 1}, {2, 1}}, true, true, false, false},
        {"positions that do not matter", {{4, 1}, {9, 1}}, false, false, false, false},
        {"a colour on point 20000", lateColour, true, false, true, false},
        {"a label on point 200", lateLabel, true, false, false, true},
        {"a position beyond the first 10001 is not lost", lateX, true, true, false, false},
    };
    for (const auto& c : cases) {
        TChartSeries s;
        s.XValuesMatter = c.xValuesMatter;
        Fill(s, c.points);
        EXPECT_EQ(SeriesHasXValues(s), c.x) << c.what;
        EXPECT_EQ(SeriesHasPointColors(s), c.colours) << c.what;
        EXPECT_EQ(SeriesHasLabels(s), c.labels) << c.what;
    }
}

TEST(SeriesData, ReadBackKeepsEveryPoint) {
    std::vector<Point> points;
    // Doubled positions cannot be rebuilt from the index, so they must be stored: point 20000 has
    // to come back at 40000.
    for (int i = 0; i < 20001; ++i) points.push_back({double(i) * 2, double(i % 7)});
    points[20000].colour = clRed;
    points[200].label = "late";
    points[3].label = std::string(300, 'x'); // cut to 255
    points[4].label = "d\xC3\xA9j\xC3\xA0 \xE2\x82\xAC \xE4\xB8\xAD"; // é, à and € exist in Windows-1252
    TChartSeries source;
    Fill(source, points);
    // A mark placed by hand travels behind the points. Only point 2 gets one, yet the copy has a
    // record for point 1 too, because the records go by index and the earlier ones have to be
    // filled in.
    source.Marks().Positions().Make(2) = {{1, 2}, true, {3, 4}, true, 5, {6, 7}, 8};

    TMemoryStream stream(PointDataBytes(source));
    TChartSeries copy;
    ReadPointData(copy, stream);
    ASSERT_EQ(copy.GetPointCount(), 20001);
    // Reading turns this on by itself; without it the copy would not store its points when saved
    // in turn.
    EXPECT_TRUE(copy.ManualData());
    EXPECT_EQ(copy.GetXValue(20000), 40000);
    EXPECT_EQ(copy.StoredColor(20000), clRed);
    EXPECT_EQ(copy.StoredColor(19999), clPlotColor);
    EXPECT_EQ(copy.Labels().GetLabel(200), "late");
    EXPECT_EQ(copy.Labels().GetLabel(3), std::string(255, 'x'));
    // The last character has no place in Windows-1252 and comes back as a question mark, so a
    // label may change on its first trip through the stream.
    EXPECT_EQ(copy.Labels().GetLabel(4), "d\xC3\xA9j\xC3\xA0 \xE2\x82\xAC ?");
    ASSERT_NE(copy.Marks().Positions().Position(2), nullptr);
    EXPECT_EQ(*copy.Marks().Positions().Position(2), *source.Marks().Positions().Position(2));
    ASSERT_NE(copy.Marks().Positions().Position(1), nullptr); // a zero record
    EXPECT_FALSE(copy.Marks().Positions().Position(1)->Custom);
}

TEST(SeriesData, ReadingIntoOtherSeries) {
    TChartSeries vertical;
    // The 5 in place of 2 forces the positions into the stream and tells a stored position from a
    // rebuilt one.
    Fill(vertical, {{0, 10, "a"}, {1, 20, "b"}, {5, 30, "c"}});
    TMemoryStream stored(PointDataBytes(vertical));

    // A horizontal series takes the stored value as X and the position as Y.
    THorizBarSeries horizontal;
    // Reading starts at the stream's current position, so the shared stream is rewound before
    // every use.
    stored.SetPosition(0);
    ReadPointData(horizontal, stored);
    ASSERT_EQ(horizontal.GetPointCount(), 3);
    EXPECT_EQ(horizontal.GetXValue(2), 30);
    EXPECT_EQ(horizontal.GetYValue(2), 5);

    // A series that refuses points while reading keeps only the others.
    TChartSeries picky;
    int offered = 0;
    // Refuses the second point offered and no other. Its label must still be read and dropped with
    // it: the third point then becomes index 1 and keeps its own "c".
    picky.OnBeforeAdd = [&](TChartSeries*) { return offered++ != 1; };
    stored.SetPosition(0);
    ReadPointData(picky, stored);
    ASSERT_EQ(picky.GetPointCount(), 2);
    EXPECT_EQ(picky.Labels().GetLabel(1), "c");

    // A stream that ends early raises its read error and keeps what came.
    std::vector<uint8_t> cut = stored.Data();
    // A record here is 8 + 8 + 2 = 18 bytes, so the stream has 5 + 3 * 18 = 59. Without the last
    // 4, the third point loses its label and 2 bytes of its value, which leaves two whole points.
    cut.resize(cut.size() - 4);
    TMemoryStream shortStream(cut);
    TChartSeries partial;
    EXPECT_THROW(ReadPointData(partial, shortStream), EReadError);
    EXPECT_EQ(partial.GetPointCount(), 2);
}

TEST(SeriesData, ExtraValueListsFollowTheValue) {
    TBubbleSeries bubbles;
    // The radius is taken from TempValue when the point is added, so it has to be set before each
    // call.
    bubbles.RadiusValues().TempValue = 7;
    bubbles.AddXYPoint(0, 1);
    bubbles.RadiusValues().TempValue = 9;
    bubbles.AddXYPoint(1, 2);
    TMemoryStream stream(PointDataBytes(bubbles));
    // Each record holds the value and the radius, 8 bytes each. The positions 0 and 1 are not
    // stored.
    EXPECT_EQ(stream.Size(), 5 + 2 * 16);
    TBubbleSeries copy;
    ReadPointData(copy, stream);
    ASSERT_EQ(copy.GetPointCount(), 2);
    EXPECT_EQ(copy.RadiusValues().Value(1), 9);
}

TEST(SeriesData, WhenASeriesStoresItsPoints) {
    const struct {
        // Manual points are stored unless omitted, and force outweighs both of the others, as the
        // last case shows.
        bool manual, force, omit, stores;
    } cases[] = {
        {false, false, false, false}, {true, false, false, true}, {true, false, true, false},
        {false, true, false, true},   {true, true, true, true},
    };
    for (const auto& c : cases) {
        TChartSeries s;
        s.SetManualData(c.manual);
        s.ForceSaveData = c.force;
        s.DoNotSaveData = c.omit;
        EXPECT_EQ(SeriesStoresData(s), c.stores) << c.manual << c.force << c.omit;
    }
}

// The stored properties of one series, written and read into another
// series of the same panel.
void RoundTrip(TChartSeries& from, TChartSeries& to) {
    TMemoryStream stream;
    {
        // The writer is gone before the stream is rewound and given to the reader.
        TWriter writer(stream);
        writer.WriteProperties(from);
        // WriteProperties leaves the list open. The end mark tells ReadProperties where to stop.
        writer.WriteListEnd();
    }
    stream.SetPosition(0);
    TReader reader(stream);
    // Loading is on while the properties arrive, and Loaded runs only after it is off again. The
    // caller checks references to other series and axes after that last step.
    to.SetLoading(true);
    reader.ReadProperties(to);
    to.SetLoading(false);
    to.Loaded();
}

TEST(SeriesData, OtherStoredPropertiesSurviveARoundTrip) {
    using Setup = std::function<void(test::TTestPanel&, TChartSeries&)>;
    using Check = std::function<void(test::TTestPanel&, TChartSeries&)>;
    const struct {
        const char* what;
        // Setup changes the series that is written and Check looks at a different one that was
        // read into, so a check cannot pass on what the setup left behind.
        Setup setup;
        Check check;
    } cases[] = {
        {"identifier", [](auto&, TChartSeries& s) { s.SetIdentifier("id 7"); },
         [](auto&, TChartSeries& s) { EXPECT_EQ(s.Identifier(), "id 7"); }},
        {"style keeps bits 0-5",
         [](auto&, TChartSeries& s) { s.SetSeriesStyle(TChartSeriesStyle::FromBits(0x3F | 0xC0)); },
         [](auto&, TChartSeries& s) { EXPECT_EQ(s.SeriesStyle().Bits(), 0x3Fu); }},
        {"two data sources",
         [](test::TTestPanel& p, TChartSeries& s) {
             s.SetDataSources({p.GetSeries(0), p.GetSeries(1)});
         },
         [](test::TTestPanel& p, TChartSeries& s) {
             EXPECT_EQ(s.DataSources(), (std::vector<TComponent*>{p.GetSeries(0), p.GetSeries(1)}));
         }},
        {"custom vertical axis by index", [](test::TTestPanel& p, TChartSeries& s) { s.SetCustomVertAxis(p.CustomAxis(1)); },
         [](test::TTestPanel& p, TChartSeries& s) { EXPECT_EQ(s.CustomVertAxis(), p.CustomAxis(1)); }},
        {"custom horizontal axis by index", [](test::TTestPanel& p, TChartSeries& s) { s.SetCustomHorizAxis(p.CustomAxis(0)); },
         [](test::TTestPanel& p, TChartSeries& s) { EXPECT_EQ(s.CustomHorizAxis(), p.CustomAxis(0)); }},
        {"mark formats at 0 and 2, none at 1",
         [](auto&, TChartSeries& s) {
             s.Marks().Item(0).Font().SetColor(clRed);
             s.Marks().Item(2).SetColor(clYellow);
         },
         [](auto&, TChartSeries& s) {
             // The items 0 and 2 must not close up over the gap. Item 1 is asked for through
             // ItemIfAny, which may answer null, whereas Item hands out a reference.
             ASSERT_EQ(s.Marks().Items().Count(), 3);
             EXPECT_EQ(s.Marks().Items().ItemIfAny(1), nullptr);
             EXPECT_EQ(s.Marks().Item(0).Font().Color(), clRed);
             EXPECT_EQ(s.Marks().Item(2).Color(), clYellow);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TTestPanel panel;
        // The order gives the indexes used below: 0 and 1 are the data sources, 2 is written and 3
        // is read into.
        for (const char* name : {"Src1", "Src2", "From", "To"}) {
            auto* s = new TChartSeries(&panel);
            s->SetName(name);
            s->SetParentChart(&panel);
        }
        // Two axes, because the cases refer to the indexes 0 and 1.
        panel.AddCustomAxis();
        panel.AddCustomAxis();
        Fill(*panel.GetSeries(0), {{0, 1}});
        c.setup(panel, *panel.GetSeries(2));
        EXPECT_NO_THROW(RoundTrip(*panel.GetSeries(2), *panel.GetSeries(3)));
        c.check(panel, *panel.GetSeries(3));
    }
}

TEST(SeriesData, ObsoleteMultiplierWarnsOncePerList) {
    int messages = 0;
    std::string text;
    // A copy of the present hooks with only the dialog replaced. The scoped object below puts them
    // in force for this test alone.
    MessageHooks hooks = GetMessageHooks();
    hooks.messageDlg = [&](const std::string& t, TMsgDlgType, TMsgDlgButtons) {
        ++messages;
        text = t;
        return 1;
    };
    ScopedMessageHooks scoped(hooks);
    TMemoryStream stream;
    {
        TWriter writer(stream);
        // The entries are written by hand as a name followed by its value, the form in which
        // ReadProperties takes them. Each list gets a multiplier of 2 and so one message.
        for (const char* name : {"XValues.Multiplier", "YValues.Multiplier"}) {
            writer.WriteStr(name);
            writer.WriteFloat(2);
        }
        // A multiplier of 1 changes nothing and adds no message, so the three entries give two.
        writer.WriteStr("YValues.Multiplier");
        writer.WriteFloat(1);
        writer.WriteListEnd();
    }
    stream.SetPosition(0);
    TChartSeries s;
    TReader(stream).ReadProperties(s);
    EXPECT_EQ(messages, 2);
    EXPECT_EQ(text, "Error: Multiplier property is obsolete.\rModify PlotDefs (enable Multiplier) and recompile.");
}

} // namespace seriesstream_test
