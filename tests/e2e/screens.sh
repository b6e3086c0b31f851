#!/usr/bin/env bash
# The windows on a real X server with openbox and a tint2 task bar, at scale factors 1 and 2:
# every window inside the available area at start-up and after a resize to 4096 x 4096 (typed
# into the panel, Return meaning "Valider"), the overview then scaled, the zoom window's levels
# by Ctrl+wheel, a minimised overview brought back by the task-bar button, and a window manager
# started after the program. Screenshots of each stage go to the folder given (default:
# shots/screens).
#
#   tests/e2e/screens.sh PROGRAM [SHOTS]
set -euo pipefail
trap 'echo "screens: stopped at line $LINENO: $BASH_COMMAND" >&2' ERR

if [ -z "${DISPLAY:-}" ] || ! command -v xdotool >/dev/null || ! command -v openbox >/dev/null \
  || ! command -v tint2 >/dev/null; then
  echo "screens: needs DISPLAY, xdotool, openbox and tint2; skipped" >&2
  exit 77
fi
program=$(readlink -f "$1")
mkdir -p "${2:-shots/screens}"
shots=$(readlink -f "${2:-shots/screens}")
work=$(mktemp -d)
pid=""
trap 'kill $pid 2>/dev/null || true; kill "$bar" "$wm" 2>/dev/null || true; rm -rf "$work"' EXIT

fail() { echo "screens: $*" >&2; shot failure; exit 1; }
shot() { import -window root "$shots/$1.png"; }
settle() { sleep "${1:-0.5}"; }
window() {
  local id
  for _ in $(seq 1 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
# The window's outer frame (x y width height): its client area, where the X server has it
# (xdotool counts a reparenting manager's offset twice), and the manager's frame extents.
frame() {
  local x y w h l r t b
  read -r x y w h < <(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}')
  read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}
# The available area: the screen less the task bar's strut.
workarea() { xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g' | cut -d' ' -f1-4; }
# Every window inside the available area. A window manager may still be framing or placing a
# window, and the program lays its windows out again once the frames are known: wait for that
# (a few seconds at most) instead of reading the first geometry.
outside() {
  local ax ay aw ah x y w h
  read -r ax ay aw ah < <(workarea)
  for id in "$cmd" "$zoom" "$overview"; do
    read -r x y w h < <(frame "$id")
    if [ "$x" -lt "$ax" ] || [ "$y" -lt "$ay" ] || [ $((x + w)) -gt $((ax + aw)) ] \
      || [ $((y + h)) -gt $((ay + ah)) ]; then
      echo "\"$(xdotool getwindowname "$id")\" at $x,$y size ${w}x$h leaves the area $ax,$ay ${aw}x$ah"
      return 0
    fi
  done
  return 1
}
inside() {
  local why
  for _ in $(seq 1 50); do
    why=$(outside) || return 0
    sleep 0.1
  done
  fail "$1: $why"
}
state() { xprop -id "$1" WM_STATE | sed -n 's/.*window state: //p'; }

cp "$program" "$work/jeudelavie"
openbox >/dev/null 2>&1 & wm=$!
settle 1
tint2 >/dev/null 2>&1 & bar=$!
settle 1

for scale in 1 2; do
  (cd "$work" && QT_SCALE_FACTOR=$scale exec ./jeudelavie >"$work/stdout.log" 2>&1) & pid=$!
  cmd=$(window '^Commandes') || fail "no command panel"
  zoom=$(window '^Zoom$') || fail "no zoom window"
  overview=$(window "^Vue d'ensemble") || fail "no overview"
  taskbar=$(xdotool search --name '^Jeu de la vie$' | head -n 1)
  settle 2
  shot "scale$scale-1-start"
  inside "scale $scale, start-up"

  # Dimension X and Y boxes, by their design places in twips (15 a pixel), then Return.
  xdotool mousemove --window "$cmd" $((104 * scale)) $((122 * scale)) click 1
  settle 0.3
  xdotool key ctrl+a type 4096
  xdotool key Tab ctrl+a type 4096
  xdotool key Return
  settle 2
  title=$(xdotool getwindowname "$overview")
  [[ "$title" =~ ^Vue\ d\'ensemble\ \(1:[0-9]+\)$ ]] || fail "scale $scale: overview title \"$title\""
  xdotool mousemove --window "$cmd" $((274 * scale)) $((80 * scale)) click 1   # random fill
  settle 2
  shot "scale$scale-2-4096"
  inside "scale $scale, 4096 x 4096"

  import -window "$zoom" "$work/zoom16.png"
  xdotool mousemove --window "$zoom" $((100 * scale)) $((100 * scale))
  xdotool keydown ctrl click 4 keyup ctrl
  settle 0.5
  import -window "$zoom" "$work/zoom32.png"
  [ "$(compare -metric AE "$work/zoom16.png" "$work/zoom32.png" null: 2>&1 || true)" != "0" ] \
    || fail "scale $scale: Ctrl+wheel did not change the zoom level"
  shot "scale$scale-3-zoom32"

  xdotool windowminimize "$overview"
  settle 0.5
  [ "$(state "$overview")" = "Iconic" ] || fail "scale $scale: the overview did not minimise"
  xdotool windowactivate "$taskbar" 2>/dev/null || true
  settle 1
  [ "$(state "$overview")" = "Normal" ] || fail "scale $scale: the task-bar button left the overview minimised"
  shot "scale$scale-4-restored"
  inside "scale $scale, restored"

  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
done
# A window manager that frames the windows late (one started after the program, or a loaded
# machine): the layout follows the frames whenever they come.
kill "$wm" 2>/dev/null || true
wait "$wm" 2>/dev/null || true
(cd "$work" && exec ./jeudelavie >"$work/stdout.log" 2>&1) & pid=$!
cmd=$(window '^Commandes') || fail "no command panel"
zoom=$(window '^Zoom$') || fail "no zoom window"
overview=$(window "^Vue d'ensemble") || fail "no overview"
settle 6
openbox >/dev/null 2>&1 & wm=$!
settle 2
shot "late-manager"
inside "a window manager started 6 s after the program"
echo "screens: every stage passed; screenshots in $shots"
