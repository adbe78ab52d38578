// The arrow page: its controls and what they write, with "Color Each"
// giving the arrows back their point colours.
#include "chart/types/arrow.h"
#include "chartedit/pages/arroweditor.h"
#include "formcheck.h"
#include "typepagetest.h"

#include <gtest/gtest.h>

namespace sx::arroweditor_test {

// Opens the editor page of an arrow series through the shared fixture, checks the form's controls
// and captions, then works the controls and reads the results back from the series itself. Width
// and height get different values, 14 and 6, so a mix-up of the two would show.
TEST(ArrowEditor, ControlsAndWrites) {
    test::TypePageFixture f(TArrowSeries::StaticClass());
    auto& s = static_cast<TArrowSeries&>(*f.series);
    // Starts from off, so that the single click on CBColorEach further down turns it on.
    s.SetColorEachPoint(false);
    auto* e = f.In<TArrowSeriesEditor>("Format");
    ASSERT_NE(e, nullptr);
    f.In<QWidget>("General");
    f.In<QWidget>("Format");
    formcheck::ExpectWidgets(*e, {
                                     {"LWidth", "QLabel", "&Width:"},
                                     {"SEArrowWidth", "QSpinBox", "4"},
                                     {"LHeight", "QLabel", "&Height:"},
                                     {"SEArrowHeight", "QSpinBox", "4"},
                                     {"CBColorEach", "QCheckBox", "Color &Each"},
                                     {"BColor", "sx::TButtonColor", "&Color..."},
                                     {"BPen", "sx::TButtonPen", "&Border..."},
                                     {"BPattern", "QPushButton", "&Pattern..."},
                                 });
    EXPECT_EQ(e->SEArrowWidth->maximum(), 100);
    e->SEArrowWidth->setValue(14);
    e->SEArrowHeight->setValue(6);
    EXPECT_EQ(s.ArrowWidth(), 14);
    EXPECT_EQ(s.ArrowHeight(), 6);
    // The pointer gets a colour of its own first; finding clPlotColor after the click then proves
    // that the click replaced it.
    s.Pointer().SetColor(TColor(0x123456));
    e->CBColorEach->click();
    EXPECT_TRUE(s.ColorEachPoint());
    EXPECT_EQ(s.Pointer().GetColor(), clPlotColor);
    EXPECT_FALSE(e->BColor->isEnabled());
    // Compares addresses: the button must edit the pointer's own pen, not a copy of it.
    EXPECT_EQ(e->BPen->LinkedPen(), &s.Pointer().Pen());
}

} // namespace sx::arroweditor_test
