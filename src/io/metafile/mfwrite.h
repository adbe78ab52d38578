#pragma once
// Writers of placeable Windows metafiles (WMF) and enhanced metafiles (EMF):
// one call per record kind, shaped like the device context that records
// them, so that a device with GDI-style calls maps onto it one to one. The
// writers know nothing of what is drawn; their files play back through the
// players (metafile.h).
//
// What a caller may rely on:
// - Coordinates are logical units. With the mapping left alone a unit is a
//   pixel of the picture, 96 to the inch, and the picture covers (0, 0) -
//   (width, height); the EMF frame is that box in 0.01 mm.
// - Pens, brushes, fonts and pattern brushes are objects: Create* returns a
//   handle (the record's object index), SelectObject puts a copy into the
//   context, DeleteObject frees the index for the next Create. Selecting or
//   deleting a handle that is not alive throws EInvalidOperation.
// - Colours are 0x00BBGGRR. Text is UTF-8: the WMF stores Windows-1252 (a
//   character it cannot hold becomes '?'), the EMF UTF-16.
// - Text alignment flags as TA_* (left 0, right 2, centre 6, bottom +8),
//   background modes 1 transparent and 2 opaque, mix modes R2_* (1..16).
// - WMF fields are 16-bit: coordinates, sizes and widths clamp to +-32767,
//   never wrap. A polyline longer than a WMF record holds (WmfMaxPoints) is
//   split into records that share their end points; a polygon that long is
//   written as its outline, and polygons too many for one record polygon by
//   polygon. The EMF writes 32-bit fields and keeps all of them whole.
// - Paths exist only in EMF (HasPaths); the WMF writer refuses path calls.
// - Nothing reaches the stream before Finish, which writes the whole file
//   (header with its sizes, counts and handles, the records, the end record).
//   A stream that takes fewer bytes, or fails, raises EWriteError. Any call
//   after Finish throws EInvalidOperation.
#include "io/metafile/records.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sx {

class TStream;
class TPxBitmap;

namespace metafile {

// Points a WMF polyline or polygon record holds: the count is a signed
// word and the record's size in words stays within a word as well.
inline constexpr size_t WmfMaxPoints = 32765;
inline constexpr int32_t WmfCoordLimit = 32767;

enum TMfHatch : uint32_t { HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3,
                           HS_CROSS = 4, HS_DIAGCROSS = 5 };

using TMfHandle = uint32_t;

struct TPointL {
    int32_t X = 0, Y = 0;
};

struct TMfLogPen {
    // PS_SOLID .. PS_INSIDEFRAME or PS_ALTERNATE, with PS_GEOMETRIC and the
    // PS_ENDCAP_* and PS_JOIN_* bits for a geometric pen.
    uint32_t Style = PS_SOLID;
    int32_t Width = 0; // logical units; 0 draws one pixel wide
    uint32_t Colour = 0;
};

struct TMfLogBrush {
    uint32_t Style = BS_SOLID; // BS_SOLID, BS_NULL or BS_HATCHED
    uint32_t Colour = 0xFFFFFF;
    uint32_t Hatch = HS_HORIZONTAL;
};

struct TMfLogFont {
    std::string Face;          // UTF-8; the first 31 characters are kept
    int32_t Height = 0;        // logical units; negative: the em, positive: the cell
    int32_t Width = 0;         // 0: the face's own
    int32_t Escapement = 0;    // tenths of a degree, counter-clockwise
    int32_t Orientation = 0;
    int32_t Weight = 400;
    bool Italic = false, Underline = false, StrikeOut = false;
    uint8_t CharSet = 1;       // DEFAULT_CHARSET
    uint8_t OutPrecision = 0, ClipPrecision = 0, Quality = 0, PitchAndFamily = 0;
};

class TMetafileWriter {
public:
    virtual ~TMetafileWriter() = default;
    TMetafileWriter(const TMetafileWriter&) = delete;
    TMetafileWriter& operator=(const TMetafileWriter&) = delete;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    virtual bool HasPaths() const = 0;

