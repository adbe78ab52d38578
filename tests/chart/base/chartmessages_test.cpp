/*
 * Checks the chart's message tables and the formatter that puts arguments into their patterns.
 * ChartMessages and ExtendedTexts are state shared by the whole process: InitChartLibrary fills
 * them and ShutdownChartLibrary empties them. A test that replaces or empties entries therefore
 * ends by loading the defaults again, or later tests would read its leftovers.
 */
#include "chart/base/chartinit.h"
#include "chart/base/chartmessages.h"
#include "chart/chartenv.h"

#include <gtest/gtest.h>

namespace sx {
namespace {

TEST(ChartMessages, FormattedWhenRaised) {
    try {
        // The arguments are put in before the throw, so the exception carries the finished text
        // and not the pattern.
        throw ChartException(ChartMessage(msgPercent3D, {1, 100}));
    } catch (const ChartException& e) {
        EXPECT_EQ(e.Message(), "3D effect percent must be between 1 and 100");
    }
    EXPECT_EQ(ChartMessage(msgInvalidDataSource, {"Series3"}), "No valid DataSource: Series3");
    EXPECT_EQ(ChartMessage(msgSeriesDeleteBounds, {7, 4}), "Series Delete: ValueIndex 7 out of bounds (0 to 4).");
    // Raised with no argument: the lone "%" is text.
    EXPECT_EQ(ChartMessage(msgLabelsSeparation), "Labels Separation % must be greater than 0");
}

TEST(ChartMessages, FormatNeverFails) {
    const struct {
        const char* pattern;
        std::initializer_list<TTextArg> args;
        const char* want;
    } cases[] = {
        {"%s of %s", {"2", "5"}, "2 of 5"},
        {"%s\rof %s", {3, 9}, "3\rof 9"},
        {"Zoom: %d %%", {150}, "Zoom: 150 %"},
        {"Page %d of %d", {-1, 2}, "Page -1 of 2"},
        // A replaced text may not match its arguments.
        {"%d bytes", {"many"}, "many bytes"},
        {"%s: Invalid Editor Class: %s", {"Form1"}, "Form1: Invalid Editor Class: %s"},
        {"Stack 100%", {}, "Stack 100%"},
        {"%x %", {5}, "%x %"},
        {"no placeholder", {1, "a"}, "no placeholder"},
    };
    // Arguments are used in order, and %s and %d accept numbers and strings alike. A placeholder
    // without an argument stays as written, as do %x and a lone %, while %% becomes one %. Surplus
    // arguments are ignored.
    for (const auto& c : cases) EXPECT_EQ(FormatChartText(c.pattern, c.args), c.want) << c.pattern;
}

TEST(ChartMessages, TextsAsListed) {
    test::EnsureChartLibrary();
    // Gallery captions keep their carriage return.
    EXPECT_EQ(ChartMessages[msgGalleryHorizBar], "Horizontal\rBar");
    EXPECT_EQ(ChartMessages[msgGalleryHorizArea], "Horizontal\rArea");
    EXPECT_EQ(ChartMessages[msgValueFormat], "#,##0.###");
    EXPECT_EQ(ChartMessages[msgScientificFormat], "#.0 \"x10\" E+0");
    // The trailing space belongs to the text.
    EXPECT_EQ(ChartMessages[msgCustomPrefix], "Custom ");
    EXPECT_EQ(ChartMessages[msgGanttManufacturing], "Manufac.");
    EXPECT_EQ(ChartMessages[msgPrintPreviewMenu2], "&Print Preview...");
    EXPECT_EQ(ChartMessages[msgDefaultFontSize], "8");
    EXPECT_EQ(ChartMessages[msgEditorWidth], "414");
    EXPECT_EQ(ChartMessages[msgEditorHeight], "347");
    EXPECT_EQ(ChartMessages[msgConnectionLabel], "&Connection:");

    // The count together with the first and last entries shows an entry added or lost, which would
    // shift the texts against their indexes.
    ASSERT_EQ(kExtendedTextCount, 199);
    EXPECT_EQ(ExtendedTexts.front(), "Polar");
    EXPECT_EQ(ExtendedTexts.back(), "Pie Slices");
    EXPECT_EQ(ExtendedTexts[xtHorizontalBoxPlot], "Horizontal\rBoxPlot");
    // The bytes C2 B0 are the degree sign in UTF-8.
    EXPECT_EQ(ExtendedTexts[xtRotationStatus], "Rotation: %d\xC2\xB0 Elevation: %d\xC2\xB0");
    EXPECT_EQ(FormatChartText(ExtendedTexts[xtSliceStatus], {2, 30}), "Slice: 2 Exploded: 30 %");

    // An entry that was given an index but no text would show up here as empty.
    for (int i = 0; i < kChartMessageCount; ++i) EXPECT_FALSE(ChartMessages[i].empty()) << i;
    for (int i = 0; i < kExtendedTextCount; ++i) EXPECT_FALSE(ExtendedTexts[i].empty()) << i;
}

TEST(ChartMessages, ReplacedTextShowsAtNextUse) {
    test::EnsureChartLibrary();
    // A type description keeps a reference to its entry.
    const std::string& galleryName = ChartMessages[msgGalleryBar];
    ChartMessages[msgGalleryBar] = "Balken";
    ChartMessages[msgAxisMinimum] = "Minimum > Maximum";
    ChartMessages[msgDeleteItem] = "%s l\xC3\xB6schen?";
    EXPECT_EQ(galleryName, "Balken");
    EXPECT_EQ(ChartMessage(msgAxisMinimum), "Minimum > Maximum");
    EXPECT_EQ(ChartMessage(msgDeleteItem, {"Series1"}), "Series1 l\xC3\xB6schen?");
    // Loading writes the defaults into the same strings, so the reference taken above stays valid
    // and reads "Bar" again. It also undoes the other two replacements.
    InitChartLibrary();
    EXPECT_EQ(galleryName, "Bar");
}

TEST(ChartMessages, EmptyAfterShutdown) {
    test::EnsureChartLibrary();
    ShutdownChartLibrary();
    for (const std::string& s : ChartMessages) EXPECT_TRUE(s.empty());
    for (const std::string& s : ExtendedTexts) EXPECT_TRUE(s.empty());
    // With the pattern empty there is no placeholder to fill, so both arguments are dropped and
    // the result is empty.
    EXPECT_EQ(ChartMessage(msgPercent3D, {1, 100}), "");
    InitChartLibrary();
    EXPECT_EQ(ChartMessages[msgPercent3D], "3D effect percent must be between %d and %d");
}

} // namespace
} // namespace sx
