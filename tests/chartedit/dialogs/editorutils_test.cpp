// The shared editor routines: any way out but OK (Cancel, Esc, close) of
// the pen, gradient, brush, shadow and pointer dialogs gives back the
// object, the value formats, confirmations, cursor names and picture files.
#include "chart/base/chartmessages.h"
#include "chart/base/drawsettings.h"
#include "chart/base/picture.h"
#include "chart/control/chart.h"
#include "chartedit/chartedittest.h"
#include "chartedit/dialogs/brushdialog.h"
#include "chartedit/dialogs/editorutils.h"
#include "chartedit/dialogs/gradienteditor.h"
#include "chartedit/dialogs/pendialog.h"
#include "chartedit/dialogs/shadoweditor.h"
#include "chartedit/pages/pointereditor.h"
#include "chart/series/pointer.h"
#include "chartedit/dialogs/dialogscript.h"
#include "platform/messages.h"
#include "platform/streams.h"
#include "qtglue/dialoghooks.h"
#include "qtglue/metafilepainter.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace sx::editorutils_test {

// What a stored object looks like, to compare before and after.
std::string PenState(const TChartPen& p) {
    // The fields are joined into one string so that a single comparison covers the pen; a property
    // left out here could change unnoticed.
    return std::to_string(p.Color()) + "," + std::to_string(p.Style()) + "," + std::to_string(p.Width()) + "," +
           std::to_string(p.Visible()) + "," + std::to_string(p.SmallDots()) + "," + std::to_string(p.EndStyle());
}
// Holds what the gradient script touches: direction, the colours, balance and the radial offset. A
// new step in that script needs its property here too.
std::string GradientState(const TCustomPlotGradient& g) {
    return std::to_string(g.Visible()) + "," + std::to_string(g.Direction()) + "," + std::to_string(g.StartColor()) +
           "," + std::to_string(g.MidColor()) + "," + std::to_string(g.EndColor()) + "," +
           std::to_string(g.Balance()) + "," + std::to_string(g.RadialX());
}
// The image counts only as present or absent, so two different patterns on the same style would
// compare equal.
std::string BrushState(const TChartBrush& b) {
    return std::to_string(b.Color()) + "," + std::to_string(b.Style()) + "," +
           std::to_string(b.ImageIfAny() && b.ImageIfAny()->HasGraphic());
}

// HorizSize and Transparency are the two values the shadow script changes; the others would show a
// side effect.
std::string ShadowState(const TPlotShadow& s) {
    return std::to_string(s.Color()) + "," + std::to_string(s.HorizSize()) + "," + std::to_string(s.VertSize()) + "," +
           std::to_string(s.Transparency());
}
// The pointer script changes Style and HorizSize; the other fields must come back untouched as
// well.
std::string PointerState(const TSeriesPointer& p) {
    return std::to_string(p.HorizSize()) + "," + std::to_string(p.VertSize()) + "," + std::to_string(p.Style()) + "," +
           std::to_string(p.Visible()) + "," + std::to_string(p.Draw3D());
}

// A dialog that edits an object in place. run opens it on an object of its
// own, works several controls and leaves by way; it gives the state before,
// after and as the change handler last saw it, and whether it said OK.
struct WayOutCase {
    // Goes into the failure trace together with the way out.
    const char* name;
    // False makes the loop skip the Cancel way: Leave would look for a BCancel button, find none
    // and call click on a null pointer.
    bool hasCancel;
    // Returns whether the dialog ended with OK; the three strings are filled in by the case and
    // start empty for each run.
    std::function<bool(test::TWayOut way, std::string& before, std::string& after, std::string& notified)> run;
};

// Runs the dialog the code opens under a deadline: script, then way out.
ScopedDialogHooks Answer(std::function<void(QDialog*)> script, test::TWayOut way) {
    // Script and way are copied into the hook because it runs later, inside the modal loop, when
    // Answer has long returned. The caller has to hold the returned object in a variable until its
    // Show routine is done, or the hooks would not be in place when the dialog opens.
    return ScopedDialogHooks(test::DeadlineDialogs([script, way](QDialog* d) {
        script(d);
        test::Leave(d, way);
    }));
}

