#pragma once
// The chart's walls and titles. Walls frame the plot rectangle (in 2D the
// back wall alone: a rectangle one pixel wider and higher than the plot);
// titles are text blocks above (Title, SubTitle) or below (Foot, SubFoot)
// the plot that take their room from the chart rectangle, unless placed at
// a pixel position of their own. Titles and the legend share the
// positioned shape.
#include "chart/panel/plotshape.h"

#include <string>
#include <vector>

namespace sx {

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
inline constexpr const char* AlignmentNames[] = {"taLeftJustify", "taRightJustify", "taCenter"};

// A list of text lines; every change calls the change handler once.
class TStrings : public TPersistent {
    SX_CLASS_INFO()
public:
    explicit TStrings(TNotifyEvent onChange = {}) : TPersistent(std::move(onChange)) {}

    int Count() const { return int(FLines.size()); }
    const std::string& operator[](int index) const { return FLines.at(size_t(index)); }
    const std::vector<std::string>& Lines() const { return FLines; }
    void Add(const std::string& line);
    void Clear();
    void SetLines(std::vector<std::string> lines);
    // The lines joined by CR LF, and split at CR LF, CR or LF.
    std::string Text() const;
    void SetText(const std::string& text);

    void Assign(const TPersistent& source) override;
    // The lines as "Strings".
    void DefineProperties(std::vector<TDefinedProperty>& properties) override;

private:
    std::vector<std::string> FLines;
};

// A shape that either takes its place from the chart or sits where Left
// and Top put it.
class TPlotCustomShapePosition : public TPlotCustomShape {
    SX_CLASS_INFO()
public:
    explicit TPlotCustomShapePosition(TCustomPlotPanel* parent = nullptr) : TPlotCustomShape(parent) {}

    bool CustomPosition() const { return FCustomPosition; }
    void SetCustomPosition(bool v) { Store(FCustomPosition, v); }
    // Writing either places the shape by hand.
    int Left() const { return ShapeBounds.Left; }
    void SetLeft(int v);
    int Top() const { return ShapeBounds.Top; }
    void SetTop(int v);

    // CustomPosition and, when it is set, Left and Top; then the shape.
    void Assign(const TPersistent& source) override;

private:
    bool FCustomPosition = false;
};

// Property table entries of a positioned shape: Left and Top, stored only
// for a shape placed by hand.
TPropValue ShapePositionLeft(const TObject& shape);
TPropValue ShapePositionTop(const TObject& shape);
bool ShapePositionStored(const TObject& shape);

class TChartTitle : public TPlotCustomShapePosition {
    SX_CLASS_INFO()
public:
    // On top, centred, transparent, in blue.
    explicit TChartTitle(TCustomPlotPanel* parent = nullptr);
    ~TChartTitle() override;

    bool AdjustFrame() const { return FAdjustFrame; }
    void SetAdjustFrame(bool v) { Store(FAdjustFrame, v); }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v) { Store(FAlignment, v); }
    TStrings& Text() { return *FText; }
    const TStrings& Text() const { return *FText; }
    const TStrings* TextIfAny() const { return FText.get(); }
    void SetText(const TStrings* v);
    // Above the plot (Title, SubTitle) or below it (Foot, SubFoot).
    bool OnTop() const { return FOnTop; }
    void SetOnTop(bool v) { FOnTop = v; }

    // Visible and (x, y) inside the title's last rectangle (right and
    // bottom excluded).
    bool Clicked(int x, int y) const;
    // Draws the title and, unless placed by hand, takes its room from the
    // chart rectangle. Nothing without a line.
    void DrawTitle();

    // AdjustFrame, Alignment and Text, then the positioned shape.
    void Assign(const TPersistent& source) override;

private:
    bool FAdjustFrame = true;
    TAlignment FAlignment = taCenter;
    std::unique_ptr<TStrings> FText;
    bool FOnTop = true;
};

// Below the plot, red italic.
class TChartFootTitle : public TChartTitle {
    SX_CLASS_INFO()
public:
    explicit TChartFootTitle(TCustomPlotPanel* parent = nullptr);
};

class TCustomChartWall : public TPlotCustomShape {
    SX_CLASS_INFO()
public:
    explicit TCustomChartWall(TCustomPlotPanel* parent = nullptr) : TPlotCustomShape(parent) {}

    // The sides of a thick wall are drawn darker.
    bool Dark3D() const { return FDark3D; }
    void SetDark3D(bool v) { Store(FDark3D, v); }
    // Thickness in pixels; 0 a flat wall.
    int Size() const { return FSize; }
    void SetSize(int v) { Store(FSize, v); }

    // Dark3D and Size, then the shape.
    void Assign(const TPersistent& source) override;

private:
    bool FDark3D = true;
    int FSize = 0;
};

// A wall whose colour is stored only when it differs from its default.
class TChartWall : public TCustomChartWall {
    SX_CLASS_INFO()
public:
    explicit TChartWall(TCustomPlotPanel* parent = nullptr);

    TColor DefaultColor() const { return FDefaultColor; }
    // The colour and its default together.
    void SetDefaultColor(TColor v);
    bool IsColorStored() const { return Color() != FDefaultColor; }

private:
    TColor FDefaultColor = clPlotColor;
};

// Silver and transparent.
class TChartBackWall : public TChartWall {
    SX_CLASS_INFO()
public:
    explicit TChartBackWall(TCustomPlotPanel* parent = nullptr);
};

// Silver and hidden.
class TChartRightWall : public TChartWall {
    SX_CLASS_INFO()
public:
    explicit TChartRightWall(TCustomPlotPanel* parent = nullptr);
};

class TChartWalls : public TPersistent {
    SX_CLASS_INFO()
public:
    explicit TChartWalls(TCustomPlotPanel* chart = nullptr);
    ~TChartWalls() override;

    TCustomPlotPanel* Chart() const { return FChart; }
    TChartBackWall& Back() { return *FBack; }
    const TChartBackWall& Back() const { return *FBack; }
    TChartWall& Left() { return *FLeft; }
    const TChartWall& Left() const { return *FLeft; }
    TChartWall& Bottom() { return *FBottom; }
    const TChartWall& Bottom() const { return *FBottom; }
    TChartRightWall& Right() { return *FRight; }
    const TChartRightWall& Right() const { return *FRight; }

    // Back, Bottom, Left and Right of other walls.
    void Assign(const TPersistent& source) override;

private:
    TCustomPlotPanel* FChart;
    std::unique_ptr<TChartBackWall> FBack;
    std::unique_ptr<TChartWall> FLeft, FBottom;
    std::unique_ptr<TChartRightWall> FRight;
};

} // namespace sx
