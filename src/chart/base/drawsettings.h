#pragma once
// The drawing settings every chart element carries: pens, brushes, fonts,
// shadows, and the 3D view options of a chart panel. Each tells its owner of
// a change through its change handler (as a rule the owner's repaint); the
// canvas reads them when it draws.
#include "chart/base/chartmath.h"
#include "chart/base/component.h"
#include "chart/base/gradientsettings.h"
#include "chart/base/picture.h"
#include "core/pxtypes.h"

#include <memory>
#include <string>

namespace sx {

class TPlotBlend;
class TPlotCanvas3D;

enum TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode : uint8_t {
    pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
    pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor,
};
enum TPenEndStyle : uint8_t { esRound, esSquare, esFlat };
enum TBrushStyle : uint8_t { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
using TFontCharset = uint8_t;

constexpr TFontCharset DEFAULT_CHARSET = 1;
// Pixels per inch of the screen, as fonts convert points and pixels.
constexpr int ScreenPixelsPerInch = 96;

// The chart font used where nothing else is set: its name and size in
// points, decided by InitDefaultChartFont when the chart library starts.
const std::string& DefaultChartFontName();
int DefaultChartFontSize();
// Size from the "8" entry (a strict integer conversion) and name from
// "Arial" of the chart messages. For a Japanese user a size of 8 becomes the
// application font's size and the name "Arial" its name. The name "Arial" is
// drawn with DejaVu Sans (a font substitution).
void InitDefaultChartFont();

// The plain pen: colour, mode, style and width.
class TPen : public TPersistent {
    SX_CLASS_INFO()
public:
    explicit TPen(TNotifyEvent onChange = {}) : TPersistent(std::move(onChange)) {}

    TColor Color() const { return FColor; }
    void SetColor(TColor v) { Store(FColor, v); }
    TPenMode Mode() const { return FMode; }
    void SetMode(TPenMode v) { Store(FMode, v); }
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle v) { Store(FStyle, v); }
    int Width() const { return FWidth; }
    void SetWidth(int v) { Store(FWidth, v); }

    void Assign(const TPersistent& source) override;

private:
    TColor FColor = clBlack;
    TPenMode FMode = pmCopy;
    TPenStyle FStyle = psSolid;
    int FWidth = 1;
};

class TChartPen : public TPen {
    SX_CLASS_INFO()
public:
    explicit TChartPen(TNotifyEvent onChange = {}) : TPen(std::move(onChange)) {}

    TPenEndStyle EndStyle() const { return FEndStyle; }
    void SetEndStyle(TPenEndStyle v) { Store(FEndStyle, v); }
    // Draws every other pixel, whatever the style and width.
    bool SmallDots() const { return FSmallDots; }
    void SetSmallDots(bool v) { Store(FSmallDots, v); }
    // An invisible pen draws nothing.
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { Store(FVisible, v); }

    // What a fresh pen of its class has; a stream stores Visible and
    // EndStyle only when they differ. An owner that makes a pen with other
    // defaults sets the value and the default.
    bool DefaultVisible() const { return FDefaultVisible; }
    void SetDefaultVisible(bool v) { FDefaultVisible = v; }
    TPenEndStyle DefaultEndStyle() const { return FDefaultEndStyle; }
    void SetDefaultEndStyle(TPenEndStyle v) { FDefaultEndStyle = v; }

    void Assign(const TPersistent& source) override;

private:
    TPenEndStyle FEndStyle = esRound;
    bool FSmallDots = false;
    bool FVisible = true;
    bool FDefaultVisible = true;
    TPenEndStyle FDefaultEndStyle = esRound;
};

// Preset pens.
class TChartHiddenPen : public TChartPen {
    SX_CLASS_INFO()
public:
    explicit TChartHiddenPen(TNotifyEvent onChange = {});
};

class TDottedGrayPen : public TChartPen {
    SX_CLASS_INFO()
public:
    explicit TDottedGrayPen(TNotifyEvent onChange = {});
};

class TDarkGrayPen : public TChartPen {
    SX_CLASS_INFO()
public:
    explicit TDarkGrayPen(TNotifyEvent onChange = {});
};

class TWhitePen : public TChartPen {
    SX_CLASS_INFO()
public:
    explicit TWhitePen(TNotifyEvent onChange = {});
};

class TChartAxisPen : public TChartPen {
    SX_CLASS_INFO()
public:
    explicit TChartAxisPen(TNotifyEvent onChange = {});
};

class TBrush : public TPersistent {
    SX_CLASS_INFO()
public:
    explicit TBrush(TNotifyEvent onChange = {}) : TPersistent(std::move(onChange)) {}

