#include "app/childwin.h"

#include "app/dialogs/twainform.h"
#include "app/longio.h"
#include "app/mainform.h"
#include "core/imagingintf.h"
#include "core/pxbitmap.h"
#include "core/colour/colourmodels.h"
#include "io/formats.h"
#include "io/imagingio.h"
#include "noise/imagingprocnoise.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "platform/workblocks.h"
#include "qtglue/filenames.h"
#include "view/imagingview.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

namespace sx {

bool AbortRequested = false;

namespace {
const double kZoomSteps[17] = {5, 7, 10, 15, 20, 30, 50, 70, 100, 150, 200, 300, 500, 700, 1000, 1500, 2000};
constexpr TColor kWhite = 0xFFFFFF;
} // namespace

// The page of a scan so far, written by the scanning thread and drawn on
// the frame's.
struct TScanLines {
    std::mutex Lock;
    QImage Page; // white where no line came yet
};

// Over the view's drawing area, while a scan runs: its page so far at the
// view's zoom from where the image's top-left corner shows. The mouse goes
// through to the view.
class TScanDisplay : public QWidget {
public:
    explicit TScanDisplay(TImagingView* view)
        : QWidget(view->viewport()), FView(view), FLines(std::make_shared<TScanLines>()) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(view->viewport()->rect());
        hide();
        view->viewport()->installEventFilter(this);
    }

    // Runs on the scanning thread: copies the lines that came.
    TPxScanLinesEvent Collector() const {
        return [lines = FLines](const TPxBitmap& page, int first, int end) {
            const int w = page.GetWidth(), h = page.GetHeight();
            const bool mono = page.GetPixelFormat() == Pixel1Bit;
            if (w <= 0 || h <= 0 || (!mono && page.GetPixelFormat() != Pixel24RGB)) return;
            const QImage::Format format = mono ? QImage::Format_Mono : QImage::Format_BGR888;
            std::lock_guard<std::mutex> lock(lines->Lock);
            QImage& shown = lines->Page;
            if (shown.width() != w || shown.height() != h || shown.format() != format) {
                shown = QImage(w, h, format);
                if (mono) {
                    shown.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
                    shown.fill(1);
                } else {
                    shown.fill(Qt::white);
                }
            }
            if (shown.isNull()) return; // no memory for it: the scan goes on unseen
            const size_t bytes = mono ? static_cast<size_t>((w + 7) / 8) : static_cast<size_t>(w) * 3;
            for (int y = std::max(0, first); y < std::min(end, h); ++y)
                std::memcpy(shown.scanLine(y), page.GetScanline(y), bytes);
        };
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Resize && o == FView->viewport()) setGeometry(FView->viewport()->rect());
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        std::lock_guard<std::mutex> lock(FLines->Lock);
        if (FLines->Page.isNull()) return;
        const double zoom = FView->GetZoom() / 100;
        QPainter p(this);
        p.drawImage(QRectF(FView->BitmapToScreenX(0), FView->BitmapToScreenY(0), FLines->Page.width() * zoom,
                           FLines->Page.height() * zoom),
                    FLines->Page);
    }

private:
    TImagingView* FView;
    std::shared_ptr<TScanLines> FLines;
};

void LoadImageFile(const QString& fileName, TPxBitmap& bitmap) {
    TImagingIO io;
    io.AttachPxBitmap(&bitmap);
    io.LoadFromFile(FileNameToBytes(fileName));
    if (io.Aborting) {
        std::string why = io.LastError().empty() ? "The file could not be read" : io.LastError();
        throw Exception(why + ": " + FileNameCaption(fileName).toStdString());
    }
}

double TMDIChild::ZoomStepDown(double zoom) {
    int i = 1;
    while (i <= 16 && kZoomSteps[i] < zoom) ++i;
    if (i > 16) i = 16;
    return kZoomSteps[i - 1];
}

double TMDIChild::ZoomStepUp(double zoom) {
    int i = 15;
    while (i >= 0 && kZoomSteps[i] > zoom) --i;
    if (i < 0) i = 0;
    return kZoomSteps[i + 1];
}

