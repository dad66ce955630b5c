#!/usr/bin/env bash
# The program ends when asked, whatever it is doing, on a virtual display
# with a window manager: a termination signal while the start-up box is open
# ("Error BASS initialization", no usable audio), SIGTERM and SIGINT alike,
# and while a frame of a hundred million tiles with moving pictures 16000
# wide is being made. Each time: exit status 0, no temporary file left, and
# the time the end took printed (measured, never asserted: waits here are
# for conditions, with generous ceilings). Skipped (exit 77) where Xvfb,
# openbox or xdotool is missing.
# Usage: ending_test.sh <path to flickerbox>
set -u
program=$1
for tool in Xvfb openbox xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/../../scripts/lib/xserver.sh"
wait_for() { fb_wait_for "$1" "${2:-60}"; }
now_ms() { date +%s%3N; }

pid=
work=$(mktemp -d "${TMPDIR:-/tmp}/ending.XXXXXX")
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  fb_stop_desktop
  rm -rf "$work"
}
trap cleanup EXIT
fb_start_desktop 1920x1080x24 "$work" || fail "no X server with openbox"

find_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
leftovers() { find "$TMPDIR" -mindepth 1 -maxdepth 1 -name 'tmp*' | head -5; }

# Sends signal $1 to the program and expects an orderly end.
end_with() {
  local sent code
  sent=$(now_ms)
  kill -s "$1" "$pid"
  wait_for '! kill -0 "$pid" 2>/dev/null || [ "$(awk "{print \$3}" /proc/$pid/stat 2>/dev/null)" = Z ]' 60 ||
    fail "$2: still running 60 s after SIG$1: $(tail -3 "$work/log")"
  wait "$pid"
  code=$?
  pid=
  [ "$code" -eq 0 ] || fail "$2: SIG$1 gave status $code: $(tail -3 "$work/log")"
  [ -z "$(leftovers)" ] || fail "$2: temporary files left: $(leftovers)"
  echo "$2: SIG$1 ended the program in $(($(now_ms) - sent)) ms, status 0, nothing left"
}

export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"

# 1. The start-up box of a program without usable audio. SIGINT has its
# default action, as in a terminal's foreground job (a background job of
# this script starts with it ignored, and the program keeps that).
for signal in TERM INT; do
  SDL_AUDIODRIVER=bogus QT_QPA_PLATFORM=xcb env --default-signal=INT "$program" >"$work/log" 2>&1 &
  pid=$!
  wait_for '[ -n "$(find_window Error)" ]' || fail "no start-up box: $(cat "$work/log")"
  end_with "$signal" "start-up box open"
done

# 2. A frame of 10^8 tiles and moving pictures 16000 wide, typed into the
# boxes as a person would (the boxes may refuse part of it).
QT_QPA_PLATFORM=xcb "$program" >"$work/log" 2>&1 &
pid=$!
wait_for '[ -n "$(find_window "Окно контроля и отладки")" ]' || fail "no control window: $(cat "$work/log")"
control=$(find_window "Окно контроля и отладки")
type_into() {  # x y text: the box at x, y of the control window gets text
  xdotool windowactivate --sync "$control" 2>/dev/null || xdotool windowraise "$control"
  xdotool mousemove --window "$control" "$1" "$2" click 1
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 "$3"
}
type_into 620 467 16000     # moving pictures' width
type_into 770 142 100000000 # intensity
sleep 2
end_with TERM "huge frame"
echo "ok"