    TColor Color() const { return FColor; }
    void SetColor(TColor v) { Store(FColor, v); }
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle v) { Store(FStyle, v); }

    void Assign(const TPersistent& source) override;

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
};

// A brush whose colour starts as clPlotColor (the element paints with its
// own colour) and which may hold a pattern picture.
class TChartBrush : public TBrush {
    SX_CLASS_INFO()
public:
    explicit TChartBrush(TNotifyEvent onChange = {});
    ~TChartBrush() override;

    // The pattern picture, made empty on first read.
    TPicture& Image();
    const TPicture* ImageIfAny() const { return FImage.get(); }
    // Nothing frees the picture; a picture is copied into the brush's own.
    void SetImage(const TPicture* picture);

    void Assign(const TPersistent& source) override;

private:
    std::unique_ptr<TPicture> FImage;
};

class TFont : public TPersistent {
    SX_CLASS_INFO()
public:
    explicit TFont(TNotifyEvent onChange = {}) : TPersistent(std::move(onChange)) {}

    TFontCharset Charset() const { return FCharset; }
    void SetCharset(TFontCharset v) { Store(FCharset, v); }
    TColor Color() const { return FColor; }
    void SetColor(TColor v) { Store(FColor, v); }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& v) { Store(FName, v); }
    // Size in points; Height is the same in pixels at PixelsPerInch, negative
    // (a character height): Height = -MulDiv(Size, PixelsPerInch, 72).
    int Size() const { return FSize; }
    void SetSize(int v) { Store(FSize, v); }
    int Height() const;
    void SetHeight(int v);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles v) { Store(FStyle, v); }
    // The device resolution the height is measured in; the size stays.
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int v);

    void Assign(const TPersistent& source) override;

private:
    TFontCharset FCharset = DEFAULT_CHARSET;
    TColor FColor = clBlack;
    std::string FName;
    int FSize = 8;
    TFontStyles FStyle;
    int FPixelsPerInch = ScreenPixelsPerInch;
};

class TPlotShadow;

class TPlotFont : public TFont {
    SX_CLASS_INFO()
public:
    // The default chart font, black.
    explicit TPlotFont(TNotifyEvent onChange = {});
    ~TPlotFont() override;

    // Extra pixels between characters.
    int InterCharSize() const { return FInterCharSize; }
    void SetInterCharSize(int v) { Store(FInterCharSize, v); }

    // Sub-objects, made on first read with the font's change handler.
    TChartHiddenPen& OutLine();
    const TChartHiddenPen* OutLineIfAny() const { return FOutLine.get(); }
    void SetOutLine(const TChartHiddenPen* v);
    TPlotShadow& Shadow();
    const TPlotShadow* ShadowIfAny() const { return FShadow.get(); }
    void SetShadow(const TPlotShadow* v);
    TPlotFontGradient& Gradient();
    const TPlotFontGradient* GradientIfAny() const { return FGradient.get(); }
    void SetGradient(const TPlotFontGradient* v);

    void Assign(const TPersistent& source) override;

private:
    int FInterCharSize = 0;
    std::unique_ptr<TChartHiddenPen> FOutLine;
    std::unique_ptr<TPlotShadow> FShadow;
    std::unique_ptr<TPlotFontGradient> FGradient;
};

using TPlotTransparency = int; // percent, 0..100

class TPlotShadow : public TPersistent {
    SX_CLASS_INFO()
public:
    explicit TPlotShadow(TNotifyEvent onChange = {}) : TPersistent(std::move(onChange)) {}

