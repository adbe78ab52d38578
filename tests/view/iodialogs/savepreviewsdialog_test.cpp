// The save-parameters dialog's widgets: the tabs and words it shows, the
// controls moving with the model's rules, the locked preview, OK and Cancel.
#include "view/viewtestutil.h"

#include "io/codecs/gif/giflzw.h"
#include "core/pxhelpers.h"
#include "io/dialogs/savepreviews.h"
#include "io/quant/quantizer.h"
#include "view/iodialogs/savepreviewsdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "qtglue/palettedialog.h"

#include "deadline.h"

#include <gtest/gtest.h>

using namespace sx;
using P = TSaveParamsPage;

namespace {

// Drives the save-parameters dialog as a user would and checks what reaches the caller's parameter
// record. Each test builds a fixture that paints a small picture, ties the dialog to the record
// and prepares it for a set of pages; controls are then found by page and name and moved. Edits go
// first into the model's working copy and reach the record with Apply or OK, so tests compare the
// two to see when a value was handed over.
struct DialogFixture {
    // The dialog works on this object, not on a private copy: tests write to it after construction
    // and read applied values back from it. It is declared before the dialog and so outlives it on
    // destruction.
    TIOParamsVals record;
    TPxBitmap picture;
    std::unique_ptr<TfIOPreviews> dialog;

