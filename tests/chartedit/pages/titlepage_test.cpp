// The title page: its controls, the title chosen in the combo, the memo
// that leaves an unchanged title alone, and the custom position.
#include "chart/control/chart.h"
#include "chart/control/wallstitles.h"
#include "chartedit/chartedittest.h"
#include "chartedit/pages/titlepage.h"
#include "formcheck.h"

#include <gtest/gtest.h>

namespace titlepage_test {

using namespace sx;

// Opens the title page on one of a chart's four titles and checks that the widgets show that title
// and write back to it. CountingChart counts the repaint requests, which lets a test prove that an
// edit did nothing. Page builds the chart, lets a picking function choose the title and shows the
// form on it. Text set directly on a title reaches the memo only after LoadTitle or after that
// title is chosen in the combo.
class CountingChart : public TChart {
public:
    int Invalidates = 0;
    // The call is passed on to the base class after counting, so the chart still behaves as usual.
    void Invalidate() override {
        ++Invalidates;
        TChart::Invalidate();
    }
};

struct Page {
    CountingChart chart;
    std::unique_ptr<TFormPlotTitle> page;
    // The chart is a member built before the body runs, so the caller cannot hand over a title and
    // gives a function that finds it instead. A lambda without captures converts to this pointer
    // type.
    explicit Page(TChartTitle* (*pick)(TChart&) = [](TChart& c) -> TChartTitle* { return &c.Title(); }) {
        test::EnsureChartLibrary();
        page = std::make_unique<TFormPlotTitle>(nullptr, pick(chart), &chart);
        page->show();
    }
};

TEST(TitlePage, EveryControlWithItsCaptionAndStartState) {
    Page p;
    formcheck::ExpectWidgets(*p.page, {
                                          {"CBTitles", "QComboBox", ""},
                                          {"LText", "QLabel", "&Text:"},
                                          {"MText", "QPlainTextEdit", ""},
                                          {"RGAlign", "QGroupBox", "Alignment:"},
                                          {"RBLeft", "QRadioButton", "&Left"},
                                          {"RBCenter", "QRadioButton", "&Center"},
                                          {"RBRight", "QRadioButton", "&Right"},
                                          {"CBVisible", "QCheckBox", "&Visible"},
                                          {"CBAdjust", "QCheckBox", "&Adjust Frame"},
                                          {"CBCustom", "QCheckBox", "&Custom:"},
                                          {"LLeft", "QLabel", "L&eft:", "", false},
                                          {"SELeft", "QSpinBox", "0", "", false},
                                          {"LTop", "QLabel", "T&op:", "", false},
                                          {"SETop", "QSpinBox", "0", "", false},
                                      });
    // The page opens on its style tab. It has two tabs of its own and four are appended, hence six
    // in all, with "Format" at index 2 and "Shadow" at 5.
    EXPECT_EQ(p.page->PageControlTitle->currentWidget(), p.page->TabStyle);
    EXPECT_EQ(p.page->PageControlTitle->tabText(1), "Position");
    // The framed-shape editor's tabs follow the page's own.
    ASSERT_EQ(p.page->PageControlTitle->count(), 6);
    EXPECT_EQ(p.page->PageControlTitle->tabText(2), "Format");
    EXPECT_EQ(p.page->PageControlTitle->tabText(5), "Shadow");
    EXPECT_EQ(p.page->SELeft->minimum(), -1000);
    EXPECT_EQ(p.page->SETop->maximum(), 1000);
    ASSERT_EQ(p.page->CBTitles->count(), 4);
    EXPECT_EQ(p.page->CBTitles->itemText(2), "SubFoot");
}

TEST(TitlePage, EditsTheChosenTitle) {
    struct Case {
        TChartTitle* (*pick)(TChart&);
        int index;
    };
    // The combo order is title, subtitle, subfoot, foot: the subfoot comes before the foot.
    const Case cases[] = {
        {[](TChart& c) -> TChartTitle* { return &c.Title(); }, 0},
        {[](TChart& c) -> TChartTitle* { return &c.SubTitle(); }, 1},
        {[](TChart& c) -> TChartTitle* { return &c.SubFoot(); }, 2},
        {[](TChart& c) -> TChartTitle* { return &c.Foot(); }, 3},
    };
    for (const Case& c : cases) {
        Page p(c.pick);
        EXPECT_EQ(p.page->CBTitles->currentIndex(), c.index);
        // The lines are written to the title behind the page's back, so LoadTitle is needed before
        // the memo can show them, joined by a line break.
        c.pick(p.chart)->Text().SetLines({"one", "two"});
        p.page->LoadTitle();
        EXPECT_EQ(p.page->MText->toPlainText(), "one\ntwo");
        p.page->RBRight->click();
        EXPECT_EQ(c.pick(p.chart)->Alignment(), taRightJustify) << c.index;
        // Setting the memo's text fires its change signal, and the two lines must be replaced by
        // the single one, not added to.
        p.page->MText->setPlainText("changed");
        EXPECT_EQ(c.pick(p.chart)->Text().Lines(), std::vector<std::string>{"changed"}) << c.index;
    }
    // Choosing another entry edits and shows that title.
    Page p;
    p.chart.Foot().Text().SetLines({"at the foot"});
    p.page->CBTitles->setCurrentIndex(3);
    // Qt sends activated only when the user picks an entry, not when code sets the index, so the
    // test emits it itself.
    emit p.page->CBTitles->activated(3);
    EXPECT_EQ(p.page->Title(), &p.chart.Foot());
    EXPECT_EQ(p.page->MText->toPlainText(), "at the foot");
}

TEST(TitlePage, SameLinesLeaveTheTitleAlone) {
    Page p;
    p.chart.Title().Text().SetLines({"alpha", "beta"});
    p.page->LoadTitle();
    // The count is taken after loading, so repaints caused by setting and loading the lines are
    // left out.
    const int before = p.chart.Invalidates;
    // Qt signals a text change even when the new text equals the old, so the page itself has to
    // notice that the lines are the same.
    p.page->MText->setPlainText("alpha\nbeta");
    EXPECT_EQ(p.chart.Invalidates, before);
    // One differing line is enough to write the title. Only a rise is asked for, as the number of
    // repaints per edit is not part of the rule.
    p.page->MText->setPlainText("alpha\ngamma");
    EXPECT_GT(p.chart.Invalidates, before);
}

TEST(TitlePage, CustomPositionEnablesAndWritesLeftAndTop) {
    Page p;
    TChartTitle& t = p.chart.Title();
    p.page->PageControlTitle->setCurrentWidget(p.page->TabPosition);
    // Left and top start disabled; this click both sets the title's flag and enables them.
    p.page->CBCustom->click();
    EXPECT_TRUE(t.CustomPosition());
    EXPECT_TRUE(p.page->SELeft->isEnabled());
    // Negative positions are valid, since the box goes down to -1000.
    p.page->SELeft->setValue(-30);
    p.page->SETop->setValue(44);
    EXPECT_EQ(t.Left(), -30);
    EXPECT_EQ(t.Top(), 44);
    // Both flags start on, so a single click on each must switch it off.
    p.page->CBVisible->click();
    EXPECT_FALSE(t.Visible());
    p.page->CBAdjust->click();
    EXPECT_FALSE(t.AdjustFrame());
}

} // namespace titlepage_test
