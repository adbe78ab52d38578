#!/usr/bin/env bash
# The screenshots of the workbench tour: starts the workbench once under a
# virtual display (Xvfb), drives it with xdotool through its menus' keyboard
# accelerators, and saves each window as OUT_DIR/NAME.png. The chart editor
# comes from seltrix-chart on the same display.
#   scripts/docs_shots.sh OUT_DIR IMAGE
# SELTRIX_WORKBENCH and SELTRIX_CHART name the programs. Without xvfb-run or
# xdotool each picture is a placeholder that says so. Made again only when
# the programs, the image or this script change.
set -euo pipefail
out=$(realpath -m "$1"); image=$(realpath "$2")
names=(workbench noise filter statistics batch histogram chart-editor)
mkdir -p "$out"
key=$( (cat "$0" "$image"; stat -c '%n %s %Y' "$SELTRIX_WORKBENCH" "$SELTRIX_CHART") | sha256sum | cut -c1-64)
[ -f "$out/shots.key" ] && [ "$(cat "$out/shots.key")" = "$key" ] && exit 0

if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
  for n in "${names[@]}"; do
    convert -size 480x60 xc:white -gravity center -pointsize 14 \
      -annotate 0 "no virtual display (xvfb-run, xdotool): $n not made" "$out/$n.png"
  done
  exit 0