    // ---- Objects
    virtual TMfHandle CreatePen(const TMfLogPen& pen) = 0;
    virtual TMfHandle CreateBrush(const TMfLogBrush& brush) = 0;
    // A brush of the bitmap's pixels, stored as a 24-bit DIB.
    virtual TMfHandle CreatePatternBrush(const TPxBitmap& pattern) = 0;
    virtual TMfHandle CreateFont(const TMfLogFont& font) = 0;
    virtual void SelectObject(TMfHandle object) = 0;
    virtual void DeleteObject(TMfHandle object) = 0;

    // ---- Context state
    virtual void SetBkMode(int mode) = 0;
    virtual void SetBkColor(uint32_t colour) = 0;
    virtual void SetTextColor(uint32_t colour) = 0;
    virtual void SetTextAlign(uint32_t flags) = 0;
    // Extra logical units after each character. The EMF has no record for
    // it: it goes into the advances of TextOut when they are given.
    virtual void SetTextCharExtra(int extra) = 0;
    virtual void SetROP2(int mode) = 0;
    virtual void SetPolyFillMode(int mode) = 0; // ALTERNATE or WINDING
    virtual void SaveDC() = 0;
    // relative < 0 counts back from the latest save (-1 the latest).
    virtual void RestoreDC(int relative = -1) = 0;

    // ---- Mapping: MM_TEXT or MM_ANISOTROPIC
    virtual void SetMapMode(int mode) = 0;
    virtual void SetWindowOrg(int32_t x, int32_t y) = 0;
    virtual void SetWindowExt(int32_t cx, int32_t cy) = 0;
    virtual void SetViewportOrg(int32_t x, int32_t y) = 0;
    virtual void SetViewportExt(int32_t cx, int32_t cy) = 0;

    // ---- Clipping
    virtual void IntersectClipRect(const TRectL& r) = 0;
    virtual void ExcludeClipRect(const TRectL& r) = 0;
    // Clips to the union of the rectangles, in the picture's pixels (device
    // units), replacing the clipping in force; a list without area hides
    // everything.
    virtual void SelectClipRegion(std::span<const TRectL> rects) = 0;
    // No clipping from here on.
    virtual void RemoveClipRegion() = 0;

    // ---- Drawing with the selected pen and brush
    virtual void MoveTo(int32_t x, int32_t y) = 0;
    virtual void LineTo(int32_t x, int32_t y) = 0;
    // Fewer than two points draw nothing and write nothing.
    virtual void Polyline(std::span<const TPointL> points) = 0;
    virtual void Polygon(std::span<const TPointL> points) = 0;
    // counts[i] points of polygon i, one after the other in points.
    virtual void PolyPolygon(std::span<const TPointL> points, std::span<const uint32_t> counts) = 0;
    virtual void Rectangle(const TRectL& r) = 0;
    virtual void RoundRect(const TRectL& r, int32_t cornerWidth, int32_t cornerHeight) = 0;
    virtual void Ellipse(const TRectL& r) = 0;
    // Counter-clockwise on the ellipse of r from the ray through start to
    // the ray through end.
    virtual void Arc(const TRectL& r, TPointL start, TPointL end) = 0;
    virtual void Pie(const TRectL& r, TPointL start, TPointL end) = 0;
    virtual void Chord(const TRectL& r, TPointL start, TPointL end) = 0;
    virtual void SetPixel(int32_t x, int32_t y, uint32_t colour) = 0;
    // The rectangle filled with the selected brush (a pattern blit).
    virtual void PatBlt(const TRectL& r) = 0;
    // Text at (x, y) in the selected font, text colour, background and
    // alignment (a WMF keeps the first WmfMaxPoints characters). advances:
    // empty, or one cell advance per character (code point) in logical
    // units, to which the character extra is added.
    virtual void TextOut(int32_t x, int32_t y, std::string_view utf8, std::span<const int32_t> advances = {}) = 0;
    // The whole bitmap stretched over r, as a 24-bit DIB.
    virtual void StretchDib(const TRectL& r, const TPxBitmap& bitmap) = 0;

    // ---- Paths (EMF only): the drawing calls between BeginPath and
    // EndPath build the path instead of drawing.
    virtual void BeginPath() = 0;
    virtual void EndPath() = 0;
    virtual void CloseFigure() = 0;
    virtual void StrokePath() = 0;
    virtual void FillPath() = 0;
    virtual void StrokeAndFillPath() = 0;
    virtual void SelectClipPath(uint32_t mode) = 0; // RGN_AND, RGN_COPY, ...

