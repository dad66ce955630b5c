#!/usr/bin/env bash
# Runs the real program offscreen as the shell and the system treat it:
# - without a display, or with one that refuses the connection: one clear
#   line, exit status 1;
# - with too few open files allowed: it raises its own soft limit, and
#   refuses with one line when the hard limit is too low;
# - SIGTERM, SIGHUP, stderr into a closed pipe and two signals at once
#   while recording end it the way an accepted close of the control window
#   does: exit status 0, no temporary file left, the recording plays;
# - a signal it was started with ignored stays ignored: SIGINT in a
#   script's background job, SIGHUP under nohup;
# - a headless run cut short by SIGTERM says so and answers 128 + 15.
# Waits are for conditions with generous ceilings; times are printed, not
# asserted.
# Usage: program_test.sh <path to flickerbox>
set -u
program=$1
fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/../../scripts/lib/headless.sh"
. "$(dirname "$0")/../../scripts/lib/xserver.sh"
wait_for() { fb_wait_for "$1" "${2:-60}"; }
work=$(mktemp -d "${TMPDIR:-/tmp}/program.XXXXXX")
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"
leftovers() { find "$TMPDIR" -mindepth 1 -maxdepth 1 -name 'tmp*' | head -5; }
# The program has written the stored track and clip to temporary files.
running() { [ "$(find "$TMPDIR" -mindepth 1 -maxdepth 1 -name 'tmp*' | wc -l)" -ge 2 ]; }
ended() { ! kill -0 "$pid" 2>/dev/null || [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" = Z ]; }
# Waits for the end of the program started as $pid; answers its status.
status_at_end() {
  wait_for ended 60 || fail "$1: still running 60 s later"
  wait "$pid"
  local code=$?
  pid=
  return $code
}
one_line() {  # $1 what, $2 output, $3 a word it must hold
  [ "$(printf '%s\n' "$2" | wc -l)" -eq 1 ] || fail "$1: expected one line, got: $2"
  printf '%s' "$2" | grep -q "$3" || fail "$1: the line does not mention $3: $2"
}

# No display, and displays that refuse: one line, status 1.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" 2>&1)
[ $? -eq 1 ] || fail "no display: status is not 1"
one_line "no display" "$out" display
out=$(env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=flickerbox-none "$program" 2>&1)
[ $? -eq 1 ] || fail "a Wayland socket that is not there: status is not 1: $out"
one_line "refused display" "$out" display
if command -v Xvfb >/dev/null; then
  # An X server that wants a cookie the program does not have.
  printf 'add :0 . %s\n' "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')" |
    xauth -f "$work/auth" -q 2>/dev/null
  exec 3>"$work/display"
  Xvfb -displayfd 3 -auth "$work/auth" -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb=$!
  exec 3>&-
  wait_for '[ -s "$work/display" ]' 30 || fail "Xvfb did not start"
  out=$(env XAUTHORITY="$work/none" DISPLAY=":$(head -1 "$work/display")" QT_QPA_PLATFORM=xcb \
    "$program" 2>&1)
  code=$?
  kill "$xvfb"
  [ "$code" -eq 1 ] || fail "a display without access: status $code: $out"
  one_line "display without access" "$out" display
fi
[ -z "$(leftovers)" ] || fail "a refused start left $(leftovers)"

# Open files: a low soft limit is raised; a low hard limit is refused.
out=$(ulimit -n 12; QT_QPA_PLATFORM=offscreen "$program" 2>&1)
[ $? -eq 1 ] || fail "12 open files: status is not 1: $out"
one_line "12 open files" "$out" "open files"
(ulimit -Sn 14; exec env QT_QPA_PLATFORM=offscreen "$program") >"$work/log" 2>&1 &
pid=$!
wait_for running || fail "soft limit 14: the program did not start: $(cat "$work/log")"
kill -TERM "$pid"
status_at_end "soft limit 14" || fail "soft limit 14: status $?: $(cat "$work/log")"

# SIGTERM and SIGHUP (a closed terminal) end it the orderly way.
for signal in TERM HUP; do
  QT_QPA_PLATFORM=offscreen "$program" >"$work/log" 2>&1 &
  pid=$!
  wait_for running || fail "the program did not start: $(cat "$work/log")"
  kill -s "$signal" "$pid"
  status_at_end "SIG$signal" || fail "SIG$signal gave status $?: $(cat "$work/log")"
  [ -z "$(leftovers)" ] || fail "SIG$signal left $(leftovers)"
  echo "SIG$signal: status 0, nothing left"
done

# A signal the program was started with ignored stays ignored, and the
# others still end it: SIGINT in a script's background job (as this one
# is: the shell ignores SIGINT there), SIGHUP under nohup.
QT_QPA_PLATFORM=offscreen "$program" >"$work/log" 2>&1 &
pid=$!
wait_for running || fail "background job: the program did not start: $(cat "$work/log")"
wait_for 'fb_signal_bit "$pid" SigCgt 15' || fail "background job: SIGTERM is not caught"
fb_signal_bit "$pid" SigIgn 2 || fail "background job: SIGINT was armed again"
kill -INT "$pid"
kill -TERM "$pid"
status_at_end "background job" || fail "background job: SIGTERM gave status $?: $(cat "$work/log")"
echo "background job: SIGINT stayed ignored, SIGTERM ended it with status 0"
# Headless under nohup: frames are still made after the hang-up.
count_frames() { find "$work/nohup" -name 'frame-*.png' 2>/dev/null | wc -l; }
nohup "$program" --headless --frames 1000000 --dump "$work/nohup" >"$work/log" 2>&1 &
pid=$!
wait_for '[ "$(count_frames)" -ge 1 ]' || fail "nohup: no frame was made: $(cat "$work/log")"
fb_signal_bit "$pid" SigIgn 1 || fail "nohup: SIGHUP was armed again"
kill -HUP "$pid"
hup_at=$(count_frames)
wait_for '[ "$(count_frames)" -ge $((hup_at + 20)) ] || ended' 120
ended && fail "nohup: SIGHUP ended the run: $(cat "$work/log")"
kill -TERM "$pid"
status_at_end "nohup"
code=$?
[ "$code" -eq 143 ] || fail "nohup: SIGTERM gave status $code: $(cat "$work/log")"
grep -q "stopped by SIGTERM" "$work/log" || fail "nohup: $(cat "$work/log")"
echo "nohup: $hup_at frames at SIGHUP, $(count_frames) at SIGTERM, status 143"

# stderr into a pipe whose reader is gone, then two signals at once while
# recording: the end's line goes nowhere, the recording is finished. SIGINT
# is given its default action back, as in a terminal's foreground job.
mkfifo "$work/pipe"
( exec 3<"$work/pipe"; exec 3<&- ) &
QT_QPA_PLATFORM=offscreen env --default-signal=INT "$program" --record "$work/show.mkv" \
  >"$work/pipe" 2>&1 &
pid=$!
wait_for running || fail "recording: the program did not start"
sleep 1
kill -INT "$pid"; kill -TERM "$pid"
status_at_end "two signals" || fail "two signals at once while recording: status $?"
[ -z "$(leftovers)" ] || fail "two signals at once left $(leftovers)"
if command -v ffprobe >/dev/null; then
  frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
    -of csv=p=0 "$work/show.mkv")
  [ "${frames:-0}" -gt 0 ] 2>/dev/null || fail "the recording does not play: '$frames'"
  echo "two signals at once while recording: status 0, $frames frames recorded"
fi

# A headless run cut short, once its frames are being made.
"$program" --headless --frames 1000000 --dump "$work/frames" >"$work/log" 2>&1 &
pid=$!
wait_for '[ -e "$work/frames/frame-00001.png" ]' || fail "headless: no frame was made"
kill -TERM "$pid"
status_at_end "headless"
code=$?
[ "$code" -eq 143 ] || fail "headless run cut short: status $code: $(cat "$work/log")"
grep -q "stopped by SIGTERM after [0-9]* of 1000000 frames" "$work/log" ||
  fail "headless run cut short: $(cat "$work/log")"
echo "ok"
