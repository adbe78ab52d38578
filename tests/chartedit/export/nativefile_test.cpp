// The native chart file: its header and both forms, the series' data
// flags during a write, the file name, failures, and round trips.
#include "app/windows/histogramchart.h"
#include "chart/base/chartmessages.h"
#include "chart/series/seriesstream.h"
#include "chart/types/bar.h"
#include "chartedit/export/exporttest.h"
#include "chartedit/export/nativefile.h"
#include "platform/streams.h"

#include <gtest/gtest.h>

#include <QFile>

namespace nativefile_test {
using namespace sx;

// Writes small charts to memory in the binary and the text form and compares the bytes, the stored
// properties and the error messages with what is expected. The tests share a helper that returns
// one write as a string, and its flags choose whether the points go in and which form is used. A
// stream with a size limit, cut or altered bytes and a missing folder lead into the failure paths.
// After a write, finished or not, the tests also look at the chart itself, whose name and series
// flags must be as they were.
std::string Text(const TMemoryStream& s) { return std::string(s.Data().begin(), s.Data().end()); }

std::string Written(TCustomAxisPanel& chart, bool data, bool text) {
    TMemoryStream s;
    WriteNativeChartStream(chart, s, data, text);
    return Text(s);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A stream that refuses every byte past a limit.
class TFailingStream : public TMemoryStream {
public:
    explicit TFailingStream(int64_t limit) : FLimit(limit) {}
    // Takes a block whole or not at all: with a limit of 100 and 98 bytes held, a block of 4
    // stores nothing and returns 0. The stream itself raises nothing; the tests expect the writer
    // to turn the short count into EWriteError.
    int64_t Write(const void* buffer, int64_t count) override {
        if (Size() + count > FLimit) return 0;
        return TMemoryStream::Write(buffer, count);
    }

private:
    int64_t FLimit;
};

TEST(NativeChartFile, BothFormsAndTheirStart) {
    TChart chart;
    chart.SetName("Chart1");
    const std::string binary = Written(chart, true, false);
    // The substr(8, 8) below throws on a string of fewer than 8 bytes, so a shorter result has to
    // end the test here.
    ASSERT_GE(binary.size(), 8u);
    // The length is given because the bytes may hold zeros. In the next check 6 is the length of
    // "TChart" and the zero after it that of an empty name: the chart is called Chart1 but is
    // written without its name.
    EXPECT_EQ(binary.substr(0, 8), std::string("\x60\x30\x57\x01TPF0", 8));
    // No series: the chart's own properties, then two end markers.
    EXPECT_EQ(binary.substr(8, 8), std::string("\x06TChart\x00", 8));
    EXPECT_EQ(binary.substr(binary.size() - 2), std::string("\0\0", 2));

    const std::string text = Written(chart, true, true);
    EXPECT_EQ(text.substr(0, 13), "object TChart");
    EXPECT_EQ(text.substr(text.size() - 3), "end");
    // The search starts at index 1 to pass over the "object" that opens the text; a further hit
    // would be a nested object.
    EXPECT_FALSE(Contains(text.substr(1), "object"));
    // The name left out of the file is still on the chart afterwards.
    EXPECT_EQ(chart.Name(), "Chart1");
}

TEST(NativeChartFile, FileName) {
    const struct {
        const char* given;
        const char* name;
    } cases[] = {{"/tmp/chart", "/tmp/chart.plot"},
                 {"/tmp/chart.txt", "/tmp/chart.txt"},
                 {"/tmp/chart.plot", "/tmp/chart.plot"},
                 {"/tmp/my.folder/chart", "/tmp/my.folder/chart.plot"},
                 {"chart.", "chart."}};
    // ".plot" is added only when the last part of the path has no dot: the dot in my.folder does
    // not count, while the bare dot that ends "chart." does.
    for (const auto& c : cases) EXPECT_EQ(NativeChartFileName(c.given), c.name) << c.given;
}

TEST(NativeChartFile, DataOnlyWhenAsked) {
    TChart chart;
    test::AddLines(chart, {{"Own", {1, 2}}, {"Fed", {}}});
    TChartSeries* own = chart.GetSeries(0);
    TChartSeries* fed = chart.GetSeries(1);
    own->SetName("Own");
    own->SetManualData(true);
    fed->SetName("Fed");
    // Fed has no points typed in but takes them from Own, so it is the series whose points are
    // stored only on request.
    fed->SetDataSource(own);
    ASSERT_FALSE(fed->ManualData());

    const struct {
        bool data;
        int dataProperties;
    } cases[] = {{true, 2}, {false, 0}};
    for (const auto& c : cases) {
        const std::string text = Written(chart, c.data, true);
        int found = 0;
        // Searching on from at + 1 counts each "Data = {" once. The bracket keeps "DataSources =
        // (" out of the count, which is 2 with data (Own and Fed) and 0 without.
        for (size_t at = text.find("Data = {"); at != std::string::npos; at = text.find("Data = {", at + 1)) ++found;
        EXPECT_EQ(found, c.dataProperties) << c.data;
        EXPECT_TRUE(Contains(text, "DataSources = (")) << c.data;
        for (TChartSeries* s : chart.SeriesList()) {
            // A write may set these flags on a series to force or suppress its points; left set,
            // they would change how the series is stored later.
            EXPECT_FALSE(s->ForceSaveData);
            EXPECT_FALSE(s->DoNotSaveData);
        }
    }
    // Outside a native write a series stores its own points only.
    EXPECT_TRUE(SeriesStoresData(*own));
    EXPECT_FALSE(SeriesStoresData(*fed));
}

TEST(NativeChartFile, FailedWriteRestoresNameAndFlags) {
    TChart chart;
    chart.SetName("Chart1");
    test::AddLines(chart, {{"A", std::vector<double>(5000, 1.0)}});
    // A limit of 2 strikes inside the header and the larger ones further on. The 5000 points need
    // more than 5000 bytes, so each limit is met.
    for (int limit : {2, 100, 5000}) {
        TFailingStream stream(limit);
        EXPECT_THROW(WriteNativeChartStream(chart, stream, true, false), EWriteError) << limit;
        EXPECT_EQ(chart.Name(), "Chart1") << limit;
        EXPECT_FALSE(chart.GetSeries(0)->ForceSaveData) << limit;
        EXPECT_FALSE(chart.GetSeries(0)->DoNotSaveData) << limit;
    }
}

TEST(NativeChartFile, ConversionToText) {
    TChart chart;
    const std::string binary = Written(chart, false, false);
    const struct {
        const char* what;
        std::string source;
        std::string expected; // empty: raises
    } cases[] = {
        {"binary", binary, Written(chart, false, true)},
        {"text is copied unchanged", "object TChart\r\nend", "object TChart\r\nend"},
        {"lower-case text too", "o", "o"},
        {"anything else", "TPF0", ""},
        {"nothing", "", ""},
    };
    for (const auto& c : cases) {
        TMemoryStream source(std::vector<uint8_t>(c.source.begin(), c.source.end()));
        TMemoryStream target;
        // An empty expectation stands for a refusal, and the message must match in full; reaching
        // ADD_FAILURE means that nothing was raised.
        if (c.expected.empty()) {
            try {
                ConvertNativeToText(source, target);
                ADD_FAILURE() << c.what;
            } catch (const ChartException& e) {
                EXPECT_STREQ(e.what(), "Wrong *.plot file format") << c.what;
            }
            continue;
        }
        ConvertNativeToText(source, target);
        EXPECT_EQ(Text(target), c.expected) << c.what;
    }
}

TEST(NativeChartFile, ThreeSeriesSurviveARoundTrip) {
    TChart chart;
    chart.Title().Text().SetLines({"Three", "series"});
    chart.Legend().SetVisible(false);
    // The middle label is empty and the last position is 7 rather than 2, so labels and positions
    // replaced by defaults would show.
    test::AddLines(chart, {{"Line", {1, 2.5, -3}, {"a", "", "c"}, {0, 1, 7}}});
    auto* bars = new TBarSeries(&chart);
    bars->SetParentChart(&chart);
    bars->SetTitle("Bars");
    bars->SetSeriesColor(clNavy);
    // This point has a colour of its own, which the file has to keep beside the navy of the
    // series.
    bars->AddXYPoint(0, 4, {}, clRed);
    auto* horizontal = new THorizBarSeries(&chart);
    horizontal->SetParentChart(&chart);
    horizontal->SetTitle("Sideways");
    horizontal->AddXYPoint(5, 0);
    horizontal->AddXYPoint(6, 1);
    for (TChartSeries* s : chart.SeriesList()) s->SetManualData(true);
    chart.GetSeries(0)->SetIdentifier("first");

    const std::string binary = Written(chart, true, false);
    TMemoryStream stream(std::vector<uint8_t>(binary.begin(), binary.end()));
    TChart copy;
    ReadNativeChartStream(stream, copy);
    ASSERT_EQ(copy.SeriesCount(), 3);
    EXPECT_EQ(copy.GetSeries(1)->ClassName(), "TBarSeries");
    // The second sideways bar was added as (6, 1), so its X value is 6.
    EXPECT_EQ(copy.GetSeries(2)->GetXValue(1), 6);
    EXPECT_EQ(copy.GetSeries(0)->Labels().GetLabel(2), "c");
    EXPECT_EQ(copy.Title().Text().Lines(), (std::vector<std::string>{"Three", "series"}));
    EXPECT_FALSE(copy.Legend().Visible());
    // Written again, the copy gives the same bytes.
    EXPECT_EQ(Written(copy, true, false), binary);
    EXPECT_EQ(Written(copy, true, true), Written(chart, true, true));
}

TEST(NativeChartFile, BrokenStreamsRaiseReadErrors) {
    TChart chart;
    test::AddLines(chart, {{"A", {1, 2}, {"x", "y"}}});
    chart.GetSeries(0)->SetManualData(true);
    const std::string good = Written(chart, true, false);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut short", good.substr(0, good.size() - 7)},
        {"an unknown class", [&] {
             std::string b = good;
             // The false name has 11 letters like TLineSeries, so the length stored before it
             // still fits and only the class is unknown. "Tiddl" replaces "Title" in the same way
             // with 5.
             b.replace(b.find("TLineSeries"), 11, "TNoSuchXxxx");
             return b;
         }()},
        {"an unknown property", [&] {
             std::string b = good;
             b.replace(b.find("Title"), 5, "Tiddl");
             return b;
         }()},
    };
    for (const auto& c : cases) {
        TMemoryStream stream(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
        TChart copy;
        EXPECT_THROW(ReadNativeChartStream(stream, copy), EReadError) << c.what;
    }
}

// The workbench opens files of anyone: every cut and every changed byte of
// a saved chart, binary or text, is read or refused with an error, never
// more (the sanitizers watch the reads).
TEST(NativeChartFile, DamagedStreamsAreReadOrRefused) {
    TChart chart;
    test::AddLines(chart, {{"A", {1, 2, 3}, {"x", "y", "z"}}, {"B", {4, 5}}});
    for (TChartSeries* s : chart.SeriesList()) s->SetManualData(true);
    for (const bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "binary");
        const std::string good = Written(chart, true, text);
        std::vector<std::string> damaged;
        // Cuts are taken 11 bytes apart, beginning with the empty stream; changed bytes are 5
        // apart.
        for (size_t n = 0; n < good.size(); n += 11) damaged.push_back(good.substr(0, n));
        for (size_t at = 0; at < good.size(); at += 5)
            for (const uint8_t flip : {uint8_t(0xFF), uint8_t(0x01)}) {
                std::string b = good;
                // 0xFF turns over all eight bits and 0x01 just the lowest: 'A' (0x41) becomes 0xBE
                // or 0x40. One gives a wild value, the other a near miss.
                b[at] = char(uint8_t(b[at]) ^ flip);
                damaged.push_back(b);
            }
        int refused = 0;
        for (const std::string& bytes : damaged) {
            TMemoryStream stream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
            TChart copy;
            try {
                // Reading without an error is allowed too, since a changed byte inside a number
                // often leaves another valid number.
                ReadNativeChartStream(stream, copy);
            } catch (const std::exception& e) {
                EXPECT_NE(std::string(e.what()), "") << "a refusal says why";
                ++refused;
            }
        }
        // Guards against a reader that takes anything: of 400 damaged streams, more than 100 must
        // be refused.
        EXPECT_GT(refused, int(damaged.size()) / 4);
    }
}

TEST(NativeChartFile, SavingToFiles) {
    TChart chart;
    test::AddLines(chart, {{"A", {1}}});
    const std::string base = test::OutputPath("native-save");
    // A file left by an earlier run would otherwise pass for one written now.
    QFile::remove(QString::fromStdString(base + ".plot"));
    SaveNativeChartFile(chart, base, true, false);
    QFile saved(QString::fromStdString(base + ".plot"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.read(8), QByteArray("\x60\x30\x57\x01TPF0", 8));

    // A folder that does not exist: a clear error and no file.
    const std::string missing = test::OutputPath("no-such-folder/chart.plot");
    try {
        SaveNativeChartFile(chart, missing, true, false);
        ADD_FAILURE();
    } catch (const EStreamError& e) {
        EXPECT_TRUE(Contains(e.what(), "Cannot create file")) << e.what();
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(missing)));
}

TEST(NativeChartFile, HistogramGreenLineStoresItsPointColours) {
    TChart chart;
    const THistogramSeries hs = SetupHistogramChart(chart);
    TPxHistogram table{};
    for (int i = 0; i < 256; ++i) table[size_t(i)] = {i, i, i, i};
    RedrawHist(chart, hs, table, THistogramStyle::Lines, {});
    const std::vector<uint8_t> bytes = PointDataBytes(*hs.Lines[1]);
    ASSERT_EQ(hs.Lines[1]->Title(), "Green");
    EXPECT_EQ(bytes[0], 0x02);
    // The data is 5 bytes followed by 12 for each of the 256 points, 3077 in all. The first point
    // fills bytes 5 to 16, and its last four, from 13 on, hold the colour 0x008000 with the low
    // byte first.
    ASSERT_EQ(bytes.size(), 5u + 256 * 12);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 13, bytes.begin() + 17), (std::vector<uint8_t>{0, 0x80, 0, 0}));
}

} // namespace nativefile_test
