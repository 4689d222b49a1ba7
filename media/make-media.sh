#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck disable=SC2046  # $(picture ...) is meant to split into ffmpeg's input options
# Makes the game's own clips and ghost sound from the game's own pictures (../assets/*.png) and
# synthesized tones. No third-party footage, music or samples.
#
#   1.avi  leaving the castle: a little figure walks out of the door, the ghost drifts away;
#          a rising jingle                                                   200 x 200, 4 s
#   3.avi  escaping the shaft: the prisoner climbs out while the water rises;
#          climbing steps and a "ta-da"                                       200 x 200, 4 s
#   5.avi  the treasure won: the player's bar reaches the pillar, then the picture zooms to
#          the jewel; a fanfare-like arpeggio                                 320 x 240, 5 s
#   4.avi  the treasure lost: the rival's bar reaches the pillar, the jewel is gone;
#          "wah wah wah" and a falling tone                                   320 x 240, 5 s
#   2.wav  the ghost's "wooo": a swelling, wobbling tone, 2.0 s, 22050 Hz, 16-bit mono, made
#          exactly periodic (every partial a whole number of cycles in 2 s) and starting and
#          ending at zero amplitude, so it loops without a click.
#
# Clips: Motion JPEG (full-range 4:2:0) with PCM s16le mono 22050 Hz sound in AVI, 15 frames/s,
# two codecs and a container that FFmpeg's libraries (libavformat, libavcodec), which the game
# plays its clips with, decode in every Debian build of them.
#
# Needs (Debian 12): ffmpeg, sox. Checking: ffprobe (ffmpeg).
# Usage: sh media/make-media.sh   (from anywhere; writes next to this script)
# Reruns give the same files for the same ffmpeg and sox versions (bit-exact flags, no dither).
set -eu
cd "$(dirname "$0")"
assets=../assets
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rate=22050
fps=15

# ---- sound ------------------------------------------------------------------------------------

# note FILE SECONDS VOLUME WAVE FREQ [WAVE FREQ ...]: one note (several waves make a chord),
# with a short attack and a release over its last fifth
note() {
  file=$1 dur=$2 vol=$3
  shift 3
  sox -D -R -n -r $rate -b 16 -c 1 "$tmp/$file.wav" synth "$dur" "$@" \
    fade q 0.01 "$dur" "$(echo "$dur" | awk '{ print $1 / 5 }')" vol "$vol"
}

# tune FILE SECONDS NOTE...: the notes one after the other, padded with silence to SECONDS
tune() {
  file=$1 len=$2
  shift 2
  list=""
  for n in "$@"; do list="$list $tmp/$n.wav"; done
  # shellcheck disable=SC2086  # a list of files
  sox -D $list "$tmp/$file-raw.wav"
  sox -D "$tmp/$file-raw.wav" "$tmp/$file-long.wav" pad 0 "$len"
  sox -D "$tmp/$file-long.wav" "$tmp/$file.wav" trim 0 "$len"
}

# 1.avi: a rising jingle, C E G C' twice up, then a bright chord
note j1 0.18 0.5 triangle 523.25
note j2 0.18 0.5 triangle 659.25
note j3 0.18 0.5 triangle 783.99
note j4 0.18 0.5 triangle 1046.50
note j5 0.18 0.5 triangle 1318.51
note j6 0.18 0.5 triangle 1567.98
note j7 1.40 0.4 triangle 1046.50 triangle 1318.51 triangle 1567.98
tune jingle 4 j1 j2 j3 j4 j3 j4 j5 j6 j7

# 3.avi: one step per rung going up the C major scale, then "ta-da"
for f in 261.63 293.66 329.63 349.23 392.00 440.00 493.88 523.25; do
  note "s$f" 0.2 0.45 square "$f" triangle "$f"
done
note tada1 0.16 0.3 square 783.99 square 987.77
note tada2 1.20 0.3 square 1046.50 square 1318.51 square 1567.98
note pause 0.1 0 sine 100
tune climb 4 s261.63 s293.66 s329.63 s349.23 s392.00 s440.00 s493.88 s523.25 pause tada1 tada2

