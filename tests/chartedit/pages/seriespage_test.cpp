// The series page: its controls, the tabs a series shows and the one kept
// across series, the axis entries of custom axes, the data-source choice
// with sample values, bad sample counts, and a series removed while shown.
#include "chart/base/plotutils.h"
#include "chart/control/chart.h"
#include "chart/series/registry.h"
#include "chart/types/bar.h"
#include "chart/types/bubble.h"
#include "chart/types/line.h"
#include "chart/types/pie.h"
#include "chart/types/shape.h"
#include "chartedit/chartedittest.h"
#include "chartedit/gallery/gallerydialog.h"
#include "chartedit/pages/seriespage.h"
#include "formcheck.h"
#include "platform/messages.h"
#include "messagecheck.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace sx::seriespage_test {

// Three series cover the cases the tests need: a bar with a title and six points, a bubble with
// more value lists than the bar, and a line with no points at all. The page is the last member, so
// it is destroyed before the form and the chart that its series belong to.
struct PageFixture {
    PageFixture() {
        test::EnsureChartLibrary();
        InitGallery();
        bar = CreateNewSeries(&form, &chart, TBarSeries::StaticClass());
        bar->SetTitle("Sales");
        bar->FillWithSamples(6);
        bubble = CreateNewSeries(&form, &chart, TBubbleSeries::StaticClass());
        bubble->FillWithSamples(5);
        empty = CreateNewSeries(&form, &chart, TLineSeries::StaticClass());
        page.resize(420, 380);
    }
    // Both steps are needed: the first names the series, the second loads it into the controls. A
    // test that changes a series directly calls this again to bring the page up to date.
    void Edit(TChartSeries* s) {
        page.EditedSeries = s;
        page.SelectEditedSeries();
    }
    TChart chart;
    TComponent form;
    TChartSeries* bar = nullptr;
    TChartSeries* bubble = nullptr;
    TChartSeries* empty = nullptr;
    TFormPlotSeries page;
};

// Edit has not been called, so this is the page before any series is loaded into it. The tabs a
// series lacks are hidden later, when it is selected.
TEST(SeriesPage, EveryControlWithItsCaptionAndStartState) {
    PageFixture f;
    formcheck::ExpectWidgets(f.page, {
                                         {"CBSeries", "QComboBox", ""},
                                         {"PageSeries", "QTabWidget", ""},
                                         {"CBShowInLegend", "QCheckBox", "&Show In Legend"},
                                         {"CBAutoDepth", "QCheckBox", "Auto"},
                                         {"SEDepth", "QSpinBox", ""},
                                         {"LValues", "QLabel", "&Values:"},
                                         {"LPercents", "QLabel", "&Percents:"},
                                         {"CBXDateTime", "QCheckBox", "Dat&eTime"},
                                         {"CBYDateTime", "QCheckBox", "D&ateTime"},
                                         {"LSort", "QLabel", "S&ort:"},
                                         {"LCursor", "QLabel", "&Cursor:"},
                                         {"CBPersistent", "QCheckBox", "Persistent"},
                                         {"CBMarksVisible", "QCheckBox", "&Visible"},
                                         {"CBAllSeriesVisible", "QCheckBox", "All Series Visi&ble"},
                                         {"CBClipped", "QCheckBox", "Cl&ipped"},
                                         {"CBMultiLine", "QCheckBox", "&Multi line"},
                                         {"LAngle", "QLabel", "&Angle:"},
                                         {"LDrawEvery", "QLabel", "Draw &every:"},
                                         {"LLength", "QLabel", "&Length:"},
                                         {"LDistance", "QLabel", "&Distance:"},
                                         {"BArrowPen", "QPushButton", "&Border..."},
                                         {"BPointer", "QPushButton", "&Pointer...", "", false},
                                         {"LArrowHead", "QLabel", "&Arrow head:"},
                                         {"LHeadSize", "QLabel", "&Size:"},
                                         {"CBDataSourceStyle", "QComboBox", ""},
                                         {"BNew", "QPushButton", "&New..."},
                                         {"BEdit", "QPushButton", "&Edit..."},
                                         {"BDelete", "QPushButton", "&Delete"},
                                         {"LSamples", "QLabel", "&Number of sample values:"},
                                         {"CBDefault", "QCheckBox", "&Default"},
                                         {"BApply", "QPushButton", "&Apply"},
                                         {"BColor", "sx::TSeriesColorBox", ""},
                                     });
    // Joining the captions lets one comparison check the number, the texts and the order of the
    // tabs.
    const auto tabs = [](QTabWidget* w) {
        std::string s;
        for (int i = 0; i < w->count(); ++i) s += w->tabText(i).toStdString() + "|";
        return s;
    };
    EXPECT_EQ(tabs(f.page.PageSeries), "Format|General|Marks|Data Source|");
    EXPECT_EQ(tabs(f.page.PageMarks), "Style|Arrows|");
    EXPECT_EQ(f.page.PageSeries->currentWidget(), f.page.TheTabSheet);
    // The order is fixed: 0 is "Manual", 1 "Random" and 2 "Function". The sample test below
    // chooses its sources by these numbers.
    EXPECT_EQ(f.page.CBDataSourceStyle->count(), 3);
    EXPECT_EQ(f.page.CBDataSourceStyle->itemText(2), "Function");
    EXPECT_EQ(f.page.CBDataSourceStyle->maxVisibleItems(), 12);
    EXPECT_EQ(f.page.SEDepth->maximum(), 1200);
    EXPECT_EQ(f.page.SEDrawEvery->minimum(), 1);
    EXPECT_EQ(f.page.SEDrawEvery->maximum(), 5000);
    // An arrow length may be negative, unlike the draw-every step, which cannot go below 1.
    EXPECT_EQ(f.page.SEArrowLength->minimum(), -1000);
    EXPECT_EQ(f.page.CBArrowHead->itemText(2), "Solid");
}