// Runs each case once per way out, on a fresh object each time. A case takes the state, installs
// the answering hooks, opens the dialog through its public routine and takes the state again.
TEST(EditorDialogs, EveryWayOutButOkGivesTheObjectBack) {
    const std::vector<WayOutCase> cases = {
        {"pen", true,
         [](test::TWayOut way, std::string& before, std::string& after, std::string& notified) {
             // The handler goes into the pen's constructor, so it reaches the pen through this
             // pointer, which is set on the next step. No change may be reported before that.
             TChartPen* seen = nullptr;
             TChartPen pen([&](void*) { notified = PenState(*seen); });
             seen = &pen;
             // The width starts at 2 and the script sets 8, so the edit is sure to show in the
             // state.
             pen.SetWidth(2);
             before = PenState(pen);
             const auto hooks = Answer(
                 [](QDialog* d) {
                     auto* pd = static_cast<TPenDialog*>(d);
                     pd->CBVisible->setChecked(false);
                     // Setting the index by code does not send activated, which Qt keeps for a
                     // choice by the user; the script therefore emits it by hand.
                     pd->CBStyle->setCurrentIndex(5);
                     emit pd->CBStyle->activated(5);
                     // Leave sends Esc to the control with the focus, so the key has to find its
                     // way out of a spin box that has just been edited.
                     pd->SEWidth->setFocus();
                     pd->SEWidth->setValue(8);
                 },
                 way);
             // The setup above may already have called the handler. Cleared here, notified holds
             // only what is reported from the opening of the dialog on.
             notified.clear();
             const bool ok = ShowPenEditor(nullptr, pen);
             after = PenState(pen);
             return ok;
         }},
        {"gradient", true,
         [](test::TWayOut way, std::string& before, std::string& after, std::string& notified) {
             TPlotGradient* seen = nullptr;
             TPlotGradient gradient([&](void*) { notified = GradientState(*seen); });
             seen = &gradient;
             gradient.SetVisible(true);
             before = GradientState(gradient);
             const auto hooks = Answer(
                 [](QDialog* d) {
                     auto* gd = static_cast<TPlotGradientEditor*>(d);
                     // The enum value serves as the combo's index, so the list must keep the order
                     // of the directions.
                     gd->CBDirection->setCurrentIndex(gdRadial);
                     emit gd->CBDirection->activated(gdRadial);
                     // Swapping changes colours rather than a plain number, so a restore has to
                     // bring back the colours too.
                     gd->BSwap->click();
                     gd->CBNoMid->setChecked(false);
                     gd->SBBalance->setValue(80);
                     // Here Esc starts from the radial offset's control instead of a spin box.
                     gd->TBRadialX->setFocus();
                     gd->TBRadialX->setValue(120);
                 },
                 way);
             notified.clear();
             const bool ok = ShowGradientEditor(nullptr, gradient);
             after = GradientState(gradient);
             return ok;
         }},
        {"brush", true,
         [](test::TWayOut way, std::string& before, std::string& after, std::string& notified) {
             TChartBrush* seen = nullptr;
             TChartBrush brush([&](void*) { notified = BrushState(*seen); });
             seen = &brush;
             brush.SetStyle(bsCross);
             before = BrushState(brush);
             const auto hooks = Answer(
                 [](QDialog* d) {
                     auto* bd = static_cast<TBrushDialog*>(d);
                     // Two edits in a row, a style and then a pattern. The pattern leaves
                     // bsVertical in place and adds an image, so a restore has to undo both: style
                     // back to bsCross and the last field of the state from 1 to 0.
                     bd->LStyle->setCurrentRow(bsVertical);
                     // The list handles keys itself, so Esc is tried with the focus inside it.
                     bd->LStyle->setFocus();
                     bd->LStyle->setCurrentRow(10); // "Fill 40%"
                 },
                 way);
             notified.clear();
             const bool ok = ShowBrushEditor(nullptr, brush);
             after = BrushState(brush);
             return ok;
         }},
        // Modal with OK only: Esc and close are not OK either.
        {"shadow", false,
         [](test::TWayOut way, std::string& before, std::string& after, std::string& notified) {
             TPlotShadow* seen = nullptr;
             TPlotShadow shadow([&](void*) { notified = ShadowState(*seen); });
             seen = &shadow;
             // From 2 to 9 in the script, so the horizontal size alone tells an edited shadow from
             // a restored one.
             shadow.SetHorizSize(2);
             before = ShadowState(shadow);
             const auto hooks = Answer(
                 [](QDialog* d) {
                     auto* sd = static_cast<TPlotShadowEditor*>(d);
                     sd->SETransparency->setValue(40);
                     sd->SEHorizSize->setFocus();
                     sd->SEHorizSize->setValue(9);
                 },
                 way);
             notified.clear();
             const bool ok = ShowShadowEditor(nullptr, shadow);
             after = ShadowState(shadow);
             return ok;
         }},
        {"callout pointer", false,
         [](test::TWayOut way, std::string& before, std::string& after, std::string& notified) {
             TSeriesPointer pointer;
             // The handler is attached after construction, so it can capture the pointer directly
             // and needs no seen variable.
             pointer.SetOnChange([&](void*) { notified = PointerState(pointer); });
             pointer.SetVertSize(3);
             before = PointerState(pointer);
             // Rejected is the starting value, so a dialog that never finishes counts as not OK.
             int result = QDialog::Rejected;
             const auto hooks = Answer(
                 [&result](QDialog* d) {
                     // The pointer editor is looked up as a child of the dialog, where the other
                     // scripts cast the dialog itself.
                     auto* pe = d->findChild<TSeriesPointerEditor*>();
                     pe->CBStyle->setCurrentIndex(psStar);
                     emit pe->CBStyle->activated(psStar);
                     pe->SEPointHorizSize->setFocus();
                     // The connection is made by the script, which runs before Leave, so it is in
                     // place when the dialog finishes. The captured result outlives the dialog, as
                     // the modal call ends before this function does.
                     pe->SEPointHorizSize->setValue(12);
                     // The routine gives no answer: the dialog's own result.
                     QObject::connect(d, &QDialog::finished, d, [&result](int r) { result = r; });
                 },
                 way);
             notified.clear();
             ShowPointerDialog(nullptr, pointer);
             after = PointerState(pointer);
             return result == QDialog::Accepted;
         }},
    };
    for (const WayOutCase& c : cases)
        for (test::TWayOut way : {test::TWayOut::Cancel, test::TWayOut::Esc, test::TWayOut::Close, test::TWayOut::OK}) {
            if (way == test::TWayOut::Cancel && !c.hasCancel) continue;
            SCOPED_TRACE(std::string(c.name) + ", " + test::WayOutName(way));
            std::string before, after, notified;
            const bool ok = c.run(way, before, after, notified);
            // Esc and the window's close must report the same as Cancel; only the OK button counts
            // as acceptance.
            EXPECT_EQ(ok, way == test::TWayOut::OK);
            if (way == test::TWayOut::OK) {
                // Also proves that the script really changed something; without it, the
                // comparisons for the other ways could pass on a dialog that ignores its controls.
                EXPECT_NE(after, before) << "OK keeps the changes";
                continue;
            }
            EXPECT_EQ(after, before);
            // The last call is the restore's, so the chart repaints as it was.
            EXPECT_EQ(notified, before);
        }
}

