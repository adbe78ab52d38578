#!/usr/bin/env python3
"""Draws the chart editor's small pictures as XPM files (text, so a diff
shows what changed): the twelve brush patterns, the navigator glyphs
(enabled and disabled side by side) and the two arrows. Run it here after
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
    names = [n for n, _ in PATTERNS] + ['PlotNav_' + n for n in NAV] + list(ARROWS)
    with open(os.path.join(HERE, 'chartedit.qrc'), 'w') as f:
        f.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n<qresource prefix="/chart">\n')
        for n in names:
            f.write('  <file alias="%s">%s.xpm</file>\n' % (n, n))
        f.write('</qresource>\n</RCC>\n')


if __name__ == '__main__':
    main()