// The type forms out of the class registry while a test looks at the page alone.
struct WithoutTypeForms {
    // A name that is not registered is skipped, so the list holds exactly what was taken out. The
    // class pointers are kept because a lookup by name no longer finds them afterwards.
    WithoutTypeForms() {
        for (const char* name : {"TCustomSeriesEditor", "TAreaSeriesEditor", "TBarSeriesEditor", "TStackBarSeriesEditor",
                                 "TPieSeriesEditor", "TCircledSeriesEditor", "TFastLineSeriesEditor",
                                 "TChartShapeEditor", "TGanttSeriesEditor", "TArrowSeriesEditor",
                                 "TSeriesPointerEditor", "TBubbleSeriesEditor"})
            if (const TClassInfo* c = GetClass(name)) {
                taken.push_back(c);
                UnRegisterClass(*c);
            }
    }
    // The registry is shared by the whole program, so the classes have to go back or later tests
    // would find no type forms. As a destructor this also runs when an ASSERT ends the test early.
    ~WithoutTypeForms() {
        for (const TClassInfo* c : taken) RegisterClass(*c);
    }
    std::vector<const TClassInfo*> taken;
};

// One page is led through several series in turn, and each step starts from what the last one left
// behind, such as the custom axis given to the bar. Moving a block therefore changes what the
// later ones check.
TEST(SeriesPage, TabsAndControlsFollowTheSeries) {
    PageFixture f;
    const WithoutTypeForms bare;
    // Both custom axes are made vertical before the series is selected, so the vertical list grows
    // from three entries to five and the horizontal one stays at three.
    f.chart.AddCustomAxis();
    f.chart.AddCustomAxis();
    f.chart.CustomAxis(0)->SetHorizontal(false);
    f.chart.CustomAxis(1)->SetHorizontal(false);
    f.Edit(f.bar);
    EXPECT_EQ(f.page.CBSeries->currentText(), "Sales");
    EXPECT_EQ(f.page.LabelSeriesClass->text(), "Bar: Sales");
    // No type editor is registered: no "Format" tab, "General" instead.
    EXPECT_FALSE(f.page.TabShown(f.page.TheTabSheet));
    EXPECT_EQ(f.page.PageSeries->currentWidget(), f.page.TabGeneral);
    EXPECT_TRUE(f.page.GBVertAxis->isVisibleTo(&f.page));
    // Two custom vertical axes: two more entries, two blanks before the number.
    std::vector<std::string> vert;
    for (int i = 0; i < f.page.CBVertAxis->count(); ++i) vert.push_back(f.page.CBVertAxis->itemText(i).toStdString());
    EXPECT_EQ(vert, (std::vector<std::string>{"Left", "Right", "Left and Right", "Custom  0", "Custom  1"}));
    EXPECT_EQ(f.page.CBHorizAxis->count(), 3);
    EXPECT_EQ(f.page.CBVertAxis->currentIndex(), 0);
    // The three fixed entries take rows 0 to 2 and the custom axes follow, so row 4 means custom
    // axis 4 - 3 = 1. The choice has to set both the axis kind and the axis itself. The signal is
    // sent by hand because setCurrentIndex does not emit activated.
    f.page.CBVertAxis->setCurrentIndex(4);
    emit f.page.CBVertAxis->activated(4);
    EXPECT_EQ(f.bar->VertAxis(), aCustomVertAxis);
    EXPECT_EQ(f.bar->CustomVertAxis(), f.chart.CustomAxis(1));
    // The page shows the number format in its localized form, so the expected text goes through
    // the same conversion instead of being compared as a plain literal.
    EXPECT_EQ(f.page.CBFormat->currentText().toStdString(), LocalizeNumberFormat("#,##0.###"));
    EXPECT_EQ(f.page.CBCursor->currentText(), "Default");
    // Fewer than three value lists: sort and depth shown; three or more: hidden.
    const struct {
        // The bar comes twice: its second turn shows that controls hidden for the bubble come
        // back.
        TChartSeries* series;
        bool sortAndDepth;
    } rows[] = {{f.bar, true}, {f.bubble, false}, {f.bar, true}};
    for (const auto& r : rows) {
        f.Edit(r.series);
        EXPECT_EQ(f.page.CBSort->isVisibleTo(&f.page), r.sortAndDepth);
        EXPECT_EQ(f.page.SEDepth->isVisibleTo(&f.page), r.sortAndDepth);
        EXPECT_EQ(f.page.CBAutoDepth->isVisibleTo(&f.page), r.sortAndDepth);
    }
    // The custom entry is selected again for the bar.
    EXPECT_EQ(f.page.CBVertAxis->currentIndex(), 4);

    // The active tab is kept across series, unless it is a hidden "Data Source".
    f.page.PageSeries->setCurrentWidget(f.page.TabMarks);
    f.Edit(f.bubble);
    EXPECT_EQ(f.page.PageSeries->currentWidget(), f.page.TabMarks);
    f.page.PageSeries->setCurrentWidget(f.page.TabDataSource);
    // The style is set before the series is selected, since selecting it is what decides which
    // tabs show. The tab active until then is the very one this series hides, so the page has to
    // choose another.
    f.empty->SetSeriesStyle({tssHideSource});
    f.Edit(f.empty);
    EXPECT_FALSE(f.page.TabShown(f.page.TabDataSource));
    // No type form registered here: "General" takes the hidden tab's place.
    EXPECT_EQ(f.page.PageSeries->currentWidget(), f.page.TabGeneral);
    // Clearing the style undoes the special case, so that the steps below work with an ordinary
    // series again.
    f.empty->SetSeriesStyle({});
    f.page.PageSeries->setCurrentWidget(f.page.TabMarks);
    f.Edit(f.bar);
    EXPECT_EQ(f.page.PageSeries->currentWidget(), f.page.TabMarks);
    // Handlers write the series at once, once the page shows.
    for (TChartSeries* s : f.chart.SeriesList()) s->Marks().SetVisible(false);
    // The marks were switched off on the series directly. Going to the bubble and back makes the
    // page load the bar afresh.
    f.Edit(f.bubble);
    f.Edit(f.bar);
    f.page.show();
    ASSERT_FALSE(f.page.CBMarksVisible->isChecked());
    f.page.CBMarksVisible->click();
    EXPECT_TRUE(f.bar->Marks().Visible());
    EXPECT_FALSE(f.bubble->Marks().Visible());
    // The box is ticked as soon as any series shows its marks, not just when all do: here the
    // bar's are visible and the bubble's are not. The next click therefore clears it and hides the
    // marks of all the series.
    EXPECT_TRUE(f.page.CBAllSeriesVisible->isChecked());
    f.page.CBAllSeriesVisible->click();
    for (TChartSeries* s : f.chart.SeriesList()) EXPECT_FALSE(s->Marks().Visible());
    // The box for the edited series has to follow the one for all of them, in both directions,
    // although it was not clicked itself.
    EXPECT_FALSE(f.page.CBMarksVisible->isChecked());
    f.page.CBAllSeriesVisible->click();
    EXPECT_TRUE(f.page.CBMarksVisible->isChecked());
    for (TChartSeries* s : f.chart.SeriesList()) EXPECT_TRUE(s->Marks().Visible());
}

