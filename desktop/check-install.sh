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
grep -qxF "Exec=\"$prefix/jeudelavie\" %f" "$entry" || fail "Exec ne désigne pas $prefix/jeudelavie %f"
"$(dirname "$0")/validate-entry.sh" "$entry"
if [ -d "$prefix/icons" ]; then
  for size in 16 32 48 64 128 256; do
    icon="$HOME/.local/share/icons/hicolor/${size}x${size}/apps/jeudelavie.png"
    [ -f "$icon" ] || fail "icône absente : $icon"
  done
fi
# Each ending has its type in the user's MIME database and the program as its default, as a
# file manager sees them (through GIO, which weighs the globs as the database says).
[ -f "$HOME/.local/share/mime/packages/jeudelavie-mime.xml" ] || fail "types MIME non installés"
if command -v xdg-mime >/dev/null && command -v gio >/dev/null; then
  samples="$work/samples"
  mkdir -p "$samples"
  printf 'x = 3, y = 1\n3o!\n' >"$samples/gun.rle"
  printf '!Name: x\n.O.\n' >"$samples/gun.cells"
  printf '#Life 1.06\n0 0\n' >"$samples/gun.lif"
  printf '#Life 1.05\n*\n' >"$samples/gun.life"
  printf '[M2] (x)\n' >"$samples/gun.mc"
  printf 'Kotrab\0\2' >"$samples/gun.kox"
  for pair in rle:application/x-life-rle cells:application/x-life-cells lif:application/x-life-lif \
      life:application/x-life-lif mc:application/x-life-macrocell kox:application/x-jeudelavie-kox; do
    ending=${pair%%:*} type=${pair#*:}
    got=$(XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$samples/gun.$ending")
    [ "$got" = "$type" ] || fail "gun.$ending : type $got, attendu $type"
    default=$(XDG_CURRENT_DESKTOP=GNOME xdg-mime query default "$type")
    [ "$default" = "jeudelavie.desktop" ] || fail "$type : ouvert par « $default »"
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
