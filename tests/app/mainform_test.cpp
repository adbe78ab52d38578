#include "app/actiontable.h"
#include "app/childwin.h"
#include "app/mainform.h"
#include "io/dialogs/filedialogs.h"
#include "io/formats.h"
#include "messagecheck.h"
#include "platform/exceptions.h"
#include "platform/messages.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSlider>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

using namespace sx;

TEST(ActionTable, CountsPerCategory) {
    std::map<std::string, int> count;
    for (const auto& a : ActionTable()) ++count[std::string(a.category)];
    EXPECT_EQ(ActionTable().size(), 133u);
    const std::map<std::string, int> expected = {{"File", 12}, {"Edit", 9},   {"Image", 16}, {"Colors", 10},
                                                 {"Noise", 41}, {"Noise-Batch", 26}, {"Window", 5}, {"Tools", 3},
                                                 {"Tests", 5}, {"Help", 1},  {"", 5}};
    EXPECT_EQ(count, expected);
    // Names are unique and every menu entry names a known action of a matching category.
    std::map<std::string, int> seen;
    for (const auto& a : ActionTable()) EXPECT_EQ(++seen[std::string(a.name)], 1) << a.name;
    for (const auto& m : MenuBarTable())
        for (const auto& it : m.items)
            if (it.kind == MenuItemDef::Action) {
                EXPECT_NE(FindAction(it.name), nullptr) << it.name;
            }
}

TEST(ActionTable, EveryCategorisedActionIsInAMenu) {
    std::map<std::string, int> inMenu;
    for (const auto& m : MenuBarTable())
        for (const auto& it : m.items)
            if (it.kind == MenuItemDef::Action) ++inMenu[std::string(it.name)];
    for (const auto& a : ActionTable()) {
        bool hidden = a.name == "NoiseRemoveGaussianNoiseRGBVector_RealData"; // reached only by customising
        if (!a.category.empty() && !hidden) {
            EXPECT_GE(inMenu[std::string(a.name)], 1) << a.name;
        }
    }
}

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = new TMainForm;
        form->resize(800, 600);
        form->show();
        // Commands bound so that the enabling rule is what decides.
        for (const auto& a : ActionTable()) {
            std::string n(a.name);
            if (!form->HasHandler(n)) form->SetHandler(n, [] {});
        }
    }
    void TearDown() override { delete form; }
    TMainForm* form = nullptr;
};

// The main window installs the GIF LZW routines, so GIF files open and save.
TEST_F(MainFormTest, InstallsTheGifRoutines) {
    EXPECT_NE(GIFLZWDecodeHook, nullptr);
    EXPECT_NE(GIFLZWEncodeHook, nullptr);
    const TPxFileFormatRec* gif = FindFileFormat(iffGIF);
    EXPECT_TRUE(FormatCanRead(*gif));
    EXPECT_TRUE(FormatCanWrite(*gif));
    EXPECT_NE(BuildFilter(false).find("|CompuServe Bitmap (GIF)|*.gif|"), std::string::npos);
    EXPECT_NE(BuildFilter(true).find("|CompuServe Bitmap (GIF)|*.gif|"), std::string::npos);
}

