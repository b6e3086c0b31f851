#!/usr/bin/env bash
# A downloaded pattern into the window and out again, as a Life user does it, through real X
# events on a real X server with a window manager: the program started with a file argument, a
# paste from another program's clipboard, a copy back to it, a file dropped from another
# program. Each stage is checked through what "Enregistrer" then saves, read by the runner.
#
#   tests/e2e/patterns.sh PROGRAM RUNNER HELPER [SHOTS]
set -euo pipefail
trap 'echo "e2e-patterns: stopped at line $LINENO: $BASH_COMMAND" >&2' ERR

if [ -z "${DISPLAY:-}" ] || ! command -v xdotool >/dev/null || ! command -v openbox >/dev/null; then
  echo "e2e-patterns: needs DISPLAY, xdotool and openbox; skipped" >&2
  exit 77
fi
program=$(readlink -f "$1")
cli=$(readlink -f "$2")
helper=$(readlink -f "$3")
mkdir -p "${4:-shots/e2e-patterns}"
shots=$(readlink -f "${4:-shots/e2e-patterns}")
work=$(mktemp -d)
pid="" wm="" owner=""
trap 'for p in $pid $wm $owner; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT

fail() { echo "e2e-patterns: $*" >&2; shot failure; exit 1; }
shot() { import -window root "$shots/$1.png"; }
settle() { sleep "${1:-0.5}"; }

source "$(dirname "$0")/x-driver.sh"

# "Enregistrer" under a typed name, no picture, compressed; then the runner's RLE of it.
save_as() {
  click "$cmd" "${save[@]}"
  local box question
  box=$(window "Enregistrer le tableau") || fail "no name box"
  # A box that has just appeared may not take keys yet: focus it the way answer() does.
  settle 0.5
  xdotool windowactivate --sync "$box" 2>/dev/null || true
  xdotool mousemove --window "$box" 4 4 click 1
  settle 0.2
  xdotool type --delay 50 "$1"
  xdotool key Return
  question=$(window "Enregistrer") || fail "no picture question"
  answer "$question" Return
  question=$(window "Compression ?") || fail "no compression question"
  answer "$question" Return
  written "$work/$1.kox" || fail "no $1.kox written"
  "$cli" run "$work/$1.kox" -o "$work/$1.rle" >/dev/null || fail "$1.kox does not read back"
}
# Live cells of a pattern file, each set moved to its own top-left corner.
cells() {
  "$cli" run "$1" -o "$work/cells.life" >/dev/null || fail "$1 does not read"
  awk '!/^#/ { x[NR]=$1; y[NR]=$2; if (n++ == 0 || $1 < mx) mx=$1; if (n == 1 || $2 < my) my=$2 }
       END { for (i in x) print x[i]-mx, y[i]-my }' "$work/cells.life" | sort | tr '\n' ' '
}
keys() { xdotool windowactivate --sync "$1" 2>/dev/null || true; settle 0.3; xdotool key "${@:2}"; settle 0.7; }

mkdir -p "$work/downloads"
cat >"$work/downloads/gosper.rle" <<'RLE'
#N Gosper glider gun
x = 36, y = 9, rule = B3/S23
24bo$22bobo$12b2o6b2o12b2o$11bo3bo4b2o12b2o$2o8bo5bo3b2o$2o8bo3bob2o4b
obo$10bo5bo7bo$11bo3bo$12b2o!
RLE
printf '#N Glider\r\nx = 3, y = 3, rule = B3/S23\r\nbob$2bo$3o!\r\n' >"$work/downloads/glider.rle"

cp "$program" "$work/jeudelavie"
openbox >/dev/null 2>&1 & wm=$!
settle 1
# 1. Started with a downloaded pattern: 36 x 9 with a margin of 64 cells each side.
(cd "$work" && ./jeudelavie "$work/downloads/gosper.rle" >"$work/stdout.log" 2>&1) & pid=$!
cmd=$(window "Commandes") || fail "no command panel"
zoom=$(window "Zoom") || fail "no zoom window"
overview=$(window "Vue d'ensemble") || fail "no overview"
settle 2
shot 01-started-with-gun
save=(46 29); erase=(192 80)
save_as depart
"$cli" run "$work/downloads/gosper.rle" --size 164x137 -o "$work/expected-gun.rle" >/dev/null
cmp -s "$work/depart.rle" "$work/expected-gun.rle" || fail "the gun did not land centred in 164 x 137"

# 2. Paste from another program: a blinker, into the emptied terrain.
click "$cmd" "${erase[@]}"
printf 'x = 3, y = 1, rule = B3/S23\n3o!\n' | "$helper" set-clipboard >"$work/owner.log" & owner=$!
for _ in $(seq 1 50); do grep -q "clipboard set" "$work/owner.log" 2>/dev/null && break; sleep 0.1; done
keys "$zoom" ctrl+v
shot 02-pasted
save_as colle
[ "$(cells "$work/colle.rle")" = "0 0 1 0 2 0 " ] || fail "the paste is not the blinker: $(cells "$work/colle.rle")"

# 3. Copy the zoom area back to the other program.
keys "$zoom" ctrl+c
kill "$owner" 2>/dev/null || true; owner=""
"$helper" get-clipboard >"$work/copied.rle"
head -c 4 "$work/copied.rle" | grep -q '^x = ' || fail "the clipboard holds no RLE: $(head -c 80 "$work/copied.rle")"
[ "$(cells "$work/copied.rle")" = "0 0 1 0 2 0 " ] || fail "the copy is not the blinker"

# 4. A file dropped on the zoom window from another program: the glider (CR LF ends) lands in
#    the current terrain, large enough to keep its size.
"$helper" drag "$work/downloads/glider.rle" >"$work/drag.log" 2>&1 & owner=$!
source_window=$(window "e2e-drag") || fail "no drag source"
settle 0.5
xdotool windowactivate --sync "$source_window" 2>/dev/null || true
xdotool mousemove --window "$source_window" 60 60 mousedown 1
settle 0.3
for step in 1 2 3 4 5 6; do
  xdotool mousemove --window "$zoom" $((40 * step)) $((40 * step)); settle 0.1
done
xdotool mouseup 1
settle 1
grep -q "drop accepted" "$work/drag.log" || fail "the drop was refused: $(cat "$work/drag.log")"
owner=""
shot 03-dropped
save_as depot
"$cli" run "$work/downloads/glider.rle" --size 164x137 -o "$work/expected-glider.rle" >/dev/null
cmp -s "$work/depot.rle" "$work/expected-glider.rle" || fail "the dropped glider did not land centred: $(cells "$work/depot.rle") $(head -1 "$work/depot.rle")"

xdotool windowactivate --sync "$cmd" 2>/dev/null || true
xdotool mousemove --window "$cmd" 300 140 click 1
xdotool key alt+F4
question=$(window "Quitter ?") || fail "no quit question"
answer "$question" Return
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program is still running after Yes"
echo "e2e-patterns: every stage passed; screenshots in $shots"
