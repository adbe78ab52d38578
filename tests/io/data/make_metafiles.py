#!/usr/bin/env python3
"""Writes the metafile fixtures into metafile/ from record tables:
shapes.wmf and shapes.emf (shapes without text, 400 x 300 pixels at 96 dots
per inch, compared with outside renderers), records.wmf and
records.emf (every drawing record the players draw at least once, every
mapping mode, world transforms, clipping, text and bitmaps)."""
import os
import struct
import sys

sys.dont_write_bytecode = True

from metafile_records import EMR, PATCOPY, SRCCOPY, Emf, Wmf, colour_words, dib24, longs, words

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "metafile")
os.makedirs(here, exist_ok=True)

RED, GREEN, BLUE, YELLOW, CYAN, MAGENTA, BLACK, ORANGE = (0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFFFF00,
                                                          0xFF00FF, 0x000000, 0x0080FF)
DIB = dib24(2, 2, [0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00])


def wmf_brush(w, c, style=0, hatch=0):
    return w.rec("CREATEBRUSHINDIRECT", style, *colour_words(c), hatch)


def wmf_pen(w, c, width=0, style=0):
    return w.rec("CREATEPENINDIRECT", style, width, 0, *colour_words(c))


def wmf_font(w, height, face=b"DejaVu Sans", escapement=0):
    return w.raw("CREATEFONTINDIRECT", words(height & 0xFFFF, 0, escapement, 0, 400) + bytes(8) + face.ljust(32, b"\0"))


def shapes_wmf():
    """Logical units of a tenth of a pixel, mapped by the window."""
    w = Wmf(box=(0, 0, 400, 300), inch=96)
    w.rec("SETMAPMODE", 8).rec("SETWINDOWORG", 0, 0).rec("SETWINDOWEXT", 3000, 4000)
    # The whole box first: renderers that fit the drawing's extent see the box.
    wmf_pen(w, BLACK, 0, 5).rec("SELECTOBJECT", 0)
    wmf_brush(w, 0xFFFFFF).rec("SELECTOBJECT", 1).rec("RECTANGLE", 3000, 4000, 0, 0)
    w.rec("DELETEOBJECT", 0).rec("DELETEOBJECT", 1)
    wmf_pen(w, BLACK, 20).rec("SELECTOBJECT", 0)
    wmf_brush(w, BLUE).rec("SELECTOBJECT", 1).rec("RECTANGLE", 1400, 1800, 200, 200)
    # wmf2gd leaves ellipses unfilled and rounded corners square: polygons in their place.
    wmf_brush(w, RED).rec("SELECTOBJECT", 2).rec("POLYPOLYGON", 2, 4, 3, 2000, 200, 3800, 200, 3800, 1400, 2000, 1400,
                                                 2300, 500, 2900, 1100, 3500, 500)
    wmf_brush(w, GREEN).rec("SELECTOBJECT", 3).rec("POLYGON", 3, 200, 2800, 1000, 1600, 1800, 2800)
    wmf_brush(w, YELLOW).rec("SELECTOBJECT", 4).rec("PIE", 1600, 2500, 2200, 3000, 2800, 3000, 1600, 2000)
    wmf_brush(w, CYAN).rec("SELECTOBJECT", 5).rec("RECTANGLE", 2800, 3800, 1600, 3100)
    wmf_pen(w, MAGENTA, 60).rec("SELECTOBJECT", 6).rec("POLYLINE", 3, 300, 1500, 900, 1500, 1700, 2200)
    return w.build()


