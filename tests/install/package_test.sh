#!/bin/sh
# Makes the Debian package from the build as make dist does, checks its metadata with the
# desktop's own validators, installs it with dpkg into a fresh root whose dpkg database holds
# only the package's dependencies (copied from this machine's, where they are installed for
# real), runs the installed game headless, removes the package and finds nothing left.
# No root needed: dpkg works on the fresh root with --force-not-root.
# usage: package_test.sh BUILD_DIR VERSION
set -eu
build=$1
version=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$tmp"/out/dolve_"$version"_*.deb 2>/dev/null) || fail "no dolve_${version}_*.deb"
ls "$tmp"/out/dolve-dbgsym_"$version"_*.ddeb >/dev/null 2>&1 || fail "no dolve-dbgsym package"

# What the package holds: a stripped binary whose debug information is in the dbgsym package.
dpkg-deb -x "$deb" "$tmp/content"
readelf -S "$tmp/content/usr/bin/dolve" | grep -q '\.debug_info' && fail "the binary is not stripped"
dpkg-deb -x "$tmp"/out/dolve-dbgsym_*.ddeb "$tmp/dbg"
find "$tmp/dbg/usr/lib/debug/.build-id" -name '*.debug' | grep -q . || fail "the dbgsym package holds no .debug file"
for f in usr/share/metainfo/game.dolve.Dolve.metainfo.xml usr/share/applications/dolve.desktop \
         usr/share/man/man6/dolve.6.gz usr/share/icons/hicolor/scalable/apps/dolve.svg \
         usr/share/icons/hicolor/256x256/apps/dolve.png usr/share/dolve/assets/block_red.png; do
  [ -s "$tmp/content/$f" ] || fail "no $f"
done
appstreamcli validate --no-net "$tmp/content/usr/share/metainfo/game.dolve.Dolve.metainfo.xml" >"$tmp/as.log" 2>&1 ||
  { cat "$tmp/as.log" >&2; fail "appstreamcli refused the metainfo"; }
grep -q "<release version=\"$version\" date=\"" "$tmp/content/usr/share/metainfo/game.dolve.Dolve.metainfo.xml" ||
  fail "the metainfo names no release $version"
desktop-file-validate "$tmp/content/usr/share/applications/dolve.desktop" || fail "desktop-file-validate refused the entry"
zcat "$tmp/content/usr/share/man/man6/dolve.6.gz" | grep -qF 'data\-dir' || fail "the man page lacks the options"

# The dependencies are computed from the binary, never an empty list.
depends=$(dpkg-deb -f "$deb" Depends)
echo "$depends" | grep -q 'libsdl2-2.0-0' || fail "the dependencies miss SDL2: $depends"

# The fresh root: an empty dpkg database, then each dependency as this machine has it installed.
root="$tmp/root"
admin="$root/var/lib/dpkg"
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
: >"$admin/status"
: >"$admin/available"
echo "$depends" | tr ',' '\n' | while read -r dep; do
  found=""
  for alt in $(echo "$dep" | tr '|' '\n' | sed 's/(.*)//; s/:any//; s/ //g'); do
    if dpkg-query -s "$alt" 2>/dev/null | grep -q '^Status: install ok installed'; then
      dpkg-query -s "$alt" >>"$admin/status"
      echo >>"$admin/status"
      found=yes
      break
    fi
  done
  [ -n "$found" ] || fail "this machine lacks the dependency $dep"
done
before=$(cd "$root" && find . | sort)

dpkg() { command dpkg --root="$root" --force-not-root --log=/dev/null "$@"; }
dpkg -i "$deb" >"$tmp/dpkg.log" 2>&1 || { cat "$tmp/dpkg.log" >&2; fail "dpkg -i failed"; }

# The installed game: its version, then a headless run from another folder.
"$root/usr/bin/dolve" --version | grep -q "^dolve $version+" || fail "dolve --version does not name $version"
cd "$tmp"
printf 'wait 1000\nshot %s\n' "$tmp/board.png" |
  "$root/usr/bin/dolve" --headless --script - --scene dolve --data-dir "$tmp/data" 2>"$tmp/err" ||
  { cat "$tmp/err" >&2; fail "the installed game did not run"; }
[ ! -s "$tmp/err" ] || { cat "$tmp/err" >&2; fail "the installed game complained"; }
[ -s "$tmp/board.png" ] || fail "no screenshot"

dpkg -r dolve >"$tmp/dpkg.log" 2>&1 || { cat "$tmp/dpkg.log" >&2; fail "dpkg -r failed"; }
dpkg -P dolve >"$tmp/dpkg.log" 2>&1 || { cat "$tmp/dpkg.log" >&2; fail "dpkg -P failed"; }
# Left behind: anything outside the dpkg database that was not there before.
after=$(cd "$root" && find . | sort)
left=$(printf '%s\n' "$after" | grep -v '^\./var/lib/dpkg/' | grep -vxF "$before" || true)
[ -z "$left" ] || fail "removing the package left $left"
echo "package test: ok"
