#!/usr/bin/env bash
# The program driven as a user drives it, through real X input events on a real X server with a
# window manager: start, random fill, continue, pause, a click in the zoom window, an arrow key
# in the overview, save under a typed name, clear, load it back through the dialog, quit.
# Screenshots of each stage go to the folder given (default: shots/e2e).
#
#   tests/e2e/scenario.sh PROGRAM [SHOTS]
# Run it under a display: xvfb-run -a -s "-screen 0 1920x1080x24" tests/e2e/scenario.sh ...
set -euo pipefail
trap 'echo "e2e: stopped at line $LINENO: $BASH_COMMAND" >&2' ERR

# Without a display or the tools there is nothing to drive: skipped (CTest's skip code).
if [ -z "${DISPLAY:-}" ] || ! command -v xdotool >/dev/null || ! command -v openbox >/dev/null; then
  echo "e2e: needs DISPLAY, xdotool and openbox; skipped" >&2
  exit 77
fi
program=$(readlink -f "$1")
mkdir -p "${2:-shots/e2e}"
shots=$(readlink -f "${2:-shots/e2e}")
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; kill "$wm" 2>/dev/null || true; rm -rf "$work"' EXIT

fail() { echo "e2e: $*" >&2; shot failure; exit 1; }
shot() { import -window root "$shots/$1.png"; }
settle() { sleep "${1:-0.5}"; }

# A title as an exact regular expression for xdotool.
exact() { printf '^%s$' "$(printf '%s' "$1" | sed 's/[][\\.*^$?+(){}|]/\\&/g')"; }
# Waits for a window whose title is exactly $1 and prints its id.
window() {
  local id
  for _ in $(seq 1 100); do
    id=$(xdotool search --onlyvisible --name "$(exact "$1")" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
gone() {
  for _ in $(seq 1 50); do
    xdotool search --onlyvisible --name "$(exact "$1")" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
# Presses keys in a box once it has the focus (a window manager may leave it elsewhere).
# A click in the box's empty top-left corner is what makes sure of it. A box that has just
# appeared may not take keys yet: press again while it stays.
answer() {
  local title
  title=$(xdotool getwindowname "$1")
  settle 0.3
  for _ in 1 2 3; do
    xdotool windowactivate --sync "$1" 2>/dev/null || true
    xdotool mousemove --window "$1" 4 4 click 1
    settle 0.2
    xdotool key "${@:2}"
    gone "$title" && return 0
  done
  fail "the box \"$title\" does not take the keys $*"
}
# Clicks at client coordinates of a window: design twips of a control's centre, 15 per pixel.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; settle 0.3; }
# A crop of a window's picture, for comparisons.
grab() { import -window "$1" "$work/$2.png"; }
differ() { [ "$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 || true)" != "0" ]; }

# The program keeps its files beside itself: run a copy in a scratch folder.
cp "$program" "$work/jeudelavie"
openbox >/dev/null 2>&1 & wm=$!
settle 1
(cd "$work" && ./jeudelavie >"$work/stdout.log" 2>&1) & pid=$!

cmd=$(window "Commandes") || fail "no command panel"
zoom=$(window "Zoom") || fail "no zoom window"
overview=$(window "Vue d'ensemble") || fail "no overview"
settle 2   # the zoom window lays out its grid one second after it appears
shot 01-start

# Panel controls, centre of each in pixels (design twips / 15, frames' offsets added).
random=(274 80); continue=(142 80); pause=(92 80); erase=(192 80)
save=(46 29); load=(133 29)

grab "$overview" empty
click "$cmd" "${random[@]}"
grab "$overview" random
differ empty random || fail "random fill changed nothing in the overview"
shot 02-random

click "$cmd" "${continue[@]}"
settle 1
click "$cmd" "${pause[@]}"
grab "$overview" paused1
settle 0.5
grab "$overview" paused2
differ paused1 paused2 && fail "the simulation still runs after pause"
shot 03-paused

grab "$zoom" before-click
click "$zoom" 24 24
grab "$zoom" after-click
differ before-click after-click || fail "a click in the zoom window toggled nothing"
shot 04-toggled

xdotool windowactivate --sync "$overview" 2>/dev/null || true
settle 0.3
grab "$overview" before-key
xdotool key --window "$overview" Right Right Down
settle 0.5
grab "$overview" after-key
differ before-key after-key || fail "the arrow keys did not move the zoom area"
shot 05-moved

# Save: the name, then No to the picture question, then Yes (the default) to compression.
grab "$overview" saved
click "$cmd" "${save[@]}"
box=$(window "Enregistrer le tableau") || fail "no name box"
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool type --delay 50 "motif"
shot 06-name
xdotool key Return
question=$(window "Enregistrer") || fail "no picture question"
shot 07-picture-question
answer "$question" Return
question=$(window "Compression ?") || fail "no compression question"
answer "$question" Return
gone "Compression ?" || fail "the compression question stays"
settle 0.5
[ -s "$work/motif.kox" ] || fail "no motif.kox written"
[ "$(head -c 8 "$work/motif.kox" | od -An -tx1 | tr -d ' ')" = "4b6f747261620002" ] \
  || fail "motif.kox is not a compressed save file"

click "$cmd" "${erase[@]}"
grab "$overview" erased
differ saved erased || fail "clearing changed nothing"

click "$cmd" "${load[@]}"
dialog=$(window "Charger une sauvegarde") || fail "no load dialog"
settle 0.5
shot 08-load-dialog
answer "$dialog" Return
gone "Charger une sauvegarde" || fail "the load dialog stays"
settle 0.5
grab "$overview" loaded
differ saved loaded && fail "the loaded pattern is not the saved one"
shot 09-loaded

# The window manager's close, as a user asks for it: Alt+F4 on the focused panel.
xdotool windowactivate --sync "$cmd" 2>/dev/null || true
xdotool mousemove --window "$cmd" 300 140 click 1
xdotool key alt+F4
question=$(window "Quitter ?") || fail "no quit question"
shot 10-quit-question
answer "$question" Return
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program is still running after Yes"
echo "e2e: every stage passed; screenshots in $shots"
