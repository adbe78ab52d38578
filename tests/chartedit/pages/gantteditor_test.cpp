// The Gantt page: its controls, the "Gantt" pointer tab without sizes, and
// what the controls write.
#include "chart/types/gantt.h"
#include "chartedit/pages/gantteditor.h"
#include "chartedit/pages/pointereditor.h"
#include "formcheck.h"
#include "typepagetest.h"

#include <gtest/gtest.h>

namespace sx::gantteditor_test {

TEST(GanttEditor, ControlsTabAndWrites) {
    test::TypePageFixture f(TGanttSeries::StaticClass());
    auto& s = static_cast<TGanttSeries&>(*f.series);
    auto* e = f.In<TGanttSeriesEditor>("Format");
    ASSERT_NE(e, nullptr);
    // The colour button is expected enabled only while the series does not colour each point, so
    // the row takes its state from the series instead of assuming it.
    formcheck::ExpectWidgets(*e, {
                                     {"LHeight", "QLabel", "&Height:"},
                                     {"SEPointVertSize", "QSpinBox", "4"},
                                     {"CBColorEach", "QCheckBox", "Color &Each"},
                                     {"BColor", "sx::TButtonColor", "&Color...", "", !s.ColorEachPoint()},
                                     {"BConnLines", "sx::TButtonPen", "Co&nnecting Lines..."},
                                 });
    EXPECT_EQ(e->SEPointVertSize->maximum(), 1000);
    e->SEPointVertSize->setValue(11);
    EXPECT_EQ(s.Pointer().VertSize(), 11);
    // Remembered before the click, which reverses it. If each was true, the click turns it off and
    // the one colour counts again, so the button's enabled state equals the old value.
    const bool each = s.ColorEachPoint();
    e->CBColorEach->click();
    EXPECT_EQ(s.ColorEachPoint(), !each);
    EXPECT_EQ(e->BColor->isEnabled(), each);
    auto* pointer = f.In<TSeriesPointerEditor>("Gantt");
    ASSERT_NE(pointer, nullptr);
    // Both pages work on the same pointer. The height box on the first page already sets its
    // vertical size, so the sizes are hidden on the pointer tab.
    EXPECT_EQ(pointer->EditedPointer, &s.Pointer());
    EXPECT_FALSE(pointer->SEPointVertSize->isVisible());
    EXPECT_FALSE(pointer->LHorizSize->isVisible());
}

} // namespace sx::gantteditor_test