TEST_F(MainFormTest, MenuBarOrderAndTitles) {
    QStringList titles;
    for (QAction* a : form->menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&Image", "&Colors", "&Noise", "&Tools", "&Window", "Te&sts", "&Help"}));
    QStringList file;
    for (QAction* a : form->Menu("&File")->actions()) file << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(file, (QStringList{"&New", "&Copy to New File", "&Open", "C&lose", "-", "&Save", "Save &As...", "-",
                                 "&Print", "P&rinter setup", "-", "S&elect Scanner", "Ac&quire", "Acq&uire 2", "-",
                                 "E&xit"}));
    struct Menu { const char* title; QStringList items; };
    const Menu menus[] = {
        {"&Image",
         {"&Effects", "&Histogram", "-", "&Rotate", "Rotate 180", "Rotate 90 cw", "Rotate 90 ccw", "-", "&Vertical Flip",
          "&Horizontal Flip", "&Diagonal Flip", "-", "Canvas si&ze", "Re&size...", "&Clear", "-", "Edges", "-", "&Merge",
          "-", "Statistics", "Statistics batch"}},
        {"&Colors",
         {"&Background", "Color Adjust", "-", "&Negative", "&Gray scale", "Convert to BW", "Co&unt colors used",
          "Convert to Truecolor", "Reduce colors", "-", "Get HSV channels", "Get RGB channels"}},
    };
    for (const Menu& m : menus) {
        QStringList items;
        for (QAction* a : form->Menu(m.title)->actions()) items << (a->isSeparator() ? "-" : a->text());
        EXPECT_EQ(items, m.items) << m.title;
    }
    // The zoom controls.
    QStringList zooms;
    for (int i = 0; i < form->ComboBox1()->count(); ++i) zooms << form->ComboBox1()->itemText(i);
    EXPECT_EQ(zooms, (QStringList{"Fit", "25", "33", "50", "100", "200", "300", "400", "600", "1600"}));
    EXPECT_EQ(form->TrackBar1()->minimum(), 1);
    EXPECT_EQ(form->TrackBar1()->maximum(), 2000);
    EXPECT_EQ(form->TrackBar1()->tickInterval(), 100);
    EXPECT_EQ(form->TrackBar1()->value(), 1);
    QStringList noiseSubs;
    for (QAction* a : form->Menu("&Noise")->actions())
        if (a->menu()) noiseSubs << a->text();
    EXPECT_EQ(noiseSubs, (QStringList{"D&igital Paths Algorithms", "A&nisotropic Diffusion", "R-ordered Fil&ters",
                                      "Di&gital Paths - Double Precision", "&Digital Paths Algorithms - batch",
                                      "Ani&sotropic Diffusion - batch", "R-&ordered Filters - batch",
                                      "&Fast Filters -Tests"}));
}

// A key held by two actions runs neither while both are reachable (the menu
// bar holding the keyboard after a menu was closed): each key of the table
// has one owner, and the menu items with captions of their own only show it.
TEST_F(MainFormTest, EachKeyBelongsToOneAction) {
    std::map<QString, QStringList> owners; // of the frame's window, not the histogram window's
    for (QAction* a : form->findChildren<QAction*>()) {
        auto* parent = qobject_cast<QWidget*>(a->parent());
        while (qobject_cast<QMenu*>(parent)) parent = parent->parentWidget(); // a menu is a window of its own
        if (parent && parent->window() == form)
            for (const QKeySequence& k : a->shortcuts()) owners[k.toString()] << a->objectName();
    }
    for (const auto& d : ActionTable()) {
        if (d.shortcut.empty()) continue;
        const QString keys = QString::fromUtf8(d.shortcut.data(), qsizetype(d.shortcut.size()));
        EXPECT_EQ(owners[QKeySequence(keys).toString()], QStringList{QString::fromUtf8(d.name.data(), qsizetype(d.name.size()))})
            << keys.toStdString();
    }
    struct Item { const char* menu; int index; const char* text; };
    const Item items[] = {{"&Edit", 0, "&Undo\tCtrl+Z"}, {"&Edit", 1, "&Redo\tCtrl+Y"}, {"&Edit", 11, "Un&select\tCtrl+R"},
                          {"&File", 3, "C&lose"}};
    for (const Item& it : items) {
        QAction* a = form->Menu(it.menu)->actions().value(it.index);
        ASSERT_NE(a, nullptr) << it.text;
        EXPECT_EQ(a->text(), it.text);
        EXPECT_TRUE(a->shortcut().isEmpty()) << it.text;
    }
}

TEST_F(MainFormTest, EnablingRuleFollowsImageWindows) {
    auto enabledSet = [&] {
        std::map<std::string, bool> m;
        for (const auto& a : ActionTable()) m[std::string(a.name)] = form->Action(std::string(a.name))->isEnabled();
        return m;
    };
    // No window: only the commands that need none.
    auto none = enabledSet();
    for (const auto& [name, on] : none) {
        bool expectOn = name == "FileNew1" || name == "FileOpen1" || name == "FileExit1" || name == "HelpAbout1" ||
                        name == "CustomizeActionBars1";
        EXPECT_EQ(on, expectOn) << name;
    }
    EXPECT_FALSE(form->ComboBox1()->isEnabled());
    EXPECT_FALSE(form->TrackBar1()->isEnabled());
    EXPECT_FALSE(form->TBSelect()->isEnabled());
    EXPECT_FALSE(form->TBZoom()->isEnabled());

    // One window: every image command, including those that need a window
    // but were once left enabled (XVMF, the noise-detecting and test runs).
    form->OpenImageWindow("New1.jpg", true);
    auto one = enabledSet();
    for (const char* n : {"NoiseVMF", "NoiseXVMF", "FDPA_ND", "VMF_ND", "NoiseTestFuzzy1", "ToolsZoomProperties1",
                          "NoiseBatchGPA_1st", "WindowCascade1", "FileSave1", "ZoomFit1"})
        EXPECT_TRUE(one[n]) << n;
    EXPECT_FALSE(one["ToolsHiddenText1"]);
    EXPECT_FALSE(one["EditUndo"]); // nothing to undo yet
    EXPECT_TRUE(form->ComboBox1()->isEnabled());

    // After the last window closes, back to the first state.
    form->MdiArea()->closeAllSubWindows();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->ImageWindowCount(), 0);
    EXPECT_EQ(enabledSet(), none);
    EXPECT_FALSE(form->ComboBox1()->isEnabled());
}