TMDIChild::TMDIChild(TMainForm* frame) : FFrame(frame) {
    setWindowTitle("MDI Child");
    setObjectName(frame->FreeChildName());
    setAttribute(Qt::WA_DeleteOnClose);
    ImagingView1 = new TImagingView(this);
    ImagingView1->setObjectName("ImagingView1");
    ImagingView1->SetBackground(kWhite);
    ImagingView1->SetBackgroundStyle(pxbsChessboard);
    ImagingView1->SetMouseInteract({miSelect});
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(ImagingView1);

    ImagingIO1 = std::make_unique<TImagingIO>(this);
    ImagingIO1->SetAttachedImaging(ImagingView1);
    ImagingIO1->SetBackground(kWhite);
    ImagingIO1->OnProgress = [this](void*, int per) { Imaging1Progress(per); };

    ImagingProc1 = std::make_unique<TImagingProcNoise>();
    ImagingProc1->SetAttachedImaging(ImagingView1);
    ImagingProc1->SetBackground(kWhite);
    ImagingProc1->OnProgress = [this](void*, int per) { Imaging1Progress(per); };
    ImagingProc1->OnProgressNoise = [this](void*, int per) { FFrame->SetProgress(per); };

    ImagingView1->OnImageChange = [this](void*) {
        Modified = true;
        emit imageChanged();
    };
    ImagingView1->OnViewChange = [this](void*, int) {
        int z = static_cast<int>(std::lround(ImagingView1->GetZoom()));
        FFrame->TrackBar1()->setValue(z);
        FFrame->ComboBox1()->setCurrentText(QString::number(z));
    };
    ImagingView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ImagingView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { FFrame->PopupMenu3()->popup(ImagingView1->mapToGlobal(p)); });
    ImagingView1->viewport()->setMouseTracking(true);
    ImagingView1->viewport()->installEventFilter(this);
    ImagingView1->installEventFilter(this);
}

TMDIChild::~TMDIChild() {
    EndScanDisplay();
    // The processor and the I/O component leave the view before it goes.
    ImagingProc1.reset();
    ImagingIO1.reset();
}

void TMDIChild::Imaging1Progress(int value) {
    FFrame->SetProgress(value);
    // A scan from the scanner dialog shows as it arrives.
    TTWAIN_Form* scanner = FFrame->TWAIN_Form();
    const bool realTime = scanner && scanner->isVisible() && scanner->CheckBox3->isChecked();
    if (FScanDisplay) {
        FScanDisplay->setVisible(realTime);
        if (realTime) FScanDisplay->update();
    }
    if (!realTime) return;
    ImagingView1->viewport()->repaint();
    scanner->ProgressBar1->setValue(value);
    QCoreApplication::processEvents();
}

void TMDIChild::BeginScanDisplay() {
    EndScanDisplay();
    FScanDisplay = new TScanDisplay(ImagingView1);
    ImagingIO1->FTWainParams.OnLinesArrived = FScanDisplay->Collector();
}

void TMDIChild::EndScanDisplay() {
    if (!FScanDisplay) return;
    ImagingIO1->FTWainParams.OnLinesArrived = nullptr;
    delete FScanDisplay;
    FScanDisplay = nullptr;
}

TPxBitmap& TMDIChild::Bitmap() { return *ImagingView1->GetPxBitmap(); }

QSize TMDIChild::ViewExtent() const {
    return QSize(ImagingView1->GetExtentWidth(), ImagingView1->GetExtentHeight());
}

double TMDIChild::Zoom() const { return ImagingView1->GetZoom(); }

void TMDIChild::MakeBlank(int width, int height) {
    TPxBitmap& b = Bitmap();
    b.Allocate(width, height, Pixel24RGB);
    b.Fill(static_cast<int>(kWhite));
    ImagingView1->Update();
}

void TMDIChild::SetFileName(const QString& name) {
    FFileName = name;
    setWindowTitle(FileNameCaption(name));
}

void TMDIChild::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowTitleChange && !FFileName.isNull() && windowTitle() != FileNameCaption(FFileName))
        FFileName = QString();
    QWidget::changeEvent(e);
}

