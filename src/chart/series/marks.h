#pragma once
// What a series' marks are made of: the marks' settings (a framed shape with
// style, spacing, rotation and a callout), per-point formats that override
// the frame of single points, and the positions remembered from the last
// drawing. The texts come from the series (seriestexts.cpp).
#include "chart/panel/plotshape.h"
#include "chart/series/pointer.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sx {

class TChartSeries;
class TPlotCanvas3D;
class TSeriesMarks;

enum TSeriesMarksStyle : uint8_t {
    smsValue, smsPercent, smsLabel, smsLabelPercent, smsLabelValue, smsLegend, smsPercentTotal,
    smsLabelPercentTotal, smsXValue, smsXY,
};

enum TArrowHeadStyle : uint8_t { ahNone, ahLine, ahSolid };

// Right to left from silver to white.
class TSeriesMarksGradient : public TPlotGradient {
    SX_CLASS_INFO()
public:
    explicit TSeriesMarksGradient(TNotifyEvent onChange = {});
};

// The arrow and pointer between a mark and its point.
class TCallout : public TSeriesPointer {
    SX_CLASS_INFO()
public:
    // Visible, flat, black brush, white arrow pen.
    explicit TCallout(TChartSeries* series = nullptr);
    ~TCallout() override;

    TChartPen& Arrow() { return *FArrow; }
    const TChartPen* ArrowIfAny() const { return FArrow.get(); }
    void SetArrow(const TChartPen* pen);
    TArrowHeadStyle ArrowHead() const { return FArrowHead; }
    void SetArrowHead(TArrowHeadStyle v) { Store(FArrowHead, v); }
    int ArrowHeadSize() const { return FArrowHeadSize; }
    void SetArrowHeadSize(int v) { Store(FArrowHeadSize, v); }
    int Distance() const { return FDistance; }
    void SetDistance(int v) { Store(FDistance, v); }

    // Distance, Arrow, ArrowHead, ArrowHeadSize, then the pointer settings.
    void Assign(const TPersistent& source) override;

    // The arrow (or line) from the mark end `to` to the point end `from`,
    // and without an arrow head the pointer at the point end, at depth z on
    // the parent chart's canvas. The pointer's clPlotColor takes colour.
    void DrawCallout(TColor colour, TPoint from, TPoint to, int z);

private:
    std::unique_ptr<TChartPen> FArrow;
    TArrowHeadStyle FArrowHead = ahNone;
    int FArrowHeadSize = 8;
    int FDistance = 0;
};

class TMarksCallout : public TCallout {
    SX_CLASS_INFO()
public:
    // Hidden, Length 8.
    explicit TMarksCallout(TChartSeries* series = nullptr);

    int Length() const { return FLength; }
    void SetLength(int v) { Store(FLength, v); }

    void Assign(const TPersistent& source) override;

private:
    int FLength = 8;
};

// The frame of one point's mark, in place of the marks' own.
class TMarksItem : public TPlotCustomShape {
    SX_CLASS_INFO()
public:
    // Info-background fill, gray shadow of 1 pixel.
    explicit TMarksItem(TCustomPlotPanel* parent = nullptr);
};

// Per-point formats by point index, each made on first access.
class TMarksItems {
public:
    explicit TMarksItems(TSeriesMarks& marks) : FMarks(marks) {}

    int Count() const { return static_cast<int>(FItems.size()); }
    // The format of the index, made (with empty entries before it) when
    // there is none. A negative index raises EListError.
    TMarksItem& Item(int index);
    // The format of the index, or nothing.
    TMarksItem* ItemIfAny(int index) const;
    bool Any() const;
    // Removes the entry of the index, moving later ones down.
    void Delete(int index);
    // Frees every format and repaints.
    void Clear();
    // Copies the source's formats entry by entry.
    void Assign(const TMarksItems& source);

