// The fast line page: the pen dialog without OK and Cancel, on the
// series' line pen, with the series' own boxes.
#include "chart/types/fastline.h"
#include "chartedit/pages/fastlineeditor.h"
#include "formcheck.h"
#include "typepagetest.h"

#include <gtest/gtest.h>

namespace sx::fastlineeditor_test {

TEST(FastLineEditor, ThePenDialogWithoutOkAndCancel) {
    test::TypePageFixture f(TFastLineSeries::StaticClass());
    // The cast is sound because the fixture was given the class info of TFastLineSeries to make
    // its series from.
    auto& s = static_cast<TFastLineSeries&>(*f.series);
    auto* e = f.In<TFastLineSeriesEditor>("Format");
    ASSERT_NE(e, nullptr);
    formcheck::ExpectWidgets(*e, {
                                     {"CBDrawAll", "QCheckBox", "Draw &All"},
                                     {"CBStairs", "QCheckBox", "&Stairs"},
                                     {"CBInvStairs", "QCheckBox", "&Inverted", "", false},
                                     {"CBIgnoreNulls", "QCheckBox", "&Ignore Nulls"},
                                     {"BColor", "sx::TButtonColor", "&Color..."},
                                 });
    EXPECT_FALSE(e->BOK->isVisible());
    EXPECT_FALSE(e->BCancel->isVisible());
    // The page edits the series' own pen, so the width set below is in the series at once, with no
    // OK to wait for.
    EXPECT_EQ(e->EditedPen, &s.LinePen());
    e->SEWidth->setValue(3);
    EXPECT_EQ(s.LinePen().Width(), 3);
    // These two are read first and compared negated, so the test does not depend on their
    // defaults. The stairs boxes are expected to end in true and so must start unchecked.
    const bool all = s.DrawAllPoints(), nulls = s.IgnoreNulls();
    e->Options.CBDrawAll->click();
    e->Options.CBIgnoreNulls->click();
    e->Options.CBStairs->click();
    // Stairs has to be clicked first: "Inverted" starts disabled, and a click on a disabled box
    // would be lost.
    EXPECT_TRUE(e->Options.CBInvStairs->isEnabled());
    e->Options.CBInvStairs->click();
    EXPECT_EQ(s.DrawAllPoints(), !all);
    EXPECT_EQ(s.IgnoreNulls(), !nulls);
    EXPECT_TRUE(s.Stairs());
    EXPECT_TRUE(s.InvertedStairs());
}

} // namespace sx::fastlineeditor_test