void TMDIChild::LoadFile(const QString& fileName) {
    // Read aside while the frame stays responsive; the window gets the image
    // only when the whole file was read.
    TPxBitmap image;
    const TLongIOResult r =
        RunLongIO(*FFrame, *ImagingIO1, image, [name = FileNameToBytes(fileName)](TImagingIO& io) { io.LoadFromFile(name); });
    if (r == TLongIOResult::Stopped) throw EAbort();
    if (r == TLongIOResult::Failed) {
        std::string why = ImagingIO1->LastError().empty() ? "The file could not be read" : ImagingIO1->LastError();
        throw Exception(why + ": " + FileNameCaption(fileName).toStdString());
    }
    // A reader that found no picture gave no error: a window of 0 x 0 pixels
    // would be no image at all, and Save would write it over the file.
    if (image.GetWidth() <= 0 || image.GetHeight() <= 0)
        throw Exception("The file holds no image: " + FileNameCaption(fileName).toStdString());
    // The formats whose files give the view no resolution leave it alone.
    const TPxFileFormatRec* row = FindFileFormat(ImagingIO1->Params.FFileType);
    PutImage(image, !row || row->FileSetsViewDpi);
}

void TMDIChild::TakeImage(TPxBitmap& image, const TImagingIO& readBy) {
    ImagingIO1->AssignParamsFrom(readBy);
    PutImage(image, true);
}

void TMDIChild::PutImage(TPxBitmap& image, bool setDpi) {
    image.MoveContentsTo(Bitmap());
    if (setDpi) ImagingView1->SetDPI(ImagingIO1->Params.FDpiX, ImagingIO1->Params.FDpiY);
    ReserveForFilters();
    ImagingView1->ImageChange();
}

void TMDIChild::ReserveForFilters() {
    ImagingView1->Update();
    // The filters' working copies of this image (4 bytes a pixel, an input
    // and an output, in a border of up to the largest window) on pages touched
    // now, so that the first run waits for no fresh ones.
    const TPxBitmap& b = Bitmap();
    constexpr size_t kBorder = 2 * 10;
    ReserveWorkBlocks((static_cast<size_t>(b.GetWidth()) + kBorder) * (static_cast<size_t>(b.GetHeight()) + kBorder) * 4, 2);
}

void TMDIChild::SaveFile(const QString& fileName) {
    ImagingIO1->SaveToFile(FileNameToBytes(fileName));
    if (ImagingIO1->Aborting) {
        const std::string name = FileNameToBytes(fileName);
        const std::string& why = ImagingIO1->LastError();
        // The component's message names the file with the system's reason.
        if (why.find("\"" + name + "\"") != std::string::npos) throw Exception(why);
        throw Exception((why.empty() ? "The file could not be written" : why) + ": " +
                        FileNameCaption(fileName).toStdString());
    }
}

int TMDIChild::UndoCount() const { return ImagingProc1->UndoCount(); }
int TMDIChild::RedoCount() const { return ImagingProc1->RedoCount(); }

QString TMDIChild::UndoCaption(int i) const {
    std::string s;
    ImagingProc1->GetUndoCaption(i, s);
    return QString::fromStdString(s);
}

QString TMDIChild::RedoCaption(int i) const {
    std::string s;
    ImagingProc1->GetRedoCaption(i, s);
    return QString::fromStdString(s);
}

void TMDIChild::ResetUndo(int limit) {
    ImagingProc1->SetUndoLimit(limit);
    ImagingProc1->ClearAllRedo();
    ImagingProc1->ClearAllUndo();
}

bool TMDIChild::SelectionBox(int& x1, int& y1, int& x2, int& y2) const {
    TPxSelectionArea a = ImagingProc1->GetSelectionArea();
    if (!a.Selected) return false;
    // The filters take the last selected column and row inclusive.
    x1 = a.X1;
    y1 = a.Y1;
    x2 = a.X2Inclusive();
    y2 = a.Y2Inclusive();
    return x2 >= x1 && y2 >= y1;
}

void TMDIChild::CopyBox(int& x1, int& y1, int& x2, int& y2) {
    const int maxX = Bitmap().GetWidth() - 1, maxY = Bitmap().GetHeight() - 1;
    if (!SelectionBox(x1, y1, x2, y2)) {
        x1 = y1 = 0;
        x2 = maxX;
        y2 = maxY;
        return;
    }
    x1 = std::max(0, x1);
    y1 = std::max(0, y1);
    x2 = std::min(x2, maxX);
    y2 = std::min(y2, maxY);
}

