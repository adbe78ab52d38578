#pragma once
// The 256-level histogram of an attached processor's image for a chosen set
// of channels, as bars or lines, with count and level labels and a colour
// gradient under the plot.
#include "core/pxtypes.h"
#include "view/selection.h"

#include <QImage>
#include <QWidget>

namespace sx {

class TImagingProc;

enum THistogramKindItem : uint8_t { hkRed, hkGreen, hkBlue, hkGray };
using THistogramKind = TPxSet<THistogramKindItem>;
enum THistogramLabelsItem : uint8_t { hlVertical, hlHorizontal };
using THistogramLabels = TPxSet<THistogramLabelsItem>;
enum THistogramStyle { hsBars, hsLines };

// The level that plot column c of pw columns shows.
int HistogramLevel(int c, int pw);
// The gradient's component in column e of pw columns.
int HistogramGradient(int e, int pw);
// Where level label i (0..3: "0", "64", "128", "192") starts.
int HistogramLabelX(int i, int pw, int left);

class THistogramBox : public QWidget {
public:
    explicit THistogramBox(QWidget* parent = nullptr);

    TImagingProc* AttachedImagingProc() const { return FProc; }
    void SetAttachedImagingProc(TImagingProc* proc);
    // A component is going away: a processor that is it is let go.
    void Notification(const void* component);

    TColor Background() const { return FBackground; }
    void SetBackground(TColor c);
    THistogramKind HistogramKind() const { return FKind; }
    void SetHistogramKind(THistogramKind k);
    THistogramLabels Labels() const { return FLabels; }
    void SetLabels(THistogramLabels l);
    bool CompBar() const { return FCompBar; }
    void SetCompBar(bool v);
    THistogramStyle HistogramStyle() const { return FStyle; }
    void SetHistogramStyle(THistogramStyle s);

    // The plot's left edge in the parent's coordinates, set by Update.
    int PlotLeft = 0;

    void Update();
    const QImage& Bitmap() const { return FBitmap; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent* e) override;

private:
    TImagingProc* FProc = nullptr;
    TColor FBackground = 0xFFFFFF;
    THistogramKind FKind{hkGray};
    THistogramLabels FLabels{hlVertical, hlHorizontal};
    bool FCompBar = true;
    THistogramStyle FStyle = hsBars;
    QImage FBitmap;
};

} // namespace sx