    // Writes the file to the stream.
    virtual void Finish() = 0;

protected:
    // width x height pixels, each at least 1.
    TMetafileWriter(TStream& stream, int width, int height);

    // The object table: the lowest free index from firstIndex on.
    TMfHandle NewObject();
    void CheckObject(TMfHandle object) const;
    void FreeObject(TMfHandle object);
    size_t ObjectTableSize() const { return FTableSize; }
    void CheckOpen() const;
    // Writes the parts of the file in order; a stream failure is EWriteError.
    void WriteOut(std::initializer_list<std::span<const uint8_t>> parts);

    TStream& FStream;
    int FWidth, FHeight;
    uint32_t FFirstIndex = 0;
    bool FFinished = false;
    std::vector<uint8_t> FBody; // the records written so far

private:
    std::vector<bool> FAlive;
    size_t FTableSize = 0; // the most indices in use at once, from 0
};

class TWmfWriter final : public TMetafileWriter {
public:
    // A placeable metafile of width x height pixels (at most 32767 each).
    TWmfWriter(TStream& stream, int width, int height);

    bool HasPaths() const override { return false; }
    TMfHandle CreatePen(const TMfLogPen& pen) override;
    TMfHandle CreateBrush(const TMfLogBrush& brush) override;
    TMfHandle CreatePatternBrush(const TPxBitmap& pattern) override;
    TMfHandle CreateFont(const TMfLogFont& font) override;
    void SelectObject(TMfHandle object) override;
    void DeleteObject(TMfHandle object) override;
    void SetBkMode(int mode) override;
    void SetBkColor(uint32_t colour) override;
    void SetTextColor(uint32_t colour) override;
    void SetTextAlign(uint32_t flags) override;
    void SetTextCharExtra(int extra) override;
    void SetROP2(int mode) override;
    void SetPolyFillMode(int mode) override;
    void SaveDC() override;
    void RestoreDC(int relative = -1) override;
    void SetMapMode(int mode) override;
    void SetWindowOrg(int32_t x, int32_t y) override;
    void SetWindowExt(int32_t cx, int32_t cy) override;
    void SetViewportOrg(int32_t x, int32_t y) override;
    void SetViewportExt(int32_t cx, int32_t cy) override;
    void IntersectClipRect(const TRectL& r) override;
    void ExcludeClipRect(const TRectL& r) override;
    void SelectClipRegion(std::span<const TRectL> rects) override;
    void RemoveClipRegion() override;
    void MoveTo(int32_t x, int32_t y) override;
    void LineTo(int32_t x, int32_t y) override;
    void Polyline(std::span<const TPointL> points) override;
    void Polygon(std::span<const TPointL> points) override;
    void PolyPolygon(std::span<const TPointL> points, std::span<const uint32_t> counts) override;
    void Rectangle(const TRectL& r) override;
    void RoundRect(const TRectL& r, int32_t cornerWidth, int32_t cornerHeight) override;
    void Ellipse(const TRectL& r) override;
    void Arc(const TRectL& r, TPointL start, TPointL end) override;
    void Pie(const TRectL& r, TPointL start, TPointL end) override;
    void Chord(const TRectL& r, TPointL start, TPointL end) override;
    void SetPixel(int32_t x, int32_t y, uint32_t colour) override;
    void PatBlt(const TRectL& r) override;
    void TextOut(int32_t x, int32_t y, std::string_view utf8, std::span<const int32_t> advances = {}) override;
    void StretchDib(const TRectL& r, const TPxBitmap& bitmap) override;
    void BeginPath() override { NoPaths(); }
    void EndPath() override { NoPaths(); }
    void CloseFigure() override { NoPaths(); }
    void StrokePath() override { NoPaths(); }
    void FillPath() override { NoPaths(); }
    void StrokeAndFillPath() override { NoPaths(); }
    void SelectClipPath(uint32_t) override { NoPaths(); }
    void Finish() override;

private:
    // What the writer keeps of the context: the window and viewport, to
    // turn device units into logical ones (a WMF region is logical), and the
    // character extra that the advances of a text include.
    struct TState {
        int Mode = MM_ANISOTROPIC;
        double WinOrgX = 0, WinOrgY = 0, WinExtX = 1, WinExtY = 1;
        double VpOrgX = 0, VpOrgY = 0, VpExtX = 1, VpExtY = 1;
        int CharExtra = 0;
    };
    [[noreturn]] void NoPaths() const;
    // A record of the function and its parameter words.
    void Record(uint16_t function, std::initializer_list<uint16_t> words);
    size_t Begin(uint16_t function);
    void End(size_t start);
    void Poly(uint16_t function, std::span<const TPointL> points);
    void RectRecord(uint16_t function, const TRectL& r);
    void ArcRecord(uint16_t function, const TRectL& r, TPointL start, TPointL end);
    void Region(std::span<const TRectL> deviceRects, bool everything);

