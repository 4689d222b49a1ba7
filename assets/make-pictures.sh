#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the game's pictures from their hand-written SVG sources and checks every result.
#
#   assets/src/castle.svg   -> assets/castle.png    329 x 279  (level 1, Image1)
#   assets/src/ghost.svg    -> assets/ghost.png      78 x 101  (level 1 Image2, settings Image1)
#   assets/src/shaft.svg    -> assets/shaft.png     475 x 358  (level 2, Image1)
#   assets/src/prisoner.svg -> assets/prisoner.png   40 x 83   (level 2, Image2)
#   assets/src/race.svg     -> assets/race.png      468 x 352  (level 3, Image1)
#
# The window and program icon, assets/icon.svg, is not rendered here: the game draws it from the
# SVG itself at every size (tk::gameIcon), and packaging/make-icons.sh renders the desktop theme's
# PNGs. Its colours are checked here: all from the standard 16-colour palette.
#
# Every picture and each glyph is drawn once more at twice its size, NAME@2x.png, which
# the game draws from on screens of twice the pixel density (or 1.5 times): the same scene, drawn
# with the finer pixels instead of doubling the coarse ones. The glyphs' hand-written grids
# (eject.xpm, ok.xpm, cancel.xpm) are only checked here; their 2x drawings are made below from
# the shapes the grids show.
#
# Needs (Debian 12): librsvg2-bin (rsvg-convert), imagemagick, python3.
# Usage: sh assets/make-pictures.sh   (from anywhere; writes next to this script)
#
# The SVGs ask for shape-rendering="crispEdges", which rsvg-convert honours, so no edge is
# anti-aliased. Each picture is then remapped, without dithering, onto the exact list of its flat
# colours, so every pixel is one of them, and written as a 24-bit RGB PNG without alpha and
# without time stamps (reruns give identical files). The pictures that the game draws transparent
# take the see-through colour from their bottom-left pixel; the checks below pin it.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# render NAME WIDTH HEIGHT COLOUR... : src/NAME.svg -> NAME.png and, at twice the size,
# NAME@2x.png, both on exactly these colours
render() {
  name=$1 w=$2 h=$3
  shift 3
  palette=""
  for c in "$@"; do palette="$palette xc:$c"; done
  # shellcheck disable=SC2086  # the palette is a list of arguments
  convert $palette +append "$tmp/$name-palette.png"
  for scale in 1 2; do
    out=$name.png
    [ "$scale" = 1 ] || out=$name@${scale}x.png
    rsvg-convert --width $((w * scale)) --height $((h * scale)) --background-color=white \
      -o "$tmp/$out" "src/$name.svg"
    convert "$tmp/$out" -alpha off +dither -remap "$tmp/$name-palette.png" -strip \
      -define png:color-type=2 -define png:bit-depth=8 "PNG24:$out"
  done
}

render castle 329 279 '#FFFFFF' '#804000' '#000000' '#008000'
render ghost 78 101 '#000000' '#FFFFFF' '#FF0000'
render shaft 475 358 '#3A3A3A' '#00FFFF' '#000000' '#C0C0C0' '#FFFF00' '#FFFFFF'
render prisoner 40 83 '#000000' '#FFFFFF' '#FFFF00'
render race 468 352 '#FF8040' '#804000' '#FFFFFF' '#FFFF00' '#0000FF' '#000080' '#000000' \
  '#FF0000' '#00FFFF' '#800080' '#FF00FF' '#008000' '#80C0FF'

# The glyphs at twice their size, drawn from their shapes on a 2x grid: the eject's triangle
# over its bar, the tick and the cross as strokes of a round pen. Each grid goes out as XPM
# (None is see-through) and becomes a PNG; the eject keeps its white ground, which the game
# makes see-through as it does the 1x grid's.
python3 - "$tmp" <<'EOF'
import math, sys
tmp = sys.argv[1]

