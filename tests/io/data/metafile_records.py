"""Builders of Windows metafiles (WMF) and enhanced metafiles (EMF) from
record tables, shared by make_metafiles.py and make_malformed.py."""
import struct

# WMF functions and EMF record types used by the fixtures.
META = dict(EOF=0x0000, SETBKCOLOR=0x0201, SETBKMODE=0x0102, SETMAPMODE=0x0103, SETROP2=0x0104,
            SETPOLYFILLMODE=0x0106, SETTEXTALIGN=0x012E, SETTEXTCOLOR=0x0209, SETWINDOWORG=0x020B,
            SETWINDOWEXT=0x020C, SETVIEWPORTORG=0x020D, SETVIEWPORTEXT=0x020E, OFFSETWINDOWORG=0x020F,
            OFFSETVIEWPORTORG=0x0211, SCALEWINDOWEXT=0x0410, SCALEVIEWPORTEXT=0x0412, LINETO=0x0213,
            MOVETO=0x0214, EXCLUDECLIPRECT=0x0415, INTERSECTCLIPRECT=0x0416, OFFSETCLIPRGN=0x0220, ARC=0x0817,
            ELLIPSE=0x0418, FLOODFILL=0x0419, PIE=0x081A, RECTANGLE=0x041B, ROUNDRECT=0x061C, PATBLT=0x061D,
            SAVEDC=0x001E, SETPIXEL=0x041F, TEXTOUT=0x0521, POLYGON=0x0324, POLYLINE=0x0325, RESTOREDC=0x0127,
            FILLREGION=0x0228, PAINTREGION=0x012B, SELECTCLIPREGION=0x012C, SELECTOBJECT=0x012D, CHORD=0x0830,
            EXTTEXTOUT=0x0A32, POLYPOLYGON=0x0538, DIBBITBLT=0x0940, DIBSTRETCHBLT=0x0B41, STRETCHDIB=0x0F43,
            DIBCREATEPATTERNBRUSH=0x0142, DELETEOBJECT=0x01F0, CREATEPALETTE=0x00F7, CREATEPENINDIRECT=0x02FA,
            CREATEFONTINDIRECT=0x02FB, CREATEBRUSHINDIRECT=0x02FC, CREATEREGION=0x06FF, ESCAPE=0x0626)
EMR = dict(HEADER=1, POLYBEZIER=2, POLYGON=3, POLYLINE=4, POLYBEZIERTO=5, POLYLINETO=6, POLYPOLYLINE=7,
           POLYPOLYGON=8, SETWINDOWEXTEX=9, SETWINDOWORGEX=10, SETVIEWPORTEXTEX=11, SETVIEWPORTORGEX=12, EOF=14,
           SETPIXELV=15, SETMAPMODE=17, SETBKMODE=18, SETPOLYFILLMODE=19, SETROP2=20, SETTEXTALIGN=22,
           SETTEXTCOLOR=24, SETBKCOLOR=25, OFFSETCLIPRGN=26, MOVETOEX=27, EXCLUDECLIPRECT=29,
           INTERSECTCLIPRECT=30, SCALEVIEWPORTEXTEX=31, SCALEWINDOWEXTEX=32, SAVEDC=33, RESTOREDC=34,
           SETWORLDTRANSFORM=35, MODIFYWORLDTRANSFORM=36, SELECTOBJECT=37, CREATEPEN=38, CREATEBRUSHINDIRECT=39,
           DELETEOBJECT=40, ANGLEARC=41, ELLIPSE=42, RECTANGLE=43, ROUNDRECT=44, ARC=45, CHORD=46, PIE=47,
           LINETO=54, ARCTO=55, SETARCDIRECTION=57, BEGINPATH=59, ENDPATH=60, CLOSEFIGURE=61, FILLPATH=62,
           STROKEANDFILLPATH=63, STROKEPATH=64, SELECTCLIPPATH=67, ABORTPATH=68, GDICOMMENT=70, FILLRGN=71,
           PAINTRGN=74, EXTSELECTCLIPRGN=75, BITBLT=76, STRETCHBLT=77, PLGBLT=79, SETDIBITSTODEVICE=80,
           STRETCHDIBITS=81, EXTCREATEFONTINDIRECTW=82, EXTTEXTOUTA=83, EXTTEXTOUTW=84, POLYBEZIER16=85,
           POLYGON16=86, POLYLINE16=87, POLYBEZIERTO16=88, POLYLINETO16=89, POLYPOLYLINE16=90,
           POLYPOLYGON16=91, CREATEMONOBRUSH=93, CREATEDIBPATTERNBRUSHPT=94, EXTCREATEPEN=95)
