// The chart panel: where the chart rectangle lands, the paint cycle and its
// buffer, the default look probed on a grab, checked settings, listeners,
// and the pictures it writes (read back by outside tools).
#include "chart/base/chartmessages.h"
#include "chart/canvas/tracedevice.h"
#include "chart/panel/paneltest.h"
#include "chart/panel/plotshape.h"
#include "core/pxhelpers.h"
#include "platform/atomicfile.h"
#include "platform/clipboard.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace sx {
namespace {

using test::OutputPath;
using test::TestPanel;

std::string Str(const TRect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom);
}

// Packs a pixel with red in the lowest byte, the reverse of QRgb, and drops alpha: pure red,
// 0xFF0000 in Qt, becomes 0x0000FF.
TColor At(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return TColor(qRed(p) | qGreen(p) << 8 | qBlue(p) << 16);
}

// Returns what the command printed, with standard error folded in because some tools report there.
// A nonzero exit status puts "failed" in front, which callers find by comparing or searching the
// text.
std::string Shell(const std::string& command) {
    const std::string log = OutputPath("panel_tool.log");
    const int rc = std::system((command + " >'" + log + "' 2>&1").c_str());
    std::ifstream in(log);
    std::string said((std::istreambuf_iterator<char>(in)), {});
    return rc == 0 ? said : "failed (" + std::to_string(rc) + "): " + said;
}

TEST(PlotPanel, ChartRectLiesInsideFrameAndMargins) {
    struct Case {
        const char* what;
        int width, height;
        std::function<void(TestPanel&)> set;
        const char* rect;
    };
    // Left and top add up the border, the bevels and the margin, with percent margins taken of the
    // full panel: 1 + 12 = 13 and 1 + 10 = 11 by default. With two 2-pixel bevels and a border
    // width of 3 the frame is 7, giving 19 and 17. In pixel units the untouched margins count as 3
    // and 4, hence 396 on the right and 5 on top. A left margin of 60 percent starts at 241,
    // beyond the right side, so the right is pushed to 242 to keep one pixel.
    const Case cases[] = {
        {"defaults", 400, 250, [](TestPanel&) {}, "13,11,387,239"},
        {"no outer bevel", 400, 250, [](TestPanel& p) { p.SetBevelOuter(bvNone); }, "12,10,388,240"},
        {"both bevels, 2 wide, and a border width", 400, 250,
         [](TestPanel& p) { p.SetBevelInner(bvLowered), p.SetBevelWidth(2), p.SetBorderWidth(3); }, "19,17,381,233"},
        {"a visible 2-pixel border", 400, 250,
         [](TestPanel& p) { p.Border().SetVisible(true), p.Border().SetWidth(2); }, "15,13,385,237"},
        {"margins in pixels", 400, 250,
         [](TestPanel& p) { p.SetMarginUnits(muPixels), p.SetMarginLeft(20), p.SetMarginBottom(0); },
         "21,5,396,249"},
        {"margins wider than the panel", 400, 250,
         [](TestPanel& p) { p.SetMarginLeft(60), p.SetMarginRight(60); }, "241,11,242,239"},
        {"1 x 1 keeps a pixel", 1, 1, [](TestPanel&) {}, "1,1,2,2"},
        {"0 x 0 keeps a pixel", 0, 0, [](TestPanel&) {}, "1,1,2,2"},
    };
    for (const Case& c : cases) {
        TestPanel panel(c.width, c.height);
        c.set(panel);
        TTraceDevice trace;
        // Drawing is what computes ChartRect and the values derived from it, so it must come
        // before the checks.
        panel.DrawToCanvas(trace, panel.PanelRect());
        EXPECT_EQ(Str(panel.ChartRect), c.rect) << c.what;
        const TRect& r = panel.ChartRect;
        EXPECT_EQ(panel.ChartWidth, r.Right - r.Left) << c.what;
        EXPECT_EQ(panel.ChartHeight, r.Bottom - r.Top) << c.what;
        // The centres use integer division: 13 and 387 give 200, while the one-pixel rectangle
        // from 241 to 242 gives 241.
        EXPECT_EQ(panel.ChartXCenter, (r.Left + r.Right) / 2) << c.what;
        EXPECT_EQ(panel.ChartYCenter, (r.Top + r.Bottom) / 2) << c.what;
        EXPECT_EQ(Str(panel.Contents.at(0)), Str(panel.PanelRect())) << c.what;
    }
}