TEST_F(MainFormTest, BusyRunDisablesImageCommandsAndRefusesClose) {
    form->OpenImageWindow("New1.jpg", true);
    form->SetBusy(true);
    EXPECT_FALSE(form->Action("NoiseVMF")->isEnabled());
    EXPECT_FALSE(form->Action("FileClose1")->isEnabled());
    EXPECT_FALSE(form->close());
    form->SetBusy(false);
    EXPECT_TRUE(form->Action("NoiseVMF")->isEnabled());
}

// Reports that come faster than the bar is drawn are coalesced: the bar
// shows the latest once events run, and 0 at once; a value held back never
// lands after a later 0.
TEST_F(MainFormTest, ProgressReportsAreCoalesced) {
    QProgressBar* bar = form->ProgressBar1();
    form->SetProgress(10);
    form->SetProgress(20);
    form->SetProgress(30);
    EXPECT_EQ(bar->value(), 10);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 30);
    form->SetProgress(40);
    form->SetProgress(0);
    EXPECT_EQ(bar->value(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(MainFormTest, ActionsWithoutCommandStayDisabled) {
    TMainForm bare;
    bare.OpenImageWindow("New1.jpg", true);
    int unbound = 0;
    for (const auto& a : ActionTable()) {
        const std::string n(a.name);
        if (bare.HasHandler(n)) continue;
        ++unbound;
        EXPECT_FALSE(bare.Action(n)->isEnabled()) << n;
    }
    EXPECT_GT(unbound, 0);
    EXPECT_TRUE(bare.Action("WindowCascade1")->isEnabled());
}

namespace {
// An object whose event handler throws what it is given.
class Thrower : public QObject {
public:
    std::function<void()> raise;
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) raise();
        return QObject::event(e);
    }
};
} // namespace

// An exception out of an event handler is shown in the error box once the
// loop runs again (EAbort silently), and the program goes on.
TEST(Application, ExceptionOutOfAnEventHandlerIsShownNotFatal) {
    std::vector<std::string> shown;
    ScopedMessageHooks scoped(messagecheck::ErrorBoxes(shown));
    Thrower t;
    for (auto raise : std::vector<std::function<void()>>{[] { throw std::bad_alloc(); },
                                                         [] { throw Exception("Disk full"); }, [] { throw EAbort(); }}) {
        t.raise = raise;
        QCoreApplication::postEvent(&t, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(shown, (std::vector<std::string>{std::bad_alloc().what(), "Disk full"}));
}