# 5.avi: a fanfare: ta-ta-ta-taaa on G and C, an arpeggio up, and a long C major chord
note f1 0.14 0.3 square 392.00
note f2 0.45 0.3 square 523.25
note f3 0.12 0.3 square 659.25
note f4 0.12 0.3 square 783.99
note f5 0.12 0.3 square 1046.50
note f6 0.12 0.3 square 1318.51
note f7 2.20 0.25 square 523.25 square 659.25 square 783.99 square 1046.50
tune fanfare 5 f1 pause f1 pause f1 f2 f3 f4 f5 f6 f5 f6 f7

# 4.avi: "wah wah wah" going down, then a long falling tone
note w1 0.45 0.45 triangle 392.00 square 392.00
note w2 0.45 0.45 triangle 369.99 square 369.99
note w3 0.45 0.45 triangle 349.23 square 349.23
note w4 2.20 0.45 triangle 329.63-130 square 329.63-130
tune sad 5 pause w1 pause w2 pause w3 pause w4

# 2.wav: the ghost. Two voices 1 Hz apart (a slow beat) with a few overtones, pitch gliding up
# and back down once per loop (f = f0 - 80 cos(pi t)), a 5 Hz vibrato, a 6 Hz tremolo and a
# swell that starts and ends at zero: every term repeats after exactly 2 s.
voice() { # voice F0: phase expression of one voice
  echo "(2*PI*$1*t - 160*sin(PI*t) + 1.2*sin(10*PI*t))"
}
v1=$(voice 260) v2=$(voice 261)
ghost="0.33*(0.5-0.5*cos(PI*t))*(0.8+0.2*sin(12*PI*t))*(sin($v1)+0.3*sin(2*$v1)+0.12*sin(3*$v1)+0.8*sin($v2)+0.2*sin(2*$v2))"
ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i "aevalsrc=exprs='$ghost':s=$rate:c=mono:d=2.1" \
  -af "atrim=end_sample=$((2 * rate))" -c:a pcm_s16le -fflags +bitexact -flags:a +bitexact \
  -map_metadata -1 2.wav

# ---- video ------------------------------------------------------------------------------------

# clip FILE SECONDS SOUND FILTERGRAPH INPUT...: the filter graph's [v] with the sound as AVI
clip() {
  file=$1 len=$2 sound=$3
  graph=$(printf '%s' "$4" | tr -d ' \n')   # the graphs below are spread out for reading only
  shift 4
  ffmpeg -nostdin -hide_banner -loglevel error -y "$@" -i "$tmp/$sound.wav" \
    -filter_complex "$graph" -map '[v]' -map "$(($# / 8)):a" -t "$len" -r $fps \
    -c:v mjpeg -q:v 5 -pix_fmt yuvj420p -c:a pcm_s16le -ar $rate -ac 1 \
    -fflags +bitexact -flags:v +bitexact -flags:a +bitexact -map_metadata -1 "$file"
}
# picture FILE SECONDS: a still picture as a looped input (8 arguments, counted by clip)
picture() { echo "-loop 1 -framerate $fps -t $2 -i $assets/$1"; }

# 1.avi: the castle (its white sky keyed out over the level's light aqua) on green ground; the
# prisoner figure steps out of the door and walks off to the right, bobbing; the ghost floats
# up and away.
clip 1.avi 4 jingle "
  color=c=0x80FFFF:s=200x200:r=$fps:d=4,drawbox=x=0:y=168:w=200:h=32:color=0x008000:t=fill[bg];
  [0:v]scale=200:164:flags=neighbor,format=rgba,colorkey=0xFFFFFF:0.01:0[castle];
  [1:v]scale=20:42:flags=neighbor,format=rgba,colorkey=0x000000:0.01:0[walker];
  [2:v]scale=39:50:flags=neighbor,format=rgba,colorkey=0x000000:0.01:0[ghost];
  [bg][castle]overlay=0:4[a];
  [a][walker]overlay=x='118+24*t':y='150-3*abs(sin(7*t))'[b];
  [b][ghost]overlay=x='68+22*t+6*sin(3*t)':y='48-26*t':format=auto,format=yuv420p[v]" \
  $(picture castle.png 4) $(picture prisoner.png 4) $(picture ghost.png 4)

