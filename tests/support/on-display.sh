#!/bin/sh
# Runs a widget test on the X server in DISPLAY; skipped (77) when there is none.
[ -n "${DISPLAY:-}" ] || { echo "no X display: skipped"; exit 77; }
exec "$@"
