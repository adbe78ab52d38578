// The axis increment and limit dialogs: their controls, the increment
// texts, and scripted runs that read steps, numbers, dates and times or
// refuse text that is none of them.
#include "chart/control/chart.h"
#include "chart/types/line.h"
#include "chartedit/chartedittest.h"
#include "chartedit/dialogs/dialogscript.h"
#include "chartedit/pages/axisdialogs.h"
#include "formcheck.h"
#include "platform/datetime.h"
#include "platform/messages.h"
#include "qtglue/dialoghooks.h"
#include "messagecheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace axisdialogs_test {

using namespace sx;

// A chart with a line series on the bottom and left axes; date-time x
// values on request.
struct AxisChart {
    TChart chart;
    TLineSeries* series = new TLineSeries;
    explicit AxisChart(bool dateTime) {
        test::EnsureChartLibrary();
        // Five points with x from 36526 to 36530 and y from 0 to 40. Read as dates the x values
        // are 1 to 5 January 2000, which is why the limit test below expects 36530.5 to show as
        // 1/5/2000, 12:00:00.
        for (int i = 0; i < 5; ++i) series->AddXYPoint(36526 + i, i * 10);
        series->XValues().SetDateTime(dateTime);
        series->SetParentChart(&chart);
    }
};

// Runs the dialogs the code under test opens: shows each, hands it to the
// script, and answers with the dialog's own result. Messages are kept.
struct Script {
    // Set by the test before it opens a dialog. It may stay empty; the dialog is then shown and
    // its result returned without any input.
    std::function<void(QDialog&)> act;
    std::vector<std::string> messages;
    // Whether the dialog was still visible when the script had finished, as happens when OK is
    // refused. It is written anew for each dialog, so it tells about the last one.
    bool stayedOpen = false;
    // The lambda is called on the spot to build the hooks. They hold this and look up act when a
    // dialog opens, so a test can assign act after the Script exists, but the Script must stay
    // where it was built.
    ScopedDialogHooks dialogs{[this] {
        DialogHooks h;
        // Shows the dialog instead of running its event loop, so the script runs to its end before
        // the call returns and nothing waits for a user.
        h.execDialog = [this](QDialog* d) {
            d->show();
            if (act) act(*d);
            stayedOpen = d->isVisible();
            // A dialog that the script leaves open has not been accepted: its result is still 0,
            // which is QDialog::Rejected, so the caller sees the same answer as after Cancel.
            return d->result();
        };
        return h;
    }()};
    // Declared after messages, which it refers to. Members are destroyed in reverse order, so the
    // message hooks go before the vector they fill.
    ScopedMessageHooks boxes{messagecheck::ErrorBoxes(messages)};
};

// Builds both dialogs directly, with no axis behind them, so what is checked here is the state
// before an axis fills them in.
TEST(AxisDialogs, EveryControlWithItsCaptionAndStartState) {
    test::EnsureChartLibrary();
    TAxisIncrement inc;
    EXPECT_EQ(inc.windowTitle(), "Axis Increment");
    formcheck::ExpectWidgets(inc, {
                                      {"RGIncrement", "QGroupBox", "Increment:"},
                                      {"RBStandard", "QRadioButton", "&Standard:"},
                                      {"RBCustom", "QRadioButton", "&Custom:"},
                                      {"CBSteps", "QComboBox", ""},
                                      {"LIncrement", "QLabel", "Increment:"},
                                      {"ECustom", "QLineEdit", ""},
                                      {"CBExact", "QCheckBox", "&Exact Date Time"},
                                      {"BOk", "QPushButton", "OK"},
                                      {"BCancel", "QPushButton", "Cancel"},
                                  });
    // The list has the indexes 0 to 25. The step tests further down choose entries by index, so a
    // changed order would break them as well.
    ASSERT_EQ(inc.CBSteps->count(), 26);
    EXPECT_EQ(inc.CBSteps->itemText(0), "One Millisecond");
    EXPECT_EQ(inc.CBSteps->itemText(15), "One Day");
    EXPECT_EQ(inc.CBSteps->itemText(25), "One Year");
    EXPECT_EQ(inc.CBSteps->maxVisibleItems(), 18);
    // The start value lies past the last list index, 25, so it does not name an entry of the list.
    EXPECT_EQ(inc.Step, 27);

    TAxisMaxMin lim;
    EXPECT_EQ(lim.windowTitle(), "Axis Maximum and Minimum");
    formcheck::ExpectWidgets(lim, {
                                      {"Label1", "QLabel", "&Date:"},
                                      {"EDate", "QLineEdit", "", "Enter Date"},
                                      {"Label2", "QLabel", "&Time:"},
                                      {"ETime", "QLineEdit", "", "Enter Time"},
                                      {"BOk", "QPushButton", "OK"},
                                      {"BCancel", "QPushButton", "Cancel"},
                                  });
    // The buddy is the edit that gets the focus when the label's shortcut, the letter after the
    // ampersand, is pressed.
    EXPECT_EQ(lim.Label1->buddy(), lim.EDate);
    EXPECT_EQ(lim.Label2->buddy(), lim.ETime);
}

