#!/bin/sh
# Makes each test's own home, configuration, data, cache and runtime folders afresh, the runtime
# folder private as the XDG rules want it (Qt warns otherwise).
# Usage: test-homes.sh ROOT LIST   (LIST: one test name a line; ROOT is emptied first)
set -eu
root=$1
list=$2
# ROOT is removed whole: never anything but the build tree's own folder of homes.
case "$root" in
  */test-homes) ;;
  *) echo "test-homes.sh: refusing to empty $root" >&2; exit 1 ;;
esac
rm -rf "$root"
while IFS= read -r name; do
  [ -n "$name" ] || continue
  for folder in home config data cache runtime; do
    mkdir -p "$root/$name/$folder"
  done
  chmod 700 "$root/$name/runtime"
done <"$list"
