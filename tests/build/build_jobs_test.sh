#!/bin/sh
# The compilers `make` runs at once follow the free memory as well as the cores: a table of
# machines (the jobs asked for, /proc/meminfo as it reads) and the -j each build line must get.
# usage: build_jobs_test.sh SOURCE_DIR
set -eu
src=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0

# name | JOBS | meminfo lines (";" between lines) | expected -j
while IFS='|' read -r name jobs lines expected; do
  printf '%s\n' "$lines" | tr ';' '\n' > "$dir/meminfo"
  for target in build build-asan web-assets; do
    out=$(make -n -C "$src" --no-print-directory "$target" JOBS="$jobs" MEMINFO="$dir/meminfo" 2>&1 || true)
    got=$(printf '%s\n' "$out" | sed -n 's/.*cmake --build --preset [a-z]* -j \([0-9]*\).*/\1/p' | head -n 1)
    if [ "$got" != "$expected" ]; then
      echo "$name, make $target: -j '$got' instead of $expected" >&2
      failed=1
    fi
  done
done <<'CASES'
plenty of memory: the cores decide|15|MemTotal: 24000000 kB;MemFree: 17000000 kB;MemAvailable: 22000000 kB|15
four gigabytes free: five compilers|15|MemTotal: 24000000 kB;MemFree: 1000000 kB;MemAvailable: 4194304 kB|5
half a gigabyte free: one all the same|8|MemTotal: 24000000 kB;MemFree: 400000 kB;MemAvailable: 512000 kB|1
a small machine with room: its three cores|3|MemTotal: 99000000 kB;MemAvailable: 90000000 kB|3
no MemAvailable line: free plus the caches|15|MemTotal: 24000000 kB;MemFree: 1000000 kB;Buffers: 200000 kB;Cached: 1257600 kB|3
an unreadable meminfo: the cores|6||6
CASES
exit $failed
