// The Image and Colors commands of the frame, Crop Selection, Zoom
// Properties, Customize and About: each takes the active image window, fills
// one of the utility dialogs where it has one, and runs one operation of the
// window's processor or view.
#include "app/actiontable.h"
#include "app/childwin.h"
#include "app/dialogs/aboutbox.h"
#include "app/dialogs/colorsel.h"
#include "app/dialogs/convbw.h"
#include "app/dialogs/customize.h"
#include "app/dialogs/mergedialog.h"
#include "app/dialogs/resizedialog.h"
#include "app/dialogs/rotatedialog.h"
#include "app/dialogs/zprop.h"
#include "app/mainform.h"
#include "app/windows/histogram.h"
#include "app/runs/runguard.h"
#include "core/pxbitmap.h"
#include "noise/imagingprocnoise.h"
#include "platform/messages.h"
#include "platform/numtext.h"
#include "platform/system.h"
#include "view/imagingview.h"

#include <QAction>
#include <QFileInfo>
#include <QInputDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>

#include <algorithm>
#include <array>
#include <utility>
#include <functional>
#include <vector>

namespace sx {

namespace {
// A typed number; a text that is no integer counts 0.
int IntOrZero(const QString& text) {
    int v = 0;
    return TryStrToInt(text.trimmed().toStdString(), v) ? v : 0;
}

// The image windows in the frame's window order.
std::vector<TMDIChild*> ImageWindows(QMdiArea* area) {
    std::vector<TMDIChild*> list;
    for (QMdiSubWindow* s : area->subWindowList())
        if (auto* c = qobject_cast<TMDIChild*>(s->widget())) list.push_back(c);
    return list;
}
} // namespace

QString TMainForm::FreeChildName() const {
    QStringList names;
    for (TMDIChild* c : ImageWindows(FMdiArea)) names << c->objectName();
    if (!names.contains("MDIChild")) return "MDIChild";
    int n = 1;
    while (names.contains(QString("MDIChild_%1").arg(n))) ++n;
    return QString("MDIChild_%1").arg(n);
}

void TMainForm::BindImageCommands() {
    // Created once, in this order, and kept with their values until the end.
    FAboutBox = new TAboutBox(this);
    FHistogram = new TfHistogram(this);
    FColorSel = new TfColorSel(this);
    FConvBW = new TfConvBW(this);
    FResize = new TfResize(this);
    FRotate = new TfRotate(this);
    FMergeDialog = new TfMergeDialog(this);
    FMergeDialog->WindowNames = [this] {
        QStringList names;
        for (TMDIChild* c : ImageWindows(FMdiArea)) names << QFileInfo(c->windowTitle()).fileName();
        return names;
    };
    FZProp = new TfZProp(this);

    // The end of every command that changed the image: no redo beyond it,
    // and the Undo and Redo captions from the new lists.
    auto refresh = [this](TMDIChild* c) {
        c->ImagingProc1->ClearAllRedo();
        updateUndo();
    };
    auto reset = [this] { SetProgress(0); };
    // A command on the active window's processor, then refresh.
    auto onProcessor = [this, refresh, reset](const char* name, std::function<void(TMDIChild&)> op) {
        SetHandler(name, [this, refresh, reset, op] {
            TMDIChild* c = ActiveChild();
            if (!c) return;
            op(*c);
            refresh(c);
            reset();
        });
    };

    // The histogram of the active image (or its selection's box).
    SetHandler("ImageHistogram1", [this] {
        if (TMDIChild* c = ActiveChild()) FHistogram->ShowHistogramOf(c->ImagingView1);
    });

    // Turns: positive angles are counter-clockwise; the quarter turns fit the view.
    struct Turn { const char* Name; double Angle; bool Fit; };
    for (Turn t : {Turn{"ImageRotate90cw", -90, true}, Turn{"ImageRotate90ccw", 90, true},
                   Turn{"ImageRotate180", 180, false}}) {
        onProcessor(t.Name, [t](TMDIChild& c) {
            c.ImagingProc1->Rotate(false, 0, t.Angle, c.ImagingProc1->GetBackground());
            if (t.Fit) c.ImagingView1->Fit();
        });
    }
    // Flips keep the undo list as it is.
    onProcessor("ImageVerticalFlip1", [](TMDIChild& c) { c.ImagingProc1->Flip(1); });
    onProcessor("ImageHorizontalFlip1", [](TMDIChild& c) { c.ImagingProc1->Flip(0); });
    onProcessor("ImageDiagonalFlip1", [](TMDIChild& c) {
        c.ImagingProc1->Flip(0);
        c.ImagingProc1->Flip(1);
    });
    onProcessor("ImageClear1", [](TMDIChild& c) { c.ImagingProc1->Clear(); });
    onProcessor("EditCrop1", [](TMDIChild& c) { c.ImagingProc1->CropSel(); });
    onProcessor("ColorsNegative1", [](TMDIChild& c) { c.ImagingProc1->Negative(); });
    onProcessor("ColorsGrayScale1", [](TMDIChild& c) { c.ImagingProc1->ConvertToGray(); });
    onProcessor("ColorsConverttoTruecolor1", [](TMDIChild& c) { c.ImagingProc1->ConvertTo24Bit(); });

    // The preview dialog on the active image: OK is one undo step and ends
    // the redo list; Cancel leaves both lists as they were.
    for (auto [name, pages] : {std::pair{"ImageEffects1", TPxPreviewsPageSet(4000)},
                               std::pair{"ColorsColorAdjust1", TPxPreviewsPageSet(4190)}}) {
        SetHandler(name, [this, pages] {
            TMDIChild* c = ActiveChild();
            if (!c) return;
            TRunGuard guard(*this);
            if (c->ImagingProc1->OpenPreviewsDialog(pages)) c->ImagingProc1->ClearAllRedo();
        });
    }

    SetHandler("ImageRotate1", [this, refresh, reset] {
        TMDIChild* c = ActiveChild();
        if (!c) return;
        FRotate->Prepare(c->Bitmap());
        if (RunDialog(FRotate) == QDialog::Accepted) {
            c->ImagingProc1->Rotate(FRotate->CheckBox1->isChecked(), 0, IntOrZero(FRotate->Edit1->cleanText()),
                                    c->ImagingProc1->GetBackground());
            refresh(c);
        }
        reset();
    });

    // Canvas size and Resize share the size dialog; a side that is not a
    // positive integer leaves the image as it is.
    auto sizeCommand = [this, refresh, reset](const char* name, const char* caption, bool resample) {
        SetHandler(name, [this, refresh, reset, caption, resample] {
            TMDIChild* c = ActiveChild();
            if (!c) return;
            FResize->OrigWidth = c->Bitmap().GetWidth();
            FResize->OrigHeight = c->Bitmap().GetHeight();
            FResize->setWindowTitle(caption);
            if (RunDialog(FResize) != QDialog::Accepted) return;
            const int w = IntOrZero(FResize->Edit1->text()), h = IntOrZero(FResize->Edit2->text());
            if (w > 0 && h > 0) {
                if (resample) {
                    c->ImagingProc1->Resample(w, h, TResampleFilter(std::max(0, FResize->ComboBox1->currentIndex())));
                    reset();
                } else {
                    c->ImagingProc1->ImageResize(w, h, 0, 0);
                }
            }
            refresh(c);
        });
    };
    sizeCommand("ImageResize1", "Resize", false);
    sizeCommand("ImageResample1", "Resample", true);

    // Edges keeps a copy of the image of its own before the operation's
    // "EdgeDetect" entry, and shows how long the detection took.
    SetHandler("ImageEdges", [this, refresh, reset] {
        TMDIChild* c = ActiveChild();
        if (!c) return;
        c->ImagingProc1->PushUndo(UndoBitmap);
        const uint32_t t0 = GetTickCount();
        c->ImagingProc1->EdgeDetect(7, 0, 0.99, 0.9, true);
        SetStatusText(1, QString(" time:%1 ms").arg(GetTickCount() - t0));
        reset();
        refresh(c);
    });

    SetHandler("ImageMerge1", [this, refresh, reset] {
        TMDIChild* c = ActiveChild();
        if (!c) return;
        if (RunDialog(FMergeDialog) == QDialog::Accepted) {
            const int row = FMergeDialog->ListBox1->currentRow();
            const auto windows = ImageWindows(FMdiArea);
            if (row >= 0 && row < int(windows.size())) {
                TPxBitmap& other = windows[size_t(row)]->Bitmap();
                if (&other == &c->Bitmap()) {
                    // Merging an image into itself reads what it writes: blend a copy.
                    TPxBitmap copy;
                    copy.Assign(other);
                    c->ImagingProc1->Merge(copy, FMergeDialog->Percent());
                } else {
                    c->ImagingProc1->Merge(other, FMergeDialog->Percent());
                }
                refresh(c);
            }
        }
        reset();
    });

    SetHandler("ColorsBackground1", [this, refresh] {
        TMDIChild* c = ActiveChild();
        if (!c) return;
        FColorSel->HSVBox1->SetColor(c->ImagingView1->GetBackground());
        FColorSel->HSVBox1Change();
        if (RunDialog(FColorSel) != QDialog::Accepted) return;
        c->ImagingView1->SetBackground(FColorSel->HSVBox1->Color());
        refresh(c);
    });

    SetHandler("ColorsConverttoBW1", [this, refresh, reset] {
        TMDIChild* c = ActiveChild();
        if (!c) return;
        if (RunDialog(FConvBW) == QDialog::Accepted) {
            if (FConvBW->RadioGroup1->ItemIndex() == 0)
                c->ImagingProc1->ConvertToBWThreshold(FConvBW->SpeedButton1->isChecked() ? -1
                                                                                          : IntOrZero(FConvBW->Edit1->text()));
            else
                c->ImagingProc1->ConvertToBWOrdered();
            refresh(c);
        }
        reset();
    });

    SetHandler("ColorsCalccolornumber1", [this] {
        TMDIChild* c = ActiveChild();
        if (!c) return;
        ShowMessage("The active images has " + std::to_string(c->ImagingProc1->CountColors()) + " colors.");
    });

    SetHandler("ColorsReducecolors1", [this, refresh, reset] {
        TMDIChild* c = ActiveChild();
        if (!c) return;
        QInputDialog box(this);
        box.setWindowTitle("Reduce Colors");
        box.setLabelText("Insert colors of image:");
        box.setTextValue("");
        if (RunDialog(&box) != QDialog::Accepted) return;
        c->ImagingProc1->ConvertTo(IntOrZero(box.textValue()), false);
        refresh(c);
        reset();
    });

    // The three channel windows are named after the source window, not
    // sized, keep the processor's undo limit of 1 and start unmodified.
    auto channelSplit = [this, reset](const char* name, std::array<const char*, 3> suffixes, bool rgb) {
        SetHandler(name, [this, reset, suffixes, rgb] {
            TMDIChild* s = ActiveChild();
            if (!s) return;
            const QString source = s->objectName();
            TMDIChild* w[3];
            for (int i = 0; i < 3; ++i) {
                w[i] = new TMDIChild(this);
                w[i]->setWindowTitle(source + suffixes[size_t(i)]);
                AddChild(w[i], false);
            }
            if (rgb) s->ImagingProc1->GetRGBChannels(w[0]->Bitmap(), w[1]->Bitmap(), w[2]->Bitmap());
            else s->ImagingProc1->GetHSVChannels(w[0]->Bitmap(), w[1]->Bitmap(), w[2]->Bitmap());
            for (TMDIChild* c : w) c->ImagingView1->Update();
            if (rgb) w[0]->ImagingView1->SetZoom(100);
            for (TMDIChild* c : w) c->Modified = false;
            reset();
            UpdateMenuItems();
        });
    };
    channelSplit("ColorsGetHSVchannels1", {" Hue", " Saturation", " Value"}, false);
    channelSplit("ColorsGetRGBchannels1", {" Red", " Green", " Blue"}, true);

    SetHandler("ToolsZoomProperties1", [this] {
        TMDIChild* c = ActiveChild();
        if (!c) return;
        // Filters beyond the list's seven show no choice.
        const int filter = int(c->ImagingView1->GetZoomFilter());
        FZProp->ComboBox1->setCurrentIndex(filter < FZProp->ComboBox1->count() ? filter : -1);
        if (RunDialog(FZProp) != QDialog::Accepted) return;
        if (FZProp->ComboBox1->currentIndex() >= 0)
            c->ImagingView1->SetZoomFilter(TResampleFilter(FZProp->ComboBox1->currentIndex()));
        c->ImagingView1->DelayZoomFilter = FZProp->CheckBox1->isChecked();
    });

    SetHandler("CustomizeActionBars1", [this] {
        std::vector<QAction*> actions;
        for (const ActionDef& d : ActionTable()) actions.push_back(Action(std::string(d.name)));
        TCustomizeDlg d(FToolBars, actions, this);
        RunDialog(&d);
    });

    SetHandler("HelpAbout1", [this] { RunDialog(FAboutBox); });
}

} // namespace sx
