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

source "$(dirname "$0")/x-driver.sh"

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
written "$work/motif.kox" || fail "no motif.kox written"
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
