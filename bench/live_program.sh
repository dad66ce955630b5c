#!/usr/bin/env bash
# The program as a user starts it, at its defaults (the stored clip behind
# the tiles, the music, the frame timer), on a virtual display of the given
# size with the output window at the screen's size: prints one line
# "cpu_percent=P wall_s=W cpu_s=C" -- the process's CPU time (user and
# system, all its threads) over the wall time of the measurement, as a share
# of one core.
#
# Usage: bench/live_program.sh PROGRAM WIDTHxHEIGHT [SECONDS [SETTLE]]
#   SECONDS  measured (default 60), after SETTLE seconds of start (default 8:
#            the clip and the track have started by then).
# Extra environment: FB_LIVE_PERF=FILE records a perf profile (call graphs)
# of the measured seconds into FILE.
#
# SDL's disk driver stands in for the sound card: the music goes to
# /dev/null and the microphone hears the silence of /dev/zero, so no burst
# makes a frame and the timer alone drives them, as in a quiet room.
set -euo pipefail
program=$(realpath "$1")
size=$2
seconds=${3:-60}
settle=${4:-8}
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=../scripts/lib/xserver.sh
. "$here/scripts/lib/xserver.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/fblive.XXXXXX")
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [ -n "${FB_XVFB_PID:-}" ] && kill "$FB_XVFB_PID" 2>/dev/null && wait "$FB_XVFB_PID" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fb_start_xvfb "${size}x24" "$work"

export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=disk
export SDL_DISKAUDIOFILE=/dev/null SDL_DISKAUDIOFILEIN=/dev/zero
export TMPDIR="$work"
"$program" >"$work/out.log" 2>&1 &
pid=$!
sleep "$settle"
kill -0 "$pid" 2>/dev/null || { echo "the program ended: $(tail -n 3 "$work/out.log")" >&2; exit 1; }

ticks() {  # user + system clock ticks of the whole process
  awk '{ print $14 + $15 }' "/proc/$pid/stat"
}
perf_pid=
if [ -n "${FB_LIVE_PERF:-}" ]; then
  perf record -q ${FB_LIVE_PERF_ARGS:--g} -p "$pid" -o "$FB_LIVE_PERF" -- sleep "$seconds" >/dev/null 2>&1 &
  perf_pid=$!
fi
t0=$(date +%s%N)
c0=$(ticks)
sleep "$seconds"
c1=$(ticks)
t1=$(date +%s%N)
[ -n "$perf_pid" ] && wait "$perf_pid"
hz=$(getconf CLK_TCK)
awk -v c="$((c1 - c0))" -v hz="$hz" -v ns="$((t1 - t0))" 'BEGIN {
  cpu = c / hz; wall = ns / 1e9
  printf "cpu_percent=%.2f wall_s=%.2f cpu_s=%.2f\n", 100 * cpu / wall, wall, cpu
}'
