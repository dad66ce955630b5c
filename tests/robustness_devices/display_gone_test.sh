#!/usr/bin/env bash
# The X server goes away under the running program: it must end within a
# few seconds with one line on stderr about the display and exit status 1,
# and leave no temporary file behind. Skipped (exit 77) without Xvfb.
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

# Xvfb picks a free display number and writes it once it listens.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xpid=$!
exec 3>&-
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -1 "$work/display")"

QT_QPA_PLATFORM=xcb "$program" >"$work/out" 2>"$work/err" &
pid=$!
# Running: the clip and the track have been written to temporary files.
for _ in $(seq 1 150); do
  [ "$(find "$tmp" -maxdepth 1 -name 'tmp*' | wc -l)" -ge 2 ] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended early: $(cat "$work/err")"
  sleep 0.1
done
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the program ended early: $(cat "$work/err")"

kill -KILL "$xpid"
wait "$xpid" 2>/dev/null
xpid=
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" = Z ] && break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && [ "$(awk '{print $3}' "/proc/$pid/stat")" != Z ] &&
  fail "still running 10 s after the display went away"
wait "$pid"
code=$?
pid=
grep -q "Sanitizer" "$work/err" && fail "a sanitizer report: $(cat "$work/err")"
[ "$code" -eq 1 ] || fail "exit status $code: $(cat "$work/err")"
grep -qiE "display|X11" "$work/err" || fail "no line about the display: $(cat "$work/err")"
leftovers=$(find "$tmp" -maxdepth 1 -name 'tmp*' | head -5)
[ -z "$leftovers" ] || fail "temporary files left: $leftovers"
echo "ok: $(grep -iE "display|X11" "$work/err" | head -1)"
