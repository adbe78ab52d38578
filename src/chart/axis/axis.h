#pragma once
// A chart axis: its limits (fixed, or found from the series on it, paged),
// the scale that maps values to pixels and back, the step between labels
// for plain values and date-times, the label texts, where labels, ticks and
// grid lines go, the room the axis takes beside the chart rectangle, and its
// drawing through the chart's canvas.
//
// Value-to-pixel runs for every point of every series at every drawing, so
// the axis picks its three position functions (horizontal use, vertical use,
// its own orientation) once per change of orientation or scale type, and
// RecalcScale precomputes every factor they read. Positions go through
// ClampPixel: huge values stop at the pixel clamp and NaN lands on 0.
#include "chart/axis/gridpen.h"
#include "chart/base/chartmath.h"
#include "chart/base/drawsettings.h"
#include "chart/panel/plotpanel.h"

#include <memory>
#include <string>
#include <vector>

namespace sx {

class TCustomAxisPanel;
class TChartSeries;
class TPlotCanvas3D;

enum TAxisLabelStyle : uint8_t { talAuto, talNone, talValue, talMark, talText };
enum TAxisLabelAlign : uint8_t { alDefault, alOpposite };

// The smallest label step and the smallest axis range.
constexpr double kMinAxisIncrement = 1e-12;
constexpr double kMinAxisRange = 1e-10;
// Value labels considered at most per drawing.
constexpr int kMaxAxisLabels = 10000;
// Logarithmic labels and minor ticks stop after this many steps, so that a
// stored base below 2 cannot loop for ever.
constexpr int kMaxLogSteps = 10000;

// The next member of 1, 2, 5, 10, 20, 50 ... (and their decimal fractions)
// strictly above step; a step that is not positive and finite comes back
// unchanged.
double NextNiceStep(double step);
// Text lines: separators (character 13) plus 1 when text follows the last.
int CountTextLines(const std::string& text);

// Room for labels of a given extent: Round(size / (extent + Round(separation
// percent of extent))), without the separation term when it is not
// positive; 1 for an extent of 0 or less.
int LabelCountForSize(int axisSize, int extent, int separationPercent);
// The step for at most n labels over range, starting from requested (0:
// automatic). minimumOne raises an automatic start below 1 to 1 (a series on
// the axis has no more points than labels fit).
double ValueIncrement(double range, int n, double requested, bool minimumOne);
// The date-time step (days) for at most n labels over range: climbs the
// date-time table from one second, doubles beyond a year.
double DateTimeIncrement(double range, int n, double requested);

class TChartAxisTitle : public TPersistent {
    SX_CLASS_INFO()
public:
    explicit TChartAxisTitle(TNotifyEvent onChange = {});
    ~TChartAxisTitle() override;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& v) { Store(FCaption, v); }
    TPlotFont& Font() { return *FFont; }
    const TPlotFont* FontIfAny() const { return FFont.get(); }
    void SetFont(const TPlotFont* font);
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { Store(FVisible, v); }
    // Stored modulo 360.
    int Angle() const { return FAngle; }
    void SetAngle(int v) { Store(FAngle, v % 360); }
    int DefaultAngle() const { return FDefaultAngle; }
    void SetDefaultAngle(int v) { FDefaultAngle = v; }

    void Assign(const TPersistent& source) override;

private:
    std::string FCaption;
    std::unique_ptr<TPlotFont> FFont;
    bool FVisible = true;
    int FAngle = 0;
    int FDefaultAngle = 0;
};

class TChartAxis : public TPersistent {
    SX_CLASS_INFO()
public:
    // Registers in the chart's axis list (a chart of five axes already takes
    // it as a custom axis).
    explicit TChartAxis(TCustomAxisPanel* chart = nullptr);
    ~TChartAxis() override;

    TCustomAxisPanel* ParentChart() const { return FChart; }

