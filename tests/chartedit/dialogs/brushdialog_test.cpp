// The brush dialog: styles, patterns, pictures of the user's.
#include "chart/base/drawsettings.h"
#include "chartedit/chartedittest.h"
#include "chartedit/dialogs/brushdialog.h"
#include "chartedit/dialogs/editorutils.h"
#include "formcheck.h"
#include "platform/messages.h"
#include "qtglue/dialoghooks.h"
#include "messagecheck.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace sx::brushdialog_test {

// Works a TBrushDialog on a local TChartBrush and, after each step, checks both the brush, which
// the dialog edits in place, and the controls that mirror it. List rows, the browse button and the
// picture depend on one another: a pattern or a loaded file gives the brush an image, and the
// button then offers to clear it instead of browsing. File choice and error boxes are answered by
// hooks, so no test waits for a user. HasImage tests the pointer first, because a brush may have
// no image object.
bool HasImage(const TChartBrush& b) { return b.ImageIfAny() && b.ImageIfAny()->HasGraphic(); }

TEST(BrushDialog, EveryControlWithItsCaptionAndStartState) {
    TChartBrush brush;
    brush.SetStyle(bsClear);
    TBrushDialog d(nullptr, &brush);
    d.show();
    EXPECT_EQ(d.windowTitle(), "Pattern Color Editor");
    formcheck::ExpectWidgets(d, {
                                    {"LStyle", "QListWidget", ""},
                                    {"BColor", "sx::TButtonColor", "&Color...", "", false},
                                    {"GBImage", "QGroupBox", "Image:"},
                                    {"BImage", "QPushButton", "B&rowse..."},
                                    {"BOK", "QPushButton", "OK"},
                                    {"BCancel", "QPushButton", "Cancel"},
                                });
    ASSERT_EQ(d.LStyle->count(), 20);
    EXPECT_EQ(d.LStyle->item(8)->text(), "Fill 80%");
    EXPECT_EQ(d.LStyle->item(19)->text(), "Diag. Cross small");
    // A style's enum value is also its row in the list; the pattern rows come after the styles.
    EXPECT_EQ(d.LStyle->currentRow(), int(bsClear));
    const QImage none = d.LStyle->item(bsClear)->icon().pixmap(14, 14).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < none.height(); ++y)
        for (int x = 0; x < none.width(); ++x) EXPECT_EQ(qAlpha(none.pixel(x, y)), 0);
    EXPECT_FALSE(d.LStyle->item(13)->icon().isNull());
}

TEST(BrushDialog, PatternsGiveAnImageAndStylesTakeItAway) {
    TChartBrush brush;
    brush.SetStyle(bsHorizontal);
    TBrushDialog d(nullptr, &brush);
    d.show();
    // Changing the row by code is enough: the brush takes the pattern at once, without OK.
    d.LStyle->setCurrentRow(10); // "Fill 40%"
    // A pattern only adds an image; the style beneath stays what it was.
    EXPECT_EQ(brush.Style(), bsHorizontal);
    ASSERT_TRUE(HasImage(brush));
    EXPECT_EQ(brush.ImageIfAny()->Image(), BrushPatternImage(3));
    EXPECT_EQ(d.BImage->text(), "Clea&r");
    // White is see-through, the ink is black.
    const QImage& pattern = brush.ImageIfAny()->Image();
    // Any pixel that is not fully transparent counts as ink, so a solid or an empty pattern would
    // fail one of the two checks below.
    int ink = 0, clear = 0;
    for (int y = 0; y < pattern.height(); ++y)
        for (int x = 0; x < pattern.width(); ++x) (qAlpha(pattern.pixel(x, y)) == 0 ? clear : ink)++;
    EXPECT_GT(ink, 0);
    EXPECT_GT(clear, 0);
    d.LStyle->setCurrentRow(bsCross);
    EXPECT_EQ(brush.Style(), bsCross);
    EXPECT_FALSE(HasImage(brush));
    EXPECT_EQ(d.BImage->text(), "B&rowse...");
    d.LStyle->setCurrentRow(bsClear);
    EXPECT_FALSE(d.BColor->isEnabled());
}

TEST(BrushDialog, BrowseLoadsAPictureClearEmptiesABrokenOneLeavesTheBrush) {
    QTemporaryDir dir;
    const QString good = dir.filePath("good.bmp"), broken = dir.filePath("broken.bmp");
    QImage picture(5, 4, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(good, "BMP"));
    QFile bad(broken);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The file has the two signature letters of a bitmap but no valid header after them, so
    // reading fails only once the content is parsed.
    bad.write("BM this is no bitmap");
    bad.close();

    TChartBrush brush;
    brush.SetStyle(bsVertical);
    TBrushDialog d(nullptr, &brush);
    d.show();
    // The hook captures chosen by reference: set it before each click, and leave it empty to act
    // as a cancelled browse.
    QString chosen;
    DialogHooks hooks = GetDialogHooks();
    hooks.openFileDialog = [&](QWidget*, TFileDialogRequest& request) {
        request.FileName = chosen;
        return !chosen.isEmpty();
    };
    ScopedDialogHooks scoped(hooks);
    std::string shown;
    ScopedMessageHooks scopedMessages(messagecheck::ErrorBoxes([&](const std::string& text) { shown = text; }));

    chosen = broken;
    // The load error ends in a message box and does not escape from the click.
    d.BImage->click();
    EXPECT_FALSE(HasImage(brush));
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(d.BImage->text(), "B&rowse...");

    chosen = good;
    d.LStyle->setCurrentRow(9); // a pattern first: the list goes back to the style
    d.BImage->click();           // "Clea&r": the pattern goes
    EXPECT_FALSE(HasImage(brush));
    // With the pattern gone the same button browses again, and the hook answers with good.bmp.
    d.BImage->click();
    ASSERT_TRUE(HasImage(brush));
    EXPECT_EQ(brush.ImageIfAny()->Image().size(), QSize(5, 4));
    // The style has survived the pattern, the clearing and the loaded picture.
    EXPECT_EQ(brush.Style(), bsVertical);

    // Read straight over a picture, a broken file raises and keeps it.
    const QImage before = brush.ImageIfAny()->Image();
    // Called directly because the dialog cannot browse over a picture: its button clears first.
    EXPECT_ANY_THROW(LoadPictureFile(brush.Image(), broken.toStdString()));
    EXPECT_EQ(brush.ImageIfAny()->Image(), before);
    chosen = "";
    d.BImage->click(); // "Clea&r"
    d.BImage->click(); // a cancelled browse changes nothing
    EXPECT_FALSE(HasImage(brush));
}

} // namespace sx::brushdialog_test
