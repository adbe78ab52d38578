#pragma once
// What the metafile players hand to a painter: a list of drawing operations
// in the pixels of the raster being drawn, with the mapping modes, world
// transforms, arcs and clipping already resolved. Every coordinate is finite
// and kept within a margin around the raster; every index is valid.
#include "core/pxbitmap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sx::metafile {

struct TMfPoint {
    double X = 0, Y = 0;
};

// Move and Line take one point, Cubic three (two controls and the end), Close none.
enum class TMfSeg : uint8_t { Move, Line, Cubic, Close };

struct TMfPath {
    std::vector<TMfSeg> Segs;
    std::vector<TMfPoint> Points;
    bool Empty() const { return Segs.empty(); }
    void Clear() {
        Segs.clear();
        Points.clear();
    }
};

// Colours are 0x00BBGGRR, as in the files.
struct TMfPen {
    uint32_t Colour = 0;
    uint32_t Style = 0;  // PS_SOLID .. PS_NULL
    uint32_t Cap = 0;    // PS_ENDCAP_* bits (0: round)
    uint32_t Join = 0;   // PS_JOIN_* bits (0: round)
    double Width = 0;    // pixels; 0 draws one pixel wide
};

struct TMfBrush {
    uint32_t Style = 0; // BS_SOLID, BS_NULL, BS_HATCHED or BS_PATTERN (with Pattern)
    uint32_t Colour = 0xFFFFFF;
    uint32_t Hatch = 0; // HS_HORIZONTAL .. HS_DIAGCROSS
    int Pattern = -1;   // index into TMfPicture::Images
};

struct TMfFont {
    std::string Face; // UTF-8
    double Height = 0; // pixels of the character cell; 0: the painter's default
    int Weight = 400;
    bool Italic = false, Underline = false, StrikeOut = false;
    double Angle = 0; // degrees, counter-clockwise on the raster
};

// One change of the clipping area, in raster pixels.
enum class TMfClipMode : uint8_t { Intersect, Exclude, Unite, Xor, Copy };
struct TMfClipStep {
    TMfClipMode Mode = TMfClipMode::Intersect;
    TMfPath Area; // empty with Copy: no clipping from here on
};

enum class TMfOpKind : uint8_t { Shape, Text, Image };

struct TMfOp {
    TMfOpKind Kind = TMfOpKind::Shape;
    int Clip = -1;              // index into TMfPicture::Clips; -1 none
    int Rop2 = 13;              // R2_COPYPEN
    uint32_t BkColour = 0xFFFFFF;
    bool BkOpaque = true;       // hatches and text cells get the background colour
    // Shape: the path filled with the brush and outlined with the pen.
    TMfPath Path;
    bool Fill = false, Stroke = false, Winding = false;
    TMfPen Pen;
    TMfBrush Brush;
    // Text at a reference point with the alignment flags (TA_*).
    std::string Text; // UTF-8
    TMfPoint At;
    uint32_t Align = 0;
    uint32_t TextColour = 0;
    TMfFont Font;
    // Image: Images[Image] drawn onto the parallelogram of its top-left,
    // top-right and bottom-left corners.
    int Image = -1;
    TMfPoint Corners[3];
};

struct TMfPicture {
    int Width = 0, Height = 0;
    std::vector<TMfOp> Ops;
    // Each clipping state is the whole list of steps from "no clipping".
    std::vector<std::vector<TMfClipStep>> Clips;
    std::vector<std::shared_ptr<TPxBitmap>> Images;
};

} // namespace sx::metafile