    // ---- Limits
    bool Automatic() const { return FAutomatic; }
    void SetAutomatic(bool v);
    bool AutomaticMaximum() const { return FAutomaticMaximum; }
    void SetAutomaticMaximum(bool v);
    bool AutomaticMinimum() const { return FAutomaticMinimum; }
    void SetAutomaticMinimum(bool v);
    // Checked against each other (AxisException) unless the chart is read
    // from a stream.
    double Minimum() const { return FMinimum; }
    void SetMinimum(double v);
    double Maximum() const { return FMaximum; }
    void SetMaximum(double v);
    // Requested label step; 0 automatic; negative raises.
    double Increment() const { return FIncrement; }
    void SetIncrement(double v);
    bool Logarithmic() const { return FLogarithmic; }
    void SetLogarithmic(bool v);
    // Below 2 raises (not while reading).
    double LogarithmicBase() const { return FLogarithmicBase; }
    void SetLogarithmicBase(double v);
    bool Inverted() const { return FInverted; }
    void SetInverted(bool v) { Update(FInverted, v); }
    bool Horizontal() const { return FHorizontal; }
    void SetHorizontal(bool v);
    bool OtherSide() const { return FOtherSide; }
    void SetOtherSide(bool v) { Update(FOtherSide, v); }
    int MinimumOffset() const { return FMinimumOffset; }
    void SetMinimumOffset(int v) { Update(FMinimumOffset, v); }
    int MaximumOffset() const { return FMaximumOffset; }
    void SetMaximumOffset(int v) { Update(FMaximumOffset, v); }
    double StartPosition() const { return FStartPosition; }
    void SetStartPosition(double v) { Update(FStartPosition, v); }
    double EndPosition() const { return FEndPosition; }
    void SetEndPosition(double v) { Update(FEndPosition, v); }
    double PositionPercent() const { return FPositionPercent; }
    void SetPositionPercent(double v) { Update(FPositionPercent, v); }
    TPlotUnits PositionUnits() const { return FPositionUnits; }
    void SetPositionUnits(TPlotUnits v) { Update(FPositionUnits, v); }
    double ZPosition() const { return FZPosition; }
    void SetZPosition(double v) { Update(FZPosition, v); }
    bool ExactDateTime() const { return FExactDateTime; }
    void SetExactDateTime(bool v) { Update(FExactDateTime, v); }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { Update(FVisible, v); }