TEST(EditorRoutines, ValueFormatsInTheirOrder) {
    // The existing entry shows that the formats are appended and the list is not emptied first.
    std::vector<std::string> list{"first"};
    AddValueFormats(list);
    EXPECT_EQ(list, (std::vector<std::string>{"first", "#,##0.###", "0", "0.0", "0.#", "#.#", "#,##0.00;(#,##0.00)",
                                              "00e-0", "#.0 \"x10\" E+0", "#.# x10E-#"}));
}

TEST(EditorRoutines, ConfirmDeleteAsksWithTheNameAndAnswersYesOnly) {
    // The box is answered by the hook, once with each button, so both results of ConfirmDelete are
    // seen.
    for (int answer : {int(mrYes), int(mrNo)}) {
        std::string asked;
        TMsgDlgButtons buttons = 0;
        MessageHooks hooks;
        hooks.messageDlg = [&](const std::string& text, TMsgDlgType, TMsgDlgButtons b) {
            asked = text;
            buttons = b;
            return answer;
        };
        ScopedMessageHooks scoped(hooks);
        EXPECT_EQ(ConfirmDelete("Series1"), answer == mrYes);
        EXPECT_EQ(asked, "Delete Series1 ?");
        // The buttons are flags in one value; comparing the whole value also rules out an
        // additional button.
        EXPECT_EQ(buttons, TMsgDlgButtons(mbYes | mbNo));
    }
}

