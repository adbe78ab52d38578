// The function editor and its options forms: the controls, the function
// list, choosing a function, Apply with sources and options, refused
// sources and options, the period boxes and the series page that hosts the
// editor.
#include "chart/control/chart.h"
#include "chart/functions/basicfunctions.h"
#include "chart/series/registry.h"
#include "chart/types/line.h"
#include "chartedit/chartedittest.h"
#include "chartedit/gallery/gallerydialog.h"
#include "chartedit/gallery/selectlistform.h"
#include "chartedit/pages/axisdialogs.h"
#include "chartedit/pages/functioneditor.h"
#include "chartedit/pages/seriespage.h"
#include "formcheck.h"
#include "platform/messages.h"
#include "qtglue/dialoghooks.h"
#include "messagecheck.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace sx::functioneditor_test {

// Two sources with six points each and the series to calculate, all owned
// by one form; the editor on the calculated series, shown.
struct EditorFixture {
    // The library and the gallery are set up before the first series is made. The editor is not
    // made here, so that a test can still give the series a source or a function before it calls
    // Open.
    EditorFixture() {
        test::EnsureChartLibrary();
        InitGallery();
        a = CreateNewSeries(&form, &chart, TLineSeries::StaticClass());
        a->SetTitle("Alpha");
        b = CreateNewSeries(&form, &chart, TLineSeries::StaticClass());
        b->SetTitle("Beta");
        // Alpha runs 0, 10 .. 50 and Beta is 2 throughout, so the last point tells results apart:
        // 52 is the sum, 50 is Alpha copied and 2 would be Beta copied.
        for (int i = 0; i < 6; ++i) {
            a->AddXYPoint(i, 10 * i);
            b->AddXYPoint(i, 2);
        }
        // Calc gets no points, source or function, so what it holds later came from the editor or
        // from the test itself.
        calc = CreateNewSeries(&form, &chart, TLineSeries::StaticClass());
        calc->SetTitle("Calc");
    }
    // May be called again to see what a newly opened editor loads; the assignment then destroys
    // the one before, so pointers to its controls or options form must not be kept across the
    // call. The series is handed over in Tag before show(), so that it is there when the editor
    // loads.
    void Open() {
        editor = std::make_unique<TPlotFuncEditor>();
        editor->Tag = calc;
        editor->resize(380, 260);
        editor->show();
    }
    // Picks by the text shown, so tests do not depend on positions in the sorted list. A failed
    // ASSERT leaves only this helper and the calling test goes on. Choosing the entry that is
    // already current changes no index and so sends no signal.
    void Choose(const char* function) {
        const int i = editor->FunctionCombo()->findText(function);
        ASSERT_GE(i, 0) << function;
        editor->FunctionCombo()->setCurrentIndex(i);
    }
    // Moves the titled entries of the available list to the chosen one.
    void Pick(std::initializer_list<const char*> titles) {
        TSelectListForm& s = *editor->Selector();
        for (const char* t : titles) {
            // The title has to match exactly one entry, which also catches a series that was
            // already chosen or that is not offered at all.
            const auto found = s.FromList->findItems(t, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << t;
            // The move acts on the selection, so anything still selected has to go first. Moving
            // one title at a time also makes the order of the titles the order of the chosen list.
            s.FromList->clearSelection();
            found.front()->setSelected(true);
            s.MoveRightOne();
        }
    }
    QStringList Texts(QListWidget* list) const {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    // Works for a tab that is hidden and for one that has been taken out: indexOf then gives -1,
    // for which isTabVisible is false.
    bool TabShown(QWidget* tab) const {
        return editor->PageControl1->isTabVisible(editor->PageControl1->indexOf(tab));
    }
    void Apply() { editor->BApply->click(); }

    TChart chart;
    // Owner of the series; the three pointers below do not own them. It is declared after the
    // chart and so destroyed before it, taking the series away while the chart still exists.
    TComponent form;
    TChartSeries* a = nullptr;
    TChartSeries* b = nullptr;
    TChartSeries* calc = nullptr;
    // Declared after the chart and the form, so the editor is destroyed first, while the series it
    // edits is still alive.
    std::unique_ptr<TPlotFuncEditor> editor;
    std::vector<std::string> messages;
    // Collects the text of error boxes in messages instead of showing them, so a refusal cannot
    // block the test. It has to come after messages, which it refers to.
    ScopedMessageHooks boxes{messagecheck::ErrorBoxes(messages)};
};

TEST(FunctionEditor, EveryControlWithItsCaptionAndStartState) {
    EditorFixture f;
    f.Open();
    formcheck::ExpectWidgets(*f.editor, {
                                            {"LLabel", "QLabel", "&Functions:"},
                                            {"CBSources", "sx::TComboFlat", ""},
                                            {"BApply", "QPushButton", "&Apply"},
                                            {"PageControl1", "QTabWidget", ""},
                                            {"LSingleSeries", "QLabel", "&Series:"},
                                            {"LSingleValues", "QLabel", "&Values:"},
                                            {"BNone", "QPushButton", "&None"},
                                        });
    EXPECT_EQ(f.editor->PageControl1->tabText(0), "Source Series");
    EXPECT_EQ(f.editor->PageControl1->tabText(1), "Options");
    // Neither a function nor a source yet: Apply offers copying at once.
    EXPECT_TRUE(f.editor->BApply->isEnabled());
    // With no function chosen the page shows the two lists for several sources, not the panel for
    // a single series and its values.
    EXPECT_FALSE(f.editor->PanSingle->isVisible());
    EXPECT_TRUE(f.editor->Selector()->isVisible());
    // Calc is missing from the list: a series is not offered as its own source.
    EXPECT_EQ(f.Texts(f.editor->Selector()->FromList), QStringList({"Alpha", "Beta"}));

    // The options forms are also checked on their own, with no function in Tag, so this is their
    // state before anything is loaded.
    TPlotFunctionEditor period;
    formcheck::ExpectWidgets(period, {
                                         {"LAlign", "QLabel", "&Alignment:"},
                                         {"CBAlign", "QComboBox", ""},
                                         {"LStyle", "QLabel", "&Calculate using:"},
                                         {"CBStyle", "QComboBox", ""},
                                         {"LNum", "QLabel", "&Number of points:"},
                                         {"ENum", "QLineEdit", ""},
                                         {"BChange", "QPushButton", "&Change..."},
                                     });
    // The three entries joined into one string: "First", "Center" and "Last", in that order.
    EXPECT_EQ(period.CBAlign->itemText(0) + period.CBAlign->itemText(1) + period.CBAlign->itemText(2),
              "FirstCenterLast");
    EXPECT_EQ(period.CBStyle->itemText(0), "All points");
    EXPECT_EQ(period.CBStyle->itemText(1), "Every number of points");
    EXPECT_EQ(period.CBStyle->itemText(2), "Every range");
    // isVisible would be false for everything on a form that is not shown. isVisibleTo asks
    // whether the box would appear once the form is, which separates a hidden box from an unshown
    // form.
    EXPECT_FALSE(period.CBNulls->isVisibleTo(&period));
    TAverageFuncEditor average;
    formcheck::ExpectWidgets(average, {{"CBNulls", "QCheckBox", "&Include Null values"}});
    EXPECT_TRUE(average.CBNulls->isVisibleTo(&average));
    TCustomFunctionEditor custom;
    formcheck::ExpectWidgets(custom, {
                                         {"LStart", "QLabel", "&Start X:"},
                                         {"EStart", "QLineEdit", "0"},
                                         {"LStep", "QLabel", "S&tep:"},
                                         {"EStep", "QLineEdit", "1"},
                                         {"LNumPoints", "QLabel", "&Num. points:"},
                                         {"ENumPoints", "QLineEdit", "100"},
                                     });
}

TEST(FunctionEditor, ListsCopyAndTheFunctionsSortedWithTheirClasses) {
    EditorFixture f;
    f.Open();
    QComboBox& combo = *f.editor->FunctionCombo();
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i) texts << combo.itemText(i);
    // "Copy" stands for having no function, yet it is sorted in among the functions and not put
    // first.
    EXPECT_EQ(texts, QStringList({"Add", "Average", "Copy", "Divide", "High", "Low", "Multiply", "Subtract",
                                  "y = f(x)"}));
    f.Choose("Copy");
    // "Copy" has no class, so null is the valid answer here and not a failed lookup. For a
    // function the address of its static class info is compared.
    EXPECT_EQ(SelectedFunctionClass(&combo), nullptr);
    f.Choose("High");
    EXPECT_EQ(SelectedFunctionClass(&combo), &THighPlotFunction::StaticClass());
}

// Choosing a function: the series' function at once, its options form and
// which tabs show.
TEST(FunctionEditor, ChoosingAFunctionReplacesItAtOnceAndShowsItsOptions) {
    struct Case {
        const char* function;
        const TClassInfo* functionClass;
        const char* optionsForm; // "" for none
        bool sourceTab;
    };
    // The custom function calculates from X alone and needs no source, so its source tab is
    // hidden. "Copy" is the reverse: it needs a source but has no function and so no options.
    const Case cases[] = {
        {"Add", &TAddPlotFunction::StaticClass(), "TPlotFunctionEditor", true},
        {"Average", &TAveragePlotFunction::StaticClass(), "TAverageFuncEditor", true},
        {"y = f(x)", &TCustomPlotFunction::StaticClass(), "TCustomFunctionEditor", false},
        {"Copy", nullptr, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        EditorFixture f;
        f.Open();
        f.Choose(c.function);
        // Read without an Apply: the choice alone already has to put the new function into the
        // series, or remove it for "Copy".
        TPlotFunction* fn = f.calc->Function();
        EXPECT_EQ(fn ? &fn->ClassType() : nullptr, c.functionClass);
        TBaseFunctionEditor* options = f.editor->OptionsEditor();
        // A missing form counts as an empty name, which matches the "" in the table, so one
        // comparison serves both kinds of case.
        EXPECT_EQ(options ? options->ClassName() : std::string(), c.optionsForm);
        EXPECT_EQ(f.TabShown(f.editor->TabOptions), c.functionClass != nullptr);
        EXPECT_EQ(f.TabShown(f.editor->TabSource), c.sourceTab);
        if (options) {
            // The options form must edit the function just made, not the one it replaced.
            EXPECT_EQ(options->Tag, fn);
        }
    }
    // The average's options show its null values box, checked from the function.
    EditorFixture f;
    f.Open();
    f.Choose("Average");
    // Widgets on a tab that is not current are not visible, so the options tab has to be brought
    // forward before isVisible is asked.
    f.editor->PageControl1->setCurrentWidget(f.editor->TabOptions);
    auto* average = dynamic_cast<TAverageFuncEditor*>(f.editor->OptionsEditor());
    ASSERT_NE(average, nullptr);
    EXPECT_TRUE(average->CBNulls->isVisible());
    EXPECT_TRUE(average->CBNulls->isChecked());
    // The class was replaced, not yet applied.
    EXPECT_FALSE(f.editor->BApply->isEnabled());
}

TEST(FunctionEditor, ApplyStoresSourcesAndFunctionAndCopyKeepsTheSources) {
    EditorFixture f;
    f.Open();
    f.Choose("Add");
    f.Pick({"Alpha", "Beta"});
    // Choosing the function alone leaves Apply disabled; it is the change of sources that enables
    // it.
    EXPECT_TRUE(f.editor->BApply->isEnabled());
    f.Apply();
    EXPECT_FALSE(f.editor->BApply->isEnabled());
    // The sources are stored in the order they were picked.
    EXPECT_EQ(f.calc->DataSources(), (std::vector<TComponent*>{f.a, f.b}));
    ASSERT_EQ(f.calc->GetPointCount(), 6);
    // Point 5 is Alpha's 50 plus Beta's 2.
    EXPECT_DOUBLE_EQ(f.calc->YValues().Value(5), 52);
    EXPECT_FALSE(f.calc->Updating());

    // Opened again: the function and the sources are shown.
    f.Open();
    EXPECT_EQ(f.editor->FunctionCombo()->currentText(), "Add");
    EXPECT_EQ(f.Texts(f.editor->Selector()->ToList), QStringList({"Alpha", "Beta"}));
    // Filling the lists while loading must not count as a change by the user, so a newly opened
    // editor has nothing to apply.
    EXPECT_FALSE(f.editor->BApply->isEnabled());

    // "Copy": the function goes, the sources stay, the points are copied.
    f.Choose("Copy");
    f.Apply();
    EXPECT_EQ(f.calc->Function(), nullptr);
    EXPECT_EQ(f.calc->DataSources(), (std::vector<TComponent*>{f.a, f.b}));
    ASSERT_EQ(f.calc->GetPointCount(), 6);
    // With two sources kept, the points come from the first one: 50 is Alpha's last value, where
    // Beta's would be 2.
    EXPECT_DOUBLE_EQ(f.calc->YValues().Value(5), 50);
}

// The series is suspended while Apply stores: a refusal must not leave it
// suspended, or it would never reload again.
TEST(FunctionEditor, CircularSourceIsRefusedAndTheSeriesStillReloads) {
    EditorFixture f;
    // The source is set before the editor opens, so the editor starts with "Copy" and with Alpha
    // already among the chosen series.
    f.calc->SetDataSource(f.a);
    TChartSeries* follower = CreateNewSeries(&f.form, &f.chart, TLineSeries::StaticClass());
    follower->SetTitle("Follower");
    // Makes the chain Alpha, Calc, Follower. Taking Follower as a source of Calc would then close
    // a circle between the two.
    follower->SetDataSource(f.calc);
    f.Open();
    EXPECT_EQ(f.editor->FunctionCombo()->currentText(), "Copy");
    // Alpha is left out because it is already chosen, and Calc because it is the series being
    // edited. Follower is still offered: the circle is found on Apply, not when the list is
    // filled.
    EXPECT_EQ(f.Texts(f.editor->Selector()->FromList), QStringList({"Beta", "Follower"}));
    f.Pick({"Follower"});
    f.Apply();
    ASSERT_EQ(f.messages, std::vector<std::string>{"Circular Series dependences are not allowed"});
    // The choice was not stored, so Apply stays enabled for another try, while the series keeps
    // its old source.
    EXPECT_TRUE(f.editor->BApply->isEnabled());
    EXPECT_EQ(f.calc->DataSources(), std::vector<TComponent*>{f.a});
    EXPECT_FALSE(f.calc->Updating());
    // The real proof that updates work again: a seventh point added to Alpha has to arrive in Calc
    // by itself, as value 60 at index 6.
    f.a->AddXYPoint(6, 60);
    ASSERT_EQ(f.calc->GetPointCount(), 7);
    EXPECT_DOUBLE_EQ(f.calc->YValues().Value(6), 60);
}

TEST(FunctionEditor, BadCustomOptionChangesNothingAndKeepsApply) {
    EditorFixture f;
    f.Open();
    f.Choose("y = f(x)");
    auto* custom = dynamic_cast<TCustomFunctionEditor*>(f.editor->OptionsEditor());
    ASSERT_NE(custom, nullptr);
    // The same pointer is used after both Applies below, so Apply has to store into the function
    // that Choose made and must not put a new one in its place.
    auto* fn = dynamic_cast<TCustomPlotFunction*>(f.calc->Function());
    ASSERT_NE(fn, nullptr);
    // A formula with an easy check: each Y is twice its X.
    fn->OnCalculate = [](TCustomPlotFunction*, double x, double& y) { y = 2 * x; };
    // Only the step is bad; the start before it and the count after it are valid. That StartX
    // stays 0 and NumPoints 100 shows that all three boxes are read before the first is stored.
    custom->EStart->setText("5");
    custom->EStep->setText("abc");
    custom->ENumPoints->setText("7");
    EXPECT_TRUE(f.editor->BApply->isEnabled());
    f.Apply();
    ASSERT_EQ(f.messages, std::vector<std::string>{"'abc' is not a valid floating point value"});
    EXPECT_TRUE(f.editor->BApply->isEnabled());
    EXPECT_EQ(fn->StartX(), 0);
    EXPECT_EQ(fn->NumPoints(), 100);
    EXPECT_FALSE(f.calc->Updating());

    // Only the bad box is corrected. The 5 and the 7 must still be in their boxes, as the refusal
    // may not reload the form.
    custom->EStep->setText("0.5");
    f.Apply();
    EXPECT_FALSE(f.editor->BApply->isEnabled());
    EXPECT_EQ(fn->StartX(), 5);
    // The custom function keeps its step as the period.
    EXPECT_EQ(fn->Period(), 0.5);
    ASSERT_EQ(f.calc->GetPointCount(), 7);
    // Seven points from 5 in steps of 0.5: the last X is 5 + 6 x 0.5 = 8, and its Y is 16.
    EXPECT_DOUBLE_EQ(f.calc->XValues().Value(6), 8);
    EXPECT_DOUBLE_EQ(f.calc->YValues().Value(6), 16);
}

// The period boxes shown for a function's period, and stored back.
TEST(FunctionEditor, PeriodBoxesFollowThePeriod) {
    struct Case {
        double period;
        TFunctionPeriodStyle style;
        const char* shown;
        const char* number;
        bool numberEnabled, changeEnabled;
    };
    // A period of 0 means all points only when counting points; as a range it is shown as 0. A
    // number of points is shown rounded, 2.6 as 3, while a range keeps its fraction. The Change
    // button is for ranges only.
    const Case cases[] = {
        {0, psNumPoints, "All points", "", false, false},
        {2.6, psNumPoints, "Every number of points", "3", true, false},
        {0, psRange, "Every range", "0", true, true},
        {1.5, psRange, "Every range", "1.5", true, true},
    };
    test::EnsureChartLibrary();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        THighPlotFunction fn;
        fn.SetPeriod(c.period);
        // Style and period are set apart from each other in the function but decide together what
        // the boxes show, so both are in place before the form loads.
        fn.SetPeriodStyle(c.style);
        fn.SetPeriodAlign(paLast);
        TPlotFunctionEditor form;
        form.Tag = &fn;
        // The form is not shown here, so it is told to load explicitly, once Tag is set.
        form.LoadFromTag();
        EXPECT_EQ(form.CBStyle->currentText(), c.shown);
        EXPECT_EQ(form.CBAlign->currentText(), "Last");
        EXPECT_EQ(form.ENum->text(), c.number);
        EXPECT_EQ(form.ENum->isEnabled(), c.numberEnabled);
        EXPECT_EQ(form.BChange->isEnabled(), c.changeEnabled);
    }
    // Stored through Apply: alignment, style and period; a period that is no
    // number is 0.
    EditorFixture f;
    f.Open();
    f.Choose("High");
    f.Pick({"Alpha"});
    auto* period = dynamic_cast<TPlotFunctionEditor*>(f.editor->OptionsEditor());
    ASSERT_NE(period, nullptr);
    // Index 0 is "First"; in the style box 1 is "Every number of points" and 2 is "Every range".
    period->CBAlign->setCurrentIndex(0);
    period->CBStyle->setCurrentIndex(1);
    period->ENum->setText("2");
    f.Apply();
    TPlotFunction* fn = f.calc->Function();
    EXPECT_EQ(fn->PeriodAlign(), paFirst);
    EXPECT_EQ(fn->PeriodStyle(), psNumPoints);
    EXPECT_EQ(fn->Period(), 2);
    // Six points in blocks of two give three.
    EXPECT_EQ(f.calc->GetPointCount(), 3);
    // A range of 1e-7 over X 0 .. 5 would be 5 x 10^7 points: refused with
    // the function's settings and the series' points kept.
    period->CBStyle->setCurrentIndex(2);
    period->ENum->setText("1e-7");
    f.Apply();
    EXPECT_EQ(f.messages, std::vector<std::string>{"the period gives too many points"});
    // Neither half of the refused pair may be stored: a new style next to the old period would
    // already be a different setting.
    EXPECT_EQ(fn->PeriodStyle(), psNumPoints);
    EXPECT_EQ(fn->Period(), 2);
    EXPECT_EQ(f.calc->GetPointCount(), 3);
    EXPECT_TRUE(f.editor->BApply->isEnabled());
    // Only the pair stored is counted: 1e-7 points a block is a point each,
    // and from there a range of 1 is fine, though 1e-7 as a range is not.
    period->CBStyle->setCurrentIndex(1);
    period->ENum->setText("1e-7");
    f.Apply();
    period->CBStyle->setCurrentIndex(2);
    period->ENum->setText("1");
    f.Apply();
    // Still the one message from the refusal above, so both of the later Applies went through.
    EXPECT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(fn->PeriodStyle(), psRange);
    EXPECT_EQ(fn->Period(), 1);
    // A range of 1 over X 0 .. 5 puts each of the six points in a range of its own.
    EXPECT_EQ(f.calc->GetPointCount(), 6);
    // Unlike the custom function's boxes, which refuse text that is no number, this box takes it
    // as 0.
    period->ENum->setText("x");
    f.Apply();
    EXPECT_EQ(fn->Period(), 0);
}

TEST(FunctionEditor, ChangeOpensThePeriodRangeDialog) {
    test::EnsureChartLibrary();
    TAveragePlotFunction fn;
    // The Change button is enabled only for a range. The period of 2 differs from the 7.5 set in
    // the dialog, so the final text can only have come from there.
    fn.SetPeriodStyle(psRange);
    fn.SetPeriod(2);
    TAverageFuncEditor form;
    form.Tag = &fn;
    form.LoadFromTag();
    QString title;
    bool exact = false;
    // The lambda is called on the spot to build the hooks inside the initializer. They write to
    // title and exact by reference, so both are declared first.
    ScopedDialogHooks dialogs{[&] {
        DialogHooks h;
        // Takes the place of running the dialog: it notes what it was given, enters a step and
        // answers as if OK had been pressed.
        h.execDialog = [&](QDialog* d) {
            title = d->windowTitle();
            auto* inc = dynamic_cast<TAxisIncrement*>(d);
            // A dialog of another class is cancelled. The test then fails on exact and on the
            // number instead of using a null pointer.
            if (!inc) return int(QDialog::Rejected);
            exact = inc->ExactMode;
            inc->StepValue = 7.5;
            return int(QDialog::Accepted);
        };
        return h;
    }()};
    form.BChange->click();
    EXPECT_EQ(title, "Period range");
    EXPECT_TRUE(exact);
    EXPECT_EQ(form.ENum->text(), "7.5");
}

// The series page hosts the editor under "Function"; its picture.
TEST(FunctionEditor, SeriesPageShowsTheEditorForACalculatedSeries) {
    EditorFixture f;
    // Source and function are set without the editor, so the page meets a series that is already
    // calculated and has to recognise it as "Function".
    f.calc->SetDataSource(f.a);
    CreateSeriesFunction(*f.calc, TAveragePlotFunction::StaticClass());
    TFormPlotSeries page;
    page.resize(460, 400);
    page.EditedSeries = f.calc;
    page.SelectEditedSeries();
    page.show();
    page.PageSeries->setCurrentWidget(page.TabDataSource);
    EXPECT_EQ(page.CBDataSourceStyle->currentText(), "Function");
    // Searched for below the panel because the page makes the editor itself; null would mean that
    // none was made.
    auto* editor = page.PanelData->findChild<TPlotFuncEditor*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->EditedSeries, f.calc);
    EXPECT_EQ(editor->FunctionCombo()->currentText(), "Average");
    EXPECT_FALSE(editor->BApply->isEnabled());
    // Lets pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    const QImage image = page.grab().toImage();
    ASSERT_FALSE(image.isNull());
    const QString file = QString::fromStdString(test::OutputPath("function_page.png"));
    ASSERT_TRUE(image.save(file));
    // Reading the file back shows that a whole picture was written. Its size is compared, not its
    // pixels.
    EXPECT_EQ(QImage(file).size(), image.size());

    // "Manual" drops the editor without asking and the series' function.
    page.CBDataSourceStyle->setCurrentIndex(0);
    page.DataSourceChosen();
    // No events run in between, so the editor must be out of the panel by the time
    // DataSourceChosen returns.
    EXPECT_EQ(page.PanelData->findChild<TPlotFuncEditor*>(), nullptr);
    EXPECT_EQ(f.calc->Function(), nullptr);
}

} // namespace sx::functioneditor_test
