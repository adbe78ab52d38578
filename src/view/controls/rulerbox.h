#pragma once
// A ruler: a scale band with ticks and labels over a real axis, and grips
// that mark positions on it, each kept inside its own range. A grip dragged
// past an end of the control scrolls the axis.
#include "core/pxtypes.h"

#include <QImage>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sx {

enum TGripsDir { gdUp, gdDown };
enum TRulerDir { rdHorizontal, rdVertical };

struct TRulerGrip {
    double Position = 0;
    TColor Color = clBtnFace;
    uint8_t Shape = 0;  // 0..4
    double Min = 0, Max = 0;
};

// A box with exclusive right and bottom edges.
struct TGripBox {
    int Left, Top, Right, Bottom;
    bool operator==(const TGripBox&) const = default;
};

// Height of the scale band for a font of that pixel height, 0 without a band.
int RulerHeight(bool ruler, int fontPixelHeight);

// A grip's polygon along a horizontal axis: b its centre, base and tip the
// rows of its base and its point.
std::vector<QPoint> GripPolygon(int shape, int b, int base, int tip, int gripBaseDim, TGripsDir dir);

// The bounding box of a polygon, right and bottom exclusive.
TGripBox PolygonBox(const std::vector<QPoint>& points);

// The grip whose box holds the point, searched from the last; -1 for none.
int GripAtPos(const std::vector<TGripBox>& boxes, QPoint p);

// Axis values of the ticks every `step` units that a length of `pixels`
// shows from viewPos on; none for a step or a scale of 0 or less.
std::vector<double> TickValues(double viewPos, double dotPerUnit, double step, int pixels);

// Pixel offset of an axis value from viewPos, rounded.
int AxisPixel(double value, double viewPos, double dotPerUnit);

// A label: the general real format, or the hexadecimal digits of the whole
// part with a minus sign in front of a negative value.
std::string RulerLabel(double value, bool hex);

using TRulerGripEvent = std::function<void(void* sender, int grip)>;
using TRulerClickEvent = std::function<void(void* sender, double ps)>;

class TRulerBox : public QWidget {
public:
    explicit TRulerBox(QWidget* parent = nullptr);

    double ViewPos() const { return FViewPos; }
    void SetViewPos(double v);
    TColor Background() const { return FBackground; }
    void SetBackground(TColor c);
    int GripBaseDim() const { return FGripBaseDim; }
    void SetGripBaseDim(int v);
    TGripsDir GripsDir() const { return FGripsDir; }
    void SetGripsDir(TGripsDir v);
    bool Ruler() const { return FRuler; }
    void SetRuler(bool v);
    double DotPerUnit() const { return FDotPerUnit; }
    void SetDotPerUnit(double v);
    double Frequency() const { return FFrequency; }
    void SetFrequency(double v);
    double LabelFreq() const { return FLabelFreq; }
    void SetLabelFreq(double v);
    TColor RulerColor() const { return FRulerColor; }
    void SetRulerColor(TColor c);
    TRulerDir RulerDir() const { return FRulerDir; }
    void SetRulerDir(TRulerDir v);
    double ViewMin() const { return FViewMin; }
    void SetViewMin(double v);
    double ViewMax() const { return FViewMax; }
    void SetViewMax(double v);
    bool FitInView() const { return FFitInView; }
    void SetFitInView(bool v);
    int GripsCount() const { return static_cast<int>(FGrips.size()); }
    void SetGripsCount(int count);
    bool HexLabels() const { return FHexLabels; }
    void SetHexLabels(bool v);

    void SetGripPosition(int grip, double value);
    double GetGripPosition(int grip) const;
    void SetGripColor(int grip, TColor c);
    TColor GetGripColor(int grip) const;
    void SetGripShape(int grip, int shape);
    int GetGripShape(int grip) const;
    double GetGripMin(int grip) const;
    double GetGripMax(int grip) const;

    int GripPixel(int grip) const;
    double VisibleUnits() const;
    int RulerHeight() const;
    // The grip's polygon and its box in control coordinates.
    std::vector<QPoint> GripPoints(int grip) const;
    TGripBox GripBounds(int grip) const;
    int GripAtPos(QPoint p) const;

    void Update();
    const QImage& Bitmap() const { return FBitmap; }

    // One step of a grip held beyond an end of the control: the axis scrolls
    // by a pixel's worth and the grip follows. A timer repeats it while the
    // pointer stays there with the button down.
    void ScrollBeyondEnd();

    TRulerGripEvent OnRulerPosChange;
    TRulerGripEvent OnRulerGripClick;
    TRulerGripEvent OnRulerGripDblClick;
    TRulerClickEvent OnRulerClick;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void ClampGrip(int grip);
    void ClampViewPos();
    void DrawGrips();
    void DrawRuler();
    void Press(QMouseEvent* e, bool twice);
    bool ValidGrip(int grip) const { return grip >= 0 && grip < GripsCount(); }
    // Length along the axis and depth across it.
    int AxisLength() const;
    int AxisDepth() const;
    // A point given along and across the axis, in control coordinates.
    QPoint Place(int along, int across) const;
    int Along(QPoint p) const { return FRulerDir == rdHorizontal ? p.x() : p.y(); }

    double FViewPos = 0;
    TColor FBackground = clBtnFace;
    int FGripBaseDim = 12;
    TGripsDir FGripsDir = gdUp;
    bool FRuler = true;
    double FDotPerUnit = 1.0;
    double FFrequency = 10.0;
    double FLabelFreq = 40.0;
    TColor FRulerColor = clBtnFace;
    TRulerDir FRulerDir = rdHorizontal;
    double FViewMin = 0, FViewMax = 0;
    bool FFitInView = false;
    bool FHexLabels = false;
    std::vector<TRulerGrip> FGrips;

    QImage FBitmap;
    int FDragGrip = -1;
    QPoint FPress;
    int FPressedGripPixel = 0;
    int FPointerAlong = 0;  // where the held pointer last was along the axis
    QTimer FScrollTimer;
};

} // namespace sx