TEST(EditorRoutines, CursorNamesBothWays) {
    struct Case {
        const char* ident;
        bool known;
        TCursor cursor;
    };
    // The lower-case crsizeall shows that case is ignored. For the unknown name, 77 is the value
    // set before the call: a failed lookup leaves the variable as it was.
    for (const Case& c : std::vector<Case>{{"crPlotHand", true, 2020},
                                           {"crDefault", true, 0},
                                           {"crHandPoint", true, -21},
                                           {"crsizeall", true, -22},
                                           {"crNothing", false, 77}}) {
        TCursor cursor = 77;
        EXPECT_EQ(CursorFromIdent(c.ident, cursor), c.known) << c.ident;
        EXPECT_EQ(cursor, c.cursor) << c.ident;
    }
    // This variant takes the name without its prefix, and its first argument is the fallback: an
    // unknown name gives 5 back.
    EXPECT_EQ(CursorFromName(5, "PlotHand"), 2020);
    EXPECT_EQ(CursorFromName(5, "Nothing"), 5);
    std::string ident;
    EXPECT_TRUE(CursorToIdentEx(2020, ident));
    EXPECT_EQ(ident, "crPlotHand");
    // A cursor with no name answers false; what ident then holds is not checked.
    EXPECT_FALSE(CursorToIdentEx(1234, ident));
    // Only a leading cr is taken off; a name without it passes through unchanged.
    EXPECT_EQ(StripCursorPrefix("crArrow"), "Arrow");
    EXPECT_EQ(StripCursorPrefix("Arrow"), "Arrow");
}

TEST(EditorRoutines, CursorComboIsSortedWithoutPrefixAndSelectsTheCursor) {
    QComboBox combo;
    // Stands for an earlier fill: the routine has to empty the combo before adding its names.
    combo.addItem("old");
    FillCursorCombo(&combo, crPlotHand);
    EXPECT_EQ(combo.count(), 23);
    EXPECT_EQ(combo.currentText(), "PlotHand");
    EXPECT_EQ(combo.findText("old"), -1);
    // Strictly less, so the check rules out duplicates as well as a wrong order.
    for (int i = 1; i < combo.count(); ++i) EXPECT_LT(combo.itemText(i - 1), combo.itemText(i));
    // A cursor that is not in the list selects nothing, and the choice from the first fill does
    // not linger.
    FillCursorCombo(&combo, 1234);
    EXPECT_EQ(combo.currentIndex(), -1);
}

TEST(EditorRoutines, ArrowPicturesAreThere) {
    QImage up, down;
    ASSERT_TRUE(LoadArrowBitmaps(up, down));
    EXPECT_EQ(up.size(), QSize(9, 9));
    // Guards against the same picture being loaded for both directions.
    EXPECT_NE(up, down);
}

// Seeking to the end returns the position there, which is the file's length and sizes the buffer;
// the stream must go back to the start before it is read.
std::vector<uint8_t> FileBytes(const std::string& name) {
    TFileStream in(name, TFileStream::fmOpenRead);
    std::vector<uint8_t> bytes(size_t(in.Seek(0, TSeekOrigin::End)));
    in.Seek(0, TSeekOrigin::Beginning);
    in.Read(bytes.data(), int64_t(bytes.size()));
    return bytes;
}

