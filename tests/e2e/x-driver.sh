# Sourced by the end-to-end scenarios: finding windows by their titles and driving them with
# xdotool. The caller defines fail, settle and shot, and $work for the grabs.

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
# Waits for a file the program writes in the background (the save's worker, its atomic rename at
# the end), then for the command to end: on a loaded machine it may take seconds.
written() {
  for _ in $(seq 1 300); do
    [ -s "$1" ] && { settle 0.5; return 0; }
    sleep 0.1
  done
  return 1
}
