// Series data exports: delimited text, XML, HTML and the Excel worksheet,
// as golden output (the worksheet's numbers also against the series'
// values), and each file read back by an outside tool.
#include "app/windows/histogramchart.h"
#include "chart/base/chartmessages.h"
#include "chart/series/seriesstream.h"
#include "chart/types/bubble.h"
#include "chart/types/pie.h"
#include "chartedit/export/exporttest.h"
#include "chartedit/export/seriesdata.h"
#include "platform/formatfloat.h"
#include "platform/numtext.h"
#include "platform/streams.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>

namespace seriesdata_test {
using namespace sx;
using test::SeriesRow;

// Two lower-case digits for each byte with a space between bytes, so the bytes 9 and 255 give "09
// ff". Iterating as unsigned char matters: a negative char would shift to a negative index into
// digits.
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (unsigned char b : bytes) {
        if (!s.empty()) s += ' ';
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// What an exporter is to write. The cases name just the fields they change, and designated
// initializers must keep the order declared here, so a new field has to be placed with the
// existing cases in mind.
struct Options {
    bool header = true, index = false, labels = true, colours = false;
    int series = -1; // -1: all
};

// Builds the exporter of type T and copies the options into its flags. A negative series number
// passes a null series, which stands for the whole chart. The exporter gets the chart's address
// and reads it when AsString or SaveToFile runs, so the chart has to be alive until then.
template <class T> std::unique_ptr<T> Make(TChart& chart, const Options& o) {
    auto e = std::make_unique<T>(&chart, o.series < 0 ? nullptr : chart.GetSeries(o.series));
    e->WithHeader = o.header;
    e->WithIndex = o.index;
    e->WithLabels = o.labels;
    e->WithColors = o.colours;
    return e;
}

// Each expected text ends with an empty line after the last row. Columns appear only when there is
// something to put in them: the X column comes with the positions 0 and 5, while asking for
// colours adds nothing to a series that has no point colours of its own. In the row ",,5" the
// first field is the missing label, the second the missing value of A, and 5 belongs to B.
TEST(SeriesDataExport, DelimitedText) {
    const struct {
        const char* what;
        std::vector<SeriesRow> rows;
        Options options;
        char delimiter;
        std::string expected;
    } cases[] = {
        {"labels and a title", {{"S", {1, 2.5}, {"a", "b"}}}, {}, '\t', "Text\tS\r\na\t1\r\nb\t2.5\r\n\r\n"},
        {"no header", {{"S", {1, 2.5}, {"a", "b"}}}, {.header = false}, '\t', "a\t1\r\nb\t2.5\r\n\r\n"},
        {"labels left out", {{"S", {1}, {"a"}}}, {.labels = false}, '\t', "S\r\n1\r\n\r\n"},
        {"index, positions and colours", {{"S", {7, 8}, {}, {0, 5}}}, {.index = true, .colours = true, .series = 0},
         ';', "Index;X;S\r\n0;0;7\r\n1;5;8\r\n\r\n"},
        {"unequal series keep every delimiter", {{"A", {1, 2, 3}, {"p", "q", "r"}}, {"B", {4}}}, {}, ',',
         "Text,A,B\r\np,1,4\r\nq,2,\r\nr,3,\r\n\r\n"},
        {"a shorter first series leaves its label field", {{"A", {1}, {"p", "q"}}, {"B", {4, 5}}}, {}, ',',
         "Text,A,B\r\np,1,4\r\n,,5\r\n\r\n"},
        {"an empty first label keeps its delimiter", {{"S", {1, 2}, {"", "b"}}}, {.header = false}, ' ',
         " 1\r\nb 2\r\n\r\n"},
        {"fields with the delimiter, quotes or line breaks are quoted",
         {{"S,T", {1, 2, 3}, {"x,y", "say \"hi\"", "two\rlines"}}}, {}, ',',
         "Text,\"S,T\"\r\n\"x,y\",1\r\n\"say \"\"hi\"\"\",2\r\n\"two\rlines\",3\r\n\r\n"},
    };
    for (const auto& c : cases) {
        TChart chart;
        test::AddLines(chart, c.rows);
        auto e = Make<TSeriesDataText>(chart, c.options);
        // Set after Make, since the delimiter is not one of the shared options.
        e->Delimiter = c.delimiter;
        EXPECT_EQ(e->AsString(), c.expected) << c.what;
    }
}

// With a decimal comma 1.5 becomes 1,5, which holds the delimiter and so has to be quoted to
// remain one field; 2 has no comma and stays bare.
TEST(SeriesDataExport, DecimalCommaIsQuotedWithTheCommaDelimiter) {
    ScopedDecimalSeparator comma(',');
    TChart chart;
    test::AddLines(chart, {{"S", {1.5, 2}}});
    auto e = Make<TSeriesDataText>(chart, {.header = false});
    e->Delimiter = ',';
    EXPECT_EQ(e->AsString(), "\"1,5\"\r\n2\r\n\r\n");
}

// FloatToStr is the reference here: every number in the text must come out just as that function
// writes it, under either decimal separator.
TEST(SeriesDataExport, NumbersAreTheGeneralFormat) {
    // Edge values for rounding and for the choice of notation: sixteen-digit integers ending in 5,
    // neighbours of powers of ten such as 1e15 and 1e-5, and the largest and smallest positive
    // doubles.
    std::vector<double> values = {1234567890123445,  1234567890123455, 999999999999999.5, 1e15,   99999999999999.95,
                                  0.00001,           0.000099999999999999995, 1e-5 * 0.99999999999999994,
                                  -2.5e-300,         1.7976931348623157e308, 4.9e-324, 0.1 + 0.2, 123456.789,
                                  -0.000123456789012345678, 1, 1e14, 1e16};
    // A fixed seed gives the same engine sequence on each run, so a failure can be repeated.
    std::mt19937_64 random(5);
    for (int i = 0; i < 20000; ++i) {
        // Drawn in a statement of its own, which fixes the order of the two draws; as arguments of
        // one call they could be evaluated either way round.
        const double mantissa = std::uniform_real_distribution<double>(-10, 10)(random);
        // Scaling by a power of two from -80 to 80 spreads the magnitudes widely, up to about
        // 1.2e25, where a plain uniform range would give mostly large numbers.
        values.push_back(std::ldexp(mantissa, std::uniform_int_distribution<int>(-80, 80)(random)));
    }
    for (char separator : {'.', ','}) {
        ScopedDecimalSeparator scoped(separator);
        TChart chart;
        test::AddLines(chart, {{"S", values}});
        auto e = Make<TSeriesDataText>(chart, {.header = false});
        // A tab never occurs in a number, so no field is quoted even when the decimal separator is
        // a comma.
        e->Delimiter = '\t';
        // Built while the scoped separator is in force, so that the expected text and the exporter
        // work under the same setting.
        std::string expected;
        for (double v : values) expected += FloatToStr(v) + "\r\n";
        EXPECT_EQ(e->AsString(), expected + "\r\n") << separator;
    }
}

// Exporting one series gives a bare series element, while exporting all of them wraps the elements
// in a chart element, even if the chart has just one. Leaving out the index keeps its space, hence
// the two spaces in "<point  text". In the HTML table the shorter series gets empty cells: rows 4
// and 5 hold nothing for A, and 7 and 8 for B.
TEST(SeriesDataExport, XmlAndHtml) {
    const std::vector<SeriesRow> one = {{"S", {1, 2.5}, {"a", "b"}}};
    const std::vector<SeriesRow> two = {{"A", {1, 2, 3}}, {"B", {4, 5, 6, 7, 8}}};
    // The opening shared by the XML cases of the series with two points; the count attribute has
    // to agree with the points that follow.
    const std::string series =
        "<series title=\"S\" type=\"Line\" color=\"#FF0000\">\r\n<points count=\"2\">\r\n";
    const struct {
        const char* what;
        std::vector<SeriesRow> rows;
        Options options;
        bool xml;
        std::string expected;
    } cases[] = {
        {"XML with the index", one, {.index = true, .series = 0}, true,
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n" + series +
             "<point index=\"0\" text=\"a\" Y=\"1\"/>\r\n<point index=\"1\" text=\"b\" Y=\"2.5\"/>\r\n"
             "</points>\r\n</series>\r\n\r\n"},
        {"XML without the index or declaration", one, {.header = false, .series = 0}, true,
         series + "<point  text=\"a\" Y=\"1\"/>\r\n<point  text=\"b\" Y=\"2.5\"/>\r\n</points>\r\n</series>\r\n\r\n"},
        {"XML of every series", {{"S", {1}}}, {.header = false, .labels = false}, true,
         "<chart>\r\n<series title=\"S\" type=\"Line\" color=\"#FF0000\">\r\n<points count=\"1\">\r\n"
         "<point  Y=\"1\"/>\r\n</points>\r\n</series>\r\n\r\n</chart>"},
        {"HTML of 3 and 5 points", two, {}, false,
         "<table border=\"1\">\r\n<tr><td>A</td><td>B</td></tr>\r\n"
         "<tr><td>1</td><td>4</td></tr>\r\n<tr><td>2</td><td>5</td></tr>\r\n<tr><td>3</td><td>6</td></tr>\r\n"
         "<tr><td></td><td>7</td></tr>\r\n<tr><td></td><td>8</td></tr>\r\n\r\n</table>"},
        {"HTML with index and labels", {{"S<1>", {1}, {"a&b"}}}, {.index = true}, false,
         "<table border=\"1\">\r\n<tr><td>Index</td><td>Text</td><td>S&lt;1&gt;</td></tr>\r\n"
         "<tr><td>0</td><td>a&amp;b</td><td>1</td></tr>\r\n\r\n</table>"},
    };
    for (const auto& c : cases) {
        TChart chart;
        test::AddLines(chart, c.rows);
        // The series element carries the colour, so it is fixed here instead of depending on the
        // chart's default colours.
        for (TChartSeries* s : chart.SeriesList()) s->SetSeriesColor(clRed);
        // AsString is called inside each branch because the two exporters are of different types;
        // only their strings can be the two results of one conditional.
        const std::string text = c.xml ? Make<TSeriesDataXML>(chart, c.options)->AsString()
                                       : Make<TSeriesDataHTML>(chart, c.options)->AsString();
        EXPECT_EQ(text, c.expected) << c.what;
    }
}

// The labels of every point element as a parser reads them, in order.
std::vector<std::string> LabelsReadBack(const std::string& xml, std::string& error) {
    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    std::vector<std::string> labels;
    // The reader also counts as being at its end after an error, so malformed input ends the loop
    // and the labels found up to then are returned.
    while (!reader.atEnd()) {
        // A point without a text attribute adds an empty string, so the list still has one entry
        // for each point read.
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("point"))
            labels.push_back(reader.attributes().value("text").toString().toStdString());
    }
    // Written only on failure; the caller has to pass in an empty string to be able to tell
    // success.
    if (reader.hasError()) error = reader.errorString().toStdString();
    return labels;
}

// Labels must survive a real parser, apart from characters XML does not allow, which are dropped:
// \x01 and U+FFFF go, while \x7F stays. Line breaks and tabs are the delicate part, since a parser
// turns them into spaces when they stand raw in an attribute; they read back unchanged only if
// written as character references.
TEST(SeriesDataExport, XmlIsWellFormedAndItsLabelsReadBack) {
    const struct {
        const char* what;
        std::vector<SeriesRow> rows;
        std::vector<std::string> expected; // the labels read back, in order
    } cases[] = {
        {"control characters are left out",
         {{"Ti\x0Btle\x01", {1, 2, 3}, {"a\x01" "b", "\x07", "x\x1Fy\x7F"}}},
         {"ab", "", "xy\x7F"}},
        {"line breaks and tabs", {{"two\rlines", {1, 2, 3}, {"two\rlines", "a\nb\r\n", "\ttab\t"}}},
         {"two\rlines", "a\nb\r\n", "\ttab\t"}},
        {"markup characters and quotes", {{"<\"q\">", {1, 2}, {"Tom & <Jerry>", "\"x\" 'y' &amp;"}}},
         {"Tom & <Jerry>", "\"x\" 'y' &amp;"}},
        {"characters beyond the file's encoding",
         {{"\xE2\x82\xAC", {1, 2}, {"\xC3\xA9\xE4\xB8\xAD", "\xF0\x9F\x98\x80 \xEF\xBF\xBF!"}}},
         {"\xC3\xA9\xE4\xB8\xAD", "\xF0\x9F\x98\x80 !"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TChart chart;
        test::AddLines(chart, c.rows);
        // The first set has the declaration and its encoding, the second has neither, and a parser
        // then assumes UTF-8. The same labels must read back both ways.
        for (const Options& o : {Options{.index = true}, Options{.header = false, .colours = true}}) {
            const std::string xml = Make<TSeriesDataXML>(chart, o)->AsString();
            std::string error;
            // This call also fills error, so it has to come before the check on the next line.
            EXPECT_EQ(LabelsReadBack(xml, error), c.expected) << xml;
            EXPECT_EQ(error, "");
            const std::string path = test::OutputPath("export-wellformed.xml");
            // The saved file is checked by a second parser, so the result does not hang on what
            // Qt's reader tolerates.
            Make<TSeriesDataXML>(chart, o)->SaveToFile(path);
            const test::ToolResult r = test::RunTool("xmllint", {"--noout", QString::fromStdString(path)});
            EXPECT_EQ(r.ExitCode, 0) << r.Output;
        }
    }
}

// Three series in one chart: a line whose positions bring in the X values, a pie whose X list has
// no name, and a line whose list names need changing before they can serve as attributes.
TEST(SeriesDataExport, XmlGivesNoAttributeToAListWithoutAName) {
    TChart chart;
    test::AddLines(chart, {{"Line", {1, 2}, {}, {0, 5}}});
    RegisterStandardSeries();
    auto* pie = new TPieSeries(&chart);
    pie->SetParentChart(&chart);
    pie->SetTitle("Pie");
    pie->AddXYPoint(0, 10, "a");
    // The test depends on this: with a name here, the pie's X value would be written and the
    // search for its point below would fail.
    ASSERT_EQ(pie->XValues().Name(), "");
    auto* named = new TLineSeries(&chart);
    named->SetParentChart(&chart);
    named->SetTitle("Named");
    named->AddXYPoint(0, 4);
    // "1st value" begins with a digit and holds a space, so it turns into _1st_value. That is
    // already the name of the Y list, and the two values of one point would collide.
    named->XValues().SetName("1st value");
    named->YValues().SetName("_1st_value");
    // Labels are off, so the pie's "a" does not appear among the attributes searched for.
    const std::string xml = Make<TSeriesDataXML>(chart, {.header = false, .labels = false})->AsString();
    EXPECT_NE(xml.find("<point  Pie=\"10\"/>"), std::string::npos) << xml;
    // A name no attribute may bear is made one; a name taken gets a number.
    EXPECT_NE(xml.find("<point  _1st_value=\"0\" _1st_value_2=\"4\"/>"), std::string::npos) << xml;
    std::string error;
    LabelsReadBack(xml, error);
    EXPECT_EQ(error, "");
}

// An element may not have the same attribute twice, so a value list whose name is already in use
// gets the next free number. With X named text_2 and Y named text, the label holds text and X
// holds text_2, which leaves text_3 for Y.
TEST(SeriesDataExport, XmlListsNamedAsAPointsOwnAttributesKeepTheirValues) {
    const struct {
        const char* x;
        const char* y;
        const char* xAttribute; // where a reader finds the values
        const char* yAttribute;
    } cases[] = {
        {"index", "text", "index_2", "text_2"},
        {"color", "color", "color_2", "color_3"},
        {"V", "V", "V", "V_2"},
        {"text_2", "text", "text_2", "text_3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.x) + " and " + c.y);
        TChart chart;
        test::AddLines(chart, {{"S", {1.5, 2.5}, {"a", "b"}, {0, 5}}});
        chart.GetSeries(0)->XValues().SetName(c.x);
        chart.GetSeries(0)->YValues().SetName(c.y);
        chart.GetSeries(0)->SetPointColor(0, TColor(0x123456)); // so the colours are written
        const std::string path = test::OutputPath("export-clashing-names.xml");
        Make<TSeriesDataXML>(chart, {.index = true, .colours = true, .series = 0})->SaveToFile(path);
        // XPath counts from 1, so point[2] is the second point: index 1, label b, X 5 and Y 2.5.
        // The count of attributes shows that nothing was lost or added.
        const QString query = QString("concat(count(//point[2]/@*), ' ', //point[2]/@index, ' ', //point[2]/@text, ' ', "
                                      "//point[2]/@%1, ' ', //point[2]/@%2)")
                                  .arg(c.xAttribute, c.yAttribute);
        const test::ToolResult r = test::RunTool("xmllint", {"--xpath", query, QString::fromStdString(path)});
        EXPECT_EQ(r.ExitCode, 0) << r.Output;
        // The point's index, label and colour, then both values.
        EXPECT_EQ(r.Output.substr(0, r.Output.find_last_not_of('\n') + 1), "5 1 b 5 2.5");
    }
}

// A TColor keeps red in its lowest byte, the reverse of the HTML order: 0x123456 has red 56, green
// 34 and blue 12.
TEST(SeriesDataExport, ColorToHtml) {
    const struct {
        TColor colour;
        const char* text;
    } cases[] = {{clRed, "#FF0000"}, {clLime, "#00FF00"}, {clNavy, "#000080"}, {TColor(0x123456), "#563412"}};
    for (const auto& c : cases) EXPECT_EQ(ColorToHtml(c.colour), c.text);
}

// Every record is a 16-bit type and a 16-bit length, low byte first, then that many bytes. The
// first case adds up as 12 for the opening record, 14 for the sheet's extent, 13 for the header
// cell, 19 for each of two numbers and 4 for the closing record: 81.
TEST(SeriesDataExport, Worksheet) {
    const std::string bof = "09 08 08 00 00 00 10 00 00 00 00 00";
    const std::string eof = "0a 00 00 00";
    const struct {
        const char* what;
        std::vector<SeriesRow> rows;
        Options options;
        std::function<void(TChart&)> change;
        std::string hex;
    } cases[] = {
        {"header Y and two numbers (81 bytes)", {{"S", {1.5, 2.0}}}, {}, {},
         bof + " 00 02 0a 00 00 00 03 00 00 00 01 00 00 00" + " 04 00 09 00 00 00 00 00 00 00 00 01 59" +
             " 03 00 0f 00 01 00 00 00 00 00 00 00 00 00 00 00 00 f8 3f" +
             " 03 00 0f 00 02 00 00 00 00 00 00 00 00 00 00 00 00 00 40 " + eof},
        {"a null point gives blank cells", {{"S", {1.5}}}, {.header = false},
         [](TChart& c) { c.GetSeries(0)->SetPointColor(0, clNone); },
         bof + " 00 02 0a 00 00 00 01 00 00 00 01 00 00 00" + " 01 00 07 00 00 00 00 00 00 00 00 " + eof},
        {"index numbers and a label", {{"S", {4}, {"a"}}}, {.header = false, .index = true}, {},
         bof + " 00 02 0a 00 00 00 01 00 00 00 03 00 00 00" +
             " 03 00 0f 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" +
             " 04 00 09 00 00 00 01 00 00 00 00 01 61" +
             " 03 00 0f 00 00 00 02 00 00 00 00 00 00 00 00 00 00 10 40 " + eof},
    };
    for (const auto& c : cases) {
        TChart chart;
        test::AddLines(chart, c.rows);
        // Most cases have no change, and calling an empty std::function would throw.
        if (c.change) c.change(chart);
        EXPECT_EQ(Hex(Make<TSeriesDataXLS>(chart, c.options)->AsString()), c.hex) << c.what;
    }
}

// The data cells a worksheet should hold, built from the series' own
// values and asked point by point whether it is null.
std::string SheetCells(TChart& chart, bool index, bool x, int firstRow) {
    // Appends one cell: a four-byte record head, then row, column and three zero bytes, then the
    // eight bytes of the number if there is one. A number therefore takes 19 bytes and a blank
    // cell 11. The double is copied as it lies in memory, which matches the file on a
    // little-endian machine.
    auto record = [](std::string& out, uint16_t type, int row, int col, const double* value) {
        const uint16_t length = value ? 15 : 7;
        const uint8_t head[] = {uint8_t(type), uint8_t(type >> 8), uint8_t(length), uint8_t(length >> 8),
                                uint8_t(row),  uint8_t(row >> 8),  uint8_t(col),    uint8_t(col >> 8), 0, 0, 0};
        out.append(reinterpret_cast<const char*>(head), sizeof head);
        if (value) out.append(reinterpret_cast<const char*>(value), 8);
    };
    int rows = 0;
    for (TChartSeries* s : chart.SeriesList()) rows = std::max(rows, s->GetPointCount());
    std::string want;
    for (int i = 0; i < rows; ++i) {
        const int row = firstRow + i;
        int col = 0;
        // The index counts points, not sheet rows, so it begins at 0 even when a header moves the
        // cells down by one.
        const double at = i;
        if (index) record(want, 3, row, col++, &at);
        for (TChartSeries* s : chart.SeriesList()) {
            const TChartValueLists& lists = s->ValuesList();
            // A series that has run out of points still fills its columns with blanks, otherwise
            // the series to its right would slide over. List 0 takes part only when X values are
            // exported.
            if (i >= s->GetPointCount()) {
                for (int l = x ? 0 : 1; l < lists.Count(); ++l) record(want, 1, row, col++, nullptr);
                continue;
            }
            const double px = s->NotMandatoryValueList().Value(i), py = s->MandatoryValueList().Value(i);
            if (x) record(want, 3, row, col++, &px);
            // A null point keeps its X value and loses Y and the lists after it. The number of
            // cells is the same as for a normal point, so col stays in step.
            if (s->IsNullPoint(i)) {
                for (int l = 1; l < lists.Count(); ++l) record(want, 1, row, col++, nullptr);
                continue;
            }
            record(want, 3, row, col++, &py);
            // Lists from 2 on are the extra ones, such as the third list of a bubble series.
            for (int l = 2; l < lists.Count(); ++l) {
                const double v = lists[l].Value(i);
                record(want, 3, row, col++, &v);
            }
        }
    }
    return want;
}

// The worksheet's numeric cells against cells built from the series' own
// values: series of unequal lengths, null points, X values, a third value
// list, with and without the index column.
TEST(SeriesDataExport, WorksheetNumbersMatchTheSeriesValues) {
    // Every path of SheetCells is used: A has a null point at 2, B ends after two of the five
    // rows, and the bubble series has a null point at 1 and no fifth point.
    TChart chart;
    test::AddLines(chart, {{"A", {1.5, -2, 3.25, 4, 5}, {}, {0.5, 1, 7, 9, 11}}, {"B", {10, 20}}});
    chart.GetSeries(0)->SetPointColor(2, clNone);
    auto* bubble = new TBubbleSeries(&chart);
    bubble->SetParentChart(&chart);
    for (int i = 0; i < 4; ++i) bubble->AddBubblePoint(i, 100 + i, 0.25 * i);
    bubble->SetPointColor(1, clNone);
    for (bool index : {false, true}) {
        auto e = Make<TSeriesDataXLS>(chart, {.header = false, .index = index});
        const std::string bytes = e->AsString();
        const std::string want = SheetCells(chart, index, e->Columns & sdXValues, 0);
        // The expected cells follow the exporter's own choice about X values, so that choice needs
        // a check of its own.
        EXPECT_TRUE(e->Columns & sdXValues);
        // 26 bytes come before the cells, 12 of the opening record and 14 of the extent, and 4
        // close the sheet. Without the index there are 23 numbers and 12 blanks, 437 + 132 = 569
        // bytes, so 599 in all. It is an assertion because substr below relies on the size.
        ASSERT_EQ(bytes.size(), 26 + want.size() + 4) << index;
        EXPECT_EQ(Hex(bytes.substr(26, want.size())), Hex(want)) << index;
    }
}

// Series without a colour list have their null points decided once, not
// per cell: the same charts whose series carry a colour list (nothing
// changed in what they show) must give the same bytes, and both the cells
// built point by point.
TEST(SeriesDataExport, WorksheetCellsWithoutAColourListMatchCellByCell) {
    auto bubble = [](TChart& chart, int points) {
        auto* b = new TBubbleSeries(&chart);
        b->SetParentChart(&chart);
        for (int i = 0; i < points; ++i) b->AddBubblePoint(i, 100 + i, 0.5 * i);
    };
    const struct {
        const char* what;
        std::vector<SeriesRow> rows;
        Options options;
        std::function<void(TChart&)> change;
    } cases[] = {
        {"one column of numbers", {{"S", {1.5, -2, 3.25}}}, {.header = false}, {}},
        {"one column below a header", {{"S", {1.5, -2, 3.25}}}, {}, {}},
        {"the index column", {{"S", {1.5, -2}}}, {.header = false, .index = true}, {}},
        {"X values and a shorter second series", {{"A", {1, 2, 3, 4}, {}, {0.5, 1, 7, 9}}, {"B", {10, 20}}},
         {.index = true}, {}},
        {"a third value list beside a longer line", {{"A", {1, 2, 3, 4, 5}}}, {.header = false},
         [&](TChart& c) { bubble(c, 3); }},
        {"a series whose colour is none: every point null", {{"A", {1, 2, 3}}, {"B", {4, 5, 6}, {}, {0, 3, 4}}},
         {.header = false, .index = true}, [](TChart& c) { c.GetSeries(1)->SetSeriesColor(clNone); }},
        {"colours from the palette", {{"A", {1, 2, 3}}}, {.header = false},
         [](TChart& c) { c.GetSeries(0)->SetColorEachPoint(true); }},
        {"an empty series first", {{"A", {}}, {"B", {1, 2}}}, {.header = false}, {}},
    };
    for (const auto& c : cases) {
        TChart bare, listed;
        // Both charts get the same data and the same change, so the colour list added afterwards
        // is the only difference between them.
        for (TChart* chart : {&bare, &listed}) {
            test::AddLines(*chart, c.rows);
            if (c.change) c.change(*chart);
        }
        for (TChartSeries* s : listed.SeriesList()) {
            // Giving a point the colour it already shows creates the colour list without changing
            // the picture. An empty series has no point to set and stays without a list.
            if (s->GetPointCount() > 0) s->SetPointColor(0, s->PointColor(0));
            ASSERT_EQ(s->HasColorList(), s->GetPointCount() > 0) << c.what;
        }
        // If a case's change created a colour list by itself, both charts would take the same way
        // through the exporter and the comparison would prove nothing.
        for (TChartSeries* s : bare.SeriesList()) ASSERT_FALSE(s->HasColorList()) << c.what;
        auto e = Make<TSeriesDataXLS>(bare, c.options);
        const std::string bytes = e->AsString();
        EXPECT_EQ(Hex(bytes), Hex(Make<TSeriesDataXLS>(listed, c.options)->AsString())) << c.what;
        const std::string want =
            SheetCells(bare, c.options.index, e->Columns & sdXValues, c.options.header ? 1 : 0);
        // Guards the subtraction below, which is unsigned and would wrap on a file that is too
        // short.
        ASSERT_GE(bytes.size(), want.size() + 4) << c.what;
        // The cells are located from the end, just before the four closing bytes, because the
        // header cells in front of them vary in length.
        EXPECT_EQ(Hex(bytes.substr(bytes.size() - 4 - want.size(), want.size())), Hex(want)) << c.what;
    }
}

// A cell record has two bytes for its row, so 70000 rows cannot be numbered. The export has to
// fail before it opens the target for writing, or the old content would already be gone.
TEST(SeriesDataExport, TooManyRowsLeaveAnExistingFileAlone) {
    const std::string path = test::OutputPath("export-too-many-rows.xls");
    {
        // The inner block closes the file, so "old" is on disk and the handle released before the
        // export tries the same path.
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    TChart chart;
    auto* s = new TLineSeries(&chart);
    s->SetParentChart(&chart);
    for (int i = 0; i < 70000; ++i) s->AddXYPoint(i, i);
    auto e = Make<TSeriesDataXLS>(chart, {});
    EXPECT_THROW(e->SaveToFile(path), ChartException);
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), "old");
}

TEST(SeriesDataExport, OutsideToolsReadTheFiles) {
    // The histogram chart: eight series, the line quartet filled.
    TChart histogram;
    const THistogramSeries hs = SetupHistogramChart(histogram);
    TPxHistogram table{};
    // Four different multiples of i, so the filled lines have distinct values; 256 points and a
    // header make the 257 rows expected below.
    for (int i = 0; i < 256; ++i) table[size_t(i)] = {i, 2 * i, 3 * i, 4 * i};
    RedrawHist(histogram, hs, table, THistogramStyle::Lines, {});
    TChart small;
    test::AddLines(small, {{"S", {1.5, 2.0}}});
    TChart awkward;
    test::AddLines(awkward, {{"Tom & <Jerry> \"x\" \xE2\x82\xAC \xC3\xA9", {1, 2}, {"a,b", "\xE4\xB8\xAD & <"}},
                             {"B", {3}, {}}});

    // Prints the number of sheets, the rows and columns, the first row and the last cell; for the
    // small chart that is one sheet of three rows and one column, ending in 2.0.
    const std::string xlrd =
        "import sys, xlrd\n"
        "b = xlrd.open_workbook(sys.argv[1], encoding_override='cp1252')\n"
        "s = b.sheet_by_index(0)\n"
        "print(b.nsheets, s.nrows, s.ncols, [c.value for c in s.row(0)], s.cell_value(s.nrows - 1, s.ncols - 1))\n";
    // newline='' leaves line breaks to the csv module, as quoted fields need. The empty closing
    // line is read as an empty row and filtered out. What remains must be three rows of three
    // fields, with the label "a,b" whole in the first data row.
    const std::string csv =
        "import sys, csv\n"
        "rows = list(csv.reader(open(sys.argv[1], newline='')))\n"
        "rows = [r for r in rows if r]\n"
        "print(len(rows), sorted(set(len(r) for r in rows)), rows[1][0])\n";
    // The factory returns the base class pointer, so one table can hold all exporter types. The
    // charts are held by address and have to outlive the table.
    const struct {
        const char* what;
        TChart* chart;
        std::function<std::unique_ptr<TSeriesData>(TChart&)> make;
        const char* file;
        QString program;
        QStringList arguments;
        std::string expected; // the tool's output must contain it
    } cases[] = {
        {"the 81-byte worksheet", &small, [](TChart& c) { return Make<TSeriesDataXLS>(c, {}); }, "small.xls",
         test::Python(), {"-c", QString::fromStdString(xlrd)}, "1 3 1 ['Y'] 2.0"},
        {"the histogram's lines with header and index", &histogram,
         [](TChart& c) { return Make<TSeriesDataXLS>(c, {.index = true, .colours = true}); }, "histogram.xls",
         test::Python(), {"-c", QString::fromStdString(xlrd)}, "1 257 "},
        {"XML with & and < in title and labels", &awkward,
         [](TChart& c) { return Make<TSeriesDataXML>(c, {.index = true}); }, "awkward.xml", "xmllint",
         {"--noout"}, ""},
        {"XML without its declaration", &awkward,
         [](TChart& c) { return Make<TSeriesDataXML>(c, {.header = false}); }, "awkward-plain.xml", "xmllint",
         {"--noout"}, ""},
        {"HTML", &awkward, [](TChart& c) { return Make<TSeriesDataHTML>(c, {.index = true}); }, "awkward.htm",
         "xmllint", {"--html", "--noout"}, ""},
        {"comma text whose labels hold commas", &awkward,
         [](TChart& c) {
             auto e = Make<TSeriesDataText>(c, {});
             e->Delimiter = ',';
             return e;
         },
         "awkward.csv", test::Python(), {"-c", QString::fromStdString(csv)}, "3 [3] a,b"},
    };
    for (const auto& c : cases) {
        const std::string path = test::OutputPath(std::string("export-") + c.file);
        c.make(*c.chart)->SaveToFile(path);
        // The path goes last, which makes it sys.argv[1] for the Python scripts. The list is
        // copied first because the case is const.
        const test::ToolResult r = test::RunTool(c.program, QStringList(c.arguments) << QString::fromStdString(path));
        EXPECT_EQ(r.ExitCode, 0) << c.what << "\n" << r.Output;
        EXPECT_NE(r.Output.find(c.expected), std::string::npos) << c.what << "\n" << r.Output;
    }
}

} // namespace seriesdata_test