// The source shown is worked out from the series: without points it is "Manual", and once samples
// have been applied it is "Random".
TEST(SeriesPage, AnEmptySeriesOpensOnManualAndSamplesMakeItRandom) {
    PageFixture f;
    // The tab is opened before the series is chosen and has to stay open, as this series does not
    // hide it.
    f.page.PageSeries->setCurrentWidget(f.page.TabDataSource);
    f.Edit(f.empty);
    ASSERT_EQ(f.page.PageSeries->currentWidget(), f.page.TabDataSource);
    EXPECT_EQ(f.page.CBDataSourceStyle->currentText(), "Manual");
    EXPECT_NE(f.page.DataGrid(), nullptr);
    EXPECT_FALSE(f.page.PanelSamples->isVisibleTo(&f.page));

    // Moving the combo from code is not a choice by the user, so the test calls the handler
    // itself.
    f.page.CBDataSourceStyle->setCurrentIndex(1);
    f.page.DataSourceChosen();
    EXPECT_TRUE(f.page.PanelSamples->isVisibleTo(&f.page));
    // With no count set the page offers the default of 25. "Default" is ticked and disabled, as
    // there is nothing to return to.
    EXPECT_EQ(f.page.ESamples->text(), "25");
    EXPECT_TRUE(f.page.CBDefault->isChecked());
    EXPECT_FALSE(f.page.CBDefault->isEnabled());

    std::vector<std::string> shown;
    const ScopedMessageHooks hooks(messagecheck::ErrorBoxes(shown));
    // Each row types a count and applies it.
    const struct {
        // A setting of 0 means the default count. The order of the rows matters: "-3" is refused
        // and must leave the 7 points and the setting of 7 from the row before. "abc" is no number
        // and falls back to the default, so 25 points and a setting of 0. The final 12 shows that
        // a count can be set again after that.
        const char* typed;
        int points;
        int setting;
        bool refused;
    } rows[] = {
        {"7", 7, 7, false},
        {"-3", 7, 7, true},
        {"abc", 25, 0, false},
        {"12", 12, 12, false},
    };
    for (const auto& r : rows) {
        // setText does not emit textEdited, which Qt keeps for typing, so the test sends it as a
        // key press would.
        f.page.ESamples->setText(r.typed);
        emit f.page.ESamples->textEdited(r.typed);
        f.page.BApply->click();
        EXPECT_EQ(f.empty->ValuesCount(), r.points) << r.typed;
        EXPECT_EQ(f.empty->SampleCount(), r.setting) << r.typed;
        // The test for an empty list comes first because back() must not be called on one. The
        // list is cleared after each row, so that an old message cannot count for the next.
        EXPECT_EQ(!shown.empty() && shown.back() == "FillSampleValues NumValues must be > 0", r.refused) << r.typed;
        shown.clear();
    }
    // Back on the tab: "Random".
    f.page.PageSeries->setCurrentWidget(f.page.TabGeneral);
    f.page.PageSeries->setCurrentWidget(f.page.TabDataSource);
    EXPECT_EQ(f.page.CBDataSourceStyle->currentText(), "Random");
    // "Manual" keeps the points and marks them the series' own.
    f.page.CBDataSourceStyle->setCurrentIndex(0);
    f.page.DataSourceChosen();
    // The 12 points of the last row stay; just the flag that calls them the series' own changes.
    EXPECT_TRUE(f.empty->ManualData());
    EXPECT_EQ(f.empty->ValuesCount(), 12);
}

