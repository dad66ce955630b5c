#!/usr/bin/env bash
# Runs the real program: it must refuse to start without a display (one
# clear line, non-zero exit), and a SIGTERM must end it the way an accepted
# close of the control window does (exit code 0, no temporary file left).
# Usage: program_test.sh <path to flickerbox>
set -u
program=$1
fail() { echo "FAIL: $*"; exit 1; }

out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" 2>&1)
code=$?
[ "$code" -ne 0 ] || fail "started without a display"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "expected one line, got: $out"
printf '%s' "$out" | grep -q "display" || fail "the line does not mention the display: $out"

QT_QPA_PLATFORM=offscreen "$program" &
pid=$!
sleep 3
kill -0 "$pid" 2>/dev/null || fail "the program did not keep running"
kill -TERM "$pid"
wait "$pid"
code=$?
[ "$code" -eq 0 ] || fail "SIGTERM gave exit code $code"
leftovers=$(find "${TMPDIR:-/tmp}" -maxdepth 1 -name 'tmp*' | head -5)
[ -z "$leftovers" ] || fail "temporary files left: $leftovers"
echo "ok"