def shapes_emf():
    """Device units (pixels of 96 per inch), the same shapes."""
    e = Emf(frame=(0, 0, 10583, 7937))
    e.rec("CREATEPEN", 1, 0, 2, 0, BLACK).rec("SELECTOBJECT", 1)
    e.rec("CREATEBRUSHINDIRECT", 2, 0, BLUE, 0).rec("SELECTOBJECT", 2).rec("RECTANGLE", 20, 20, 180, 140)
    e.rec("CREATEBRUSHINDIRECT", 3, 0, RED, 0).rec("SELECTOBJECT", 3).rec("ELLIPSE", 200, 20, 380, 140)
    e.bounded("POLYPOLYGON16", 1, 3, 3, 230 | 50 << 16, 290 | 110 << 16, 350 | 50 << 16)
    e.rec("CREATEBRUSHINDIRECT", 4, 0, GREEN, 0).rec("SELECTOBJECT", 4)
    e.bounded("POLYGON16", 3, 20 | 280 << 16, 100 | 160 << 16, 180 | 280 << 16)
    e.rec("CREATEBRUSHINDIRECT", 5, 0, YELLOW, 0).rec("SELECTOBJECT", 5).rec("PIE", 200, 160, 300, 280, 300, 220, 250, 160)
    # emf2svg takes a corner's width for its radius: square corners here.
    e.rec("CREATEBRUSHINDIRECT", 6, 0, CYAN, 0).rec("SELECTOBJECT", 6).rec("RECTANGLE", 310, 160, 380, 280)
    e.raw("EXTCREATEPEN", longs(7, 0, 0, 0, 0, 0x10000, 6, 0, MAGENTA, 0, 0)).rec("SELECTOBJECT", 7)
    e.bounded("POLYLINE16", 3, 30 | 150 << 16, 90 | 150 << 16, 170 | 220 << 16)
    return e.build()


def records_wmf():
    w = Wmf(box=(0, 0, 300, 200), inch=96, objects=12)
    w.rec("SETMAPMODE", 1).rec("SETBKMODE", 1).rec("SETROP2", 13).rec("SETPOLYFILLMODE", 2)
    wmf_pen(w, BLACK, 1).rec("SELECTOBJECT", 0)
    wmf_brush(w, RED, 2, 5).rec("SELECTOBJECT", 1)
    w.rec("RECTANGLE", 40, 40, 5, 5).rec("ELLIPSE", 40, 90, 5, 50).rec("ROUNDRECT", 10, 10, 40, 140, 5, 100)
    w.rec("ARC", 5, 150, 40, 190, 40, 190, 5, 150).rec("PIE", 5, 200, 40, 240, 40, 240, 5, 200)
    w.rec("CHORD", 5, 250, 40, 290, 40, 290, 5, 250)
    w.rec("MOVETO", 50, 5).rec("LINETO", 60, 60).rec("POLYLINE", 3, 70, 50, 80, 60, 90, 50)
    w.rec("POLYGON", 3, 100, 60, 110, 50, 120, 60)
    w.rec("POLYPOLYGON", 2, 3, 3, 130, 50, 140, 60, 150, 50, 160, 50, 170, 60, 180, 50)
    w.rec("SETPIXEL", *colour_words(BLUE), 55, 200)
    w.rec("PATBLT", *colour_words(PATCOPY), 10, 10, 50, 210)
    w.raw("DIBCREATEPATTERNBRUSH", words(5, 0) + DIB).rec("SELECTOBJECT", 2).rec("RECTANGLE", 60, 250, 50, 240)
    w.raw("DIBBITBLT", longs(SRCCOPY) + words(0, 0, 2, 2, 70, 5) + DIB)
    w.raw("DIBSTRETCHBLT", longs(SRCCOPY) + words(2, 2, 0, 0, 20, 20, 70, 20) + DIB)
    w.raw("STRETCHDIB", longs(SRCCOPY) + words(0, 2, 2, 0, 0, 20, 20, 70, 50) + DIB)
    # Mapping modes, each drawing a small square.
    for i, (mode, side) in enumerate([(2, 26), (3, 265), (4, 10), (5, 104), (6, 150)]):
        x = 80 + 30 * i
        w.rec("SAVEDC").rec("SETMAPMODE", mode).rec("SETVIEWPORTORG", 90, x).rec("RECTANGLE", -side, side, 0, 0)
        w.rec("RESTOREDC", 0xFFFF)
    w.rec("SAVEDC").rec("SETMAPMODE", 8).rec("SETWINDOWORG", 0, 0).rec("SETWINDOWEXT", 10, 10)
    w.rec("SETVIEWPORTORG", 120, 5).rec("SETVIEWPORTEXT", 20, 20).rec("OFFSETWINDOWORG", 0, 0)
    w.rec("SCALEWINDOWEXT", 1, 1, 1, 1).rec("SCALEVIEWPORTEXT", 1, 1, 1, 1).rec("OFFSETVIEWPORTORG", 0, 0)
    w.rec("ELLIPSE", 10, 10, 0, 0).rec("SETMAPMODE", 7).rec("ELLIPSE", 10, 10, 0, 0).rec("RESTOREDC", 0xFFFF)
    # Clipping, regions and text.
    w.rec("SAVEDC").rec("INTERSECTCLIPRECT", 190, 60, 150, 5).rec("EXCLUDECLIPRECT", 170, 40, 160, 20)
    w.rec("OFFSETCLIPRGN", 0, 2).rec("RECTANGLE", 195, 65, 150, 0).rec("RESTOREDC", 0xFFFF)
    # One scan of two spans: (next, type, count, size, scans, max scan, box), then the scan.
    w.raw("CREATEREGION", words(0, 6, 0, 0, 0, 1, 4, 150, 150, 200, 190) + words(4, 150, 190, 150, 170, 180, 200, 4))
    w.rec("SAVEDC").rec("SELECTCLIPREGION", 3).rec("RECTANGLE", 200, 300, 100, 100).rec("RESTOREDC", 0xFFFF)
    wmf_brush(w, GREEN).rec("FILLREGION", 3, 4).rec("PAINTREGION", 3)
    w.rec("DELETEOBJECT", 4).rec("DELETEOBJECT", 3)
    wmf_font(w, -14).rec("SELECTOBJECT", 3).rec("SETTEXTCOLOR", *colour_words(BLUE)).rec("SETTEXTALIGN", 24)
    text = b"Metafile"
    w.raw("TEXTOUT", words(len(text)) + text + words(190, 210))
    w.raw("EXTTEXTOUT", words(175, 210, 4, 2, 210, 165, 250, 178) + b"Text")
    w.rec("SETBKCOLOR", *colour_words(YELLOW)).rec("SETBKMODE", 2)
    return w.build()


