#!/usr/bin/env bash
# Generations per second in the real window: the program on a private X server (Xvfb, 1920 x
# 1080, with openbox when it is installed), driven through X input events as a user would:
# terrain resized to SIZE x SIZE, "Répartir aléatoirement", period 1 ms, "Continuer". The rate
# is the one the command panel's title shows once a second ("Commandes : N générations/s"),
# read SECONDS times after a warm-up; the script prints each reading, then the median.
#
#   bench/window-rate.sh PROGRAM [SIZE [SECONDS]]      (default 32767 and 10)
#
# Env: RATE_SHOT=FILE takes a screenshot of the whole screen while the simulation runs.
set -euo pipefail

if [ -z "${RATE_DISPLAY_UP:-}" ]; then
  command -v Xvfb >/dev/null && command -v xdotool >/dev/null \
    || { echo "window-rate: needs Xvfb and xdotool" >&2; exit 1; }
  export RATE_DISPLAY_UP=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$0" "$@"
fi

program=$(readlink -f "$1")
size=${2:-32767}
seconds=${3:-10}
work=$(mktemp -d)
pid=""
wm=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; [ -n "$wm" ] && kill "$wm" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "window-rate: $*" >&2; exit 1; }

settle() { sleep "${1:-0.5}"; }
source "$(dirname "$(readlink -f "$0")")/../tests/e2e/x-driver.sh"
# Whether a window's picture is mostly white: a 25 % soup seen at several cells per pixel.
filled() {
  local mean
  mean=$(import -window "$1" -colorspace gray -format '%[fx:mean]' info: 2>/dev/null || echo 0)
  awk -v m="$mean" 'BEGIN { exit !(m > 0.3) }'
}

if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 & wm=$!
  sleep 1
fi
# The program keeps its files beside itself: a copy in a scratch folder.
cp "$program" "$work/jeudelavie"
(cd "$work" && exec ./jeudelavie >"$work/stdout.log" 2>&1) & pid=$!
cmd=$(window "Commandes") || fail "no command panel"
overview=$(window "Vue d'ensemble") || fail "no overview"
sleep 2

# Panel controls, centre of each in pixels (design twips / 15, frames' offsets added).
dimX=(104 122); random=(274 80); continue=(142 80); period=(220 24)
click "$cmd" "${dimX[@]}"
xdotool key ctrl+a type "$size"
xdotool key Tab ctrl+a type "$size"
xdotool key Return
sleep 2
click "$cmd" "${random[@]}"
for _ in $(seq 1 600); do
  filled "$overview" && break
  sleep 0.5
done
filled "$overview" || fail "the random fill never showed in the overview"
sleep 1
click "$cmd" "${period[@]}"
xdotool key ctrl+a type 1
xdotool key Return
sleep 0.5
click "$cmd" "${continue[@]}"

# The title changes once a second; the first readings include the start.
sleep 3
readings=()
for _ in $(seq 1 "$seconds"); do
  sleep 1
  title=$(xdotool getwindowname "$cmd")
  rate=$(printf '%s\n' "$title" | sed -n 's/^Commandes : \([0-9,]*\) générations\/s$/\1/p' | tr , .)
  [ -n "$rate" ] || fail "panel title \"$title\" shows no rate"
  readings+=("$rate")
  echo "reading: $rate generations/s"
done
[ -n "${RATE_SHOT:-}" ] && import -window root "$RATE_SHOT"
median=$(printf '%s\n' "${readings[@]}" | sort -g | awk '{ v[NR] = $1 } END {
  print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
echo "window ${size}x$size, period 1 ms: median $median generations/s over $seconds readings" \
  "(load average $(cut -d' ' -f1-3 /proc/loadavg))"