# 3.avi: the shaft; a rope hangs down the shaft, the prisoner climbs it hand over hand and out
# at the top while the water rises below.
clip 3.avi 4 climb "
  [0:v]scale=200:200:flags=neighbor,drawbox=x=41:y=0:w=2:h=200:color=0x804000:t=fill[bg];
  color=c=0x00FFFF:s=200x200:r=$fps:d=4[water];
  [1:v]scale=24:50:flags=neighbor,format=rgba,colorkey=0x000000:0.01:0[climber];
  [bg][water]overlay=x=0:y='186-14*t'[a];
  [a][climber]overlay=x='30+2*sin(9*t)':y='140-60*t-3*abs(sin(9*t))':format=auto,format=yuv420p[v]" \
  $(picture shaft.png 4) $(picture prisoner.png 4)

# The bars of level 3, drawn as plain button faces, slide down from the top edge of the race
# picture scaled to 320 x 240 (picture x 137..142 and 309..314, pillar top at row 279).
bar="color=c=0xD4D0C8:s=5x191:r=$fps,drawbox=x=4:y=0:w=1:h=191:color=0x808080:t=fill"

# 5.avi: the player's bar reaches the pillar, then the picture zooms in on the jewel (centre at
# picture 227, 249, which ends in the middle of the frame), and white sparkles twinkle on it.
sparkle1="gte(t,3.6)*lt(mod(t,0.4),0.2)"
sparkle2="gte(t,3.6)*gte(mod(t,0.4),0.2)"
clip 5.avi 5 fanfare "
  [0:v]scale=320:240:flags=neighbor[bg];
  $bar,trim=duration=5[pbar];
  [bg][pbar]overlay=x=93:y='min(0,-191+110*t)'[a];
  [a]scale=1280:960:flags=neighbor,
     zoompan=z='if(lt(in,26),1,min(1+(in-26)*0.08,3.2))':d=1:s=320x240:fps=$fps:
       x='max(0,min(iw-iw/zoom,iw*227/468-iw/zoom/2))':
       y='max(0,min(ih-ih/zoom,ih*249/352-ih/zoom/2))',
     drawbox=x=116:y=79:w=20:h=3:color=white:t=fill:enable='$sparkle1',
     drawbox=x=125:y=70:w=3:h=21:color=white:t=fill:enable='$sparkle1',
     drawbox=x=170:y=120:w=14:h=3:color=white:t=fill:enable='$sparkle1',
     drawbox=x=176:y=114:w=3:h=15:color=white:t=fill:enable='$sparkle1',
     drawbox=x=186:y=86:w=20:h=3:color=white:t=fill:enable='$sparkle2',
     drawbox=x=195:y=77:w=3:h=21:color=white:t=fill:enable='$sparkle2',
     drawbox=x=136:y=110:w=14:h=3:color=white:t=fill:enable='$sparkle2',
     drawbox=x=142:y=104:w=3:h=15:color=white:t=fill:enable='$sparkle2',
     format=yuv420p[v]" \
  $(picture race.png 5)

# 4.avi: the player's bar creeps down, the rival's bar reaches the pillar, the jewel vanishes
# and the picture darkens.
clip 4.avi 5 sad "
  [0:v]scale=320:240:flags=neighbor[bg];
  $bar,split[b1][b2];
  [bg][b1]overlay=x=93:y='min(-100,-191+35*t)'[a];
  [a][b2]overlay=x=211:y='min(0,-191+70*t)'[b];
  color=c=0xFF8040:s=58x50:r=${fps}[gone];
  [b][gone]overlay=x=127:y=140:enable='gte(t,2.9)'[c];
  [c]fade=t=out:st=3.4:d=1.6:color=0x202020,format=yuv420p[v]" \
  $(picture race.png 5)

# ---- checks -----------------------------------------------------------------------------------
for f in 1.avi 3.avi 5.avi 4.avi; do
  ffprobe -v error -show_entries stream=codec_name,width,height,sample_rate,channels \
    -show_entries format=duration,size -of csv=p=0 "$f" | tr '\n' ' ' | sed "s/^/$f: /"
  echo
done
ffprobe -v error -show_entries stream=codec_name,sample_rate,channels,duration_ts \
  -of csv=p=0 2.wav | sed 's/^/2.wav: /'