def emf_font(e, index, height, face="DejaVu Sans", escapement=0):
    name = face.encode("utf-16-le").ljust(64, b"\0")
    return e.raw("EXTCREATEFONTINDIRECTW", longs(index, height & 0xFFFFFFFF, 0, escapement, 0, 400) + bytes(8) + name)


def emf_text(e, kind, x, y, text, options=0):
    wide = kind == "EXTTEXTOUTW"
    data = text.encode("utf-16-le" if wide else "latin-1")
    data += b"\0" * (-len(data) % 4)
    offset = 8 + 16 + 12 + 40
    body = b"\0" * 16 + longs(1) + struct.pack("<ff", 1, 1) + longs(x, y, len(text), offset, options, x, y - 12,
                                                                     x + 60, y + 4, 0) + data
    return e.raw(kind, body)


def records_emf():
    e = Emf(frame=(0, 0, 7937, 5291), handles=12)  # 300 x 200 pixels
    e.rec("SETBKMODE", 1).rec("SETPOLYFILLMODE", 1).rec("SETROP2", 13).rec("GDICOMMENT", 4, 0)
    e.rec("SELECTOBJECT", 0x80000007)
    e.raw("EXTCREATEPEN", longs(1, 0, 0, 0, 0, 0x10000 | 0x2000 | 0x200, 3, 0, BLUE, 0, 0))
    e.rec("CREATEBRUSHINDIRECT", 2, 2, RED, 4).rec("SELECTOBJECT", 2)
    e.rec("RECTANGLE", 5, 5, 40, 40).rec("ELLIPSE", 50, 5, 90, 40).rec("ROUNDRECT", 100, 5, 140, 40, 10, 10)
    e.rec("ARC", 150, 5, 190, 40, 190, 5, 150, 40).rec("PIE", 200, 5, 240, 40, 240, 5, 200, 40)
    e.rec("CHORD", 250, 5, 290, 40, 290, 5, 250, 40)
    e.rec("MOVETOEX", 5, 50).rec("LINETO", 20, 60).rec("ARCTO", 20, 50, 40, 70, 40, 60, 20, 60)
    e.rec("ANGLEARC", 60, 60, 10, *struct.unpack("<2I", struct.pack("<2f", 0, 270)))
    e.bounded("POLYBEZIER", 4, 80, 50, 90, 70, 100, 50, 110, 70)
    e.bounded("POLYBEZIERTO", 3, 120, 50, 125, 70, 130, 50).bounded("POLYLINETO", 2, 135, 70, 140, 50)
    e.bounded("POLYBEZIER16", 4, 80 | 75 << 16, 90 | 85 << 16, 100 | 75 << 16, 110 | 85 << 16)
    e.bounded("POLYBEZIERTO16", 3, 120 | 75 << 16, 125 | 85 << 16, 130 | 75 << 16)
    e.bounded("POLYLINETO16", 2, 135 | 85 << 16, 140 | 75 << 16)
    e.bounded("POLYGON", 3, 150, 70, 160, 50, 170, 70).bounded("POLYLINE", 3, 175, 50, 185, 70, 195, 50)
    e.bounded("POLYGON16", 3, 150 | 90 << 16, 160 | 75 << 16, 170 | 90 << 16)
    e.bounded("POLYLINE16", 3, 175 | 75 << 16, 185 | 90 << 16, 195 | 75 << 16)
    e.bounded("POLYPOLYGON", 2, 6, 3, 3, 200, 70, 210, 50, 220, 70, 225, 70, 235, 50, 245, 70)
    e.bounded("POLYPOLYLINE", 2, 4, 2, 2, 250, 50, 260, 70, 265, 50, 275, 70)
    e.bounded("POLYPOLYGON16", 1, 3, 3, 200 | 90 << 16, 210 | 75 << 16, 220 | 90 << 16)
    e.bounded("POLYPOLYLINE16", 1, 2, 2, 250 | 75 << 16, 260 | 90 << 16)
    e.rec("SETPIXELV", 290, 60, GREEN)
    # Paths: filled, stroked, both, and clipping to one.
    e.rec("BEGINPATH").rec("MOVETOEX", 5, 100).rec("LINETO", 25, 120).rec("LINETO", 5, 120).rec("CLOSEFIGURE")
    e.rec("ENDPATH").bounded("FILLPATH")
    e.rec("BEGINPATH").rec("ELLIPSE", 30, 100, 50, 120).rec("ENDPATH").bounded("STROKEPATH")
    e.rec("BEGINPATH").rec("RECTANGLE", 55, 100, 75, 120).rec("ENDPATH").bounded("STROKEANDFILLPATH")
    e.rec("BEGINPATH").rec("RECTANGLE", 0, 0, 5, 5).rec("ABORTPATH")
    e.rec("SAVEDC").rec("BEGINPATH").rec("ELLIPSE", 80, 100, 110, 130).rec("ENDPATH").rec("SELECTCLIPPATH", 5)
    e.rec("RECTANGLE", 80, 100, 110, 130).rec("RESTOREDC", 0xFFFFFFFF)
    # Clipping.
    e.rec("SAVEDC").rec("INTERSECTCLIPRECT", 115, 100, 150, 130).rec("EXCLUDECLIPRECT", 125, 110, 140, 120)
    e.rec("OFFSETCLIPRGN", 2, 0).rec("RECTANGLE", 110, 95, 160, 135).rec("RESTOREDC", 0xFFFFFFFF)
    region = longs(32, 1, 2, 32, 160, 100, 190, 130) + longs(160, 100, 170, 130, 180, 100, 190, 130)
    e.raw("EXTSELECTCLIPRGN", longs(len(region), 5) + region).rec("RECTANGLE", 155, 95, 195, 135)
    e.raw("EXTSELECTCLIPRGN", longs(0, 5))
    e.raw("FILLRGN", b"\0" * 16 + longs(len(region), 0x80000004) + region)
    e.raw("PAINTRGN", b"\0" * 16 + longs(len(region)) + region)
    # Mapping modes and world transforms.
    for i, (mode, side) in enumerate([(2, 26), (3, 265), (4, 10), (5, 104), (6, 150)]):
        x = 200 + 18 * i
        e.rec("SAVEDC").rec("SETMAPMODE", mode).rec("SETVIEWPORTORGEX", x, 100).rec("RECTANGLE", 0, 0, side, -side)
        e.rec("RESTOREDC", 0xFFFFFFFF)
    e.rec("SAVEDC").rec("SETMAPMODE", 8).rec("SETWINDOWEXTEX", 10, 10).rec("SETVIEWPORTEXTEX", 15, 15)
    e.rec("SETWINDOWORGEX", 0, 0).rec("SETVIEWPORTORGEX", 200, 120).rec("SCALEWINDOWEXTEX", 1, 1, 1, 1)
    e.rec("SCALEVIEWPORTEXTEX", 1, 1, 1, 1).rec("ELLIPSE", 0, 0, 10, 10).rec("SETMAPMODE", 7)
    e.rec("ELLIPSE", 10, 0, 20, 10).rec("RESTOREDC", 0xFFFFFFFF)
    e.rec("SAVEDC").xform("SETWORLDTRANSFORM", (0.866, 0.5, -0.5, 0.866, 260, 110))
    e.xform("MODIFYWORLDTRANSFORM", (1.2, 0, 0, 1.2, 0, 0), 2).rec("RECTANGLE", 0, 0, 20, 10)
    e.xform("MODIFYWORLDTRANSFORM", (1, 0, 0, 1, 5, 5), 3).xform("MODIFYWORLDTRANSFORM", (1, 0, 0, 1, 0, 0), 1)
    e.rec("RESTOREDC", 0xFFFFFFFF).rec("SETARCDIRECTION", 2).rec("PIE", 270, 120, 295, 145, 295, 132, 282, 120)
    # Bitmaps, a pattern brush and text.
    at = 8 + 16 + 4 * 14
    e.raw("STRETCHDIBITS", b"\0" * 16 + longs(5, 150, 0, 0, 2, 2, at, 40, at + 40, 16, 0, SRCCOPY, 30, 30) + DIB)
    at = 8 + 16 + 4 * 13
    e.raw("SETDIBITSTODEVICE", b"\0" * 16 + longs(40, 150, 0, 0, 2, 2, at, 40, at + 40, 16, 0, 0, 2) + DIB)
    at = 8 + 16 + 4 * 21
    e.raw("STRETCHBLT", b"\0" * 16 + longs(50, 150, 20, 20, SRCCOPY, 0, 0) + bytes(24) +
          longs(0, 0, at, 40, at + 40, 16, 2, 2) + DIB)
    at = 8 + 16 + 4 * 19
    e.raw("BITBLT", b"\0" * 16 + longs(75, 150, 2, 2, SRCCOPY, 0, 0) + bytes(24) + longs(0, 0, at, 40, at + 40, 16) + DIB)
    e.bounded("BITBLT", 80, 150, 10, 10, PATCOPY, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
    at = 8 + 24
    e.raw("CREATEDIBPATTERNBRUSHPT", longs(3, 0, at, 40, at + 40, 16) + DIB).rec("SELECTOBJECT", 3)
    e.rec("RECTANGLE", 95, 150, 120, 175).rec("SELECTOBJECT", 0x80000000).rec("DELETEOBJECT", 3)
    emf_font(e, 4, -14).rec("SELECTOBJECT", 4).rec("SETTEXTCOLOR", BLUE).rec("SETTEXTALIGN", 24)
    emf_text(e, "EXTTEXTOUTW", 130, 170, "Métafile")
    e.rec("SETBKMODE", 2).rec("SETBKCOLOR", YELLOW)
    emf_text(e, "EXTTEXTOUTA", 200, 170, "Text", 2)
    emf_font(e, 5, -12, escapement=450).rec("SELECTOBJECT", 5)
    emf_text(e, "EXTTEXTOUTW", 250, 190, "45")
    e.rec("SELECTOBJECT", 0x80000008).rec("SELECTOBJECT", 0x80000005).rec("DELETEOBJECT", 1)
    return e.build()


files = {"shapes.wmf": shapes_wmf(), "shapes.emf": shapes_emf(), "records.wmf": records_wmf(),
         "records.emf": records_emf()}
for name, data in files.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
print(f"{len(files)} files in {here}")