    // ---- Labels
    bool Labels() const { return FLabels; }
    void SetLabels(bool v) { Update(FLabels, v); }
    TPlotFont& LabelsFont() { return *FLabelsFont; }
    TAxisLabelStyle LabelStyle() const { return FLabelStyle; }
    void SetLabelStyle(TAxisLabelStyle v) { Update(FLabelStyle, v); }
    TAxisLabelAlign LabelsAlign() const { return FLabelsAlign; }
    void SetLabelsAlign(TAxisLabelAlign v) { Update(FLabelsAlign, v); }
    // Stored modulo 360 (a negative value stays negative).
    int LabelsAngle() const { return FLabelsAngle; }
    void SetLabelsAngle(int v) { Update(FLabelsAngle, v % 360); }
    bool LabelsExponent() const { return FLabelsExponent; }
    void SetLabelsExponent(bool v) { Update(FLabelsExponent, v); }
    bool LabelsMultiLine() const { return FLabelsMultiLine; }
    void SetLabelsMultiLine(bool v) { Update(FLabelsMultiLine, v); }
    bool LabelsOnAxis() const { return FLabelsOnAxis; }
    void SetLabelsOnAxis(bool v) { Update(FLabelsOnAxis, v); }
    // Negative raises; 0 switches the overlap test off.
    int LabelsSeparation() const { return FLabelsSeparation; }
    void SetLabelsSeparation(int v);
    int LabelsSize() const { return FLabelsSize; }
    void SetLabelsSize(int v) { Update(FLabelsSize, v); }
    const std::string& AxisValuesFormat() const { return FAxisValuesFormat; }
    void SetAxisValuesFormat(const std::string& v) { Update(FAxisValuesFormat, v); }
    const std::string& DateTimeFormat() const { return FDateTimeFormat; }
    void SetDateTimeFormat(const std::string& v) { Update(FDateTimeFormat, v); }
    bool RoundFirstLabel() const { return FRoundFirstLabel; }
    void SetRoundFirstLabel(bool v) { Update(FRoundFirstLabel, v); }
    bool TickOnLabelsOnly() const { return FTickOnLabelsOnly; }
    void SetTickOnLabelsOnly(bool v) { Update(FTickOnLabelsOnly, v); }
    int TickLength() const { return FTickLength; }
    void SetTickLength(int v) { Update(FTickLength, v); }
    int TickInnerLength() const { return FTickInnerLength; }
    void SetTickInnerLength(int v) { Update(FTickInnerLength, v); }
    int MinorTickCount() const { return FMinorTickCount; }
    void SetMinorTickCount(int v) { Update(FMinorTickCount, v); }
    int MinorTickLength() const { return FMinorTickLength; }
    void SetMinorTickLength(int v) { Update(FMinorTickLength, v); }
    TChartAxisPen& Axis() { return *FAxisPen; }
    TDarkGrayPen& Ticks() { return *FTicks; }
    TDarkGrayPen& TicksInner() { return *FTicksInner; }
    TDarkGrayPen& MinorTicks() { return *FMinorTicks; }
    TAxisGridPen& Grid() { return *FGrid; }
    bool GridCentered() const { return FGrid->Centered(); }
    void SetGridCentered(bool v) { FGrid->SetCentered(v); }
    TChartHiddenPen& MinorGrid() { return *FMinorGrid; }
    TChartAxisTitle& Title() { return *FTitle; }
    // Writing a sub-object copies it into the axis' own and repaints.
    void SetLabelsFont(const TPlotFont* v) { AssignSub(*FLabelsFont, v); }
    void SetAxis(const TChartAxisPen* v) { AssignSub(*FAxisPen, v); }
    void SetTicks(const TDarkGrayPen* v) { AssignSub(*FTicks, v); }
    void SetTicksInner(const TDarkGrayPen* v) { AssignSub(*FTicksInner, v); }
    void SetMinorTicks(const TDarkGrayPen* v) { AssignSub(*FMinorTicks, v); }
    void SetGrid(const TAxisGridPen* v) { AssignSub(*FGrid, v); }
    void SetMinorGrid(const TChartHiddenPen* v) { AssignSub(*FMinorGrid, v); }
    void SetTitle(const TChartAxisTitle* v) { AssignSub(*FTitle, v); }
    const TPlotFont* LabelsFontIfAny() const { return FLabelsFont.get(); }
    const TChartAxisPen* AxisIfAny() const { return FAxisPen.get(); }
    const TDarkGrayPen* TicksIfAny() const { return FTicks.get(); }
    const TDarkGrayPen* TicksInnerIfAny() const { return FTicksInner.get(); }
    const TDarkGrayPen* MinorTicksIfAny() const { return FMinorTicks.get(); }
    const TAxisGridPen* GridIfAny() const { return FGrid.get(); }
    const TChartHiddenPen* MinorGridIfAny() const { return FMinorGrid.get(); }
    const TChartAxisTitle* TitleIfAny() const { return FTitle.get(); }

    // What the chart gave this axis at creation (OtherSide, Visible,
    // ZPosition): the stored form leaves out values equal to these.
    void KeepCreationDefaults();
    bool IsCustomAxis() const;
    bool OtherSideDefault() const { return FDefaultOtherSide; }
    bool VisibleDefault() const { return FDefaultVisible; }
    double ZPositionDefault() const { return FDefaultZPosition; }
    int TitleSize() const { return FTitleSize; }
    void SetTitleSize(int v) { Update(FTitleSize, v); }

