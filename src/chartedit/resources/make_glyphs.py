#!/usr/bin/env python3
"""Draws the chart editor's small pictures as XPM files (text, so a diff
shows what changed): the twelve brush patterns, the navigator glyphs
(enabled and disabled side by side), the two arrows and the icons of the
series types and functions. Run it here after
changing a drawing; chartedit.qrc lists the files."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def write_xpm(name, rows, colours):
    h, w = len(rows), len(rows[0])
    lines = ['/* XPM */', 'static const char *%s[] = {' % name.replace('-', '_'),
             '"%d %d %d 1",' % (w, h, len(colours))]
    lines += ['"%s c %s",' % (k, v) for k, v in colours.items()]
    lines += ['"%s",' % r for r in rows[:-1]] + ['"%s"' % rows[-1], '};']
    with open(os.path.join(HERE, name + '.xpm'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


def pattern(fn, size=8):
    return [''.join('#' if fn(x, y) else '.' for x in range(size)) for y in range(size)]


# Black ink on white (white is the transparent colour of the brush list).
PATTERNS = [
    ('PlotBrush1', lambda x, y: not (x % 4 == 0 and y % 2 == 0)),              # Fill 80%
    ('PlotBrush2', lambda x, y: (x + y) % 2 == 0 or (x % 4 == 1 and y % 2 == 0)),  # Fill 60%
    ('PlotBrush3', lambda x, y: (x + y) % 2 == 0 and not (x % 4 == 0 and y % 4 == 0)),  # Fill 40%
    ('PlotBrush4', lambda x, y: x % 2 == 0 and y % 2 == 0),                    # Fill 20%
    ('PlotBrush5', lambda x, y: (x % 4 == 0 and y % 4 == 0) or (x % 4 == 2 and y % 4 == 2)),  # Fill 10%
    ('PlotBrush6', lambda x, y: y == (x % 4 if x % 8 < 4 else 3 - x % 4) + 2),  # Zig zag
    ('PlotBrush7', lambda x, y: x % 2 == 0),                                   # Vertical small
    ('PlotBrush8', lambda x, y: y % 2 == 0),                                   # Horiz. small
    ('PlotBrush9', lambda x, y: (x + y) % 4 == 0),                             # Diag. small
    ('PlotBrush10', lambda x, y: (x - y) % 4 == 0),                            # Back Diag. small
    ('PlotBrush11', lambda x, y: x % 3 == 0 or y % 3 == 0),                   # Cross small
    ('PlotBrush12', lambda x, y: (x + y) % 4 == 0 or (x - y) % 4 == 0),        # Diag. Cross small
]

# 9 x 9 glyphs: '#' ink.
NAV = {
    'FIRST': ['.........', '.#....#..', '.#...##..', '.#..###..', '.#.####..', '.#..###..', '.#...##..',
              '.#....#..', '.........'],
    'PRIOR': ['.........', '.....#...', '....##...', '...###...', '..####...', '...###...', '....##...',
              '.....#...', '.........'],
    'NEXT': ['.........', '...#.....', '...##....', '...###...', '...####..', '...###...', '...##....',
             '...#.....', '.........'],
    'LAST': ['.........', '..#....#.', '..##...#.', '..###..#.', '..####.#.', '..###..#.', '..##...#.',
             '..#....#.', '.........'],
    'INSERT': ['.........', '....#....', '....#....', '....#....', '.#######.', '....#....', '....#....',
               '....#....', '.........'],
    'DELETE': ['.........', '.........', '.........', '.........', '.#######.', '.........', '.........',
               '.........', '.........'],
    'EDIT': ['.........', '......##.', '.....#.#.', '....#.#..', '...#.#...', '..#.#....', '.##.#....',
             '.###.....', '.........'],
    'POST': ['.........', '.......#.', '......##.', '.....##..', '#...##...', '##.##....', '.###.....',
             '..#......', '.........'],
    'CANCEL': ['.........', '.#.....#.', '..#...#..', '...#.#...', '....#....', '...#.#...', '..#...#..',
               '.#.....#.', '.........'],
}

ARROWS = {
    'PLOTARROWUP': ['.........', '....#....', '...###...', '..#####..', '.#######.', '...###...', '...###...',
                    '...###...', '.........'],
    'PLOTARROWDOWN': ['.........', '...###...', '...###...', '...###...', '.#######.', '..#####..', '...###...',
                      '....#....', '.........'],
}


# ------------------------------------------------------------------ class icons
# 16 x 16 pictures of the series types and functions, named by class: the
# series list, the series page and the function editors show them. Drawn on
# a small raster so each stays a few lines; '.' is transparent.

ICON_COLOURS = {
    '.': 'None', 'k': '#000000', 'g': '#808080', 'l': '#C0C0C0', 'w': '#FFFFFF',
    'r': '#FF0000', 'm': '#800000', 'G': '#00A000', 'd': '#006000', 'b': '#0000FF',
    'n': '#000080', 'y': '#FFFF00', 'o': '#FF8000', 'c': '#00C0C0', 'p': '#C000C0',
}


class Icon:
    def __init__(self, axes=True):
        self.px = [['.'] * 16 for _ in range(16)]
        if axes:  # the plot's left and bottom edges
            self.line(1, 1, 1, 14, 'g')
            self.line(1, 14, 14, 14, 'g')

    def set(self, x, y, c):
        if 0 <= x < 16 and 0 <= y < 16:
            self.px[y][x] = c

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.set(x0, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def poly(self, pts, c):
        for a, b in zip(pts, pts[1:]):
            self.line(a[0], a[1], b[0], b[1], c)

    def box(self, x0, y0, x1, y1, fill, edge=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                border = x in (x0, x1) or y in (y0, y1)
                self.set(x, y, edge if edge and border else fill)

    def fill_poly(self, pts, c):
        # Pixel centres inside the polygon (even-odd).
        for y in range(16):
            for x in range(16):
                px, py, inside = x + 0.5, y + 0.5, False
                for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]):
                    if (ay > py) != (by > py) and px < ax + (py - ay) * (bx - ax) / (by - ay):
                        inside = not inside
                if inside:
                    self.set(x, y, c)

    def disc(self, cx, cy, r, fill, edge=None):
        for y in range(16):
            for x in range(16):
                d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
                if d <= r + 0.3:
                    self.set(x, y, edge if edge and d > r - 0.8 else fill)

    def rows(self):
        return [''.join(r) for r in self.px]


def icon_line():
    i = Icon()
    i.poly([(2, 11), (5, 6), (8, 9), (11, 3), (14, 7)], 'r')
    i.poly([(2, 12), (5, 7), (8, 10), (11, 4), (14, 8)], 'r')
    return i


def icon_horiz_line():
    i = Icon()
    i.poly([(4, 13), (9, 10), (5, 7), (11, 4), (8, 2)], 'r')
    i.poly([(5, 13), (10, 10), (6, 7), (12, 4), (9, 2)], 'r')
    return i


def icon_fast_line():
    i = Icon()
    i.poly([(2, 9), (3, 6), (4, 10), (5, 4), (6, 8), (7, 5), (8, 11), (9, 3), (10, 7), (11, 6), (12, 9),
            (13, 2), (14, 5)], 'b')
    return i


def icon_bar():
    i = Icon()
    for x0, top, c in ((3, 8, 'r'), (7, 3, 'G'), (11, 6, 'b')):
        i.box(x0, top, x0 + 2, 13, c, 'k')
    return i


def icon_horiz_bar():
    i = Icon()
    for y0, right, c in ((2, 9, 'r'), (6, 14, 'G'), (10, 6, 'b')):
        i.box(2, y0, right, y0 + 2, c, 'k')
    return i


def icon_area():
    i = Icon()
    top = [(2, 10), (5, 5), (9, 8), (14, 3)]
    i.fill_poly(top + [(14, 14), (2, 14)], 'G')
    i.poly(top, 'd')
    return i


def icon_horiz_area():
    i = Icon()
    edge = [(10, 13), (5, 9), (8, 5), (4, 2)]
    i.fill_poly([(2, 13)] + edge + [(2, 2)], 'G')
    i.poly(edge, 'd')
    return i


def icon_point():
    i = Icon()
    for x, y, c in ((4, 10, 'r'), (7, 5, 'b'), (10, 9, 'G'), (12, 3, 'r'), (5, 4, 'G')):
        i.box(x - 1, y - 1, x + 1, y + 1, c, 'k')
    return i


def icon_pie():
    import math
    i = Icon(axes=False)
    cx, cy, r = 7.5, 7.5, 6.5
    for y in range(16):
        for x in range(16):
            dx, dy = x + 0.5 - cx - 0.5, cy + 0.5 - (y + 0.5)
            d = (dx * dx + dy * dy) ** 0.5
            if d > r:
                continue
            a = math.degrees(math.atan2(dy, dx)) % 360
            c = 'r' if a < 120 else ('y' if a < 220 else 'b')
            i.set(x, y, 'k' if d > r - 1 else c)
    i.line(8, 8, 13, 8, 'k')
    return i


def icon_shape():
    i = Icon(axes=False)
    i.box(1, 1, 9, 9, 'y', 'k')
    i.disc(10, 10, 4.5, 'b', 'n')
    return i


def icon_gantt():
    i = Icon()
    for x0, x1, y, c in ((3, 7, 3, 'r'), (6, 11, 7, 'G'), (9, 14, 11, 'b')):
        i.box(x0, y - 1, x1, y + 1, c, 'k')
    i.line(7, 4, 7, 6, 'k')
    i.line(11, 8, 11, 10, 'k')
    return i


def icon_arrow():
    i = Icon()
    i.line(3, 12, 12, 3, 'r')
    i.fill_poly([(13, 2), (13, 8), (7, 2)], 'r')
    i.line(4, 5, 9, 10, 'b')
    i.fill_poly([(10, 11), (10, 6), (5, 11)], 'b')
    return i


def icon_bubble():
    i = Icon()
    i.disc(5, 9, 3, 'r', 'm')
    i.disc(11, 5, 2.2, 'b', 'n')
    i.disc(11, 11, 1.5, 'G', 'd')
    return i


# 5 x 5 operator signs for the functions.
SIGNS = {
    'TAddPlotFunction': ['..#..', '..#..', '#####', '..#..', '..#..'],
    'TSubtractPlotFunction': ['.....', '.....', '#####', '.....', '.....'],
    'TMultiplyPlotFunction': ['#...#', '.#.#.', '..#..', '.#.#.', '#...#'],
    'TDividePlotFunction': ['..#..', '.....', '#####', '.....', '..#..'],
}


def icon_sign(rows):
    # Two source lines and the sign between them.
    i = Icon()
    i.poly([(2, 12), (6, 10), (10, 11), (14, 9)], 'b')
    i.poly([(2, 8), (6, 9), (10, 7), (14, 8)], 'G')
    for y, r in enumerate(rows):
        for x, ch in enumerate(r):
            if ch == '#':
                i.set(7 + x, 1 + y, 'r')
    return i


def icon_extreme(high):
    i = Icon()
    pts = [(2, 10), (4, 7), (6, 11), (8, 5), (10, 9), (12, 6), (14, 10)]
    i.poly(pts, 'b')
    y = 5 if high else 11
    i.line(2, y, 14, y, 'r')
    x = 8 if high else 6
    i.box(x - 1, y - 1, x + 1, y + 1, 'r', 'k')
    return i


def icon_average():
    i = Icon()
    i.poly([(2, 11), (4, 5), (6, 10), (8, 4), (10, 11), (12, 6), (14, 9)], 'b')
    for x in range(2, 15, 2):
        i.set(x, 8, 'r')
        i.set(x + 1, 8, 'r')
    return i


def icon_custom():
    # y = f(x): a smooth curve and an "f".
    import math
    i = Icon()
    for x in range(2, 15):
        i.set(x, round(8 - 4 * math.sin((x - 2) / 12 * 2 * math.pi)), 'p')
    f = ['.##', '#..', '###', '#..', '#..']
    for y, r in enumerate(f):
        for x, ch in enumerate(r):
            if ch == '#':
                i.set(11 + x, 9 + y, 'k')
    return i


CLASS_ICONS = {
    'TLineSeries': icon_line,
    'THorizLineSeries': icon_horiz_line,
    'TFastLineSeries': icon_fast_line,
    'TBarSeries': icon_bar,
    'THorizBarSeries': icon_horiz_bar,
    'TAreaSeries': icon_area,
    'THorizAreaSeries': icon_horiz_area,
    'TPointSeries': icon_point,
    'TPieSeries': icon_pie,
    'TChartShape': icon_shape,
    'TGanttSeries': icon_gantt,
    'TArrowSeries': icon_arrow,
    'TBubbleSeries': icon_bubble,
    'TAddPlotFunction': lambda: icon_sign(SIGNS['TAddPlotFunction']),
    'TSubtractPlotFunction': lambda: icon_sign(SIGNS['TSubtractPlotFunction']),
    'TMultiplyPlotFunction': lambda: icon_sign(SIGNS['TMultiplyPlotFunction']),
    'TDividePlotFunction': lambda: icon_sign(SIGNS['TDividePlotFunction']),
    'THighPlotFunction': lambda: icon_extreme(True),
    'TLowPlotFunction': lambda: icon_extreme(False),
    'TAveragePlotFunction': icon_average,
    'TCustomPlotFunction': icon_custom,
}


def main():
    for name, fn in PATTERNS:
        write_xpm(name, pattern(fn), {'#': '#000000', '.': '#FFFFFF'})
    for name, rows in NAV.items():
        # Enabled (black) and disabled (grey with a white shadow) side by side.
        grey = [r.replace('#', 'g') for r in rows]
        write_xpm('PlotNav_' + name, [a + b for a, b in zip(rows, grey)],
                  {'#': '#000000', 'g': '#808080', '.': 'None'})
    for name, rows in ARROWS.items():
        write_xpm(name, rows, {'#': '#000000', '.': 'None'})
    for name, draw in CLASS_ICONS.items():
        icon = draw()
        rows = icon.rows()
        used = {ch for r in rows for ch in r}
        write_xpm(name, rows, {k: v for k, v in ICON_COLOURS.items() if k in used})
    names = [n for n, _ in PATTERNS] + ['PlotNav_' + n for n in NAV] + list(ARROWS) + list(CLASS_ICONS)
    with open(os.path.join(HERE, 'chartedit.qrc'), 'w') as f:
        f.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n<qresource prefix="/chart">\n')
        for n in names:
            f.write('  <file alias="%s">%s.xpm</file>\n' % (n, n))
        f.write('</qresource>\n</RCC>\n')


if __name__ == '__main__':
    main()
