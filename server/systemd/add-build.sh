#!/bin/sh
# Puts a build of the game (its Debian package, from make dist) into the game server's replayers
# folder beside the builds already there, so that the server takes that build's rounds from its
# next start (systemctl restart dolve-server). Builds still in players' hands stay.
# usage: add-build.sh PACKAGE.deb [REPLAYERS_FOLDER]
#   (the folder: DOLVE_SERVER_DATA/replayers of /etc/dolve/server.env unless given)
set -eu
[ $# -ge 1 ] || { echo "usage: add-build.sh PACKAGE.deb [REPLAYERS_FOLDER]" >&2; exit 2; }
deb=$1
replayers=${2:-}
if [ -z "$replayers" ]; then
  data=$(sed -n 's/^DOLVE_SERVER_DATA=//p' /etc/dolve/server.env)
  [ -n "$data" ] || { echo "add-build: /etc/dolve/server.env names no DOLVE_SERVER_DATA" >&2; exit 2; }
  replayers=$data/replayers
fi
mkdir -p "$replayers"
# Unpacked beside the others and moved into place whole: the server lists a build only once
# its dolve is there.
tmp=$(mktemp -d "$replayers/.unpacking-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp"
build=$("$tmp/usr/bin/dolve" --version | sed -n 's/^dolve \([^ ]*\)$/\1/p')
[ -n "$build" ] || { echo "add-build: $deb holds no game that names its build" >&2; exit 1; }
if [ -e "$replayers/$build" ]; then
  echo "add-build: the server has $build already"
  exit 0
fi
# The installed game finds its assets relative to itself (usr/share/dolve/assets).
ln -s usr/bin/dolve "$tmp/dolve"
chmod 755 "$tmp"
mv "$tmp" "$replayers/$build"
trap - EXIT
echo "add-build: the server takes rounds of $build from its next start"
