#!/bin/sh
# Installs the built game into a temporary DESTDIR as `make install` does, checks what a
# desktop needs (the entry, the icons), and runs the installed binary headless once from
# another folder: it must find its assets relative to itself.
# usage: install_test.sh BUILD_DIR
set -eu
build=$1
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
DESTDIR="$dest" cmake --install "$build" --prefix /usr/local >/dev/null
root="$dest/usr/local"

fail() { echo "install test: $*" >&2; exit 1; }
[ -x "$root/bin/dolve" ] || fail "no binary in bin/"
entry="$root/share/applications/dolve.desktop"
[ -f "$entry" ] || fail "no desktop entry"
desktop-file-validate "$entry" || fail "desktop-file-validate refused the entry"
for size in 16 24 32 48 64 128 256 512; do
  [ -s "$root/share/icons/hicolor/${size}x${size}/apps/dolve.png" ] || fail "no ${size}x${size} icon"
done
[ -s "$root/share/icons/hicolor/scalable/apps/dolve.svg" ] || fail "no scalable icon"
[ -s "$root/share/dolve/assets/block_red.png" ] || fail "no pictures"

# From an unrelated folder, as a menu entry starts it.
cd "$dest"
printf 'wait 1000\nshot %s\n' "$dest/board.png" |
  "$root/bin/dolve" --headless --script - --scene dolve --data-dir "$dest/data" 2>"$dest/err" ||
  { cat "$dest/err" >&2; fail "the installed game did not run"; }
[ ! -s "$dest/err" ] || { cat "$dest/err" >&2; fail "the installed game complained"; }
[ -s "$dest/board.png" ] || fail "no screenshot"
"$root/bin/dolve" --version | grep -q '^dolve [0-9]' || fail "no version"
echo "install test: ok"
