// The all-in-one view loads, shows and saves through its own components.
#include "view/imaging.h"

#include "core/imagingproc.h"
#include "io/imagingio.h"
#include "io/ioparams.h"
#include "viewtestutil.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace sx {
namespace {

// Each colour byte follows the position in its own way, so swapped axes or colours show up. At 13
// x 7 the largest values are 108, 30 and 18, and none spills into the next byte.
uint32_t Pattern(int x, int y) { return static_cast<uint32_t>((x * 9) << 16 | (y * 5) << 8 | (x + y)); }

// The parent widget owns the view and deletes it, so the plain pointer is good only as long as the
// Host.
struct Host {
    std::unique_ptr<QWidget> parent;
    TImaging* view;
    Host() {
        // Qt needs its application object before the first widget is made.
        test::App();
        parent = std::make_unique<QWidget>();
        view = new TImaging(parent.get());
        view->setGeometry(0, 0, 120, 90);
    }
};

TEST(Imaging, SavesAndLoadsThroughItsOwnFileComponent) {
    QTemporaryDir dir;
    const std::string name = dir.filePath("picture.ppm").toStdString();
    // Saving and loading use separate views, so the picture found in b can only have come from the
    // file.
    Host a, b;
    test::SetImage(*a.view, 13, 7, Pattern);
    a.view->SaveToFile(name);
    ASSERT_FALSE(a.view->GetOwnIO()->Aborting) << a.view->GetOwnIO()->LastError();

    int imageChanges = 0;
    b.view->OnImageChange = [&](void*) { ++imageChanges; };
    b.view->LoadFromFile(name);
    ASSERT_FALSE(b.view->GetOwnIO()->Aborting) << b.view->GetOwnIO()->LastError();
    TPxBitmap* img = b.view->GetPxBitmap();
    ASSERT_EQ(img->GetWidth(), 13);
    ASSERT_EQ(img->GetHeight(), 7);
    EXPECT_EQ(b.view->Geometry().ViewImageWidth, 13);
    // The last pixel of the last row, at three bytes a pixel: byte 2 holds 12 x 9 = 108 and byte 1
    // holds 6 x 5 = 30. A row order turned upside down would give 0 for the second.
    auto* row = static_cast<uint8_t*>(img->GetScanline(6));
    EXPECT_EQ(row[12 * 3 + 2], 12 * 9);
    EXPECT_EQ(row[12 * 3 + 1], 6 * 5);

    Host c;
    c.view->ReadParamsFromFile(name);
    EXPECT_EQ(c.view->IOParams().FWidth, 13);
    EXPECT_EQ(c.view->GetPxBitmap()->GetWidth(), 0);  // parameters only
}

TEST(Imaging, SettingsGoToTheOwnComponents) {
    Host h;
    EXPECT_TRUE(h.view->GetAutoUndo());
    h.view->SetAutoUndo(false);
    EXPECT_FALSE(h.view->GetOwnProc()->GetAutoUndo());
    h.view->SetStreamHeaders(true);
    EXPECT_TRUE(h.view->GetOwnIO()->StreamHeaders);
    int calls = 0;
    // One handler set on the view must reach both components. Each is then called directly, which
    // makes two calls.
    h.view->SetOnProgress([&](void*, int) { ++calls; });
    h.view->GetOwnIO()->OnProgress(nullptr, 5);
    h.view->GetOwnProc()->OnProgress(nullptr, 5);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(h.view->GetOwnProc()->GetAttachedImaging(), static_cast<IPxView*>(h.view));
}

TEST(Imaging, AssignFromAFileComponentTakesOnlyItsParameters) {
    Host h;
    test::SetImage(*h.view, 5, 4, Pattern);
    TImagingIO io;
    io.Params.FWidth = 77;
    io.Params.FDpiX = 300;
    // Given a file component, Assign takes over the resolution and leaves the 5 pixel wide image
    // alone.
    h.view->Assign(&io);
    EXPECT_EQ(h.view->IOParams().FDpiX, 300);
    EXPECT_EQ(h.view->GetPxBitmap()->GetWidth(), 5);

    Host other;
    other.view->IOParams().FDpiX = 72;
    test::SetImage(*other.view, 9, 3, Pattern);
    // Given another view, Assign takes both: the resolution goes from 300 to 72 and the width from
    // 5 to 9.
    h.view->Assign(other.view);
    EXPECT_EQ(h.view->IOParams().FDpiX, 72);
    EXPECT_EQ(h.view->GetPxBitmap()->GetWidth(), 9);
}

} // namespace
} // namespace sx