def stroked(w, h, strokes, pen, box):
    # Pixel (x, y) of the 2x grid is inked where its centre, in 1x units, lies within pen of a
    # stroke and inside box (left, top, right, bottom), which cuts the strokes' ends flat.
    def near(px, py, ax, ay, bx, by):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(px - ax - t * dx, py - ay - t * dy) <= pen
    left, top, right, bottom = box
    rows = []
    for y in range(2 * h):
        py = (y + 0.5) / 2
        rows.append(''.join(
            'x' if left <= (x + 0.5) / 2 < right and top <= py < bottom
            and any(near((x + 0.5) / 2, py, *s) for s in strokes) else '.'
            for x in range(2 * w)))
    return rows

def eject():
    # Apex over x 28..29 on row 4, widening by one pixel each side per row to the 34 pixels of
    # the base (x 12..45) on rows 20 and 21; the bar on rows 24..29.
    return [''.join('x' if (4 <= y <= 21 and abs(x + 0.5 - 29) <= min(2 * (y - 3), 34) / 2)
                    or (24 <= y <= 29 and 12 <= x <= 45) else '.' for x in range(56))
            for y in range(36)]

glyphs = (
    ('eject', eject(), '#FFFFFF', '#FF0000'),
    ('ok', stroked(18, 18, [(2.6, 7.6, 7.0, 14.2), (7.0, 14.2, 15.6, 2.4)], 1.4, (2, 3, 16, 15)),
     'None', '#008000'),
    ('cancel', stroked(18, 18, [(3.0, 2.0, 15.0, 16.0), (15.0, 2.0, 3.0, 16.0)], 1.6, (3, 3, 15, 15)),
     'None', '#FF0000'),
)
for name, rows, ground, ink in glyphs:
    with open(f'{tmp}/{name}@2x.xpm', 'w') as f:
        f.write('/* XPM */\nstatic const char *const g[] = {\n')
        f.write(f'"{len(rows[0])} {len(rows)} 2 1",\n". c {ground}",\n"x c {ink}",\n')
        f.write(',\n'.join(f'"{r}"' for r in rows) + '\n};\n')
EOF
convert "$tmp/eject@2x.xpm" -strip -define png:color-type=2 -define png:bit-depth=8 PNG24:eject@2x.png
for name in ok cancel; do
  convert "$tmp/$name@2x.xpm" -strip -define png:color-type=6 -define png:bit-depth=8 "PNG32:$name@2x.png"
done

# ---- checks --------------------------------------------------------------------------------
fail=0
# check_png NAME WIDTH HEIGHT COLOURS BOTTOM-LEFT
check_png() {
  got=$(identify -format '%wx%h %[channels] %k' "$1.png")
  blp=$(convert "$1.png" -format '%[hex:p{0,'"$(($3 - 1))"'}]' info:)
  case "$blp" in "$5"*) ;; *) echo "FAIL $1.png: bottom-left pixel #$blp, want #$5"; fail=1 ;; esac
  if [ "$got" != "${2}x$3 srgb $4" ]; then
    echo "FAIL $1.png: $got, want ${2}x$3 srgb $4"; fail=1
  else
    echo "ok   $1.png: $got, bottom-left #$blp"
  fi
}
check_png castle 329 279 4 FFFFFF
check_png ghost 78 101 3 000000
check_png shaft 475 358 6 00FFFF
check_png prisoner 40 83 3 000000
check_png race 468 352 13 FF8040
# The 2x drawings: the same colours, and the same bottom-left colour, which the game makes
# see-through in the pictures it draws transparent.
check_png castle@2x 658 558 4 FFFFFF
check_png ghost@2x 156 202 3 000000
check_png shaft@2x 950 716 6 00FFFF
check_png prisoner@2x 80 166 3 000000
check_png race@2x 936 704 13 FF8040

python3 - <<'EOF' || fail=1
import re
import sys

