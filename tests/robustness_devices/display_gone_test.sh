#!/usr/bin/env bash
# The X server goes away under the running program: it must end (within a
# few seconds on a quiet machine; the test waits up to a minute) with one
# line on stderr about the display and exit status 1, and leave no
# temporary file behind. The server answers clients before the program
# starts. Skipped (exit 77) without Xvfb.
# Usage: display_gone_test.sh <path to flickerbox>
set -u
program=$1
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }
tmp=${TMPDIR:-/tmp}
work=$(mktemp -d "$tmp/display.XXXXXX")
xpid=
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$xpid" ] && kill -KILL "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

. "$(dirname "$0")/../../scripts/lib/xserver.sh"
fb_start_xvfb 1280x1024x24 "$work" || { xpid=$FB_XVFB_PID; fail "no X server"; }
xpid=$FB_XVFB_PID

QT_QPA_PLATFORM=xcb "$program" >"$work/out" 2>"$work/err" &
pid=$!
# Running: the clip and the track have been written to temporary files.
# (Ceilings here are generous: a sanitized build on a busy machine starts
# slowly; only a program that never gets there fails.)
deadline=$((SECONDS + 90))
until [ "$(find "$tmp" -maxdepth 1 -name 'tmp*' | wc -l)" -ge 2 ]; do
  kill -0 "$pid" 2>/dev/null || fail "the program ended early: $(cat "$work/err")"
  [ "$SECONDS" -lt "$deadline" ] || fail "no temporary files after 90 s: $(cat "$work/err")"
  sleep 0.1
done
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the program ended early: $(cat "$work/err")"

kill -KILL "$xpid"
wait "$xpid" 2>/dev/null
xpid=
deadline=$((SECONDS + 60))
while [ "$SECONDS" -lt "$deadline" ]; do
  kill -0 "$pid" 2>/dev/null || break
  [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" = Z ] && break
  sleep 0.1
done
# Read once: a process that ends between two looks has no state to read.
state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)
[ -n "$state" ] && [ "$state" != Z ] && fail "still running a minute after the display went away"
wait "$pid"
code=$?
pid=
grep -q "Sanitizer" "$work/err" && fail "a sanitizer report: $(cat "$work/err")"
[ "$code" -eq 1 ] || fail "exit status $code: $(cat "$work/err")"
grep -qiE "display|X11" "$work/err" || fail "no line about the display: $(cat "$work/err")"
leftovers=$(find "$tmp" -maxdepth 1 -name 'tmp*' | head -5)
[ -z "$leftovers" ] || fail "temporary files left: $leftovers"
echo "ok: $(grep -iE "display|X11" "$work/err" | head -1)"
