#!/usr/bin/env bash
# The run's tools as a user reaches them, through real X input on a real X server with a
# window manager: a random fill run at 1 ms until the overview's caption says the terrain has
# settled, Ctrl+G for the population plot (its picture kept as population.png) from each of
# the three windows, then Ctrl+Z, Ctrl+Shift+Z and Ctrl+R.
#
#   tests/e2e/population.sh PROGRAM [SHOTS]
set -euo pipefail
trap 'echo "e2e: stopped at line $LINENO: $BASH_COMMAND" >&2' ERR

if [ -z "${DISPLAY:-}" ] || ! command -v xdotool >/dev/null || ! command -v openbox >/dev/null; then
  echo "e2e: needs DISPLAY, xdotool and openbox; skipped" >&2
  exit 77
fi
program=$(readlink -f "$1")
mkdir -p "${2:-shots/e2e}"
shots=$(readlink -f "${2:-shots/e2e}")
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; kill "$wm" 2>/dev/null || true; rm -rf "$work"' EXIT

fail() { echo "e2e: $*" >&2; import -window root "$shots/population-failure.png"; exit 1; }
settle() { sleep "${1:-0.5}"; }
# The first visible window whose title matches the regular expression $1, waiting up to $2
# tenths of a second.
window() {
  local id
  for _ in $(seq 1 "${2:-100}"); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
title() { xdotool getwindowname "$1"; }
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; settle 0.3; }
keys() { xdotool windowactivate --sync "$1" 2>/dev/null || true; settle 0.2; xdotool key "${@:2}"; settle 0.5; }

cp "$program" "$work/jeudelavie"
openbox >/dev/null 2>&1 & wm=$!
settle 1
(cd "$work" && ./jeudelavie >"$work/stdout.log" 2>&1) & pid=$!

cmd=$(window '^Commandes') || fail "no command panel"
zoom=$(window '^Zoom') || fail "no zoom window"
overview=$(window "^Vue d'ensemble") || fail "no overview"
settle 2
plain=$(title "$overview")

# Panel controls, centre of each in pixels (design twips / 15, frames' offsets added).
random=(274 80); continue=(142 80); pause=(92 80); step=(38 80); period=(220 24); ok=(285 24)
click "$cmd" "${random[@]}"
click "$cmd" "${period[@]}"
xdotool key ctrl+a
xdotool type --delay 30 "1"
click "$cmd" "${ok[@]}"
click "$cmd" "${continue[@]}"
window "^Vue d'ensemble.* : stable depuis la génération [0-9]+ \(période [0-9]+\)$" 1200 >/dev/null \
  || fail "no settling in the overview's caption after two minutes: $(title "$overview")"
settled=$(title "$overview")
echo "e2e: $settled"
settle 1
[ "$(title "$overview")" = "$settled" ] || fail "the caption changed while the pattern repeats"

keys "$cmd" ctrl+g
plot=$(window '^Population$') || fail "Ctrl+G in the panel opened no population window"
settle 1
import -window "$plot" "$shots/population.png"
import -window root "$shots/population-screen.png"
click "$cmd" "${pause[@]}"
# Owned by the panel, as the window manager sees it, and no task-bar button.
owner=$(xprop -id "$plot" WM_TRANSIENT_FOR | sed -n 's/.*# *//p')
[ -n "$owner" ] && [ "$((owner))" = "$((cmd))" ] \
  || fail "the population window is not the panel's: WM_TRANSIENT_FOR ${owner:-missing}"
xprop -id "$plot" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR \
  || fail "the population window has a task-bar button: $(xprop -id "$plot" _NET_WM_STATE)"

# The window's position once the window manager has framed it: a window just mapped is read at
# its client position for a moment. Waits up to 5 s for the expected place, then prints the last.
placed_at() {
  local at
  for _ in $(seq 1 50); do
    at=$(xdotool getwindowgeometry "$1" | sed -n 's/ *Position: //p')
    [ "$at" = "$2" ] && break
    sleep 0.1
  done
  echo "$at"
}
# Closed and opened again from the zoom window: at the same place.
before=$(xdotool getwindowgeometry "$plot" | sed -n 's/ *Position: //p')
keys "$plot" alt+F4
xdotool search --onlyvisible --name '^Population$' >/dev/null 2>&1 && fail "Alt+F4 left the population window open"
keys "$zoom" ctrl+g
plot=$(window '^Population$') || fail "Ctrl+G in the zoom window opened no population window"
after=$(placed_at "$plot" "$before")
[ "$before" = "$after" ] || fail "the population window moved: $before, then $after"
keys "$plot" alt+F4
keys "$overview" ctrl+g
plot=$(window '^Population$') || fail "Ctrl+G in the overview opened no population window"
after=$(placed_at "$plot" "$before")
[ "$before" = "$after" ] || fail "the population window moved: $before, then $after"

# Undo of the random fill from the overview: the empty terrain, and the caption without the
# settling; redo brings back the terrain as the undo found it.
keys "$overview" ctrl+z
[ "$(title "$overview")" = "$plain" ] || fail "after Ctrl+Z the caption is $(title "$overview")"
import -window root "$shots/population-undone.png"
keys "$overview" ctrl+shift+z
import -window root "$shots/population-redone.png"
compare -metric AE "$shots/population-undone.png" "$shots/population-redone.png" null: 2>/dev/null \
  && fail "Ctrl+Shift+Z changed nothing on the screen"

# Ctrl+R after a few steps: the generation number the terrain had when they started.
generation() { import -window "$cmd" -crop 200x13+208+126 +repage "$shots/generation-$1.png"; }
generation redone
for _ in 1 2 3; do click "$cmd" "${step[@]}"; done
generation stepped
compare -metric AE "$shots/generation-redone.png" "$shots/generation-stepped.png" null: 2>/dev/null \
  && fail "three steps left the generation number as it was"
keys "$zoom" ctrl+r
generation reset
compare -metric AE "$shots/generation-redone.png" "$shots/generation-reset.png" null: 2>/dev/null \
  || fail "Ctrl+R did not bring back the generation number the steps started from"
echo "e2e: population window, settling caption, undo, redo and reset passed; pictures in $shots"