    // ---- Working state of the current drawing
    bool IsDepthAxis() const { return FIsDepthAxis; }
    double MinimumValue() const { return FMinimumValue; }
    double MaximumValue() const { return FMaximumValue; }
    double Range() const { return FRange; }
    bool ZeroRange() const { return FZeroRange; }
    double Scale() const { return FScale; }
    double LogMinimum() const { return FLogMinimum; }
    double LogMaximum() const { return FLogMaximum; }
    double LogRange() const { return FLogRange; }
    double LogScale() const { return FLogScale; }
    int IStartPos() const { return FIStartPos; }
    int IEndPos() const { return FIEndPos; }
    int IAxisSize() const { return FIAxisSize; }
    int ICenterPos() const { return FICenterPos; }
    int DepthPosition() const { return FDepthPosition; }
    int PosAxis() const { return FPosAxis; }
    int PosLabels() const { return FPosLabels; }
    int PosTitle() const { return FPosTitle; }
    bool IsDateTime() const { return FIsDateTime; }
    // Tick positions of the current drawing.
    const std::vector<int>& Tick() const { return FTicks2; }
    // Set by the chart while it redraws the axes in front of the series.
    bool HideBackGrid = false;
    // Called, when set, just before the grid is drawn.
    std::function<void(TChartAxis*)> OnDrawGrids;

    // Positions straight from the arithmetic: tests and callers that know
    // the axis ends set them here.
    void SetPositions(int start, int end);

    // ---- Value <-> pixel
    int CalcPosValue(double value) const { return FPosValue(*this, value); }
    int CalcXPosValue(double value) const { return FXPosValue(*this, value); }
    int CalcYPosValue(double value) const { return FYPosValue(*this, value); }
    double ValueAtPixel(int pixel) const;
    int SizeOfValue(double value) const;

    // ---- Limits and scale
    void RecalcLimits();
    void CalcAutoLimits(double& minimum, double& maximum);
    void RecalcScale();
    void CalcPositions();
    void ShrinkByMargins(int startMargin, int endMargin);
    void SetMinMax(double a, double b);
    void ScrollBy(double offset, bool check);
    // Date-times on this axis: the first active series on it decides.
    bool ShowsDateTime() const;
    void StepValue(bool increase, double& value, int stepIndex, double increment) const;

    // ---- Steps
    double LabelsIncrement();
    double IncrementForSize(int extent);
    double IncrementFor(int maxLabels);

    // ---- Labels and sizes
    std::string LabelText(double value);
    TAxisLabelStyle EffectiveLabelStyle() const;
    virtual TAxisLabelStyle DefaultLabelStyle() const;
    // A value label's size along the axis.
    int LabelExtent(double value);
    int MaxLabelsWidth();
    int TicksAndLineSize();
    int ExtentOf(TPlotFont& font, int angle, int fixedSize, const std::string* text);
    int LabelsExtent();
    void ReserveSpace(TRect& rect, bool reserve);
    void Draw(bool computeLinePosition);
    void DrawTitle(int x, int y);
    void DrawLabelText(int x, int y, int angle, const std::string& text);
    bool IsClicked(int x, int y);

    void Assign(const TPersistent& source) override;

protected:
    // Stores a different value and repaints the chart.
    template <class T, class U> void Update(T& field, const U& value) {
        if (field == value) return;
        field = value;
        Repaint();
    }
    void Repaint();
    bool ReadingChart() const;
    template <class T> void AssignSub(T& own, const T* value) {
        if (!value) return;
        own.Assign(*value);
        Repaint();
    }
    bool FIsDepthAxis = false;

private:
    using TPosFunction = int (*)(const TChartAxis&, double);
    // Picks the position functions for the orientation and scale type.
    void SelectPositionFunctions();
    static int PosDepth(const TChartAxis& a, double v);
    static int PosLinearHoriz(const TChartAxis& a, double v);
    static int PosLinearVert(const TChartAxis& a, double v);
    static int PosLogHoriz(const TChartAxis& a, double v);
    static int PosLogVert(const TChartAxis& a, double v);

