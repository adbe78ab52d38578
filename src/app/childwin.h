#pragma once
// The window of one image inside the frame: its view, the I/O component
// that loads and saves it, and the noise processor every command works on.
#include "noise/measures.h"

#include <QWidget>
#include <memory>

namespace sx {

class TMainForm;
class TImagingView;
class TImagingIO;
class TImagingProcNoise;
class TPxBitmap;

// The stop request of batch loops and folder runs: every key press in an
// image window sets it to whether the key was Esc.
extern bool AbortRequested;

// Loads an image file into a bitmap; raises with the reader's message.
void LoadImageFile(const QString& fileName, TPxBitmap& bitmap);

class TMDIChild : public QWidget {
    Q_OBJECT
public:
    explicit TMDIChild(TMainForm* frame);
    ~TMDIChild() override;

    TImagingView* ImagingView1;
    std::unique_ptr<TImagingIO> ImagingIO1;
    std::unique_ptr<TImagingProcNoise> ImagingProc1;
    bool Modified = false;
    int LastMouseX = 0;
    int LastMouseY = 0;

    TPxBitmap& Bitmap();
    // The zoomed image plus borders.
    QSize ViewExtent() const;
    double Zoom() const;

    // The file the window was read from and saves to, every byte of the
    // name kept (qtglue/filenames.h); the caption shows it without what
    // cannot be shown (an address's password). A caption set otherwise is
    // the name.
    QString FileName() const { return FFileName.isNull() ? windowTitle() : FFileName; }
    void SetFileName(const QString& name);

    // A blank page filled with the window's background (white).
    void MakeBlank(int width, int height);
    // Load and save through the window's I/O component; both raise on
    // failure. A load runs as every long I/O does (app/longio.h) and leaves
    // the window's image alone unless the whole file was read; Esc ends it
    // with EAbort.
    void LoadFile(const QString& fileName);
    void SaveFile(const QString& fileName);
    // An image read elsewhere (an address) with its parameters; image is left empty.
    void TakeImage(TPxBitmap& image, const TImagingIO& readBy);
    // An image read by the window's own I/O component into a bitmap aside
    // becomes the window's (image is left empty), with the resolution of
    // the component's parameters when setDpi.
    void PutImage(TPxBitmap& image, bool setDpi);

    int UndoCount() const;
    int RedoCount() const;
    QString UndoCaption(int i) const;
    QString RedoCaption(int i) const;
    // Undo limit, then empty redo and undo lists.
    void ResetUndo(int limit);

    // The selection's box, edges included; false without a selection.
    bool SelectionBox(int& x1, int& y1, int& x2, int& y2) const;
    // What the copy commands take: the selection's box clamped into the
    // image, or the whole image; edges included.
    void CopyBox(int& x1, int& y1, int& x2, int& y2);

    // The quality measures of this image against ref; false for different sizes.
    bool MeasureAgainst(TPxBitmap& ref, TQualityMeasures& m);

    // Key handling of the view and the window: zoom steps on the numeric
    // pad's minus and plus, and the stop request.
    void KeyDown(int key, bool keypad);
    // Progress of the I/O component and the processor's general operations:
    // the frame's bar, and while the scanner dialog shows in real time, the
    // view with the lines of a scan so far, the dialog's bar and the events
    // that came meanwhile.
    void Imaging1Progress(int value);
    // A scan by the window's I/O component into a bitmap aside, between its
    // start and the end of its worker: the lines that arrive are kept to be
    // shown over the view (Imaging1Progress), the image itself untouched.
    void BeginScanDisplay();
    void EndScanDisplay();
    // Status panel 0: the pixel under the mouse.
    void PixelReadout(int x, int y);

    // The zoom steps of the numeric-pad keys.
    static double ZoomStepDown(double zoom);
    static double ZoomStepUp(double zoom);

signals:
    void imageChanged();

protected:
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // The view updated and the filters' working copies made ready for the image.
    void ReserveForFilters();

    TMainForm* FFrame;
    QString FFileName; // null: the caption is the name
    class TScanDisplay* FScanDisplay = nullptr; // while a scan runs
};

} // namespace sx
