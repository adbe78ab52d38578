// The legend page: its controls, the margin that follows the alignment,
// the custom position and squared symbol rules, controls writing the
// legend, and its picture.
#include "chart/control/chart.h"
#include "chart/control/legend.h"
#include "chartedit/chartedittest.h"
#include "chartedit/dialogs/dialogscript.h"
#include "chartedit/dialogs/pendialog.h"
#include "chartedit/pages/legendpage.h"
#include "chartedit/pages/pageeditors.h"
#include "formcheck.h"

#include <gtest/gtest.h>

#include <functional>

namespace legendpage_test {

using namespace sx;

// Drives the legend editor through its own widgets and checks the result on the widgets or on the
// TChartLegend behind them. The fixture owns a chart and a page bound to that chart's legend; the
// page is declared after the chart, so it is destroyed first, while the legend it points to still
// exists. A click or a new value goes from the widget to the legend at once. Tests that set the
// legend directly then click a control or show the page again before they read the boxes.
struct Page {
    TChart chart;
    std::unique_ptr<TFormPlotLegend> page;
    Page() {
        test::EnsureChartLibrary();
        page = std::make_unique<TFormPlotLegend>(nullptr, &chart.Legend());
        page->show();
    }
};

TEST(LegendPage, EveryControlWithItsCaptionAndStartState) {
    test::EnsureChartLibrary();
    // No legend is passed here, so the texts and zeros below come from the form itself and not
    // from a chart.
    TFormPlotLegend page(nullptr);
    page.show();
    EXPECT_EQ(page.PageControl1->currentWidget(), page.TabStyle);
    // Spin boxes write their text once their tab has been shown.
    for (int i = 2; i >= 0; --i) page.PageControl1->setCurrentIndex(i);
    // The loop above counts down, so it visits the later tabs first and leaves tab 0 current.
    EXPECT_EQ(page.PageControl1->tabText(1), "Position");
    EXPECT_EQ(page.PageControl1->tabText(2), "Symbols");
    // Each row gives an object name, a class name and the expected text. For a spin box that text
    // is its displayed number; the combo boxes are listed with an empty text and their items are
    // checked further down.
    formcheck::ExpectWidgets(page, {
                                       {"CBVisible", "QCheckBox", "&Visible"},
                                       {"CBInverted", "QCheckBox", "&Inverted"},
                                       {"LStyle", "QLabel", "Legend &Style:"},
                                       {"CBLegStyle", "QComboBox", ""},
                                       {"LTextStyle", "QLabel", "Text St&yle:"},
                                       {"CBLegendStyle", "QComboBox", ""},
                                       {"CBBoxes", "QCheckBox", "C&heck boxes"},
                                       {"BDivLines", "sx::TButtonPen", "&Dividing Lines..."},
                                       {"LSpacing", "QLabel", "V&ert. Spacing:"},
                                       {"SESpacing", "QSpinBox", "0"},
                                       {"CBFontColor", "QCheckBox", "&Font Series Color"},
                                       {"CBResize", "QCheckBox", "Resi&ze Chart"},
                                       {"LTopPos", "QLabel", "&Position Offset %:"},
                                       {"SETopPos", "QSpinBox", "0"},
                                       {"LMargin", "QLabel", "&Margin:"},
                                       {"SEMargin", "QSpinBox", "0"},
                                       {"RGPosition", "QGroupBox", "Position"},
                                       {"RBLeft", "QRadioButton", "&Left"},
                                       {"RBRight", "QRadioButton", "&Right"},
                                       {"RBTop", "QRadioButton", "&Top"},
                                       {"RBBottom", "QRadioButton", "&Bottom"},
                                       {"CBCustPos", "QCheckBox", "&Custom:"},
                                       {"LLeft", "QLabel", "L&eft:"},
                                       {"SELeft", "QSpinBox", "0"},
                                       {"LTop", "QLabel", "T&op:"},
                                       {"SETop", "QSpinBox", "0"},
                                       {"LSymWidth", "QLabel", "&Width:"},
                                       {"SESymWidth", "QSpinBox", "0"},
                                       {"LWidthUnits", "QLabel", "Width &Units:"},
                                       {"CBWidthUnits", "QComboBox", ""},
                                       {"LSymPos", "QLabel", "&Position:"},
                                       {"CBSymPos", "QComboBox", ""},
                                       {"CBContinuous", "QCheckBox", "&Continuous"},
                                       {"CBSymVisible", "QCheckBox", "&Visible"},
                                       {"CBSquared", "QCheckBox", "&Squared"},
                                       {"CBDefBorder", "QCheckBox", "&Default border"},
                                       {"BSymBorder", "sx::TButtonPen", "&Border..."},
                                   });
    // Pairs a spin box with its limits, so that one loop can check them all and a failure names
    // the box.
    struct Range {
        QSpinBox* box;
        int min, max;
    };
    for (const Range& r : {Range{page.SESpacing, -10, 100}, Range{page.SETopPos, -100, 100},
                           Range{page.SEMargin, -1000, 1000}, Range{page.SELeft, -100, 1000},
                           Range{page.SETop, -100, 1000}, Range{page.SESymWidth, 0, 100}}) {
        EXPECT_EQ(r.box->minimum(), r.min) << r.box->objectName().toStdString();
        EXPECT_EQ(r.box->maximum(), r.max) << r.box->objectName().toStdString();
    }
    // Item order matters as much as the captions, because the list index stands for the style: the
    // write test picks index 3 here and expects lsLastValues.
    EXPECT_EQ(page.CBLegStyle->count(), 4);
    EXPECT_EQ(page.CBLegStyle->itemText(1), "Series Names");
    // Ten items means indices 0 to 9; the write test casts index 6 straight to TLegendTextStyle,
    // so an item inserted in the middle would shift the styles after it.
    EXPECT_EQ(page.CBLegendStyle->count(), 10);
    EXPECT_EQ(page.CBLegendStyle->itemText(9), "X and Percent");
    EXPECT_EQ(page.CBWidthUnits->itemText(1), "Pixels");
    EXPECT_EQ(page.CBSymPos->itemText(1), "Right");
}

// Runs one row per control: act moves the widget, written asks the legend whether the value
// arrived. The widgets emit their own signals, so the page's handlers are tested along with the
// setters they reach.
TEST(LegendPage, ControlsWriteTheLegend) {
    struct Case {
        const char* what;
        // Receives the page and not the chart, so a row can reach the legend only through a
        // control.
        std::function<void(TFormPlotLegend&)> act;
        // Returns a plain bool, which is why the loop adds the row's name to the failure message.
        std::function<bool(TChartLegend&)> written;
    };
    // Rows that click a check box rely on its start state: Visible and the default border start on
    // and must end off, while Inverted, CheckBoxes and Continuous start off. The side margin row
    // also requires a vertical layout, since the margin box writes HorizMargin only then. The last
    // row is a negative one: setValue works even on a disabled spin box, so 50 is really entered,
    // and Left must still not take it while the custom position is off.
    const Case cases[] = {
        {"visible", [](auto& p) { p.CBVisible->click(); }, [](auto& l) { return !l.Visible(); }},
        {"inverted", [](auto& p) { p.CBInverted->click(); }, [](auto& l) { return l.Inverted(); }},
        {"style", [](auto& p) { p.CBLegStyle->setCurrentIndex(3); },
         [](auto& l) { return l.LegendStyle() == lsLastValues; }},
        {"text style", [](auto& p) { p.CBLegendStyle->setCurrentIndex(6); },
         [](auto& l) { return l.TextStyle() == TLegendTextStyle(6); }},
        {"check boxes", [](auto& p) { p.CBBoxes->click(); }, [](auto& l) { return l.CheckBoxes(); }},
        {"spacing", [](auto& p) { p.SESpacing->setValue(-4); }, [](auto& l) { return l.VertSpacing() == -4; }},
        {"offset", [](auto& p) { p.SETopPos->setValue(25); }, [](auto& l) { return l.TopPos() == 25; }},
        {"side margin", [](auto& p) { p.SEMargin->setValue(33); },
         [](auto& l) { return l.IsVerticalLayout() && l.HorizMargin() == 33; }},
        {"alignment", [](auto& p) { p.RBBottom->click(); }, [](auto& l) { return l.Alignment() == laBottom; }},
        {"symbol width", [](auto& p) { p.SESymWidth->setValue(40); },
         [](auto& l) { return l.Symbol().Width() == 40; }},
        {"width units", [](auto& p) { p.CBWidthUnits->setCurrentIndex(1); },
         [](auto& l) { return l.Symbol().WidthUnits() == lcsPixels; }},
        {"symbol position", [](auto& p) { p.CBSymPos->setCurrentIndex(1); },
         [](auto& l) { return l.Symbol().Position() == spRight; }},
        {"continuous", [](auto& p) { p.CBContinuous->click(); }, [](auto& l) { return l.Symbol().Continuous(); }},
        {"default border", [](auto& p) { p.CBDefBorder->click(); },
         [](auto& l) { return l.Symbol().DefaultPen() == false; }},
        {"custom left only when custom", [](auto& p) { p.SELeft->setValue(50); },
         [](auto& l) { return !l.CustomPosition() && l.Left() != 50; }},
    };
    for (const Case& c : cases) {
        // A new chart and page for each row keeps the rows independent; a bottom alignment left
        // over from one row, for example, would change which margin the box writes.
        Page p;
        c.act(*p.page);
        EXPECT_TRUE(c.written(p.chart.Legend())) << c.what;
    }
}

// One margin box serves two legend properties. With the legend at a side it stands for
// HorizMargin, and at the top for VertMargin; the test checks that the box reads and writes the
// right one after a switch.
TEST(LegendPage, MarginFollowsTheAlignmentOnTheNextShow) {
    Page p;
    TChartLegend& l = p.chart.Legend();
    // The two margins get different values, 29 and 13, so the value in the box shows which of them
    // was read.
    l.SetHorizMargin(29);
    l.SetVertMargin(13);
    p.page->RBTop->click();
    // Hiding first is needed because show() on a page that is already visible does nothing, and
    // the box would not be loaded again.
    p.page->hide();
    p.page->show();
    EXPECT_EQ(p.page->SEMargin->value(), 13);
    // The write must follow the new layout too: 20 goes to the vertical margin and the horizontal
    // one keeps its 29.
    p.page->SEMargin->setValue(20);
    EXPECT_EQ(l.VertMargin(), 20);
    EXPECT_EQ(l.HorizMargin(), 29);
    // The page's own three tabs hold indices 0 to 2, so four more follow and the first of them,
    // Format, is at index 3. ASSERT stops the test before tabText is asked about a tab that is not
    // there.
    ASSERT_EQ(p.page->PageControl1->count(), 7) << "the shape editor's tabs follow";
    EXPECT_EQ(p.page->PageControl1->tabText(3), "Format");
}

TEST(LegendPage, CustomPositionAndSquaredSymbolRules) {
    Page p;
    TFormPlotLegend& g = *p.page;
    TChartLegend& l = p.chart.Legend();
    // Start state with automatic placement: the custom boxes are locked and the controls that
    // serve automatic placement are open.
    EXPECT_FALSE(g.SELeft->isEnabled());
    EXPECT_TRUE(g.CBResize->isEnabled());
    l.SetLeft(70);
    l.SetTop(40);
    // Forces the mode off after the two setters, so that the click below turns it on whatever they
    // did to it.
    l.SetCustomPosition(false);
    g.CBCustPos->click();
    EXPECT_TRUE(l.CustomPosition());
    // A custom position takes over from resizing, margin and offset, so these three must lock
    // together.
    for (QWidget* w : std::initializer_list<QWidget*>{g.CBResize, g.SEMargin, g.SETopPos})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(g.SELeft->isEnabled());
    // The click also loads the boxes: 70 and 40 were set on the legend after the page had been
    // shown.
    EXPECT_EQ(g.SELeft->value(), 70);
    EXPECT_EQ(g.SETop->value(), 40);
    // With the custom position on, the box writes through, the opposite of the last row in the
    // write test.
    g.SETop->setValue(55);
    EXPECT_EQ(l.Top(), 55);

    // Compares with the symbol's current state instead of assuming whether it starts squared.
    EXPECT_EQ(g.SESymWidth->isEnabled(), !l.Symbol().Squared());
    // Brings the box to unchecked first, so the next click is a real change from off to on. A
    // symbol that starts squared gets two clicks, any other gets one.
    if (l.Symbol().Squared()) g.CBSquared->click();
    g.CBSquared->click();
    EXPECT_TRUE(l.Symbol().Squared());
    EXPECT_FALSE(g.SESymWidth->isEnabled());
    EXPECT_FALSE(g.CBWidthUnits->isEnabled());

    // The pen buttons open the pen dialog on their own pens.
    EXPECT_EQ(g.BSymBorder->LinkedPen(), &l.Symbol().Pen());
    std::vector<const TPen*> pens;
    // The script records the pen of each pen dialog and passes over dialogs of another class, for
    // which the cast gives null.
    ScopedDialogHooks dialogs(test::ScriptedDialogs([&](QDialog* d) {
        if (auto* pen = dynamic_cast<TPenDialog*>(d)) pens.push_back(pen->EditedPen);
    }));
    g.BDivLines->click();
    // Comparing the whole list checks two things at once: exactly one pen dialog opened, and it
    // edited the legend's own dividing line pen.
    EXPECT_EQ(pens, (std::vector<const TPen*>{&l.DividingLines()}));
}

// Saves a picture for a person to look at. No pixels are compared; the test fails only if the grab
// is empty or the file can't be written.
TEST(LegendPage, Picture) {
    Page p;
    // A fixed size keeps the picture's dimensions independent of the layout's own size hint.
    p.page->resize(400, 240);
    const QImage image = p.page->grab().toImage();
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(image.save(QString::fromStdString(test::OutputPath("legend_page.png"))));
}

} // namespace legendpage_test
