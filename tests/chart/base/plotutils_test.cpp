#include "chart/base/plotutils.h"

#include <gtest/gtest.h>

namespace sx {
namespace {

TEST(LoadResourceBitmap, NameThenAlternative) {
    const struct {
        const char* name;
        const char* alternative;
        bool found;
    } cases[] = {
        {"TEST_GLYPH", "", true},
        {"TPlotMissing", "TEST_GLYPH", true},
        {"", "TEST_GLYPH", true},
        {"TPlotMissing", "TPlotAlsoMissing", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.alternative);
        QImage bitmap(1, 1, QImage::Format_RGB32);
        bitmap.fill(Qt::white);
        EXPECT_EQ(LoadResourceBitmap(bitmap, c.name, c.alternative), c.found);
        if (c.found) {
            ASSERT_EQ(bitmap.size(), QSize(3, 2));
            EXPECT_EQ(bitmap.pixel(0, 0), qRgb(255, 0, 0));
            EXPECT_EQ(bitmap.pixel(2, 1), qRgb(255, 0, 255));
        } else {
            EXPECT_EQ(bitmap.size(), QSize(1, 1)); // untouched
        }
    }
}

} // namespace
} // namespace sx