// A picture browsed for (the panel's back image): a placeable WMF or an EMF
// file stays a metafile of its kind and bytes, and the chart draws it as it
// drew the metafile it was saved from, not as a raster stretched; an image
// file is an image. A file that only begins as a metafile is refused and
// leaves the picture empty. The brush's reader still makes a bitmap.
TEST(EditorRoutines, BrowsedMetafileFilesStayMetafiles) {
    test::EnsureChartLibrary();
    InstallMetafilePainter(); // the image reader's, as the workbench has it
    QTemporaryDir dir;
    TChart source;
    source.resize(180, 120);
    source.Title().Text().Add("Back image");
    std::string chosen;
    DialogHooks hooks = GetDialogHooks();
    // Answers every browse with the current value of chosen, so that has to be set before each
    // call that opens a file.
    hooks.openFileDialog = [&](QWidget*, TFileDialogRequest& request) {
        request.FileName = QString::fromStdString(chosen);
        return true;
    };
    ScopedDialogHooks scoped(hooks);
    for (bool enhanced : {false, true}) {
        SCOPED_TRACE(enhanced ? "EMF" : "WMF");
        const TMetafile saved = source.RenderToMetafile(enhanced, source.PanelRect());
        chosen = dir.filePath(enhanced ? "picture.emf" : "picture.wmf").toStdString();
        saved.SaveToFile(chosen);
        TChart chart, expected;
        // Both charts get the same size so that their bitmaps can be compared, and a larger one
        // than the source's 180 by 120, so the picture has to be scaled up and a rasterised copy
        // would show.
        for (TChart* c : {&chart, &expected}) c->resize(400, 260);
        // The reference takes the metafile straight from memory, without the way through a file.
        expected.BackImage().SetMetafile(saved);
        // TogglePicture browses when the picture is empty and clears it when it is not; the second
        // call below relies on that.
        TogglePicture(nullptr, chart.BackImage());
        const TMetafile* read = chart.BackImage().Metafile();
        // Must stop the test here, since the pointer is used in the lines that follow.
        ASSERT_NE(read, nullptr) << "read as a raster";
        EXPECT_EQ(read->Enhanced(), enhanced);
        EXPECT_EQ(read->Width(), saved.Width());
        EXPECT_EQ(read->Height(), saved.Height());
        // Writing the metafile out again must give the file's own bytes, so nothing was converted
        // on reading.
        TMemoryStream kept;
        read->SaveToStream(kept);
        EXPECT_TRUE(kept.Data() == FileBytes(chosen));
        EXPECT_TRUE(chart.RenderToBitmap(clWhite, chart.PanelRect()) ==
                    expected.RenderToBitmap(clWhite, expected.PanelRect()));
        TogglePicture(nullptr, chart.BackImage());
        EXPECT_FALSE(chart.BackImage().HasGraphic());

        // The same file read through LoadPictureFile ends up as an image with no metafile behind
        // it.
        TPicture brushImage;
        LoadPictureFile(brushImage, chosen);
        EXPECT_EQ(brushImage.Metafile(), nullptr);
        EXPECT_FALSE(brushImage.Image().isNull());
    }

    chosen = dir.filePath("picture.png").toStdString();
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(QString::fromStdString(chosen), "PNG"));
    TPicture picture;
    TogglePicture(nullptr, picture);
    EXPECT_EQ(picture.Metafile(), nullptr);
    // The size of 7 by 5 identifies the picture as the file just saved.
    EXPECT_EQ(picture.Image().size(), QSize(7, 5));

    chosen = dir.filePath("broken.wmf").toStdString();
    QFile broken(QString::fromStdString(chosen));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Only the first four bytes belong to a metafile; the 60 letters after them cannot be read as
    // the rest of one.
    broken.write(QByteArray::fromHex("d7cdc69a") + QByteArray(60, 'x'));
    broken.close();
    // Has to start empty, or TogglePicture would clear it and never open the broken file.
    TPicture empty;
    // Here the error reaches the caller as an exception.
    EXPECT_ANY_THROW(TogglePicture(nullptr, empty));
    EXPECT_FALSE(empty.HasGraphic());
}

} // namespace sx::editorutils_test