bool TMDIChild::MeasureAgainst(TPxBitmap& ref, TQualityMeasures& m) {
    // This image normalises; the other is the reference.
    TMeasureProgress progress;
    progress.OnProgress = [this](int per) { FFrame->SetProgress(per); };
    progress.EscPressed = &ImagingProc1->EscPressed;
    return MeasureImages(Bitmap(), ref, false, progress, m);
}

void TMDIChild::KeyDown(int key, bool keypad) {
    if (keypad && (key == Qt::Key_Minus || key == Qt::Key_Plus)) {
        double z = key == Qt::Key_Minus ? ZoomStepDown(Zoom()) : ZoomStepUp(Zoom());
        ImagingView1->ZoomAtPoint(LastMouseX, LastMouseY, z);
        int zi = static_cast<int>(std::lround(Zoom()));
        FFrame->ComboBox1()->setCurrentText(QString::number(zi));
        FFrame->TrackBar1()->setValue(zi);
    }
    // Esc requests a stop; any other key withdraws a pending request.
    ImagingProc1->EscPressed = key == Qt::Key_Escape;
    AbortRequested = key == Qt::Key_Escape;
}

void TMDIChild::PixelReadout(int x, int y) {
    LastMouseX = x;
    LastMouseY = y;
    TPxBitmap& b = Bitmap();
    int bx = ImagingView1->ScreenToBitmapX(x);
    int by = ImagingView1->ScreenToBitmapY(y);
    if (bx > b.GetWidth() - 1 || by > b.GetHeight() - 1) {
        bx = b.GetWidth() - 1;
        by = b.GetHeight() - 1;
    }
    if (bx < 0 || by < 0) bx = by = 0;
    QString text = QString(" X,Y: (%1, %2)     RGB:").arg(bx).arg(by);
    try {
        if (b.GetWidth() > 0 && b.GetHeight() > 0) {
            TRGBTriple t;
            b.GetPixelRGB(bx, by, t);
            int h = 0, s = 0, v = 0;
            RGBToHSV(h, s, v, (uint32_t(t.rgbtRed) << 16) | (uint32_t(t.rgbtGreen) << 8) | t.rgbtBlue);
            text += QString(" ( %1 , %2 , %3)  HSV: (%4 , %5 , %6)")
                        .arg(t.rgbtRed).arg(t.rgbtGreen).arg(t.rgbtBlue).arg(h).arg(s).arg(v);
        }
    } catch (...) {
        // The readout never raises: the text so far stays.
    }
    FFrame->SetStatusText(0, text);
}

void TMDIChild::keyPressEvent(QKeyEvent* e) {
    KeyDown(e->key(), e->modifiers() & Qt::KeypadModifier);
    QWidget::keyPressEvent(e);
}

bool TMDIChild::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::MouseMove && o == ImagingView1->viewport()) {
        auto* me = static_cast<QMouseEvent*>(e);
        PixelReadout(me->position().toPoint().x(), me->position().toPoint().y());
    } else if (e->type() == QEvent::KeyPress && o == ImagingView1) {
        auto* ke = static_cast<QKeyEvent*>(e);
        const bool keypad = ke->modifiers() & Qt::KeypadModifier;
        KeyDown(ke->key(), keypad);
        // The view does not take the zoom keys; handed on, they would reach
        // the window's own handler and zoom a second step.
        if (keypad && (ke->key() == Qt::Key_Minus || ke->key() == Qt::Key_Plus)) return true;
    }
    return QWidget::eventFilter(o, e);
}

void TMDIChild::closeEvent(QCloseEvent* e) {
    // Nothing may free the processor or the view under a running filter; a
    // load or scan is stopped first, and the window closes after it.
    if (FFrame->Busy()) {
        e->ignore();
        auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
        FFrame->CloseWhenFree(sub ? static_cast<QWidget*>(sub) : this);
        return;
    }
    if (Modified) {
        int r = MessageDlg("Save Changes to " + windowTitle().toStdString() + "?", TMsgDlgType::Confirmation,
                           mbYesNoCancel);
        if (r == mrCancel) {
            e->ignore();
            return;
        }
        if (r == mrYes) {
            try {
                FFrame->SaveChild(this);
            } catch (const std::exception& ex) {
                ShowError(ex.what());
                e->ignore();
                return;
            }
        }
    }
    e->accept();
}

} // namespace sx
