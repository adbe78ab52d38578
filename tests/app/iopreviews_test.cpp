// The save-parameters dialog as the workbench opens it: the start-up installs
// it, an image window's I/O component runs it modally on its image, and what
// the user chose there reaches the saved file.
#include "app/childwin.h"
#include "app/mainform.h"
#include "core/pxbitmap.h"
#include "io/imagingio.h"
#include "view/imagingview.h"
#include "view/iodialogs/savepreviewsdialog.h"

#include "deadline.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace sx;

namespace {

// Answers the next save-parameters dialog once it is up.
void AnswerNextDialog(std::function<void(TfIOPreviews*)> answer, deadline::Where where = deadline::Where::current()) {
    deadline::WhenModal<TfIOPreviews>(std::move(answer), "the save-parameters dialog", deadline::kWait, where);
}

TEST(IOPreviewsInWorkbench, AdvancedChoicesReachTheSavedFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TMainForm form;
    form.show();
    TMDIChild* child = form.OpenImageWindow(dir.filePath("picture.bmp"), true);
    ASSERT_NE(child, nullptr);
    TPxBitmap& image = *child->ImagingView1->GetPxBitmap();
    image.Allocate(30, 20, Pixel8Gray);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) image.Scanline(y)[x] = static_cast<uint8_t>(x * 8);
    TImagingIO& io = *child->ImagingIO1;

    // Cancel leaves the record alone.
    AnswerNextDialog([](TfIOPreviews* d) { d->CancelButton()->click(); });
    EXPECT_FALSE(io.DoPreviews(IOPreviewsPage(ioppgPNG)));
    EXPECT_FALSE(io.Params.FDepthChosen);

    AnswerNextDialog([](TfIOPreviews* d) {
        auto* colours = qobject_cast<QComboBox*>(d->Control(TSaveParamsPage::PNG, "Colors"));
        ASSERT_NE(colours, nullptr);
        colours->setCurrentIndex(colours->findText("B/W"));
        emit colours->activated(colours->currentIndex());
        d->OKButton()->click();
    });
    ASSERT_TRUE(io.DoPreviews(IOPreviewsPage(ioppgPNG)));
    EXPECT_EQ(image.GetPixelFormat(), Pixel24RGB); // the dialog works on 24-bit pictures
    const std::string path = dir.filePath("bw.png").toStdString();
    io.SaveToFile(path);
    ASSERT_FALSE(io.Aborting) << io.LastError();

    TImagingIO reader;
    reader.LoadFromFile(path);
    EXPECT_EQ(reader.Params.FBitsPerSample, 1);
    EXPECT_EQ(reader.Params.FSamplesPerPixel, 1);
}

} // namespace
