// The panel page: its controls, the default colour box, the borders that
// write the panel, and the back image controls that follow the image.
#include "chart/base/picture.h"
#include "chart/control/chart.h"
#include "chartedit/chartedittest.h"
#include "core/pxhelpers.h"
#include "chartedit/pages/pageeditors.h"
#include "chartedit/pages/panelpage.h"
#include "formcheck.h"
#include "qtglue/dialoghooks.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace panelpage_test {

using namespace sx;

// Drives the chart's panel editor and checks that colour, borders and back image agree between the
// widgets and the chart. The fixture owns the chart and a page bound to it, with the page declared
// last so that it goes first. Dialogs and the picture chooser are replaced by scoped hooks that
// answer at once, so a button click runs through to its result without a user. Where a test sets
// the chart's colour directly, it asks the page to load or the button to repaint.
struct Page {
    TChart chart;
    std::unique_ptr<TFormPlotPanel> page;
    Page() {
        test::EnsureChartLibrary();
        page = std::make_unique<TFormPlotPanel>(nullptr, &chart);
        page->show();
    }
};

TEST(PanelPage, EveryControlWithItsCaptionAndStartState) {
    Page p;
    EXPECT_EQ(p.page->windowTitle(), "Panel Editor");
    // The default colour box is enabled only while the panel has another colour, so its expected
    // state is worked out from the chart.
    const bool isDefault = p.chart.Color() == TColor(kPanelDefaultColor);
    // The last value in a row, where given, is the expected enabled state. The image style, inside
    // and transparent controls are off because the chart has no back image yet.
    formcheck::ExpectWidgets(*p.page, {
                                          {"BColor", "sx::TButtonColor", "&Color..."},
                                          {"CBDefault", "QCheckBox", "&Default", "", !isDefault},
                                          {"GBImage", "QGroupBox", "Back Image"},
                                          {"BBrowse", "QPushButton", "B&rowse..."},
                                          {"RGImageStyle", "QGroupBox", "Style", "", false},
                                          {"RBStretch", "QRadioButton", "Stretch", "", false},
                                          {"RBTile", "QRadioButton", "Tile", "", false},
                                          {"RBCenter", "QRadioButton", "Center", "", false},
                                          {"CBInside", "QCheckBox", "I&nside", "", false},
                                          {"CBTransp", "QCheckBox", "&Transparent", "", false},
                                          {"LInner", "QLabel", "Bevel &inner:"},
                                          {"CBInner", "QComboBox", ""},
                                          {"LOuter", "QLabel", "Bevel &outer:"},
                                          {"CBOuter", "QComboBox", ""},
                                          {"LWidth", "QLabel", "Widt&h:"},
                                          {"SEWidth", "QSpinBox", "1"},
                                          {"LSeparation", "QLabel", "&Separation:"},
                                          {"SESeparation", "QSpinBox", "0"},
                                          {"LRound", "QLabel", "&Round border:"},
                                          {"SERound", "QSpinBox", "0"},
                                          {"BBorder", "sx::TButtonPen", "&Border..."},
                                      });
    EXPECT_EQ(p.page->PageControl1->currentWidget(), p.page->TabBackground);
    EXPECT_EQ(p.page->PageControl1->tabText(2), "Gradient");
    EXPECT_EQ(p.page->PageControl1->tabText(3), "Shadow");
    EXPECT_EQ(p.page->SERound->maximum(), 10000);
    // These two are compared with the chart and not with fixed numbers, which shows that the page
    // has read the chart's values.
    EXPECT_EQ(p.page->SEWidth->value(), p.chart.BevelWidth());
    EXPECT_EQ(p.page->SESeparation->value(), p.chart.BorderWidth());
    EXPECT_EQ(p.page->CBOuter->itemText(2), "Raised");
}

TEST(PanelPage, DefaultColourDisablesItselfUntilAnotherColour) {
    Page p;
    // The colour is set behind the page's back, so Load is needed before the box can show it.
    p.chart.SetColor(TColor(0x00FF00));
    p.page->Load();
    EXPECT_TRUE(p.page->CBDefault->isEnabled());
    EXPECT_FALSE(p.page->CBDefault->isChecked());
    // The click restores the default colour, which leaves the box nothing more to do, so it locks
    // itself.
    p.page->CBDefault->click();
    EXPECT_EQ(p.chart.Color(), TColor(kPanelDefaultColor));
    EXPECT_FALSE(p.page->CBDefault->isEnabled());

    // Another colour from the colour button enables it again.
    DialogHooks colour;
    // Stands in for the colour dialog: c carries the chosen colour back, and true means the user
    // accepted.
    colour.colorDialog = [](QWidget*, QColor& c, TCustomColors&) {
        c = QColor(10, 20, 30);
        return true;
    };
    ScopedDialogHooks hooks(colour);
    p.page->BColor->click();
    EXPECT_NE(p.chart.Color(), TColor(kPanelDefaultColor));
    EXPECT_TRUE(p.page->CBDefault->isEnabled());
    // The box must also lose its check mark, or it would claim a default colour the panel no
    // longer has.
    EXPECT_FALSE(p.page->CBDefault->isChecked());
}

