#!/bin/sh
# The sanitizer build's game in a real window (a private Xvfb), asked to quit as a desktop does
# (SIGTERM becomes SDL's quit): it must exit 0, so the leaks LeakSanitizer finds in the system's
# libraries (D-Bus, reached through SDL) are suppressed, and nothing of ours leaks.
#   window_quit_test.sh DOLVE_BINARY WORK_DIR
set -u
game=$1
work=$(mktemp -d "${2:-/tmp}/dolve-window-quit-XXXXXX")
xvfb_pid=""
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
command -v Xvfb >/dev/null || { echo "no Xvfb: scripts/setup.sh installs it"; exit 1; }

# A display number of its own, told by Xvfb itself.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
read -r display <"$work/display" || { echo "Xvfb did not start"; exit 1; }

DISPLAY=":$display" SDL_AUDIODRIVER=dummy ASAN_OPTIONS="detect_leaks=1" \
  "$game" --data-dir "$work/data" 2>"$work/stderr.txt" &
game_pid=$!
# The window is up once the start-up has saved the records.
i=0
while [ ! -s "$work/data/records.json" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done
sleep 1
kill -TERM "$game_pid"
i=0
while kill -0 "$game_pid" 2>/dev/null && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done
wait "$game_pid"
code=$?
game_pid=""
cat "$work/stderr.txt"
if [ "$code" -ne 0 ]; then
  echo "the window run exited $code"
  exit 1
fi
grep -q "LeakSanitizer" "$work/stderr.txt" && { echo "LeakSanitizer reported a leak"; exit 1; }
echo "the window run quit cleanly"