    // Drawing pieces.
    int OffsetPosition(const TRect& r, int p) const;
    int EdgeOf(const TRect& r) const;
    void MoveEdge(TRect& r, int n) const;
    int WallSize() const;
    int ExactStepIndex(double step) const;
    void AddTick(int p) { FTicks2.push_back(p); }
    void DrawValueLabel(double value);
    void DrawOneLabel(int p, const std::string& text);
    void MakeValueLabels(double step, int exactIndex);
    void MakeLogLabels();
    void MakeEventLabels(double step, int exactIndex);
    void MakeSeriesLabels(bool marks);
    void MakeDepthLabels();
    void DrawLineTicksAndGrid();
    void DrawTickAt(int p, int offset, int length);
    void DrawGridAt(int p);
    void DrawMinorTicks(bool grid);
    void DrawExponentText(int x, int y, const std::string& text);
    TPlotCanvas3D* Canvas() const;

    TCustomAxisPanel* FChart = nullptr;
    bool FAutomatic = true, FAutomaticMaximum = true, FAutomaticMinimum = true;
    double FMinimum = 0, FMaximum = 0;
    double FIncrement = 0;
    bool FLogarithmic = false;
    double FLogarithmicBase = 10;
    bool FInverted = false;
    bool FHorizontal = false;
    bool FOtherSide = false;
    int FMinimumOffset = 0, FMaximumOffset = 0;
    double FStartPosition = 0, FEndPosition = 100;
    double FPositionPercent = 0;
    TPlotUnits FPositionUnits = muPercent;
    double FZPosition = 0;
    bool FExactDateTime = true;
    bool FVisible = true;

    bool FLabels = true;
    std::unique_ptr<TPlotFont> FLabelsFont;
    TAxisLabelStyle FLabelStyle = talAuto;
    TAxisLabelAlign FLabelsAlign = alDefault;
    int FLabelsAngle = 0;
    bool FLabelsExponent = false;
    bool FLabelsMultiLine = false;
    bool FLabelsOnAxis = true;
    int FLabelsSeparation = 10;
    int FLabelsSize = 0;
    std::string FAxisValuesFormat;
    std::string FDateTimeFormat;
    bool FRoundFirstLabel = true;
    bool FTickOnLabelsOnly = true;
    int FTickLength = 4, FTickInnerLength = 0;
    int FMinorTickCount = 3, FMinorTickLength = 2;
    std::unique_ptr<TChartAxisPen> FAxisPen;
    std::unique_ptr<TDarkGrayPen> FTicks, FTicksInner, FMinorTicks;
    std::unique_ptr<TAxisGridPen> FGrid;
    std::unique_ptr<TChartHiddenPen> FMinorGrid;
    std::unique_ptr<TChartAxisTitle> FTitle;
    int FTitleSize = 0;
    bool FDefaultOtherSide = false, FDefaultVisible = true;
    double FDefaultZPosition = 0;

    // Working state.
    double FMinimumValue = 0, FMaximumValue = 0, FRange = 0;
    bool FZeroRange = true;
    double FScale = 0;
    double FLogMinimum = 0, FLogMaximum = 0, FLogRange = 0, FLogScale = 0;
    int FIStartPos = 0, FIEndPos = 0, FIAxisSize = 0, FICenterPos = 0;
    int FDepthPosition = 0;
    int FPosAxis = 0, FPosLabels = 0, FPosTitle = 0;
    bool FIsDateTime = false;
    bool FNoLabelEvent = false;
    std::vector<int> FTicks2;
    TPosFunction FPosValue = nullptr, FXPosValue = nullptr, FYPosValue = nullptr;
    // The last label drawn by the overlap test.
    int FLastLabelPos = 0, FLastLabelHalf = 0;
    bool FHasLastLabel = false;
};

class TChartDepthAxis : public TChartAxis {
    SX_CLASS_INFO()
public:
    explicit TChartDepthAxis(TCustomAxisPanel* chart = nullptr);
    TAxisLabelStyle DefaultLabelStyle() const override;
};

} // namespace sx
