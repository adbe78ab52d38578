// The thumbnail view with its own multi-image component: records in step
// with the real view, the record step of the view's own loads, and a view
// filled from a GIF, a TIFF and an AVI file as a user sees it.
#include "mviewtestutil.h"

#include "io/codecs/gif/giflzw.h"
#include "io/codecs/tiff/tifflzw.h"
#include "io/formats.h"
#include "io/mio/pxmio.h"

#include <gtest/gtest.h>

#include <QDir>

#include <set>
#include <string>

namespace sx::test {
namespace {

const std::string kIoData = SELTRIX_SOURCE_DIR "/tests/io/data";

// The application installs the LZW routines at start; the fixtures need the
// GIF and TIFF decoders.
const bool lzwHooks = [] {
    GIFLZWDecodeHook = GIFLZWDecode;
    GIFLZWEncodeHook = GIFLZWEncode;
    TIFFLZWDecodeHook = TIFFLZWDecode;
    UpdateGIFFormatHooks();
    return true;
}();

std::vector<int> RecordIndexes(TImagingMIO& mio) {
    std::vector<int> v;
    for (int i = 0; i < mio.ParamsCount(); ++i) {
        EXPECT_EQ(mio.GetParams(i)->FTIFFImageIndex, mio.GetParams(i)->FGIFImageIndex);
        v.push_back(mio.GetParams(i)->FGIFImageIndex);
    }
    return v;
}

} // namespace

// The view's own component: made once, attached, its progress the view's;
// its records follow the view's insertions and deletions.
TEST(MViewMIO, OwnComponentKeepsOneRecordPerImage) {
    MViewHost h;
    h.Fill(5);
    int reports = 0;
    h.view->SetOnProgress([&](void*, int) { ++reports; });
    TImagingMIO* mio = h.view->GetOwnMIO();
    ASSERT_EQ(mio, h.view->GetOwnMIO());
    EXPECT_EQ(mio->GetAttachedMView(), h.view);
    EXPECT_EQ(mio->GetOwner(), h.view);
    EXPECT_EQ(RecordIndexes(*mio), (std::vector<int>{0, 1, 2, 3, 4}));
    mio->OnProgress(mio, 50);
    EXPECT_EQ(reports, 1);
    h.view->SetOnProgress(nullptr);
    EXPECT_FALSE(mio->OnProgress);

    mio->GetParams(3)->FJpegQuality = 33;
    h.view->DeleteImage(2);
    EXPECT_EQ(RecordIndexes(*mio), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(mio->GetParams(2)->FJpegQuality, 33);
    h.view->InsertImage(0);
    h.view->SetSelectedImage(1); // a change that is no insertion or deletion
    EXPECT_EQ(RecordIndexes(*mio), (std::vector<int>{0, 1, 2, 3, 4}));
    h.view->Clear();
    EXPECT_EQ(mio->ParamsCount(), 0);
}

// A picture the view loads itself hands its parameters to the image's
// record, also when the load failed; the record keeps its place.
TEST(MViewMIO, ViewLoadsFillTheRecord) {
    MViewHost h;
    h.Fill(3);
    const struct {
        std::string file;
        TPxFileFormatId type;
        bool loaded;
    } cases[] = {
        {kIoData + "/gif/anim.gif", iffGIF, true},
        {kIoData + "/tiff/pages3.tif", iffTIFF, true},
        {"/nonexistent/picture.gif", iffUnknown, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        h.view->DeleteImage(1);
        h.view->InsertImage(1);
        h.view->SetImageSourceFile(1, c.file);
        EXPECT_EQ(h.view->LoadImageNow(1), c.loaded);
        const TIOParamsVals& p = *h.view->GetOwnMIO()->GetParams(1);
        if (c.loaded) {
            EXPECT_EQ(p.FFileName, c.file);
            EXPECT_EQ(p.FFileType, c.type);
            EXPECT_GT(p.FWidth, 0);
        }
        EXPECT_EQ(RecordIndexes(*h.view->GetOwnMIO()), (std::vector<int>{0, 1, 2}));
    }
}

// As a new user: a GIF of three frames, a TIFF of three pages and an AVI of
// five frames loaded into a view on screen, each file at the image
// selected; the grab is left in the test output.
TEST(MViewMIO, FramesAndPagesOnScreen) {
    MViewHost h(560, 190);
    h.view->SetGridWidth(-1);
    h.view->SetThumbWidth(80);
    h.view->SetThumbHeight(50);
    h.parent->show();
    TImagingMIO* mio = h.view->GetOwnMIO();
    mio->LoadFromFile(kIoData + "/gif/anim.gif");
    ASSERT_FALSE(mio->Aborting) << mio->LastError();
    h.view->SetSelectedImage(1);
    mio->LoadFromFile(kIoData + "/tiff/pages3.tif");
    ASSERT_FALSE(mio->Aborting) << mio->LastError();
    h.view->SetSelectedImage(5);
    mio->LoadFromFile(kIoData + "/avi/mjpeg.avi");
    ASSERT_FALSE(mio->Aborting) << mio->LastError();
    ASSERT_EQ(h.view->GetImageCount(), 11);
    const std::vector<int> delays{100, 100, 100, 100, 250, 66, 66, 66, 66, 66, 400};
    std::vector<int> shown;
    for (int i = 0; i < 11; ++i) {
        shown.push_back(h.view->GetEntry(i)->Delay);
        EXPECT_NE(h.view->GetEntry(i)->Picture, nullptr) << i;
    }
    EXPECT_EQ(shown, delays);
    EXPECT_EQ(RecordIndexes(*mio), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(mio->GetParams(1)->FFileType, iffTIFF);
    EXPECT_EQ(mio->GetParams(4)->FFileType, iffGIF);
    EXPECT_EQ(mio->GetParams(5)->FFileName, kIoData + "/avi/mjpeg.avi");
    EXPECT_EQ(mio->GetParams(10)->FFileType, iffGIF);

    const QImage shot = h.view->grab().toImage();
    QDir().mkpath(SELTRIX_BINARY_DIR "/test-output");
    shot.save(SELTRIX_BINARY_DIR "/test-output/mview_frames.png");
    // Every cell shows a picture: more colours than the cells' fill.
    std::set<uint32_t> colours;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2) colours.insert(shot.pixel(x, y) & 0xFFFFFFu);
    EXPECT_GT(colours.size(), 20u);
}

// The save-parameters dialog for every image: with none selected the first
// image is selected and lends its picture; once confirmed every record takes
// the first one's writer settings, while Cancel changes no record.
TEST(MViewMIO, SaveParametersForAllImagesReachEveryRecordOnlyWhenConfirmed) {
    struct Answer {
        bool ok = false;
        int pictureWidth = 0;
        TIOPreviewsPageSet pages = 0;
    };
    class FakeDialog : public IIOPreviewsDialog {
    public:
        explicit FakeDialog(Answer& a) : FAnswer(a) {}
        void SetLockPreview(bool) override {}
        void SetApplyVisible(bool) override {}
        void SetParams(TIOParamsVals& params) override { FParams = &params; }
        void SetSimplified(bool) override {}
        void SetBWConversion(uint8_t) override {}
        void SetLanguage(TMsgLanguage) override {}
        void SetPreviewFont(const TPxFont&) override {}
        void SetSourcePicture(TPxBitmap& picture) override { FAnswer.pictureWidth = picture.GetWidth(); }
        bool SetPages(TIOPreviewsPageSet pages) override {
            FAnswer.pages = pages;
            return true;
        }
        bool RunModal() override {
            FParams->FJpegQuality = 40; // the page's edit, written by OK and by Apply alike
            return FAnswer.ok;
        }

    private:
        Answer& FAnswer;
        TIOParamsVals* FParams = nullptr;
    };
    Answer answer;
    SetIOPreviewsDialogFactory([&](void*) { return std::make_unique<FakeDialog>(answer); });
    MViewHost h;
    h.Fill(3, 48, 20);
    TImagingMIO* mio = h.view->GetOwnMIO();
    ASSERT_EQ(h.view->GetSelectedImage(), -1);
    for (bool ok : {false, true}) {
        for (int i = 0; i < mio->ParamsCount(); ++i) mio->GetParams(i)->FJpegQuality = 90;
        answer = Answer{ok};
        EXPECT_EQ(mio->DoPreviews(-1, IOPreviewsPage(ioppgJPEG)), ok);
        EXPECT_EQ(h.view->GetSelectedImage(), 0);
        EXPECT_EQ(answer.pictureWidth, 48);
        EXPECT_EQ(answer.pages, IOPreviewsPage(ioppgJPEG));
        EXPECT_EQ(mio->GetParams(1)->FJpegQuality, ok ? 40 : 90);
        EXPECT_EQ(mio->GetParams(2)->FJpegQuality, ok ? 40 : 90);
        EXPECT_EQ(RecordIndexes(*mio), (std::vector<int>{0, 1, 2}));
    }
    SetIOPreviewsDialogFactory(nullptr);
    EXPECT_FALSE(mio->DoPreviews(-1, IOPreviewsPage(ioppgJPEG))); // no dialog installed
}

} // namespace sx::test