// The page and its combo hold plain pointers to series, so each way of losing a series has to
// clear them. The fixture has three series and there are three rounds, so the last one also covers
// a chart with none left.
TEST(SeriesPage, RemovingTheEditedSeriesTouchesNothingFreed) {
    PageFixture f;
    f.page.show();
    const struct {
        QWidget* tab;
        // When true, the series leaves the chart first and is deleted afterwards; when false, it
        // is deleted while still on the chart. The page has to let go of it either way.
        bool viaChart; // freed, or only taken off the chart
    } rows[] = {{f.page.TabGeneral, false}, {f.page.TabDataSource, true}, {f.page.TabMarks, false}};
    for (const auto& r : rows) {
        f.page.PageSeries->setCurrentWidget(r.tab);
        // The first series is taken each time. The one before it is gone by then, so the index
        // always names a live series.
        TChartSeries* victim = f.chart.GetSeries(0);
        f.Edit(victim);
        if (r.viaChart) {
            f.chart.RemoveSeries(victim);
            delete victim;
        } else {
            delete victim;
        }
        // Delivers the events still waiting, so that work put off until later runs now, after the
        // series is gone.
        QApplication::processEvents();
        // The page moved to the series the combo then holds, or emptied.
        EXPECT_NE(f.page.EditedSeries, victim);
        // The victim's address is just compared here, never followed. No entry of the combo may
        // still carry it, because choosing that entry would edit a deleted series.
        for (int i = 0; i < f.page.CBSeries->count(); ++i)
            EXPECT_NE(f.page.CBSeries->itemData(i).value<void*>(), victim);
        if (f.page.EditedSeries) { EXPECT_EQ(f.page.EditedSeries->ParentChart(), &f.chart); }
        // Painting and changing tabs make the page read its series again, so a pointer left over
        // from the victim would be used here.
        f.page.repaint();
        f.page.PageSeries->setCurrentWidget(f.page.TabGeneral);
        f.page.PageSeries->setCurrentWidget(f.page.TabDataSource);
    }
    // Three rounds have used up the three series, so there is nothing to edit and the tabs are
    // hidden as a whole.
    EXPECT_EQ(f.page.EditedSeries, nullptr);
    EXPECT_FALSE(f.page.PageSeries->isVisibleTo(&f.page));
    // A new series after that shows again.
    TChartSeries* pie = CreateNewSeries(&f.form, &f.chart, TPieSeries::StaticClass());
    pie->FillWithSamples(4);
    f.Edit(pie);
    EXPECT_TRUE(f.page.PageSeries->isVisibleTo(&f.page));
    // The pie is the one series here for which the colour box is expected to be hidden.
    EXPECT_FALSE(f.page.BColor->isVisibleTo(&f.page));
    f.page.resize(420, 380);
    QApplication::processEvents();
    // The chart was emptied above, so series 0 is the pie and this selects it once more before the
    // picture is taken.
    f.Edit(f.chart.GetSeries(0));
    // The picture is written out to be looked at; nothing is compared with it.
    f.page.grab().save(QString::fromStdString(test::OutputPath("series_page.png")));
    // The chart going first leaves the page empty.
    auto* other = new TChart;
    // The second chart is both the owner of the series and its chart, so deleting it takes the
    // series along.
    TChartSeries* s = CreateNewSeries(other, other, TLineSeries::StaticClass());
    f.Edit(s);
    delete other;
    // The page held both the series and its chart, and both pointers have to be null after the one
    // delete.
    EXPECT_EQ(f.page.EditedSeries, nullptr);
    EXPECT_EQ(f.page.Chart(), nullptr);
}

} // namespace sx::seriespage_test
