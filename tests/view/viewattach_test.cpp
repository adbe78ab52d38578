// The processor attached to a view: the view's image is the one it works on,
// undo of bitmaps and selections goes through the view, and the view's end
// detaches it.
#include "core/imagingproc.h"
#include "core/pxmask.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "viewtestutil.h"

#include <gtest/gtest.h>

namespace sx::viewattach_test {
namespace {

using test::SetImage;
using test::ViewHost;

// Every pixel tells its own position: byte 2 of a 24-bit pixel is 7x, byte 1 is 3y, byte 0 is 5.
// The products stay below 256 for the sizes used here, so they don't spill into the next channel.
uint32_t Pattern(int x, int y) { return static_cast<uint32_t>((x * 7) << 16 | (y * 3) << 8 | 5); }

TEST(ViewAttach, ProcessorWorksOnTheViewsImage) {
    ViewHost h;
    SetImage(*h.view, 12, 9, Pattern);
    auto proc = std::make_unique<TImagingProc>();
    proc->SetAttachedImaging(h.view);
    EXPECT_EQ(h.view->ChangeListenerCount(), 1);
    EXPECT_EQ(proc->GetPxBitmap()->GetWidth(), 12);
    auto* px = static_cast<uint8_t*>(proc->GetPxBitmap()->GetScanline(0));
    // Pixel 3 of row 0 starts at byte 9, and its byte 2 holds 3 * 7 = 21.
    EXPECT_EQ(px[3 * 3 + 2], 21);

    // The snapshot has to be taken before the write. The byte is changed through the view and
    // undone through the processor, so getting 5 back shows that both reach the same pixels.
    proc->PushUndo(UndoBitmap);
    static_cast<uint8_t*>(h.view->GetPxBitmap()->GetScanline(0))[0] = 99;
    proc->Undo();
    EXPECT_EQ(static_cast<uint8_t*>(h.view->GetPxBitmap()->GetScanline(0))[0], 5);

    // The view changes its storage: the processor follows.
    h.view->SetLegacyBitmap(false);
    EXPECT_EQ(proc->GetPxBitmap()->GetWidth(), 12);
    proc.reset();
    EXPECT_EQ(h.view->ChangeListenerCount(), 0);
}

TEST(ViewAttach, ViewDestructionDetachesTheProcessor) {
    test::App();
    // Declared outside the block so that it outlives the view. Its pointer must then read null
    // instead of dangling.
    TImagingProc proc;
    {
        ViewHost h;
        SetImage(*h.view, 4, 4, Pattern);
        proc.SetAttachedImaging(h.view);
        EXPECT_EQ(proc.GetAttachedImaging(), h.view);
    }
    EXPECT_EQ(proc.GetAttachedImaging(), nullptr);
}

TEST(ViewAttach, SelectionStreamRoundTrip) {
    ViewHost h;
    SetImage(*h.view, 20, 10, Pattern);
    TPxMask* mask = h.view->GetSelectionMask();
    ASSERT_EQ(mask->Width(), 20);
    mask->SetPixel(3, 4, 1);
    mask->SetPixel(15, 8, 1);
    h.view->SelectionPresent = true;
    h.view->SelectionRecord().Points = {{3, 4}, {16, 4}, {16, 9}};
    h.view->SelectionRecord().Box = {3, 4, 16, 9};
    TMemoryStream saved;
    h.view->SaveSelectionToStream(saved);
    // Three points take 8 bytes each. A mask row of 20 one-bit pixels is padded to 4 bytes, and
    // there are 10 rows, so the total is 50 + 24 + 40 = 114.
    EXPECT_EQ(saved.Size(), 50 + 8 * 3 + 4 * 10);

    h.view->DeselectAll();
    // The box is cleared by hand so that the value checked after loading can come from the stream
    // alone.
    h.view->SelectionRecord().Box = {};
    EXPECT_FALSE(h.view->GetSelected());
    EXPECT_FALSE(mask->IsPointInside(3, 4));
    saved.SetPosition(0);
    ASSERT_TRUE(h.view->LoadSelectionFromStream(saved));
    EXPECT_TRUE(h.view->GetSelected());
    EXPECT_EQ(h.view->GetSelectionPolygonCount(), 3);
    EXPECT_EQ(h.view->GetSelectionPolygon()[1].X, 16);
    EXPECT_EQ(h.view->SelectionRecord().Box, (TSelectionBox{3, 4, 16, 9}));
    mask = h.view->GetSelectionMask();
    EXPECT_TRUE(mask->IsPointInside(3, 4));
    EXPECT_TRUE(mask->IsPointInside(15, 8));
    EXPECT_FALSE(mask->IsPointInside(4, 4));
    EXPECT_EQ(mask->X1, 3);
    // The mask's bounds are inclusive, so the lowest set pixel gives 8, while the box above ends
    // one past it at 9.
    EXPECT_EQ(mask->Y2, 8);

    // Another image size: refused, nothing changes.
    SetImage(*h.view, 21, 10, Pattern);
    EXPECT_FALSE(h.view->GetSelected());
    saved.SetPosition(0);
    // A size mismatch (20 columns saved, 21 now) is reported by returning false, unlike a
    // truncated stream, which throws.
    EXPECT_FALSE(h.view->LoadSelectionFromStream(saved));
    EXPECT_FALSE(h.view->GetSelected());
    EXPECT_EQ(h.view->GetSelectionMask()->Width(), 21);
}

TEST(ViewAttach, DamagedSelectionStreamRaisesAndKeepsTheSelection) {
    ViewHost h;
    SetImage(*h.view, 8, 8, Pattern);
    h.view->SelectionPresent = true;
    TMemoryStream s;
    // The size matches the 8 x 8 image, so loading gets past the size check and fails on the
    // points: 12 bytes are there, millions are needed.
    int32_t header[3] = {8, 8, 1000000};  // far more points than the stream holds
    s.WriteBuffer(header, sizeof header);
    s.SetPosition(0);
    EXPECT_THROW(h.view->LoadSelectionFromStream(s), EReadError);
    EXPECT_TRUE(h.view->GetSelected());
}

TEST(ViewAttach, ProcessorUndoOfTheSelection) {
    ViewHost h;
    SetImage(*h.view, 6, 6, Pattern);
    TImagingProc proc;
    proc.SetAttachedImaging(h.view);
    h.view->GetSelectionMask()->SetPixel(2, 2, 1);
    h.view->SelectionPresent = true;
    // The undo step has to hold both the flag and the mask, since DeselectAll clears both.
    proc.PushUndo(UndoSelection);
    h.view->DeselectAll();
    proc.Undo();
    EXPECT_TRUE(h.view->GetSelected());
    EXPECT_TRUE(h.view->GetSelectionMask()->IsPointInside(2, 2));
}

} // namespace
} // namespace sx::viewattach_test