SRCCOPY, PATCOPY = 0x00CC0020, 0x00F00021


def dib24(w, h, pixels):
    """A bottom-up 24-bit packed DIB; pixels 0xRRGGBB from the top row."""
    head = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, 0, 0, 0, 0, 0)
    stride = (w * 3 + 3) & ~3
    rows = b""
    for y in reversed(range(h)):
        row = b"".join(struct.pack("<BBB", p & 0xFF, p >> 8 & 0xFF, p >> 16) for p in pixels[y * w:(y + 1) * w])
        rows += row.ljust(stride, b"\0")
    return head + rows


def words(*ws):
    return b"".join(struct.pack("<H", w & 0xFFFF) for w in ws)


def longs(*ls):
    return b"".join(struct.pack("<I", v & 0xFFFFFFFF) for v in ls)


def colour_words(c):
    return (c & 0xFFFF, c >> 16)


class Wmf:
    """A WMF: placeable when box (left, top, right, bottom) is given."""

    def __init__(self, box=None, inch=96, objects=16):
        self.box, self.inch, self.objects, self.records, self.largest = box, inch, objects, b"", 3

    def raw(self, name, params=b""):
        func = META[name] if isinstance(name, str) else name
        if len(params) % 2:
            params += b"\0"
        self.records += struct.pack("<IH", 3 + len(params) // 2, func) + params
        self.largest = max(self.largest, 3 + len(params) // 2)
        return self

    def rec(self, name, *ws):
        return self.raw(name, words(*ws))

    def build(self, eof=True):
        records = self.records + (struct.pack("<IH", 3, 0) if eof else b"")
        out = b""
        if self.box:
            head = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, *self.box, self.inch, 0)
            check = 0
            for i in range(0, 20, 2):
                check ^= struct.unpack_from("<H", head, i)[0]
            out = head + struct.pack("<H", check)
        return out + struct.pack("<HHHIHIH", 1, 9, 0x300, 9 + len(records) // 2, self.objects, self.largest, 0) + records


class Emf:
    """An EMF whose frame is given in 0.01 mm, on a reference device of
    device (pixels) over millimetres."""

    def __init__(self, frame, device=(960, 960), millimetres=(254, 254), handles=16):
        self.frame, self.device, self.mm, self.handles = frame, device, millimetres, handles
        self.records, self.count = b"", 0

    def raw(self, name, body=b""):
        t = EMR[name] if isinstance(name, str) else name
        self.records += struct.pack("<II", t, 8 + len(body)) + body
        self.count += 1
        return self

    def rec(self, name, *fields):
        return self.raw(name, longs(*fields))

    def bounded(self, name, *fields):
        return self.raw(name, b"\0" * 16 + longs(*fields))

    def xform(self, name, m, mode=None):
        return self.raw(name, struct.pack("<6f", *m) + (longs(mode) if mode else b""))

    def build(self, eof=True):
        records = self.records + (struct.pack("<IIIII", EMR["EOF"], 20, 0, 16, 20) if eof else b"")
        l, t, r, b = self.frame
        bounds = (0, 0, (r - l) * self.device[0] // max(self.mm[0] * 100, 1),
                  (b - t) * self.device[1] // max(self.mm[1] * 100, 1))
        head = struct.pack("<II4i4iIIIIHHIII2i2i", 1, 88, *bounds, *self.frame, 0x464D4520, 0x10000,
                           88 + len(records), self.count + 2, self.handles, 0, 0, 0, 0, *self.device, *self.mm)
        return head + records