    // Set while a stored form reads the formats, so that clearing the
    // series' points does not drop them.
    bool Loading = false;

private:
    TSeriesMarks& FMarks;
    std::vector<std::unique_ptr<TMarksItem>> FItems;
};

// Where a mark was drawn, or where the user put it.
struct TSeriesMarkPosition {
    TPoint ArrowFrom;      // the arrow's end at the point
    bool ArrowFix = false; // keep the computed ArrowFrom under a custom position
    TPoint ArrowTo;        // the arrow's end at the mark
    bool Custom = false;   // placed by the user: overrides the computed one
    int Height = 0;
    TPoint LeftTop;
    int Width = 0;

    // A stored position of any size ends at the device's edge.
    TRect Bounds() const {
        return {ClampPixelInt(LeftTop.X), ClampPixelInt(LeftTop.Y), ClampPixelInt(int64_t(LeftTop.X) + Width),
                ClampPixelInt(int64_t(LeftTop.Y) + Height)};
    }
    friend bool operator==(const TSeriesMarkPosition&, const TSeriesMarkPosition&) = default;
};

// One optional position per point index.
class TSeriesMarksPositions {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    // Nothing for an index without an entry or past the end.
    TSeriesMarkPosition* Position(int index) const;
    // The entry of the index, made (with empty entries before it) when there
    // is none. A negative index raises EListError.
    TSeriesMarkPosition& Make(int index);
    void Append(const TSeriesMarkPosition& position);
    // Remove the entries that exist of the index or the run.
    void Delete(int index) { DeleteRange(index, 1); }
    void DeleteRange(int index, int count);
    void Clear() { FItems.clear(); }
    // Whether any entry was placed by the user.
    bool ExistCustom() const;

private:
    std::vector<std::unique_ptr<TSeriesMarkPosition>> FItems;
};

class TSeriesMarks : public TPlotCustomShape {
    SX_CLASS_INFO()
public:
    // Hidden, smsLabel, every point, info-background fill, gray shadow of 1
    // pixel, a hidden callout. Changes repaint the series.
    explicit TSeriesMarks(TChartSeries* series = nullptr);
    ~TSeriesMarks() override;

    TChartSeries* Series() const { return FSeries; }

    int Angle() const { return FAngle; }
    void SetAngle(int v) { Store(FAngle, v); }
    bool Clip() const { return FClip; }
    void SetClip(bool v) { Store(FClip, v); }
    // Only points whose index is a multiple of it get a mark; a value
    // below 1 is stored as given and divides as 1 (EveryNth).
    int DrawEvery() const { return FDrawEvery; }
    void SetDrawEvery(int v);
    // Composite texts put their parts on separate lines.
    bool MultiLine() const { return FMultiLine; }
    void SetMultiLine(bool v) { Store(FMultiLine, v); }
    TSeriesMarksStyle Style() const { return FStyle; }
    void SetStyle(TSeriesMarksStyle v) { Store(FStyle, v); }

    TMarksCallout& Callout() { return *FCallout; }
    const TMarksCallout* CalloutIfAny() const { return FCallout.get(); }
    void SetCallout(const TMarksCallout* callout);
    // The callout's arrow pen and length under the marks' own names.
    TChartPen& Arrow() { return FCallout->Arrow(); }
    const TChartPen* ArrowIfAny() const { return FCallout->ArrowIfAny(); }
    void SetArrow(const TChartPen* pen) { FCallout->SetArrow(pen); }
    int ArrowLength() const { return FCallout->Length(); }
    void SetArrowLength(int v) { FCallout->SetLength(v); }
    // The frame pen.
    TChartPen& Frame() { return Pen(); }
    const TChartPen* FrameIfAny() const { return PenIfAny(); }
    void SetFrame(const TChartPen* pen) { SetPen(pen); }
    TColor BackColor() const { return Color(); }
    void SetBackColor(TColor v) { SetColor(v); }
    TSeriesMarksGradient& Gradient() { return static_cast<TSeriesMarksGradient&>(TPlotCustomShape::Gradient()); }