    TState FMap;
    std::vector<TState> FSaved;
    uint32_t FMaxRecordWords = 3;
};

class TEmfWriter final : public TMetafileWriter {
public:
    // An enhanced metafile of width x height pixels on a 96-dpi reference device.
    TEmfWriter(TStream& stream, int width, int height);

    bool HasPaths() const override { return true; }
    TMfHandle CreatePen(const TMfLogPen& pen) override;
    TMfHandle CreateBrush(const TMfLogBrush& brush) override;
    TMfHandle CreatePatternBrush(const TPxBitmap& pattern) override;
    TMfHandle CreateFont(const TMfLogFont& font) override;
    void SelectObject(TMfHandle object) override;
    void DeleteObject(TMfHandle object) override;
    void SetBkMode(int mode) override;
    void SetBkColor(uint32_t colour) override;
    void SetTextColor(uint32_t colour) override;
    void SetTextAlign(uint32_t flags) override;
    void SetTextCharExtra(int extra) override { CheckOpen(), FCharExtra = extra; }
    void SetROP2(int mode) override;
    void SetPolyFillMode(int mode) override;
    void SaveDC() override;
    void RestoreDC(int relative = -1) override;
    void SetMapMode(int mode) override;
    void SetWindowOrg(int32_t x, int32_t y) override;
    void SetWindowExt(int32_t cx, int32_t cy) override;
    void SetViewportOrg(int32_t x, int32_t y) override;
    void SetViewportExt(int32_t cx, int32_t cy) override;
    void IntersectClipRect(const TRectL& r) override;
    void ExcludeClipRect(const TRectL& r) override;
    void SelectClipRegion(std::span<const TRectL> rects) override;
    void RemoveClipRegion() override;
    void MoveTo(int32_t x, int32_t y) override;
    void LineTo(int32_t x, int32_t y) override;
    void Polyline(std::span<const TPointL> points) override;
    void Polygon(std::span<const TPointL> points) override;
    void PolyPolygon(std::span<const TPointL> points, std::span<const uint32_t> counts) override;
    void Rectangle(const TRectL& r) override;
    void RoundRect(const TRectL& r, int32_t cornerWidth, int32_t cornerHeight) override;
    void Ellipse(const TRectL& r) override;
    void Arc(const TRectL& r, TPointL start, TPointL end) override;
    void Pie(const TRectL& r, TPointL start, TPointL end) override;
    void Chord(const TRectL& r, TPointL start, TPointL end) override;
    void SetPixel(int32_t x, int32_t y, uint32_t colour) override;
    void PatBlt(const TRectL& r) override;
    void TextOut(int32_t x, int32_t y, std::string_view utf8, std::span<const int32_t> advances = {}) override;
    void StretchDib(const TRectL& r, const TPxBitmap& bitmap) override;
    void BeginPath() override;
    void EndPath() override;
    void CloseFigure() override;
    void StrokePath() override;
    void FillPath() override;
    void StrokeAndFillPath() override;
    void SelectClipPath(uint32_t mode) override;
    void Finish() override;

private:
    // A record of the type and its 32-bit fields.
    void Record(uint32_t type, std::initializer_list<uint32_t> fields);
    size_t Begin(uint32_t type);
    void End(size_t start);
    void Poly(uint32_t type16, uint32_t type32, std::span<const TPointL> points);
    void ArcRecord(uint32_t type, const TRectL& r, TPointL start, TPointL end);

    uint32_t FRecords = 0;
    int FCharExtra = 0;
    std::vector<int> FSavedCharExtra;
};

} // namespace metafile
} // namespace sx