TEST(PanelPage, BordersWriteThePanel) {
    Page p;
    p.page->PageControl1->setCurrentWidget(p.page->TabBorders);
    // Index 1 is the lowered bevel and index 0 is none, as the checks below confirm; the lists
    // follow the order of the bevel styles.
    p.page->CBInner->setCurrentIndex(1);
    p.page->CBOuter->setCurrentIndex(0);
    // Three different numbers, 6, 3 and 25, so that a box wired to the wrong property shows up.
    p.page->SEWidth->setValue(6);
    p.page->SESeparation->setValue(3);
    p.page->SERound->setValue(25);
    EXPECT_EQ(p.chart.BevelInner(), bvLowered);
    EXPECT_EQ(p.chart.BevelOuter(), bvNone);
    EXPECT_EQ(p.chart.BevelWidth(), 6);
    EXPECT_EQ(p.chart.BorderWidth(), 3);
    EXPECT_EQ(p.chart.BorderRound(), 25);
    // The border button must hold the chart's own pen, so the addresses are compared.
    EXPECT_EQ(p.page->BBorder->LinkedPen(), &p.chart.Border());
}

TEST(PanelPage, BackImageControlsFollowTheImage) {
    Page p;
    TPageEditors browse;
    // Stands in for the picture chooser and toggles like it: an empty picture gets an image, a
    // filled one is cleared. That lets the same button be clicked twice below.
    browse.togglePicture = [](QWidget*, TPicture& picture) {
        if (picture.HasGraphic()) {
            picture.Clear();
        } else {
            QImage image(8, 8, QImage::Format_RGB32);
            // A new QImage has undefined pixels until it is filled.
            image.fill(Qt::red);
            picture.SetImage(image);
        }
    };
    ScopedPageEditors editors(browse);
    // First click: the picture was empty, so it now has an image. The button must offer to clear
    // it and the image controls must open.
    p.page->BBrowse->click();
    EXPECT_EQ(p.page->BBrowse->text(), "Clea&r");
    EXPECT_TRUE(p.page->RGImageStyle->isEnabled());
    EXPECT_TRUE(p.page->CBInside->isEnabled());
    // This works only after the image is set, since a disabled radio button ignores click().
    p.page->RBTile->click();
    EXPECT_EQ(p.chart.BackImageMode(), pbmTile);
    p.page->CBInside->click();
    // Compares the chart with the box, so the check holds whichever state the click started from.
    EXPECT_EQ(p.chart.BackImageInside(), p.page->CBInside->isChecked());
    // Second click: the picture is cleared, and the caption and the controls must return to their
    // start state.
    p.page->BBrowse->click();
    EXPECT_EQ(p.page->BBrowse->text(), "B&rowse...");
    EXPECT_FALSE(p.page->CBInside->isEnabled());
}

// "Color..." shows the panel's colour as the other colour buttons show
// theirs, a system colour as its RGB, and follows a new colour.
TEST(PanelPage, TheColourButtonShowsThePanelColour) {
    Page p;
    // Reads one pixel of the painted button, 12 from the right edge at half height, where the
    // colour sample is expected. A face of 80 by 24 would give pixel (68, 12). Pending events are
    // handled first, and the mask drops the alpha byte.
    const auto swatch = [&p] {
        QApplication::processEvents();
        const QImage face = p.page->BColor->grab().toImage();
        const int w = face.width(), h = face.height();
        return QColor(face.pixel(w - 12, h / 2)).rgb() & 0xFFFFFF;
    };
    const struct {
        const char* what;
        TColor colour;
    } rows[] = {
        {"red", TColor(0x0000FF)},
        {"the default button face", TColor(kPanelDefaultColor)},
        {"green", TColor(0x00C000)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        p.chart.SetColor(r.colour);
        // The chart's colour was changed without the button, so a repaint is requested here.
        p.page->BColor->update();
        // The default panel colour is a system colour, which has to be resolved to RGB before its
        // bytes can be compared.
        const TColor rgb = ColorToRGB(r.colour);
        // TColor keeps red in the low byte and QRgb keeps it in the high one, so the bytes are
        // taken apart and put together again: 0x0000FF becomes QColor(255, 0, 0), which reads as
        // 0xFF0000.
        EXPECT_EQ(swatch(), QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF).rgb() & 0xFFFFFF);
    }
}

} // namespace panelpage_test