    // "Items": the per-point formats (seriesstream.cpp).
    void DefineProperties(std::vector<TDefinedProperty>& properties) override;
    TMarksItems& Items() { return FItems; }
    const TMarksItems& Items() const { return FItems; }
    TSeriesMarksPositions& Positions() { return FPositions; }
    const TSeriesMarksPositions& Positions() const { return FPositions; }

    // The point's own format when it has one, else the marks.
    TPlotCustomShape& FormatOf(int index);
    // The point's own format, made on first access.
    TMarksItem& Item(int index) { return FItems.Item(index); }
    // The widest line of the point's mark text, in the point's format's font
    // on the canvas.
    int TextWidthOf(TPlotCanvas3D& canvas, int index);
    // Empties the positions and, unless they are being read, the per-point
    // formats.
    void ClearPositions();
    // The index of the first remembered mark (of an index drawn, a multiple
    // of DrawEvery) whose box holds the point; -1 for none.
    int Clicked(int x, int y) const;
    // What divides the indexes: DrawEvery, or 1 below 1 (a 0 read from a
    // stream must not divide).
    int EveryNth() const { return FDrawEvery < 1 ? 1 : FDrawEvery; }

    // The depth the marks draw at (the series' middle depth, set at every
    // drawing).
    int ZPosition() const { return FZPosition; }
    void SetZPosition(int z) { FZPosition = z; }
    // Remembers the computed position of the index, or puts the stored
    // custom one in its place (keeping the computed ArrowFrom under
    // ArrowFix).
    void ApplyStoredPosition(int index, TSeriesMarkPosition& position);
    // One mark: its stored position applied, the callout, the frame and the
    // text lines.
    void DrawMark(int index, TColor colour, const std::string& text, TSeriesMarkPosition& position);
    // Up by the callout's Length + Distance (the arrow's point end by
    // Distance only).
    void RaiseByCallout(TSeriesMarkPosition& position) const;
    // Moves the mark up or down off every remembered mark of first ..
    // index - 1 it overlaps, each by the overlap with the box it had
    // before moving. The boxes come from an index by x kept for the drawing
    // in progress, so a series of thousands of marks costs no n^2 tests.
    void AvoidOverlap(int first, int index, TSeriesMarkPosition& position);
    // The box the overlap test uses: the bounds grown by the frame pen and
    // toward the shadow of the index's format (in 3D anchored at the
    // projection of ArrowTo).
    TRect OverlapBox(int index, const TSeriesMarkPosition& position);
    // Forgets the boxes of AvoidOverlap (a drawing starts).
    void ResetOverlapIndex();

    void SetParentChart(TCustomPlotPanel* parent) override;

    // Angle, Callout, Clip, DrawEvery, Style, MultiLine, the per-point
    // formats, then the frame settings.
    void Assign(const TPersistent& source) override;

protected:
    std::unique_ptr<TPlotGradient> NewGradient() const override;

private:
    TChartSeries* FSeries;
    int FAngle = 0;
    bool FClip = false;
    int FDrawEvery = 1;
    bool FMultiLine = false;
    TSeriesMarksStyle FStyle = smsLabel;
    std::unique_ptr<TMarksCallout> FCallout;
    TMarksItems FItems{*this};
    TSeriesMarksPositions FPositions;
    int FZPosition = 0;
    // AvoidOverlap's boxes of the remembered marks first .. Next - 1, by
    // their left edge.
    struct TOverlapIndex {
        int First = -1, Next = -1, MaxWidth = 0;
        std::multimap<int, TRect> ByLeft;
    } FOverlap;
    // Whether marks are re-anchored and drawn flat (a canvas that cannot
    // draw text in depth).
    bool FlatIn3D() const;
    TPlotCanvas3D* Canvas() const;
};

} // namespace sx
