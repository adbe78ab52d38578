// Where the sweep chart opens beside the batch dialog: tables of screens and
// dialog positions, with no window.
#include "app/windows/placement.h"

#include <gtest/gtest.h>

namespace sx::placement_test {
namespace {

// The batch dialog's frame at (x, y) and its buttons and memo inside it.
TPlacementRoom Room(QRect screen, int x, int y) {
    // Checks the choice of a window position with plain rectangles. Room builds the input from a
    // screen and a dialog corner: the frame, the part to keep uncovered (from 298 to 522 below the
    // dialog's top) and a gap of 8. Each row compares the answer of PlaceBeside with a fixed
    // rectangle and then tests general rules on it.
    return {screen, QRect(x, y, 500, 530), QRect(x + 8, y + 298, 484, 224), 8};
}

std::string Text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

TEST(Placement, BesideTheDialogWhereTheScreenHasRoom) {
    // The smallest size is no hard floor: on the 640x480 screen 298 - 8 = 290 rows are left above
    // the buttons, and the answer is 290 high, not 310.
    const QSize want(650, 450), least(410, 310);
    const struct {
        const char* what;
        TPlacementRoom room;
        // Worked out by hand: right of a dialog at 710 is 710 + 500 + 8 = 1218, left of one at
        // 1400 is 1400 - 8 - 650 = 742.
        QRect at;
    } cases[] = {
        {"1920x1080, the dialog centred: right of it", Room({0, 0, 1920, 1040}, 710, 255), {1218, 255, 650, 450}},
        {"the dialog at the right edge: left of it", Room({0, 0, 1920, 1040}, 1400, 100), {742, 100, 650, 450}},
        {"the dialog low: beside it, as high as it can be", Room({0, 0, 1920, 1040}, 100, 700), {608, 590, 650, 450}},
        {"1366x768, the dialog at the left", Room({0, 0, 1366, 728}, 0, 0), {508, 0, 650, 450}},
        {"a second screen further right and below the first", Room({1920, 200, 1920, 1080}, 2100, 300),
         {2608, 300, 650, 450}},
        {"1440x900, the dialog centred: smaller, right of it", Room({0, 0, 1440, 900}, 470, 185), {978, 185, 462, 450}},
        {"1280x1024 offset, the dialog high: smaller, below it", Room({1920, 0, 1280, 1024}, 2400, 50),
         {2400, 588, 650, 436}},
        {"1024x768, the dialog centred: over its ranges, above the buttons", Room({0, 0, 1024, 740}, 262, 105),
         {270, 0, 650, 395}},
        {"640x480, smaller than the dialog", Room({0, 0, 640, 480}, 0, 0), {0, 0, 640, 290}},
        {"nothing but the buttons and memo fit: on the screen, over them", {{0, 0, 400, 200}, {0, 0, 500, 530},
         {0, 0, 500, 530}, 8}, {0, 0, 400, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect at = PlaceBeside(c.room, want, least);
        EXPECT_EQ(Text(at), Text(c.at));
        EXPECT_TRUE(c.room.Screen.contains(at)) << Text(at);
        // Where the buttons and memo fill the whole screen, overlap cannot be avoided.
        if (!c.room.Keep.contains(c.room.Screen)) {
            EXPECT_FALSE(at.intersects(c.room.Keep)) << Text(at);
        }
        // Only a window of the full wanted size must clear the dialog; a smaller one may cover its
        // ranges.
        if (at.size() == want) {
            EXPECT_FALSE(at.intersects(c.room.Dialog)) << Text(at);
        }
    }
}

} // namespace
} // namespace sx::placement_test