    explicit DialogFixture(bool simplified, TIOPreviewsPageSet pages = IOPreviewsPage(ioppgAll), bool locked = false) {
        test::App();
        InstallPxQuantizer();
        // As the workbench: GIF is written.
        GIFLZWDecodeHook = GIFLZWDecode;
        GIFLZWEncodeHook = GIFLZWEncode;
        UpdateGIFFormatHooks();
        // 64 pixels of 3 bytes make rows of 192 bytes, already a multiple of 4, so the raw size is
        // 192 * 40 = 7680 bytes. The size labels checked below depend on these dimensions.
        picture.Allocate(64, 40, Pixel24RGB);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 64; ++x) {
                uint8_t* p = picture.Scanline(y) + 3 * x;
                // The first two bytes stay in range (63 * 4 = 252, 39 * 6 = 234); the third wraps,
                // as 63 * 39 = 2457 becomes 153. No two pixels are alike, so a reduction to 256
                // colours has real work to do.
                p[0] = uint8_t(x * 4);
                p[1] = uint8_t(y * 6);
                p[2] = uint8_t((x * y) & 0xFF);
            }
        dialog = std::make_unique<TfIOPreviews>();
        dialog->SetParams(record);
        dialog->SetSimplified(simplified);
        dialog->SetLanguage(msEnglish);
        dialog->SetLockPreview(locked);
        dialog->SetApplyVisible(true);
        dialog->SetSourcePicture(picture);
        EXPECT_TRUE(dialog->SetPages(pages));
        // Prepare comes last, when record, mode, lock, picture and pages are set; with the lock
        // on, a compressed size is already there once the constructor returns.
        dialog->Prepare();
    }
    // A missing control and one of another class both give null, because qobject_cast passes null
    // through. The failure is only recorded, and the test goes on with the null pointer.
    template <typename W> W* Control(P page, const char* name) {
        auto* w = qobject_cast<W*>(dialog->Control(page, name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void ShowTab(const QString& caption) {
        for (int i = 0; i < dialog->Pages()->count(); ++i)
            if (dialog->Pages()->tabText(i) == caption) dialog->Pages()->setCurrentIndex(i);
        ASSERT_EQ(dialog->Pages()->tabText(dialog->Pages()->currentIndex()), caption);
    }
    // A user's choice in a combo box.
    static void Choose(QComboBox* box, const QString& item) {
        const int i = box->findText(item);
        ASSERT_GE(i, 0) << item.toStdString();
        // setCurrentIndex does not emit activated, which Qt keeps for user choices, so the signal
        // is sent by hand.
        box->setCurrentIndex(i);
        emit box->activated(i);
    }
    static void Type(QLineEdit* edit, const QString& text) {
        edit->clear();
        QTest::keyClicks(edit, text);
    }
};

QStringList Tabs(QTabWidget* tabs) {
    QStringList list;
    for (int i = 0; i < tabs->count(); ++i) list << tabs->tabText(i);
    return list;
}

TEST(SavePreviewsDialog, WordsTabsAndControlsOfEachMode) {
    DialogFixture full(false);
    EXPECT_EQ(full.dialog->windowTitle(), "Parameters Preview");
    EXPECT_EQ(full.dialog->PreviewButton()->text(), "Preview");
    EXPECT_EQ(full.dialog->ApplyButton()->text(), "Apply");
    EXPECT_EQ(full.dialog->LockButton()->toolTip(), "Lock preview");
    EXPECT_EQ(Tabs(full.dialog->Pages()),
              (QStringList{"JPEG", "TIFF", "GIF", "BMP", "PCX", "PNG", "TGA", "JPEG2000"}));
    EXPECT_NE(full.dialog->Control(P::JPEG, "Progressive"), nullptr);
    EXPECT_NE(full.dialog->Control(P::PNG, "Filter"), nullptr);
    EXPECT_EQ(full.Control<QComboBox>(P::TIFF, "Compression")->itemText(8), "PACKBITS");
    EXPECT_TRUE(full.dialog->OriginalSizeLabel()->text().startsWith("Original size: "));
    EXPECT_EQ(full.dialog->OriginalSizeLabel()->text(), "Original size: 7680 bytes");

    DialogFixture simple(true, IOPreviewsPage(ioppgTIFF) | IOPreviewsPage(ioppgPNG));
    EXPECT_EQ(Tabs(simple.dialog->Pages()), (QStringList{"TIFF", "PNG"}));
    // Control gives null for these two in simplified mode. It is called directly because the
    // fixture's helper would record a failure.
    EXPECT_EQ(simple.dialog->Control(P::TIFF, "Photometric"), nullptr);
    EXPECT_EQ(simple.dialog->Control(P::PNG, "Filter"), nullptr);
    EXPECT_EQ(simple.Control<QComboBox>(P::TIFF, "Compression")->itemText(6), "PackBits");

    DialogFixture german(true, IOPreviewsPage(ioppgJPEG));
    german.dialog->SetLanguage(msGerman);
    EXPECT_NE(german.dialog->windowTitle(), "Parameters Preview");
}

TEST(SavePreviewsDialog, SimplifiedTIFFControlsFollowTheRules) {
    DialogFixture f(true, IOPreviewsPage(ioppgTIFF));
    auto* compression = f.Control<QComboBox>(P::TIFF, "Compression");
    auto* colours = f.Control<QComboBox>(P::TIFF, "Colors");
    // The rules push both ways: G4Fax is a two-level compression and forces 2 colours, and asking
    // for 256 colours then drops G4Fax for Uncompressed instead of refusing the choice.
    DialogFixture::Choose(compression, "G4Fax");
    EXPECT_EQ(colours->currentText(), "2");
    DialogFixture::Choose(colours, "256");
    EXPECT_EQ(compression->currentText(), "Uncompressed");
    EXPECT_TRUE(f.dialog->ApplyButton()->isEnabled());
    f.dialog->ApplyButton()->click();
    EXPECT_FALSE(f.dialog->ApplyButton()->isEnabled());
    // 256 colours means one sample of 8 bits, as 2^8 = 256.
    EXPECT_EQ(f.record.FBitsPerSample, 8);
    EXPECT_EQ(f.record.FSamplesPerPixel, 1);
    EXPECT_EQ(f.record.FTIFFCompression, 0);
}

TEST(SavePreviewsDialog, APageSwitchDropsAnUnappliedEdit) {
    DialogFixture f(false, IOPreviewsPage(ioppgJPEG) | IOPreviewsPage(ioppgTIFF));
    f.record.FJpegQuality = 80;
    // JPEG is already the open page, so the test leaves it and returns to make the controls load
    // the 80 just put in the record.
    f.ShowTab("TIFF");
    f.ShowTab("JPEG");
    auto* quality = f.dialog->Control(P::JPEG, "Quality")->findChild<QLineEdit*>("Edit");
    EXPECT_EQ(quality->text(), "80");
    DialogFixture::Type(quality, "30");
    EXPECT_EQ(f.dialog->Model().Work().FJpegQuality, 30);
    f.ShowTab("TIFF");
    // Coming back reloads the working copy from the record, so the typed 30 is lost and 80 shows
    // again.
    f.ShowTab("JPEG");
    EXPECT_EQ(quality->text(), "80");
    EXPECT_EQ(f.record.FJpegQuality, 80);
}

TEST(SavePreviewsDialog, ALockedPreviewFollowsTheTrackBar) {
    DialogFixture f(true, IOPreviewsPage(ioppgJPEG));
    auto* track = f.dialog->Control(P::JPEG, "Quality")->findChild<QSlider*>("TrackBar");
    QLabel* compressed = f.dialog->CompressedSizeLabel();
    EXPECT_EQ(compressed->text(), "Compressed size: ");
    track->setValue(90);
    EXPECT_EQ(compressed->text(), "Compressed size: "); // unlocked: only Preview makes one
    f.dialog->PreviewButton()->click();
    const QString at90 = compressed->text();
    EXPECT_TRUE(at90.endsWith(" bytes")) << at90.toStdString();
    EXPECT_EQ(f.dialog->ResultView()->GetPxBitmap()->GetWidth(), 64);

    f.dialog->LockButton()->click();
    EXPECT_FALSE(f.dialog->PreviewButton()->isEnabled());
    track->setValue(5);
    EXPECT_NE(compressed->text(), at90);
    EXPECT_EQ(f.dialog->Model().Work().FJpegQuality, 5);
    EXPECT_EQ(f.dialog->Control(P::JPEG, "Quality")->findChild<QLineEdit*>("Edit")->text(), "5");
}

TEST(SavePreviewsDialog, ADefaultLockPreviewsTheFirstPage) {
    DialogFixture f(true, IOPreviewsPage(ioppgBMP), true);
    EXPECT_TRUE(f.dialog->LockButton()->isChecked());
    EXPECT_EQ(f.dialog->CompressedSizeLabel()->text(), "Compressed size: 7734 bytes"); // 54 + 7680
}

TEST(SavePreviewsDialog, RateTextAndOKOrCancel) {
    {
        DialogFixture f(false, IOPreviewsPage(ioppgJPEG2000));
        auto* rate = f.dialog->Control(P::JPEG2000, "Rate")->findChild<QLineEdit*>("Edit");
        // Text that is no number stays in the edit, but the rate handed over is 1.0.
        DialogFixture::Type(rate, "abc");
        EXPECT_EQ(rate->text(), "abc"); // what is typed stays
        DialogFixture::Choose(f.Control<QComboBox>(P::JPEG2000, "Photometric"), "GrayScale");
        // OK hands over pending edits without an Apply before it.
        f.dialog->OKButton()->click();
        EXPECT_EQ(f.dialog->result(), QDialog::Accepted);
        EXPECT_DOUBLE_EQ(f.record.FJ2000Rate, 1.0);
        EXPECT_EQ(f.record.FSamplesPerPixel, 1);
        EXPECT_EQ(f.record.FJ2000ColorSpace, 0);
    }
    DialogFixture f(false, IOPreviewsPage(ioppgPNG));
    f.Control<QCheckBox>(P::PNG, "Interlaced")->click();
    f.dialog->CancelButton()->click();
    EXPECT_EQ(f.dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(f.record.FPNGInterlaced);
}

// A colour panel after a preview with a palette offers that palette; a click
// on a cell is the colour.
TEST(SavePreviewsDialog, ColourPanelOffersThePreviewsPalette) {
    DialogFixture f(false, IOPreviewsPage(ioppgPNG));
    DialogFixture::Choose(f.Control<QComboBox>(P::PNG, "Colors"), "256");
    f.dialog->PreviewButton()->click();
    ASSERT_EQ(f.dialog->Model().PreviewPalette().size(), 256u);
    const TRGBTriple third = f.dialog->Model().PreviewPalette()[2];
    bool offered = false;
    // The handler is registered before the click, because the click opens a modal panel and does
    // not return until that closes.
    deadline::WhenModal<TImagingPaletteDialog>([&](TImagingPaletteDialog* palette) {
        offered = true;
        // Cells are 16 pixels wide, so x = 2 * 16 + 8 = 40 is the middle of the cell with index 2
        // in the top row.
        QTest::mouseClick(palette, Qt::LeftButton, {}, QPoint(2 * 16 + 8, 8)); // the third cell
    }, "the colour panel of the preview's palette");
    qobject_cast<QPushButton*>(f.dialog->Control(P::PNG, "Background"))->click();
    EXPECT_TRUE(offered);
    const TRGBTriple chosen = f.dialog->Model().Work().FPNGBackground;
    EXPECT_EQ(TripleToColor(chosen), TripleToColor(third));
    EXPECT_TRUE(f.dialog->ApplyButton()->isEnabled());
}

TEST(SavePreviewsDialog, GrabForTheRecord) {
    DialogFixture f(false, IOPreviewsPage(ioppgAll), true);
    f.dialog->resize(640, 520);
    f.dialog->show();
    // Pending show and layout events are handled first, so the image is grabbed with the layout
    // done. The test checks the saving, not the look.
    QApplication::processEvents();
    const QString path = QDir(QString::fromStdString(SELTRIX_BINARY_DIR)).filePath("savepreviewsdialog.png");
    EXPECT_TRUE(f.dialog->grab().save(path));
    f.dialog->hide();
}

} // namespace
