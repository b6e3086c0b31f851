#!/bin/sh
# Runs a widget test on a real X server: a private Xvfb of its own when Xvfb is installed, so
# tests running in parallel never compete for the focus or the screen; otherwise the server in
# DISPLAY; skipped (77) when there is neither.
if command -v Xvfb >/dev/null 2>&1; then
  fdfile=$(mktemp)
  # -displayfd makes the server pick a free display number and write it once it is ready.
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$fdfile" >/dev/null 2>&1 &
  server=$!
  # Under load the server can take a while; it writes the number once ready.
  for _ in $(seq 1 600); do
    [ -s "$fdfile" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
  done
  number=$(cat "$fdfile")
  rm -f "$fdfile"
  [ -n "$number" ] || { kill "$server" 2>/dev/null; echo "Xvfb did not start"; exit 1; }
  DISPLAY=:$number "$@"
  status=$?
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  exit $status
fi
[ -n "${DISPLAY:-}" ] || { echo "no X display: skipped"; exit 77; }
exec "$@"