def read_xpm(path):
    text = open(path).read()
    strings = []
    for line in text.splitlines():
        line = line.strip()
        if line.startswith('"'):
            strings.append(line[1:line.index('"', 1)])
    w, h, n, cpp = map(int, strings[0].split())
    assert cpp == 1
    table = {s[0]: s.split()[-1].upper() for s in strings[1:1 + n]}
    rows = strings[1 + n:]
    assert len(rows) == h and all(len(r) == w for r in rows), path + ': size'
    return w, h, [[table[c] for c in r] for r in rows]

ok = True
def check(cond, msg):
    global ok
    print(('ok   ' if cond else 'FAIL ') + msg)
    ok = ok and cond

# the eject glyph, pixel for pixel
w, h, px = read_xpm('eject.xpm')
def eject(x, y):
    if 2 <= y <= 10 and abs(x - 14) <= y - 2:
        return '#FF0000'
    if 12 <= y <= 14 and 6 <= x <= 22:
        return '#FF0000'
    return '#FFFFFF'
bad = [(x, y) for y in range(18) for x in range(28) if px[y][x] != eject(x, y)] if (w, h) == (28, 18) else ['size']
check(not bad, f'eject.xpm: {w}x{h}, every pixel as described' + (f' (differs at {bad[:5]})' if bad else ''))
check(px[10][6:23] == ['#FF0000'] * 17 and px[2][14] == '#FF0000', 'eject.xpm: apex (14,2), base 6..22 on row 10')

vga = {'#000000', '#800000', '#008000', '#808000', '#000080', '#800080', '#008080', '#C0C0C0',
       '#808080', '#FF0000', '#00FF00', '#FFFF00', '#0000FF', '#FF00FF', '#00FFFF', '#FFFFFF'}
svg = open('icon.svg').read()
used = {c.upper() for c in re.findall(r'fill="(#[0-9A-Fa-f]{6})"', svg)}
check(used and used <= vga and 'viewBox="0 0 32 32"' in svg,
      f'icon.svg: on a grid of 32, {len(used)} colours, all from the 16-colour palette')

for name, colour in (('ok', '#008000'), ('cancel', '#FF0000')):
    w, h, px = read_xpm(name + '.xpm')
    used = {c for r in px for c in r}
    check((w, h) == (18, 18) and used == {'NONE', colour} and px[17][0] == 'NONE',
          f'{name}.xpm: {w}x{h}, {colour} on a see-through ground')

# The 2x glyphs: twice the size, the same colours, the same see-through bottom-left pixel, and
# each 2x2 block's majority colour repeats the 1x grid nearly everywhere.
import subprocess
def read_png(path):
    w, h = map(int, subprocess.run(['identify', '-format', '%w %h', path], check=True,
                                   capture_output=True, text=True).stdout.split())
    raw = subprocess.run(['convert', path, '-depth', '8', 'rgba:-'], check=True,
                         capture_output=True).stdout
    px = [['NONE' if raw[4 * (y * w + x) + 3] == 0 else
           '#%02X%02X%02X' % tuple(raw[4 * (y * w + x):4 * (y * w + x) + 3])
           for x in range(w)] for y in range(h)]
    return w, h, px

for name, colours, agree in (('eject', {'#FFFFFF', '#FF0000'}, 1.0),
                             ('ok', {'NONE', '#008000'}, 0.9), ('cancel', {'NONE', '#FF0000'}, 0.9)):
    w, h, px = read_xpm(name + '.xpm')
    w2, h2, px2 = read_png(name + '@2x.png')
    same = 0
    if (w2, h2) == (2 * w, 2 * h):
        for y in range(h):
            for x in range(w):
                block = [px2[2 * y + a][2 * x + b] for a in (0, 1) for b in (0, 1)]
                same += block.count(px[y][x]) >= 2
    used = {c for r in px2 for c in r}
    check((w2, h2) == (2 * w, 2 * h) and used == colours and px2[-1][0] == px[-1][0]
          and same >= agree * w * h,
          f'{name}@2x.png: {w2}x{h2}, {len(used)} colours, bottom-left {px2[-1][0]}, '
          f'{same} of {w * h} blocks as in {name}.xpm')
sys.exit(0 if ok else 1)
EOF
exit $fail