TEST(AxisDialogs, IncrementTexts) {
    test::EnsureChartLibrary();
    struct Case {
        bool dateTime, exact;
        const char* format;
        double value;
        const char* text;
    };
    // A step name needs both flags: 1 reads "One Day" with exact on and "1" with it off. Other
    // date-time values are written as whole days and then the rest as a time: 2.25 is 2 days and
    // 0.25 * 24 = 6 hours, so "2 6:00:00", while 0.25 has no days to write. Zero and negative
    // values read as one second. The number format is given just for the plain axes, where 1 with
    // "0.00" becomes "1.00".
    const Case cases[] = {
        {true, true, "", 1, "One Day"},
        {true, false, "", 1, "1"},
        {true, true, "", 1.0 / 86400, "One Second"},
        {true, true, "", 365, "One Year"},
        {true, true, "", 2.25, "2 6:00:00"},
        {true, false, "", 0.25, "6:00:00"},
        {true, false, "", 0, "0:00:01"},
        {true, false, "", -3, "0:00:01"},
        {false, true, "#,##0.###", 1234.5, "1,234.5"},
        {false, false, "0.00", 1, "1.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IncrementText(c.dateTime, c.exact, c.format, c.value), c.text) << c.value << " " << c.exact;
}

TEST(AxisDialogs, IncrementDialogStartsFromTheAxis) {
    struct Case {
        bool dateTime, exact;
        double increment;
        bool standard;
        const char* step, *edit, *title;
        bool exactShown, exactEnabled;
    };
    // Standard is expected only for a date-time axis that is exact and whose increment is a named
    // step. 1 with exact off and 2.25 with exact on both start in Custom with the value as text.
    // The exact box is shown for date-time axes and enabled only along with Standard. A plain axis
    // starts in the edit with its number.
    const Case cases[] = {
        {true, true, 1, true, "One Day", "", "Desired Bottom Axis Increment", true, true},
        {true, false, 1, false, "", "1", "Desired Bottom Axis Increment", true, false},
        {true, true, 2.25, false, "", "2 6:00:00", "Desired Bottom Axis Increment", true, false},
        {false, true, 12.5, false, "", "12.5", "Desired Bottom Axis Increment", false, false},
    };
    for (const Case& c : cases) {
        AxisChart a(c.dateTime);
        a.chart.BottomAxis().SetIncrement(c.increment);
        a.chart.BottomAxis().SetExactDateTime(c.exact);
        Script s;
        // The checks run inside the script because the dialog exists only during the call to
        // ChangeAxisIncrement. The hook has shown it by then, which the isVisible checks depend
        // on.
        s.act = [&](QDialog& d) {
            auto& inc = static_cast<TAxisIncrement&>(d);
            EXPECT_EQ(inc.windowTitle(), c.title);
            EXPECT_EQ(inc.RBStandard->isChecked(), c.standard) << c.increment;
            EXPECT_EQ(inc.CBSteps->currentText(), c.step) << c.increment;
            EXPECT_EQ(inc.ECustom->text(), c.edit) << c.increment;
            EXPECT_EQ(inc.ECustom->isEnabled(), !c.standard) << c.increment;
            EXPECT_EQ(inc.CBExact->isVisible(), c.exactShown) << c.increment;
            EXPECT_EQ(inc.CBExact->isEnabled(), c.exactEnabled) << c.increment;
            EXPECT_EQ(inc.RGIncrement->isVisible(), c.dateTime);
            EXPECT_EQ(inc.LIncrement->isVisible(), !c.dateTime);
            if (!c.dateTime) {
                // Without the radio group the edit is expected at the same height as the OK
                // button.
                EXPECT_EQ(inc.ECustom->y(), inc.BOk->y());
            }
            EXPECT_EQ(inc.ECustom->toolTip(), c.dateTime ? "Enter [Number of Days] [hh:mm:ss]" : "");
            inc.BCancel->click();
        };
        // The script ends with Cancel, so the call must report no change and the increment must be
        // what it was.
        EXPECT_FALSE(ChangeAxisIncrement(nullptr, a.chart.BottomAxis()));
        EXPECT_EQ(a.chart.BottomAxis().Increment(), c.increment);
    }
}

TEST(AxisDialogs, IncrementDialogReadsStepsDaysAndTimes) {
    const std::string bad = "Incorrect value. Reason: 'soon' is not a valid floating point value";
    struct Case {
        const char* what;
        bool dateTime;
        std::function<void(TAxisIncrement&)> act;
        bool changed;
        double increment;
        bool exact;
        std::vector<std::string> messages;
    };
    // Makes a script that types text as the custom increment. The radio buttons are clicked only
    // if their group is visible; on a plain axis the group is hidden and the edit can be used at
    // once. The captured pointer is to a string literal, so it stays valid for the later call.
    auto custom = [](const char* text) {
        return [text](TAxisIncrement& d) {
            if (d.RGIncrement->isVisible()) d.RBCustom->click();
            d.ECustom->setText(text);
        };
    };
    // Makes a script that picks a named step by its index in CBSteps, for example 1 for one second
    // or 25 for one year. Standard is clicked first, so that the list is what OK reads.
    auto step = [](int index) {
        return [index](TAxisIncrement& d) {
            d.RBStandard->click();
            d.CBSteps->setCurrentIndex(index);
        };
    };
    // Each row starts from an increment of 7 with exact on, so a refused row expects 7 and true
    // again. Accepted custom input on a date-time axis turns exact off; a plain axis keeps it.
    // Days and time add up: "2 06:00:00" is 2 + 6/24 = 2.25, "0:30:00" is 0.5/24 = 1/48, and a
    // number alone counts days. After days the message quotes just the part that failed, 'later'
    // and not '2 later'.
    const Case cases[] = {
        {"one second", true, step(1), true, 1.0 / 86400, true, {}},
        {"one year", true, step(25), true, 365, true, {}},
        {"standard starts at the axis' step", true, [](TAxisIncrement& d) { d.RBStandard->click(); }, true, 7, true,
         {}},
        {"days and a time", true, custom("2 06:00:00"), true, 2.25, false, {}},
        {"a number alone", true, custom("3"), true, 3, false, {}},
        {"a time alone", true, custom("0:30:00"), true, 1.0 / 48, false, {}},
        {"unchecking exact goes custom", true,
         [](TAxisIncrement& d) {
             // Standard is clicked first so that the exact box is in use. Unticking the box must
             // then move the dialog to Custom and enable the edit by itself, with no click on
             // RBCustom.
             d.RBStandard->click();
             d.CBExact->click();
             EXPECT_TRUE(d.RBCustom->isChecked());
             EXPECT_TRUE(d.ECustom->isEnabled());
             d.ECustom->setText("1 12:00:00");
         },
         true, 1.5, false, {}},
        {"neither number nor time", true, custom("soon"), false, 7, true, {bad}},
        {"bad time after days", true, custom("2 later"), false, 7, true,
         {"Incorrect value. Reason: 'later' is not a valid time"}},
        {"a plain number", false, custom("12.5"), true, 12.5, true, {}},
        {"a plain axis refuses a time", false, custom("0:30:00"), false, 7, true,
         {"Incorrect value. Reason: '0:30:00' is not a valid floating point value"}},
        {"refused by the axis", false, custom("-1"), false, 7, true, {"Axis increment must be >= 0"}},
    };
    for (const Case& c : cases) {
        AxisChart a(c.dateTime);
        // 7 is not among the values that the rows type or pick from the list, so finding it
        // afterwards shows that nothing new was written.
        a.chart.BottomAxis().SetIncrement(7);
        a.chart.BottomAxis().SetExactDateTime(true);
        Script s;
        s.act = [&](QDialog& d) {
            auto& inc = static_cast<TAxisIncrement&>(d);
            c.act(inc);
            inc.BOk->click();
        };
        EXPECT_EQ(ChangeAxisIncrement(nullptr, a.chart.BottomAxis()), c.changed) << c.what;
        // Fractions such as 1/86400 and 1/48 have no exact binary form, so the check allows a
        // difference. 1e-12 of a day is far less than a second, which is about 1.2e-5.
        EXPECT_NEAR(a.chart.BottomAxis().Increment(), c.increment, 1e-12) << c.what;
        EXPECT_EQ(a.chart.BottomAxis().ExactDateTime(), c.exact) << c.what;
        EXPECT_EQ(s.messages, c.messages) << c.what;
        // A conversion error keeps the dialog open.
        EXPECT_EQ(s.stayedOpen, c.messages.size() == 1 && c.messages[0].starts_with("Incorrect")) << c.what;
    }
}

TEST(AxisDialogs, LimitDialogReadsNumbersOrDatesAndTimes) {
    // The date row adds 0.25 to this, a quarter of a day, to get 6:00:00 on the same date.
    const double jan2 = EncodeDate(2000, 1, 2);
    struct Case {
        const char* what;
        bool dateTime, maximum;
        double min, max;
        const char *label1, *date, *time;
        bool dateShown, timeShown;
        const char *typeDate, *typeTime;
        bool changed;
        double value;
        std::vector<std::string> messages;
    };
    // The limit's value decides which edits show on a date-time axis. 36530.5 has a date and half
    // a day, so both are filled in; 0.25 is less than a day, so only the time 6:00:00 is shown. A
    // plain axis uses the date edit for its number under the label "Value:". Date and time are
    // read as one text, which is why the message quotes 'someday 6:00:00'. The minimum of 200 is a
    // valid number, but it lies above the maximum of 100, so the axis refuses it.
    const Case cases[] = {
        {"a number", false, true, 0, 100, "Value:", "100", "", true, false, "42.5", "", true, 42.5, {}},
        {"no number", false, true, 0, 100, "Value:", "100", "", true, false, "x", "", false, 100,
         {"Incorrect value. Reason: 'x' is not a valid floating point value"}},
        {"a minimum above the maximum", false, false, 0, 100, "Value:", "0", "", true, false, "200", "", false, 0,
         {"Axis Minimum Value must be <= Maximum"}},
        {"a date and a time", true, true, 36526, 36530.5, "&Date:", "1/5/2000", "12:00:00", true, true, "1/2/2000",
         "6:00:00", true, jan2 + 0.25, {}},
        {"a time alone", true, false, 0.25, 0.75, "&Date:", "", "6:00:00", false, true, "", "3:00:00", true, 0.125, {}},
        {"no date", true, true, 36526, 36530.5, "&Date:", "1/5/2000", "12:00:00", true, true, "someday", "6:00:00",
         false, 36530.5, {"Incorrect value. Reason: 'someday 6:00:00' is not a valid date and time"}},
        {"no time", true, false, 0.25, 0.75, "&Date:", "", "6:00:00", false, true, "", "noon", false, 0.25,
         {"Incorrect value. Reason: 'noon' is not a valid time"}},
    };
    for (const Case& c : cases) {
        AxisChart a(c.dateTime);
        TChartAxis& axis = a.chart.BottomAxis();
        axis.SetMinMax(c.min, c.max);
        Script s;
        s.act = [&](QDialog& d) {
            auto& lim = static_cast<TAxisMaxMin&>(d);
            EXPECT_EQ(lim.windowTitle(), QString(c.maximum ? "Maximum" : "Minimum") + " Bottom Axis") << c.what;
            EXPECT_EQ(lim.Label1->text(), c.label1) << c.what;
            EXPECT_EQ(lim.EDate->isVisible(), c.dateShown) << c.what;
            EXPECT_EQ(lim.ETime->isVisible(), c.timeShown) << c.what;
            // The text of an edit is checked only where the edit is shown; what a hidden one holds
            // is left open.
            if (c.dateShown) {
                EXPECT_EQ(lim.EDate->text(), c.date) << c.what;
            }
            if (c.timeShown) {
                EXPECT_EQ(lim.ETime->text(), c.time) << c.what;
            }
            EXPECT_EQ(lim.EDate->toolTip(), c.dateTime ? "Enter Date" : "") << c.what;
            // Both edits are written, even a hidden one, which gets an empty text. An empty hidden
            // edit must not stop OK: the time "3:00:00" alone still gives 3/24 = 0.125.
            lim.EDate->setText(c.typeDate);
            lim.ETime->setText(c.typeTime);
            lim.BOk->click();
        };
        EXPECT_EQ(ChangeAxisLimit(nullptr, axis, c.maximum), c.changed) << c.what;
        EXPECT_DOUBLE_EQ(c.maximum ? axis.Maximum() : axis.Minimum(), c.value) << c.what;
        if (c.changed) {
            // A limit set by hand must also take that end of the axis off automatic scaling. Rows
            // that are refused make no claim about this.
            EXPECT_FALSE(c.maximum ? axis.AutomaticMaximum() : axis.AutomaticMinimum()) << c.what;
        }
        EXPECT_EQ(s.messages, c.messages) << c.what;
        // The check for an empty list comes first, because messages[0] does not exist in the rows
        // that succeed.
        EXPECT_EQ(s.stayedOpen, !c.messages.empty() && c.messages[0].starts_with("Incorrect")) << c.what;
    }
}

// Cancel, Esc and the window's close leave the axis as it was; OK writes.
TEST(AxisDialogs, OnlyOkWritesTheAxis) {
    AxisChart c(false);
    TChartAxis& axis = c.chart.LeftAxis();
    // Automatic scaling is switched off before the range is set. The series' y values end at 40,
    // so a maximum of 50 cannot be mistaken for one taken from the data.
    axis.SetAutomatic(false);
    axis.SetMinMax(0, 50);
    axis.SetIncrement(5);
    // For each row, open runs the dialog and type fills it in. A row changes one of the two values
    // and repeats the start value of the other, 5 or 50, so a dialog that wrote the wrong property
    // would be noticed.
    const struct {
        const char* what;
        std::function<bool()> open;
        std::function<void(QDialog*)> type;
        double increment, maximum; // after OK
    } rows[] = {
        {"increment", [&] { return ChangeAxisIncrement(nullptr, axis); },
         [](QDialog* d) {
             auto* i = static_cast<TAxisIncrement*>(d);
             // The edit gets the focus before the text, so each way out is tried from inside the
             // edit that was changed.
             i->ECustom->setFocus();
             i->ECustom->setText("7");
         },
         7, 50},
        {"maximum", [&] { return ChangeAxisLimit(nullptr, axis, true); },
         [](QDialog* d) {
             auto* m = static_cast<TAxisMaxMin*>(d);
             m->EDate->setFocus();
             m->EDate->setText("80");
         },
         5, 80},
    };
    for (const auto& r : rows)
        for (test::TWayOut way : {test::TWayOut::Cancel, test::TWayOut::Esc, test::TWayOut::Close, test::TWayOut::OK}) {
            SCOPED_TRACE(std::string(r.what) + ", " + test::WayOutName(way));
            // The hooks must be alive when open runs the dialog. They refer to the loop's r and
            // way, so they are made anew for each round and end with it.
            const ScopedDialogHooks hooks(test::DeadlineDialogs([&](QDialog* d) {
                r.type(d);
                test::Leave(d, way);
            }));
            const bool ok = way == test::TWayOut::OK;
            EXPECT_EQ(r.open(), ok);
            EXPECT_EQ(axis.Increment(), ok ? r.increment : 5);
            EXPECT_EQ(axis.Maximum(), ok ? r.maximum : 50);
            // Puts the start values back for the next round. OK comes last in the list of ways, so
            // without this the increment of 7 would still be there when the maximum row expects 5.
            axis.SetIncrement(5);
            axis.SetMaximum(50);
        }
}

} // namespace axisdialogs_test
