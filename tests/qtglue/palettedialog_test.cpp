// The palette picker: its form, cells, the selection that follows the mouse
// and the colour a click returns.
#include "qtglue/palettedialog.h"

#include "core/pxhelpers.h"
#include "qtapp.h"

#include "deadline.h"

#include <QImage>
#include <QMouseEvent>
#include <QtTest/QTest>

#include <memory>

#include <gtest/gtest.h>

using namespace sx;

namespace {

class PaletteDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureQApplication();
        for (int i = 0; i < 40; ++i) FColors.push_back(CreateRGB(uint8_t(6 * i), uint8_t(100 + i), uint8_t(200 - i)));
        FOwned = std::make_unique<TImagingPaletteDialog>();
        FOwned->SetPalette(FColors.data(), static_cast<int>(FColors.size()));
    }
    void Move(int x, int y) {
        QMouseEvent e(QEvent::MouseMove, QPointF(x, y), QPointF(x, y), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(FOwned.get(), &e);
    }

    TImagingPaletteDialog& Dialog() { return *FOwned; }

    std::vector<TRGBTriple> FColors;
    std::unique_ptr<TImagingPaletteDialog> FOwned; // made once the application exists
};

TEST_F(PaletteDialogTest, FormAndCells) {
    EXPECT_EQ(Dialog().size(), QSize(539, 199));
    EXPECT_TRUE(Dialog().windowTitle().isEmpty());
    EXPECT_EQ(Dialog().CancelButton->text(), "&Cancel");
    EXPECT_EQ(Dialog().CancelButton->pos(), QPoint(8, 144));
    EXPECT_EQ(Dialog().SelectedIndex(), -1);

    const QImage shot = Dialog().grab().toImage();
    // Cell i spans (16c + 1, 16r + 1)-(16c + 15, 16r + 15), c = i mod 32.
    for (int i : {0, 1, 31, 32, 39}) {
        const int x = 16 * (i % 32) + 1, y = 16 * (i / 32) + 1;
        const TRGBTriple& t = FColors[size_t(i)];
        EXPECT_EQ(shot.pixel(x + 7, y + 7), qRgb(t.rgbtRed, t.rgbtGreen, t.rgbtBlue)) << i;
        EXPECT_EQ(shot.pixel(x + 13, y + 12), qRgb(t.rgbtRed, t.rgbtGreen, t.rgbtBlue)) << i;
        for (QPoint border : {QPoint(x, y), QPoint(x + 14, y), QPoint(x, y + 14), QPoint(x + 14, y + 14)})
            EXPECT_EQ(shot.pixel(border), qRgb(255, 255, 255)) << i;
        EXPECT_NE(shot.pixel(x + 15, y + 7), qRgb(t.rgbtRed, t.rgbtGreen, t.rgbtBlue)) << i; // the gap
    }
    // Beyond the 40th cell nothing is painted.
    EXPECT_EQ(shot.pixel(16 * 9 + 8, 16 + 8), shot.pixel(300, 100));
}

TEST_F(PaletteDialogTest, TheCellUnderTheMouseHasABlackBorder) {
    const struct {
        int x, y, selected;
    } moves[] = {
        {1, 1, 0},     {16, 16, 0},   {17, 1, 1},     {500, 10, 31}, {20, 20, 33},
        {200, 20, 33}, // cell 44 is not in the palette: the selection stays
        {520, 5, 32},  // past the 32nd column the index runs on into the next row
        {0, 0, 0},
    };
    for (const auto& m : moves) {
        Move(m.x, m.y);
        EXPECT_EQ(Dialog().SelectedIndex(), m.selected) << m.x << "," << m.y;
    }
    Move(16 * 2 + 8, 16 + 8); // cell 34
    const QImage shot = Dialog().grab().toImage();
    EXPECT_EQ(shot.pixel(16 * 2 + 1, 17), qRgb(0, 0, 0));
    EXPECT_EQ(shot.pixel(16 * 2 + 15, 31), qRgb(0, 0, 0));
    EXPECT_EQ(shot.pixel(16 * 2 + 8, 24), qRgb(6 * 34, 134, 166));
    EXPECT_EQ(shot.pixel(16 * 3 + 1, 17), qRgb(255, 255, 255)); // its neighbour
}

TEST_F(PaletteDialogTest, AClickReturnsItsColourAndCancelReturnsNothing) {
    deadline::WhenModal<TImagingPaletteDialog>([&](TImagingPaletteDialog*) {
        QTest::mouseMove(&Dialog(), QPoint(16 * 5 + 8, 8));
        QTest::mouseClick(&Dialog(), Qt::LeftButton, {}, QPoint(16 * 5 + 8, 8));
    }, "the palette dialog");
    EXPECT_TRUE(Dialog().Execute());
    EXPECT_EQ(Dialog().SelectedIndex(), 5);
    EXPECT_EQ(Dialog().ChosenColor(), TColor(30 | (105 << 8) | (195 << 16)));

    TImagingPaletteDialog other;
    other.CancelButton->setText("Annulla");
    other.SetPalette(FColors.data(), 3);
    deadline::WhenModal<TImagingPaletteDialog>([&](TImagingPaletteDialog*) {
        QTest::mouseClick(&other, Qt::LeftButton, {}, QPoint(300, 100)); // off the cells: nothing chosen
        EXPECT_TRUE(other.isVisible());
        QTest::mouseClick(other.CancelButton, Qt::LeftButton);
    }, "the palette dialog with its own Cancel caption");
    EXPECT_FALSE(other.Execute());
    EXPECT_EQ(other.SelectedIndex(), -1);
    EXPECT_EQ(other.CancelButton->text(), "Annulla");
}

} // namespace