    TColor Color() const { return FColor; }
    void SetColor(TColor v) { Store(FColor, v); }
    int HorizSize() const { return FHorizSize; }
    void SetHorizSize(int v) { Store(FHorizSize, v); }
    int VertSize() const { return FVertSize; }
    void SetVertSize(int v) { Store(FVertSize, v); }
    // The sizes as drawn: a stored size of any value stops at the device's
    // edge, so sums with positions and other sizes stay in range.
    int HorizPixels() const { return ClampPixelInt(FHorizSize); }
    int VertPixels() const { return ClampPixelInt(FVertSize); }
    TPlotTransparency Transparency() const { return FTransparency; }
    // Outside 0..100 raises ERangeError and keeps the value.
    void SetTransparency(TPlotTransparency v);

    // The larger offset; setting it sets both.
    int Size() const { return std::max(FHorizSize, FVertSize); }
    void SetSize(int v);

    // An owner that makes shadows with other defaults sets the values and
    // these (what a stream compares with).
    TColor DefaultColor() const { return FDefaultColor; }
    void SetDefaultColor(TColor v) { FDefaultColor = v; }
    int DefaultSize() const { return FDefaultSize; }
    void SetDefaultSize(int v) { FDefaultSize = v; }

    // ---- Drawing (with the canvas's transparency)
    // False when the shadow shows nothing (colour clNone, both sizes 0).
    // Otherwise the canvas takes a solid brush of the colour and a clear
    // pen and, with a transparency, a transparent drawing begins (into
    // blend) over r shifted by the sizes at depth z.
    bool PrepareShadow(TPlotCanvas3D& canvas, const TRect& r, int z, std::unique_ptr<TPlotBlend>& blend) const;
    // The strips below and right of r.
    void DrawRectShadow(TPlotCanvas3D& canvas, const TRect& r) const;
    // The ellipse of r shifted by the sizes, at depth z.
    void DrawEllipseShadow(TPlotCanvas3D& canvas, const TRect& r, int z) const;

    void Assign(const TPersistent& source) override;

private:
    TColor FColor = clSilver;
    int FHorizSize = 0;
    int FVertSize = 0;
    TPlotTransparency FTransparency = 0;
    TColor FDefaultColor = clSilver;
    int FDefaultSize = 0;
};

// How a chart panel projects its 3D drawing. The change handler is the
// panel's repaint.
class TView3DOptions : public TPersistent {
    SX_CLASS_INFO()
public:
    explicit TView3DOptions(TComponent* panel = nullptr, TNotifyEvent onChange = {})
        : TPersistent(std::move(onChange)), FPanel(panel) {}

    TComponent* Panel() const { return FPanel; }

    int Elevation() const { return FElevation; }
    void SetElevation(int v) { Store(FElevation, v); }
    int HorizOffset() const { return FHorizOffset; }
    void SetHorizOffset(int v);
    bool Orthogonal() const { return FOrthogonal; }
    void SetOrthogonal(bool v) { Store(FOrthogonal, v); }
    int OrthoAngle() const { return FOrthoAngle; }
    void SetOrthoAngle(int v) { Store(FOrthoAngle, v); }
    int Perspective() const { return FPerspective; }
    void SetPerspective(int v) { Store(FPerspective, v); }
    int Rotation() const { return FRotation; }
    void SetRotation(int v) { Store(FRotation, v); }
    int Tilt() const { return FTilt; }
    void SetTilt(int v) { Store(FTilt, v); }
    int VertOffset() const { return FVertOffset; }
    void SetVertOffset(int v);
    int Zoom() const { return FZoom; }
    // Calls OnZoomChanging with the new value before it stores it.
    void SetZoom(int v);
    bool ZoomText() const { return FZoomText; }
    void SetZoomText(bool v) { Store(FZoomText, v); }

    // 1 when not orthogonal, else the tangent of OrthoAngle (an angle above
    // 90 taken as 180 minus it).
    double OrthoRatio() const;

    // Told after an offset changed: true for the horizontal one.
    std::function<void(bool horizontal)> OnOffsetChange;
    // Told of a new zoom before it is stored.
    std::function<void(int zoom)> OnZoomChanging;

    void Assign(const TPersistent& source) override;

private:
    TComponent* FPanel;
    int FElevation = 345;
    int FHorizOffset = 0;
    bool FOrthogonal = true;
    int FOrthoAngle = 45;
    int FPerspective = 15;
    int FRotation = 345;
    int FTilt = 0;
    int FVertOffset = 0;
    int FZoom = 100;
    bool FZoomText = true;
};

} // namespace sx
