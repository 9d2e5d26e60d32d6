#!/usr/bin/env bash
# Installs what the build needs and is missing: Debian packages, then the fonts from npm.
# Safe to run again; it only installs what is not there yet.
#   scripts/setup.sh           what `make play` and `make test` need
#   scripts/setup.sh web       also emscripten, for `make web`
#   scripts/setup.sh web-test  also emscripten, Chromium and nginx (which serves make web-dist's
#                              folder), for `make web-test`
#   scripts/setup.sh fuzz      also Debian's clang (with libFuzzer), for `make fuzz`
#   scripts/setup.sh bench     also Xvfb and xdotool, for the window part of `make bench`
#   scripts/setup.sh server    also PostgreSQL with PostGIS, the server's npm packages and
#                              systemd (its unit is checked), for `make server`, `make
#                              server-test` and `make server-load`
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  nlohmann-json3-dev libgtest-dev libsqlite3-dev libcurl4-openssl-dev libbenchmark-dev desktop-file-utils
  # The package (make dist): its man page, the check of its software-centre metainfo, and the
  # file type probe CPack splits the debug information by.
  help2man appstream file
  fonts-dejavu-core librsvg2-bin
  nodejs npm
  # The real-window tests: a virtual X server, a window manager, and the X tools that drive
  # and look at the window.
  xvfb openbox xdotool x11-utils x11-apps
)
case "${1:-}" in
  "") ;;
  web) packages+=(emscripten python3 fonttools python3-brotli lame) ;;
  web-test) packages+=(emscripten python3 fonttools python3-brotli lame chromium nginx libnginx-mod-http-brotli-static) ;;
  fuzz) packages+=(clang) ;;
  bench) packages+=(xvfb xauth xdotool) ;;
  server) packages+=(postgresql-15 postgresql-15-postgis-3 python3 openssl systemd redis-server haproxy) ;;
  *) echo "setup: unknown target ${1} (web, web-test, fuzz, bench or server)" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  # npm may come with a Node.js that was installed another way.
  if [ "$p" = npm ] && command -v npm >/dev/null 2>&1; then continue; fi
  if [ "$p" = nodejs ] && command -v node >/dev/null 2>&1; then continue; fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The fonts: pinned by package-lock.json; reinstalled only when the lock file changes.
stamp=node_modules/.dolve-fonts-stamp
if [ ! -f "$stamp" ] || [ package-lock.json -nt "$stamp" ]; then
  echo "setup: installing fonts with npm ci"
  npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
  touch "$stamp"
fi

# The game's server: Parse Server and its packages, pinned by server/package-lock.json.
if [ "${1:-}" = server ]; then
  stamp=server/node_modules/.dolve-server-stamp
  if [ ! -f "$stamp" ] || [ server/package-lock.json -nt "$stamp" ]; then
    echo "setup: installing the server's packages with npm ci"
    (cd server && npm ci --no-audit --no-fund --loglevel=error)
    touch "$stamp"
  fi
  # The replayers read what strangers send: run as root, the server starts them as a user of
  # their own, who owns nothing and logs in nowhere (run by another user, as that user).
  if [ "$(id -u)" -eq 0 ] && ! getent passwd dolve-replay >/dev/null; then
    echo "setup: making the user dolve-replay for the server's replayers"
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin dolve-replay
  fi
fi
