#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the game's pictures from their hand-written SVG sources and checks every result.
#
#   assets/src/castle.svg   -> assets/castle.png    329 x 279  (level 1, Image1)
#   assets/src/ghost.svg    -> assets/ghost.png      78 x 101  (level 1 Image2, settings Image1)
#   assets/src/shaft.svg    -> assets/shaft.png     475 x 358  (level 2, Image1)
#   assets/src/prisoner.svg -> assets/prisoner.png   40 x 83   (level 2, Image2)
#   assets/src/race.svg     -> assets/race.png      468 x 352  (level 3, Image1)
#   assets/icon.svg         -> assets/icon.xpm       32 x 32   (window and program icon, 16 colours)
#
# eject.xpm, ok.xpm and cancel.xpm are hand-written pixel grids; this script only checks them.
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

# render NAME WIDTH HEIGHT COLOUR... : src/NAME.svg -> NAME.png on exactly these colours
render() {
  name=$1 w=$2 h=$3
  shift 3
  palette=""
  for c in "$@"; do palette="$palette xc:$c"; done
  # shellcheck disable=SC2086  # the palette is a list of arguments
  convert $palette +append "$tmp/$name-palette.png"
  rsvg-convert --width "$w" --height "$h" --background-color=white \
    -o "$tmp/$name.png" "src/$name.svg"
  convert "$tmp/$name.png" -alpha off +dither -remap "$tmp/$name-palette.png" -strip \
    -define png:color-type=2 -define png:bit-depth=8 "PNG24:$name.png"
}

render castle 329 279 '#FFFFFF' '#804000' '#000000' '#008000'
render ghost 78 101 '#000000' '#FFFFFF' '#FF0000'
render shaft 475 358 '#3A3A3A' '#00FFFF' '#000000' '#C0C0C0' '#FFFF00' '#FFFFFF'
render prisoner 40 83 '#000000' '#FFFFFF' '#FFFF00'
render race 468 352 '#FF8040' '#804000' '#FFFFFF' '#FFFF00' '#0000FF' '#000080' '#000000' \
  '#FF0000' '#00FFFF' '#800080' '#FF00FF' '#008000' '#80C0FF'

# The icon: render on the 32 x 32 grid, remap onto the standard 16-colour palette, write XPM.
render_icon() {
  convert xc:'#000000' xc:'#800000' xc:'#008000' xc:'#808000' xc:'#000080' xc:'#800080' \
    xc:'#008080' xc:'#C0C0C0' xc:'#808080' xc:'#FF0000' xc:'#00FF00' xc:'#FFFF00' \
    xc:'#0000FF' xc:'#FF00FF' xc:'#00FFFF' xc:'#FFFFFF' +append "$tmp/vga.png"
  rsvg-convert --width 32 --height 32 -o "$tmp/icon.png" icon.svg
  convert "$tmp/icon.png" -alpha off +dither -remap "$tmp/vga.png" -depth 8 "ppm:$tmp/icon.ppm"
  python3 - "$tmp/icon.ppm" icon.xpm <<'EOF'
import sys
data = open(sys.argv[1], 'rb').read()
fields = data.split(maxsplit=4)          # P6 width height maxval pixels
assert fields[0] == b'P6' and fields[3] == b'255'
w, h, px = int(fields[1]), int(fields[2]), fields[4]
colours = {}
rows = []
symbols = '.abcdefghijklmnopqrstuvwxyz'
for y in range(h):
    row = ''
    for x in range(w):
        rgb = '#%02X%02X%02X' % tuple(px[3 * (y * w + x):3 * (y * w + x) + 3])
        if rgb not in colours:
            colours[rgb] = symbols[len(colours)]
        row += colours[rgb]
    rows.append(row)
lines = ['/* XPM */',
         '/* Die Velk! window and program icon, 32 x 32, 16-colour palette;'
         ' made from icon.svg by make-pictures.sh */',
         'static const char *const icon_xpm[] = {', f'"{w} {h} {len(colours)} 1",']
lines += [f'"{s} c {rgb}",' for rgb, s in colours.items()]
lines += [f'"{r}",' for r in rows]
lines[-1] = lines[-1].rstrip(',')
open(sys.argv[2], 'w').write('\n'.join(lines) + '\n};\n')
EOF
}
render_icon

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

python3 - <<'EOF' || fail=1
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
w, h, px = read_xpm('icon.xpm')
used = {c for r in px for c in r}
check((w, h) == (32, 32) and used <= vga, f'icon.xpm: {w}x{h}, {len(used)} colours, all from the 16-colour palette')

for name, colour in (('ok', '#008000'), ('cancel', '#FF0000')):
    w, h, px = read_xpm(name + '.xpm')
    used = {c for r in px for c in r}
    check((w, h) == (18, 18) and used == {'NONE', colour} and px[17][0] == 'NONE',
          f'{name}.xpm: {w}x{h}, {colour} on a see-through ground')
sys.exit(0 if ok else 1)
EOF
exit $fail
