#!/bin/sh
# How many compilers the build may run at once: no more than the cores (or the JOBS asked
# for), and no more than the free memory holds. One C++ compiler of this project takes up to
# about 700 MB, so on a machine shared with other builds the cores alone would run it out of
# memory and have the compilers killed.
# usage: build_jobs.sh [WANTED [MEMINFO]]   (defaults: the cores, /proc/meminfo)
wanted=${1:-$(nproc 2>/dev/null || echo 2)}
meminfo=${2:-/proc/meminfo}
per_job_kb=819200  # 800 MB: a compiler at its largest, with room for the linker and the rest
free_kb=$(awk '
  $1 == "MemAvailable:" { avail = $2 }
  $1 == "MemFree:" || $1 == "Buffers:" || $1 == "Cached:" { rough += $2 }
  END { if (avail != "") print avail; else if (rough > 0) print rough }' "$meminfo" 2>/dev/null)
jobs=$wanted
if [ -n "$free_kb" ]; then
  fit=$((free_kb / per_job_kb))
  [ "$fit" -lt "$jobs" ] && jobs=$fit
fi
[ "$jobs" -lt 1 ] && jobs=1
echo "$jobs"
