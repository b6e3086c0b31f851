#!/usr/bin/env bash
# Installs the build tree into a temporary prefix (with a blank in its name, to exercise the
# quoting of Exec) and a temporary HOME, then checks the folder and the user's entry.
set -euo pipefail
build=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
prefix="$work/opt/jeu de la vie"
export HOME="$work/home"
unset XDG_DATA_HOME
mkdir -p "$HOME"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
fail() { echo "ÉCHEC : $*"; cat "$work/install.log"; exit 1; }
[ -x "$prefix/jeudelavie" ] || fail "programme absent de $prefix"
if grep -q 'jeudelavie-cli' "$build/desktop/cmake_install.cmake"; then
  [ -x "$prefix/jeudelavie-cli" ] || fail "jeudelavie-cli absent de $prefix"
fi
entry="$HOME/.local/share/applications/jeudelavie.desktop"
[ -f "$entry" ] || fail "entrée de bureau absente : $entry"
grep -qxF "Exec=\"$prefix/jeudelavie\"" "$entry" || fail "Exec ne désigne pas $prefix/jeudelavie"
"$(dirname "$0")/validate-entry.sh" "$entry"
if [ -d "$prefix/icons" ]; then
  for size in 16 32 48 64 128 256; do
    icon="$HOME/.local/share/icons/hicolor/${size}x${size}/apps/jeudelavie.png"
    [ -f "$icon" ] || fail "icône absente : $icon"
  done
fi
# XDG_DATA_HOME wins over HOME.
export XDG_DATA_HOME="$work/data"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
[ -f "$XDG_DATA_HOME/applications/jeudelavie.desktop" ] || fail "XDG_DATA_HOME ignoré"
# A system folder is refused before anything is copied.
if cmake --install "$build" --prefix /usr/local >"$work/refused.log" 2>&1; then
  fail "/usr/local accepté"
fi
grep -q "Dossier d'installation refusé" "$work/refused.log" || { cat "$work/refused.log"; exit 1; }
echo "installation vérifiée dans $prefix"