TEST(PlotPanel, PaintsFromTheBufferUntilInvalidatedAndLooksRaised) {
    TestPanel panel;
    panel.SetView3D(false);
    const QImage first = panel.grab().toImage();
    const QImage second = panel.grab().toImage();
    EXPECT_EQ(panel.Draws, 1) << "the second paint copies the buffer";
    EXPECT_EQ(first, second);
    panel.Invalidate();
    panel.grab();
    EXPECT_EQ(panel.Draws, 2);
    // With repaints off, Invalidate must leave the buffer marked as current, so the next grab
    // copies it and Draws stays at 2.
    panel.RepaintEnabled = false;
    panel.Invalidate();
    panel.grab();
    EXPECT_EQ(panel.Draws, 2) << "Invalidate does nothing while repaints are off";
    panel.RepaintEnabled = true;

    // The probes read the saved file and not the grab, so the picture on disk is what gets
    // checked.
    ASSERT_EQ(first.size(), QSize(400, 250));
    ASSERT_TRUE(first.save(QString::fromStdString(OutputPath("panel_default.png"))));
    const QImage png(QString::fromStdString(OutputPath("panel_default.png")));
    const TColor highlight = ColorToRGB(clBtnHighlight), shadow = ColorToRGB(clBtnShadow),
                 face = ColorToRGB(clBtnFace);
    ASSERT_NE(highlight, shadow);
    struct Probe {
        int x, y;
        TColor colour;
    };
    // The raised bevel is one pixel wide. Shadow owns the two shared corners (399,0) and (0,249),
    // so the highlight stops at 398 along the top and at 248 down the left side; (1,1) is already
    // the face.
    for (const Probe& p : {Probe{0, 0, highlight}, Probe{398, 0, highlight}, Probe{0, 248, highlight},
                           Probe{399, 0, shadow}, Probe{0, 249, shadow}, Probe{399, 249, shadow},
                           Probe{200, 249, shadow}, Probe{1, 1, face}, Probe{200, 125, face}})
        EXPECT_EQ(At(png, p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST(PlotPanel, EveryDrawingIntoTheBufferLooksTheSame) {
    // A turned gradient is clipped to its polygon; the clip of one drawing
    // must not spoil the next one into the same buffer.
    TestPanel panel;
    TPlotShape shape(&panel);
    shape.Gradient().SetVisible(true);
    // The shape is drawn from within the panel's drawing, so each Invalidate and grab repeats it
    // into the same buffer.
    panel.During = [&] { shape.DrawRectRotated({240, 40, 340, 100}, 30); };
    const QImage first = panel.grab().toImage();
    for (int again = 1; again <= 2; ++again) {
        panel.Invalidate();
        EXPECT_EQ(panel.grab().toImage(), first) << again;
    }
    EXPECT_EQ(panel.Draws, 3);
    // Outside the turned frame, inside its bounds: the background.
    EXPECT_EQ(At(first, 242, 42), ColorToRGB(clBtnFace));
}

TEST(PlotPanel, SettingsThatAreCheckedAndListenersInOrder) {
    TestPanel panel;
    // The values sit just below and just above the allowed range, and well below it. The setter
    // must throw before storing anything, so the earlier 15 survives; 100 itself is accepted
    // further down.
    for (int bad : {0, 101, -5}) {
        try {
            panel.SetChart3DPercent(bad);
            ADD_FAILURE() << bad << " accepted";
        } catch (const ChartException& e) {
            EXPECT_STREQ(e.what(), "3D effect percent must be between 1 and 100");
        }
        EXPECT_EQ(panel.Chart3DPercent(), 15);
    }
    panel.SetChart3DPercent(100);
    EXPECT_EQ(panel.Chart3DPercent(), 100);

    // Writes what it hears to a log shared by the listeners, so the order between them can be
    // compared. The cast tells mouse events from other ones, and a cancelling listener sets the
    // flag on the panel that sent the event.
    struct Listener : TPlotEventListener {
        std::string name;
        std::vector<std::string>* log;
        bool cancel = false;
        void PlotEvent(TPlotEvent& e) override {
            std::string what = "view3d";
            if (auto* m = dynamic_cast<TPlotMouseEvent*>(&e))
                what = "mouse" + std::to_string(int(m->Kind)) + "@" + std::to_string(m->X) + "," + std::to_string(m->Y);
            log->push_back(name + ":" + what);
            EXPECT_EQ(e.Sender, dynamic_cast<TCustomPlotPanel*>(e.Sender));
            if (cancel && dynamic_cast<TPlotMouseEvent*>(&e)) e.Sender->CancelMouse = true;
        }
    };
    std::vector<std::string> log;
    Listener a, b, c;
    a.name = "a", b.name = "b", c.name = "c";
    a.log = b.log = c.log = &log;
    // AddListener returns the position in the list, which is also the calling order. Adding a
    // again gives back its old position 0, so c still gets 2.
    EXPECT_EQ(panel.AddListener(&a), 0);
    EXPECT_EQ(panel.AddListener(&b), 1);
    EXPECT_EQ(panel.AddListener(&a), 0) << "no second entry";
    EXPECT_EQ(panel.AddListener(&c), 2);
    panel.OnMouseDown = [&](TMouseButton, TShiftState, int, int) { log.push_back("OnMouseDown"); };
    panel.MouseDown(mbLeft, {}, 5, 6);
    panel.MouseMove({}, 7, 8);
    panel.MouseUp(mbLeft, {}, 9, 10);
    // The kinds are numbered 0 for down, 1 for up and 2 for move. The panel's own OnMouseDown
    // handler runs before the listeners.
    EXPECT_EQ(log, (std::vector<std::string>{"OnMouseDown", "a:mouse0@5,6", "b:mouse0@5,6", "c:mouse0@5,6",
                                             "a:mouse2@7,8", "b:mouse2@7,8", "c:mouse2@7,8", "a:mouse1@9,10",
                                             "b:mouse1@9,10", "c:mouse1@9,10"}));
    log.clear();
    b.cancel = true;
    panel.MouseDown(mbRight, {}, 1, 1);
    // Toggling guarantees that the value really changes, whatever it was before.
    panel.SetView3D(!panel.View3D());
    EXPECT_EQ(log, (std::vector<std::string>{"OnMouseDown", "a:mouse0@1,1", "b:mouse0@1,1", "a:view3d", "b:view3d",
                                             "c:view3d"}))
        << "a mouse event stops after the listener that cancels it; others do not";
    log.clear();
    b.cancel = false;
    panel.MouseMove({}, 2, 2);
    EXPECT_FALSE(panel.CancelMouse) << "cleared before each move";
    panel.RemoveListener(&b);
    // Removing a listener that is already gone must leave the others in place: a and c still hear
    // the next event.
    panel.RemoveListener(&b);
    panel.MouseUp(mbLeft, {}, 3, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"a:mouse2@2,2", "b:mouse2@2,2", "c:mouse2@2,2", "a:mouse1@3,3",
                                             "c:mouse1@3,3"}));
}

// A clipboard that keeps what it is given.
struct BytesClipboard : TClipboard {
    bool open = true;
    std::optional<bool> enhanced;
    std::vector<uint8_t> bytes;
    bool Open() override { return open; }
    void Close() override {}
    void PutDib(const std::vector<uint8_t>&) override { enhanced.reset(); }
    std::optional<TClipboardDib> GetDib() override { return std::nullopt; }
    void PutText(const std::string&) override { enhanced.reset(); }
    void PutMetafile(bool e, const std::vector<uint8_t>& b) override { enhanced = e, bytes = b; }
};

// Reads four bytes, lowest first, and gives 0 when the data ends too soon, so short output fails a
// comparison instead of reading past the end. The top byte is widened to unsigned before the shift
// because a byte of 128 or more would reach the sign bit of an int.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return b.size() < at + 4 ? 0 : b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

TEST(PlotPanel, PicturesOfAnySizeAndTheClipboard) {
    struct Case {
        int width, height;
        int metaW, metaH;
    };
    // An empty panel still yields a 1 x 1 picture, since a picture needs at least one pixel a
    // side.
    for (const Case& c : {Case{400, 250, 400, 250}, Case{1, 1, 1, 1}, Case{0, 0, 1, 1}, Case{3000, 3000, 3000, 3000}}) {
        TestPanel panel(c.width, c.height);
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        const TMetafile metafile = panel.RenderToMetafile(true, panel.PanelRect());
        EXPECT_EQ(metafile.Width(), c.metaW) << size;
        EXPECT_EQ(metafile.Height(), c.metaH) << size;
        const QImage bitmap = panel.RenderToBitmap(clWhite, panel.PanelRect());
        EXPECT_EQ(bitmap.width(), std::max(1, c.width)) << size;
        const std::string bmp = OutputPath("panel_" + size + ".bmp");
        EXPECT_NO_THROW(panel.SaveToBitmapFile(bmp)) << size;
        EXPECT_TRUE(std::filesystem::exists(bmp)) << size;
        // The .part file is the temporary that a save writes beside its target; a finished save
        // must not leave it behind.
        EXPECT_FALSE(std::filesystem::exists(bmp + ".part")) << size;
    }
    TestPanel empty;
    EXPECT_EQ(empty.RenderToMetafile(false, {50, 50, 50, 50}).Width(), 1) << "an empty rectangle";
    // Qt's raster engine draws nothing right past 2^23 - 1 pixels a side (a
    // chart given the widest size crashed it): such a bitmap is refused
    // before any of it is made.
    for (const TRect& huge : {TRect{0, 0, 1 << 23, 10}, TRect{0, 0, 10, 1 << 23}, TRect{-(1 << 30), 0, 1 << 30, 1}})
        EXPECT_THROW(empty.RenderToBitmap(clWhite, huge), EOutOfMemory) << huge.Right;

    TestPanel panel;
    panel.Border().SetVisible(true);
    BytesClipboard clipboard;
    // The installed clipboard is a local object, so the pointer is cleared again at the end of the
    // test.
    SetClipboard(&clipboard);
    panel.CopyMetafileToClipboard(false);
    ASSERT_TRUE(clipboard.enhanced.has_value());
    EXPECT_FALSE(*clipboard.enhanced);
    EXPECT_EQ(Le32(clipboard.bytes, 0), 0x9AC6CDD7u) << "a placeable metafile";
    panel.CopyMetafileRectToClipboard(true, {0, 0, 100, 80});
    EXPECT_TRUE(*clipboard.enhanced);
    EXPECT_EQ(Le32(clipboard.bytes, 0), 1u) << "the EMF header record";
    // The signature sits at byte 40 of the header and is stored lowest byte first: 20 45 4D 46
    // reads as a space followed by EMF.
    EXPECT_EQ(Le32(clipboard.bytes, 40), 0x464D4520u) << "\" EMF\"";
    clipboard.open = false;
    // Clears what the previous copy left, so that a value found afterwards could come from nothing
    // but the refused copy.
    clipboard.enhanced.reset();
    EXPECT_NO_THROW(panel.CopyMetafileToClipboard(true));
    EXPECT_FALSE(clipboard.enhanced.has_value()) << "a clipboard that cannot be had takes nothing";
    SetClipboard(nullptr);
}

TEST(PlotPanel, SavedFilesReadBackOutside) {
    TestPanel panel;
    panel.Border().SetVisible(true);
    panel.SetBevelInner(bvLowered);
    const QImage grab = panel.grab().toImage();
    const std::string png = OutputPath("panel_grab.png"), bmp = OutputPath("panel_saved.bmp");
    ASSERT_TRUE(grab.save(QString::fromStdString(png)));
    panel.SaveToBitmapFile(bmp);
    std::ifstream saved(bmp, std::ios::binary);
    const std::vector<uint8_t> head((std::istreambuf_iterator<char>(saved)), {});
    ASSERT_GT(head.size(), 30u);
    // The bit count is at byte 28: 14 bytes of file header, then 14 into the info header, as two
    // bytes with the low one first.
    EXPECT_EQ(head[28] | head[29] << 8, 24) << "24 bits per pixel";
    EXPECT_EQ(Shell("identify -format '%wx%h' '" + bmp + "'"), "400x250");
    // AE is the count of differing pixels, written to standard error.
    EXPECT_EQ(Shell("compare -metric AE '" + bmp + "' '" + png + "' null:"), "0");

    // The converters take both metafiles without a complaint.
    const std::string wmf = OutputPath("panel_saved.wmf"), emf = OutputPath("panel_saved.emf");
    panel.SaveToWindowsMetafile(wmf);
    panel.SaveToEnhancedMetafile(emf);
    for (const std::string& command :
         {"wmf2gd -o '" + wmf + ".png' '" + wmf + "'",
          "emf2svg-conv -i '" + emf + "' -o '" + emf + ".svg' && rsvg-convert -o '" + emf + ".png' '" + emf + ".svg'"}) {
        const std::string said = Shell(command);
        EXPECT_EQ(said.find("failed"), std::string::npos) << command << "\n" << said;
        // Searched for separately, so that a complaint is caught even when the tool exits with
        // status 0.
        EXPECT_EQ(said.find("ERROR"), std::string::npos) << command << "\n" << said;
    }
    for (const std::string& picture : {wmf + ".png", emf + ".png"})
        EXPECT_GT(std::filesystem::file_size(picture), 0u) << picture;
}

TEST(PlotPanel, AFailedSaveLeavesTheOldFileAndNoTemporary) {
    const std::string file = OutputPath("panel_keep.bmp");
    {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before anything else touches it.
        std::ofstream(file, std::ios::binary) << "old contents";
    }
    auto contents = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    // Writing stops half way with the stream's own error.
    try {
        // The new contents go to the temporary, and the target is replaced after the writer
        // returns. A throw part way must therefore leave the old file whole and remove the
        // temporary.
        WriteFileReplacing(file, [](TStream& s) {
            s.WriteBuffer("BM half", 7);
            throw EWriteError("Stream write error");
        });
        ADD_FAILURE() << "no error";
    } catch (const EWriteError& e) {
        // The text thrown above holds no file name, so WriteFileReplacing has to add it while
        // keeping the exception's type.
        EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
    }
    EXPECT_EQ(contents(), "old contents");
    EXPECT_FALSE(std::filesystem::exists(file + ".part"));

    // A failure of the drawing itself passes as it is.
    TestPanel panel;
    // Throws from inside the panel's drawing. Both savers must let the ChartException through
    // unchanged and leave the target as it was; it has to be cleared below, or the later saves
    // would fail too.
    panel.During = [] { throw ChartException("drawing failed"); };
    EXPECT_THROW(panel.SaveToBitmapFile(file), ChartException);
    EXPECT_THROW(panel.SaveToEnhancedMetafile(file), ChartException);
    EXPECT_EQ(contents(), "old contents");
    panel.During = nullptr;

    // A folder that is not there: the error names the file.
    const std::string missing = OutputPath("no such folder/chart.wmf");
    try {
        panel.SaveToWindowsMetafile(missing);
        ADD_FAILURE() << "no error";
    } catch (const EStreamError& e) {
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
        // The message must name the file the caller asked for, not the temporary that could not be
        // created.
        EXPECT_EQ(std::string(e.what()).find(".part"), std::string::npos) << e.what();
    }
    panel.SaveToBitmapFile(file);
    EXPECT_EQ(contents().substr(0, 2), "BM") << "a whole save replaces the file";
}

} // namespace
} // namespace sx
