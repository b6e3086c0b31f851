#!/usr/bin/env bash
# desktop-file-validate on one entry; skipped (77) where desktop-file-utils is missing.
set -euo pipefail
command -v desktop-file-validate >/dev/null || { echo "desktop-file-validate absent"; exit 77; }
out=$(desktop-file-validate "$1" 2>&1) || { echo "$out"; exit 1; }
# It reports hints on success too; any line at all is a fault we want to see.
[ -z "$out" ] || { echo "$out"; exit 1; }
echo "valide : $1"
