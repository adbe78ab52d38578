// The bar series' forms: their controls, the "Stack" tab they add, the
// style rule for bevel size and gradient, the stack group kept to stacked
// modes, the origin edit, controls writing the series, and its picture.
#include "chart/types/bar.h"
#include "chartedit/dialogs/dialogscript.h"
#include "chartedit/pages/bareditor.h"
#include "chartedit/pages/pageeditors.h"
#include "formcheck.h"
#include "typeformtest.h"

#include <QTest>

#include <functional>

namespace bareditor_test {

using namespace sx;
using BarPage = test::TypeFormPage<TBarSeries, TBarSeriesEditor>;

// Checks the two forms for bar series, first on their own without a series, then inside the series
// page, where they fill the "Format" and "Stack" tabs. BarPage supplies a new page, chart and
// series, with the first form as form and the second reached through FormIn with tab index 1.
// Tests work a control and read the series, or change the series and show the form again so that
// it reads the new state. Lists are indexed with the enum constants, so the order of their entries
// matters.
TEST(BarEditor, EveryControlWithItsCaptionAndStartState) {
    test::EnsureChartLibrary();
    TBarSeriesEditor bar;
    bar.show(); // spin boxes write their text once shown
    formcheck::ExpectWidgets(bar, {
                                      {"LStyle", "QLabel", "St&yle:"},
                                      {"CBBarStyle", "QComboBox", ""},
                                      {"LBarWidth", "QLabel", "% Bar &Width:"},
                                      {"SEBarWidth", "QSpinBox", "1"},
                                      {"LBarOffset", "QLabel", "% Bar O&ffset:"},
                                      {"SEBarOffset", "QSpinBox", "0"},
                                      {"LBevel", "QLabel", "Be&vel size:", "", false},
                                      {"SEBevel", "QSpinBox", "0", "", false},
                                      {"CBColorEach", "QCheckBox", "Color &Each"},
                                      {"CBMarksAutoPosition", "QCheckBox", "&Auto Mark Position"},
                                      {"CBDarkBar", "QCheckBox", "&Dark Bar 3D Sides"},
                                      {"CBBarSideMargins", "QCheckBox", "Bar S&ide Margins"},
                                      {"BBarPen", "sx::TButtonPen", "&Border..."},
                                      {"BBarBrush", "QPushButton", "&Pattern..."},
                                      {"BGradient", "QPushButton", "&Gradient...", "", false},
                                      {"BBarColor", "sx::TButtonColor", "&Color..."},
                                  });
    // The entries are looked up by style constant, so list position and constant must agree; later
    // tests choose a style by using it as the index.
    ASSERT_EQ(bar.CBBarStyle->count(), 9);
    EXPECT_EQ(bar.CBBarStyle->itemText(bsInvPyramid), "Invert. Pyramid");
    EXPECT_EQ(bar.CBBarStyle->itemText(bsRectGradient), "Rect. Gradient");
    EXPECT_EQ(bar.CBBarStyle->itemText(bsBevel), "Bevel");
    EXPECT_EQ(bar.SEBarOffset->minimum(), -100);
    EXPECT_EQ(bar.SEBarWidth->maximum(), 100);

    TStackBarSeriesEditor stack;
    stack.show(); // spin boxes write their text once shown
    formcheck::ExpectWidgets(stack, {
                                        {"LMultiBar", "QLabel", "&Multiple Bar:"},
                                        {"CBMultiBar", "QComboBox", ""},
                                        {"LStackGroup", "QLabel", "&Stack Group:", "", false},
                                        {"SEStackGroup", "QSpinBox", "0", "", false},
                                        {"CBYOrigin", "QCheckBox", "Use &Origin:"},
                                        {"EYOrigin", "QLineEdit", ""},
                                    });
    // The same holds for the stacking modes: the constant is the position in the list.
    ASSERT_EQ(stack.CBMultiBar->count(), 6);
    EXPECT_EQ(stack.CBMultiBar->itemText(mbStacked100), "Stacked 100%");
    EXPECT_EQ(stack.CBMultiBar->itemText(mbSelfStack), "Self Stack");
}

TEST(BarEditor, SeriesPageShowsTheFormAndAStackTab) {
    BarPage p;
    ASSERT_NE(p.form, nullptr);
    EXPECT_EQ(p.form->Series(), p.series);
    EXPECT_EQ(p.Tabs(), "Format|Stack|General|Marks|Data Source|");
    // The stack form can be found before its tab has been chosen. Its series is checked once the
    // tab is current.
    auto* stack = p.FormIn<TStackBarSeriesEditor>(1);
    ASSERT_NE(stack, nullptr);
    p.page.PageSeries->setCurrentIndex(1);
    EXPECT_EQ(stack->Series(), p.series);
    // Back to "Format" and again: the tab is not added twice.
    p.page.PageSeries->setCurrentIndex(0);
    EXPECT_EQ(p.Tabs(), "Format|Stack|General|Marks|Data Source|");
    // Another series frees the forms and their tab.
    auto* other = CreateNewSeries(&p.owner, &p.chart, TBarSeries::StaticClass());
    // EditedSeries is set first, and SelectEditedSeries then makes the page load it.
    p.page.EditedSeries = other;
    p.page.SelectEditedSeries();
    EXPECT_EQ(p.Tabs(), "Format|Stack|General|Marks|Data Source|");
    // Two forms for the new series. If those of the first series had been kept, there would be
    // four.
    EXPECT_EQ(p.page.EditorFormCount(), 2);
}

TEST(BarEditor, OnlyBevelEnablesItsSizeAndOnlyRectGradientTheGradient) {
    BarPage p;
    // Goes through each style in the list, so both rules are checked where they hold and where
    // they do not.
    for (int style = 0; style < p.form->CBBarStyle->count(); ++style) {
        p.form->CBBarStyle->setCurrentIndex(style);
        EXPECT_EQ(p.series->BarStyle(), style);
        EXPECT_EQ(p.form->SEBevel->isEnabled(), style == bsBevel) << style;
        EXPECT_EQ(p.form->LBevel->isEnabled(), style == bsBevel) << style;
        EXPECT_EQ(p.form->BGradient->isEnabled(), style == bsRectGradient) << style;
    }
    // A series loaded in a style gets the same rule.
    BarPage q;
    q.series->SetBarStyle(bsBevel);
    // The style was set on the series directly. Hiding and showing the form makes it read the
    // series again and apply the rule.
    q.form->hide();
    q.form->show();
    EXPECT_TRUE(q.form->SEBevel->isEnabled());
    EXPECT_FALSE(q.form->BGradient->isEnabled());
}

TEST(BarEditor, ControlsWriteTheSeries) {
    struct Case {
        const char* what;
        std::function<void(TBarSeriesEditor&)> act;
        std::function<bool(TBarSeries&)> written;
    };
    // Each action moves away from the start state. The mark, dark and margin boxes start ticked,
    // so one click clears them and the check is negated; "Color Each" starts clear. The bevel size
    // is written here although its box is disabled in the default style, which works because
    // setValue does not depend on the box being enabled.
    const Case cases[] = {
        {"width", [](auto& f) { f.SEBarWidth->setValue(45); }, [](auto& s) { return s.BarWidthPercent() == 45; }},
        {"offset", [](auto& f) { f.SEBarOffset->setValue(-30); }, [](auto& s) { return s.OffsetPercent() == -30; }},
        {"bevel", [](auto& f) { f.SEBevel->setValue(7); }, [](auto& s) { return s.BevelSize() == 7; }},
        {"auto mark", [](auto& f) { f.CBMarksAutoPosition->click(); }, [](auto& s) { return !s.AutoMarkPosition(); }},
        {"dark 3D", [](auto& f) { f.CBDarkBar->click(); }, [](auto& s) { return !s.Dark3D(); }},
        {"side margins", [](auto& f) { f.CBBarSideMargins->click(); }, [](auto& s) { return !s.SideMargins(); }},
        {"colour each disables the colour", [](auto& f) { f.CBColorEach->click(); },
         [](auto& s) { return s.ColorEachPoint(); }},
    };
    for (const Case& c : cases) {
        // A new page for each row keeps one row's write from affecting the next.
        BarPage p;
        c.act(*p.form);
        EXPECT_TRUE(c.written(*p.series)) << c.what;
    }
    BarPage p;
    EXPECT_TRUE(p.form->BBarColor->isEnabled());
    p.form->CBColorEach->click();
    EXPECT_FALSE(p.form->BBarColor->isEnabled());
    // The button must edit the series' own pen, so the addresses are compared.
    EXPECT_EQ(p.form->BBarPen->LinkedPen(), &p.series->BarPen());

    // Pattern and gradient open their editors on the bar's own objects.
    TChartBrush* edited = nullptr;
    TPageEditors fake;
    // Stands in for the pattern editor and notes the address of the brush it is given, to compare
    // with the bar's own brush.
    fake.brush = [&](QWidget*, TChartBrush& b) {
        edited = &b;
        return true;
    };
    ScopedPageEditors editors(fake);
    p.form->BBarBrush->click();
    EXPECT_EQ(edited, &p.series->BarBrush());
    // The gradient button is enabled in this style only, and click does nothing on a disabled
    // button, so the style has to come first.
    p.form->CBBarStyle->setCurrentIndex(bsRectGradient);
    // Stays false if no dialog opens, so the check at the end also proves that the click opened
    // one.
    bool endHidden = false;
    ScopedDialogHooks hooks(test::ScriptedDialogs([&](QDialog* d) {
        auto* visible = d->findChild<QWidget*>("CBVisible");
        auto* end = d->findChild<QWidget*>("BEnd");
        // isVisibleTo asks whether a control is hidden in its own right, whether or not the dialog
        // is on screen. The pointers are tested first, so a control that is not found fails the
        // test instead of passing as hidden.
        endHidden = visible && end && !visible->isVisibleTo(d) && !end->isVisibleTo(d);
    }));
    p.form->BGradient->click();
    EXPECT_TRUE(endHidden);
}

TEST(BarEditor, StackGroupOnlyForStackedModesAndTheOrigin) {
    BarPage p;
    auto* stack = p.FormIn<TStackBarSeriesEditor>(1);
    ASSERT_NE(stack, nullptr);
    p.page.PageSeries->setCurrentIndex(1);
    for (int mode = 0; mode < stack->CBMultiBar->count(); ++mode) {
        stack->CBMultiBar->setCurrentIndex(mode);
        EXPECT_EQ(p.series->MultiBar(), mode);
        // Self stack does not count as stacked here, so the group must be disabled for it as well.
        const bool stacked = mode == mbStacked || mode == mbStacked100;
        EXPECT_EQ(stack->SEStackGroup->isEnabled(), stacked) << mode;
        EXPECT_EQ(stack->LStackGroup->isEnabled(), stacked) << mode;
    }
    // The loop leaves the last mode of the list chosen; stacked is picked again so that the group
    // is written in a mode that uses it.
    stack->CBMultiBar->setCurrentIndex(mbStacked);
    stack->SEStackGroup->setValue(3);
    EXPECT_EQ(p.series->StackGroup(), 3);

    // Origin: the box enables the edit; a number is written, anything else
    // keeps the origin.
    ASSERT_TRUE(p.series->UseYOrigin());
    stack->CBYOrigin->click();
    EXPECT_FALSE(p.series->UseYOrigin());
    EXPECT_FALSE(stack->EYOrigin->isEnabled());
    // The second click turns the origin back on, because the edit must be enabled to receive the
    // keys sent below.
    stack->CBYOrigin->click();
    EXPECT_TRUE(stack->EYOrigin->isEnabled());
    // The rows share one series and run in order: 12.5 is written, "abc" and the empty text must
    // leave it at 12.5, and -4 replaces it.
    const struct {
        const char* typed;
        double origin;
    } rows[] = {{"12.5", 12.5}, {"abc", 12.5}, {"", 12.5}, {"-4", -4}};
    for (const auto& r : rows) {
        // Selecting the old text makes the first key replace it, so the new text is not added to
        // its end.
        stack->EYOrigin->selectAll();
        // An empty row has no keys to send, so Backspace deletes the selected text instead.
        if (*r.typed) QTest::keyClicks(stack->EYOrigin, r.typed);
        else QTest::keyClick(stack->EYOrigin, Qt::Key_Backspace);
        EXPECT_DOUBLE_EQ(p.series->YOrigin(), r.origin) << r.typed;
    }
}

TEST(BarEditor, Picture) {
    BarPage p;
    p.series->SetBarStyle(bsBevel);
    // Shows the form again after the style was set on the series, so that the picture has the
    // bevel controls enabled.
    p.form->hide();
    p.form->show();
    const QImage image = p.page.grab().toImage();
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(image.save(QString::fromStdString(test::OutputPath("bar_page.png"))));
}

} // namespace bareditor_test