fi
rm -f "$out"/*.png
# The window's caption is the file's whole path: a short, plain one. Every
# docs build puts the same picture there (written aside, then renamed).
mkdir -p /tmp/photos
cp "$image" "/tmp/photos/.astronaut.$$.png" && mv -f "/tmp/photos/.astronaut.$$.png" /tmp/photos/astronaut.png
export SHOTS_OUT=$out SHOTS_IMAGE=/tmp/photos/astronaut.png
# One display for every step; each wait is bounded, and a step that finds
# no window leaves its picture out.
# xvfb-run -a can lose a race for a display number to another build: a second try.
shoot() {
timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -u
  unset QT_QPA_PLATFORM
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
  "$SELTRIX_WORKBENCH" "$SHOTS_IMAGE" >/dev/null 2>&1 &
  pid=$!
  trap "kill \$pid 2>/dev/null; wait \$pid 2>/dev/null" EXIT  # the pid of the program shown last
  win() { timeout 20 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1; }
  shown() { xdotool search --onlyvisible --class seltrix 2>/dev/null | sort; }
  # The window that a step opens: one not shown before it, within 10 s.
  newwin() {
    local before=$1 w
    for _ in $(seq 50); do
      w=$(comm -13 <(echo "$before") <(shown) | tail -1)
      [ -n "$w" ] && { sleep 0.5; echo "$w"; return; }
      sleep 0.2
    done
    echo "docs_shots: no window after: $2" >&2
  }
  main=$(win "^Seltrix 4.5$")
  [ -n "$main" ] || { echo "docs_shots: the workbench showed no window" >&2; exit 1; }
  sleep 1
  keys() { xdotool key --delay 150 "$@"; sleep 0.4; }
  front() { xdotool windowfocus --sync "$main"; sleep 0.3; }
  grab() { [ -n "$1" ] && import -window "$1" "$SHOTS_OUT/$2.png"; }
  menu() { front; keys "$@"; }
  open() { local b; b=$(shown); menu "$@"; newwin "$b" "$*"; }

  # The workbench is done when its threads stop using the processor (at most 60 s).
  idle() {
    local a b
    for _ in $(seq 120); do
      a=$(cut -d" " -f14,15 /proc/$pid/stat); sleep 0.5; b=$(cut -d" " -f14,15 /proc/$pid/stat)
      [ "$a" = "$b" ] && return
    done
  }
  # Two windows side by side, cut from the screen.
  grab2() {
    local x0=99999 y0=99999 x1=0 y1=0 X Y WIDTH HEIGHT w
    for w in "$1" "$2"; do
      eval "$(xdotool getwindowgeometry --shell "$w")"
      x0=$((X < x0 ? X : x0)); y0=$((Y < y0 ? Y : y0))
      x1=$((X + WIDTH > x1 ? X + WIDTH : x1)); y1=$((Y + HEIGHT > y1 ? Y + HEIGHT : y1))
    done
    import -window root -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage "$SHOTS_OUT/$3.png"
  }

  menu alt+f c                                   # a copy of the image to add noise to
  d=$(open alt+n a)           # impulsive noise, 10 % salt
  if [ -n "$d" ]; then
    xdotool windowfocus --sync "$d"; keys i Tab Tab Tab; xdotool type 10; sleep 0.3
    grab "$d" noise; keys Return; sleep 0.5
  fi
  # A sweep with statistics on the noisy copy (each step is undone, so the
  # copy stays as it is for the steps below).
  d=$(open alt+n d Return)                      # DPA (1st) Batch
  if [ -n "$d" ]; then
    # Places in the dialog, from its form (src/app/batch/filtertestpar.ui).
    click() { xdotool mousemove --window "$d" "$1" "$2" click 1; sleep 0.4; }
    click 127 39; keys ctrl+a; xdotool type 3       # beta from 1 to 3
    click 114 196; keys ctrl+a; xdotool type 2      # two passes
    click 15 285                                    # To File off
    click 177 285                                   # Statistic on: the memo and its buttons show
    b=$(shown); click 59 344                        # Org File: the photograph is the reference
    f=$(newwin "$b" "Org File")
    if [ -n "$f" ]; then xdotool type "$SHOTS_IMAGE"; keys Return; fi
    # OK: the sweep runs and shows the dialog again (a window of its own)
    # with the rows in its memo.
    b=$(shown); click 370 285
    d=$(newwin "$b" "the sweep")
    idle
  fi
  if [ -n "$d" ]; then
    xdotool windowmove "$d" 0 30; sleep 0.5
    b=$(shown); xdotool windowfocus --sync "$d"; keys alt+h   # Chart
    c=$(newwin "$b" "Chart")
    if [ -n "$c" ]; then
      eval "$(xdotool getwindowgeometry --shell "$d")"
      xdotool windowsize "$c" 500 "$HEIGHT"; xdotool windowmove "$c" "$((WIDTH + 8))" 30; sleep 1
      grab2 "$d" "$c" batch
      xdotool windowfocus --sync "$c"; keys Escape
    fi
    xdotool windowfocus --sync "$d"; keys Escape
  fi
  menu alt+f c                                   # a copy to filter
  d=$(open alt+n t m)                  # the vector median and its dialog
  if [ -n "$d" ]; then grab "$d" filter; xdotool windowfocus --sync "$d"; keys Return; sleep 2; fi
  menu alt+w v; sleep 0.5                        # tile the three windows
  grab "$main" workbench
  d=$(open alt+i Up Up Return)   # statistics against the first image
  if [ -n "$d" ]; then xdotool windowfocus --sync "$d"; keys Return; sleep 1; grab "$d" statistics; keys Escape; fi
  d=$(open shift+ctrl+h)
  if [ -n "$d" ]; then sleep 1; grab "$d" histogram; xdotool windowfocus --sync "$d"; keys Escape; fi
  kill $pid; wait $pid 2>/dev/null
  "$SELTRIX_CHART" histogram "$SHOTS_IMAGE" --edit >/dev/null 2>&1 &
  pid=$!
  d=$(newwin "" "seltrix-chart --edit")
  if [ -n "$d" ]; then sleep 1; grab "$d" chart-editor; fi
' || true
}
for attempt in 1 2; do
  shoot
  missing=()
  for n in "${names[@]}"; do [ -s "$out/$n.png" ] || missing+=("$n"); done
  [ ${#missing[@]} -eq 0 ] && break
done
# A step that failed twice (a busy machine, a changed menu) gets a placeholder
# that says so, and the build says it loudly; the next build tries again.
for n in "${missing[@]}"; do
  echo "docs_shots: WARNING: no screenshot of $n; the page shows a placeholder" >&2
  convert -size 480x60 xc:white -gravity center -pointsize 14 \
    -annotate 0 "the docs build could not make this screenshot ($n)" "$out/$n.png"
done
# Fewer colours: the pictures stay a few tens of KB.
for n in "${names[@]}"; do convert "$out/$n.png" -colors 128 "PNG8:$out/$n.png"; done
# The front page's picture, smaller still (docs/images/workbench.png is a copy).
convert "$out/workbench.png" -resize 640x +dither -colors 48 "PNG8:$out/workbench-small.png"
[ ${#missing[@]} -eq 0 ] && echo "$key" > "$out/shots.key"
exit 0
