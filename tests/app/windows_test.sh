#!/usr/bin/env bash
# Runs the real program as a user would, on a virtual 1920x1080 display with
# a window manager: both windows appear with their captions and sizes, the
# control window stays above the output and video buffer windows at a fixed
# size, the output window fills the screen and its pixels change from frame
# to frame once "картинка" is chosen, a double click toggles its size, the '1' key
# toggles the control window's opacity, and SIGTERM ends the program with
# exit code 0. Skipped (exit 77) where Xvfb, openbox, xdotool or
# ImageMagick is missing. Every wait is for a condition, with a ceiling
# generous enough for a sanitized build on a busy machine.
# Usage: windows_test.sh <path to flickerbox>
set -u
program=$1
for tool in Xvfb openbox xdotool xprop import compare; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/../../scripts/lib/xserver.sh"
wait_for() { fb_wait_for "$@"; }

pid=
work=$(mktemp -d "${TMPDIR:-/tmp}/windows.XXXXXX")
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  fb_stop_desktop
  rm -rf "$work"
}
trap cleanup EXIT
fb_start_desktop 1920x1080x24 "$work" || fail "no X server with openbox"

QT_QPA_PLATFORM=xcb "$program" >"$work/log" 2>&1 &
pid=$!

find_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
wait_for '[ -n "$(find_window "Окно контроля и отладки")" ] && [ -n "$(find_window Flickerbox)" ]' 90 ||
  fail "the windows did not appear: $(cat "$work/log")"
control=$(find_window "Окно контроля и отладки")
output=$(find_window Flickerbox)

size() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p'; }
[ "$(size "$control")" = "821x616" ] || fail "control window is $(size "$control")"
wait_for '[ "$(size "$output")" = "1920x1080" ]' || fail "output window is $(size "$output")"

# The control window floats above the output window from the start, and
# above the video buffer window once the clip shows (about two seconds in),
# without anybody raising it; it has a fixed size: no maximise, no resize.
stacking() { xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,/ /g'; }
above() {  # true when window $1 is stacked above window $2 (bottom first)
  local pos=0 a=-1 b=-1 id
  for id in $(stacking); do
    [ $((id)) -eq $(($1)) ] && a=$pos
    [ $((id)) -eq $(($2)) ] && b=$pos
    pos=$((pos + 1))
  done
  [ "$b" -ge 0 ] && [ "$a" -gt "$b" ]
}
wait_for 'above "$control" "$output"' 5 || fail "the output window covers the control window"
wait_for '[ -n "$(find_window "видео буфер")" ]' 20 || fail "the video buffer window did not appear"
buffer=$(find_window "видео буфер")
sleep 0.5
above "$control" "$buffer" || fail "the video buffer window covers the control window"
above "$control" "$output" || fail "the output window covers the control window"
actions=$(xprop -id "$control" _NET_WM_ALLOWED_ACTIONS)
case "$actions" in
  *MAXIMIZE* | *RESIZE*) fail "the control window can be maximised or resized: $actions" ;;
esac
case "$actions" in
  *MINIMIZE*CLOSE* | *CLOSE*MINIMIZE*) ;;
  *) fail "the control window lost its minimise or close box: $actions" ;;
esac

# Raise the control window, switch the two moving pictures off (they are
# most of a frame's work, which a debug build on a busy machine does slower
# than the frames come, and the program then answers the mouse and the keys
# late) and click "картинка" (panel at 575, 345; the button at 10, 10 in it).
xdotool windowactivate --sync "$control" 2>/dev/null || xdotool windowraise "$control"
sleep 0.3
xdotool mousemove --window "$control" 488 440 click 1
xdotool mousemove --window "$control" 600 365 click 1
sleep 1
above "$control" "$output" || fail "choosing картинка buried the control window"

# The right part of the screen, clear of the control window.
shot() { import -window root -crop 600x500+1200+400 "$1"; }
# A sanitized build on a busy machine makes its frames slowly: look again
# for a few seconds before calling the window still.
shot "$work/a.png"
for _ in $(seq 1 60); do
  sleep 0.5
  shot "$work/b.png"
  changed=$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1)
  [ "${changed%%.*}" -gt 1000 ] 2>/dev/null && break
done
[ "${changed%%.*}" -gt 1000 ] 2>/dev/null || fail "the output window did not change ($changed pixels)"
lit=$(convert "$work/b.png" -threshold 1% -format '%[fx:mean]' info:)
awk -v m="$lit" 'BEGIN { exit !(m > 0.2) }' || fail "the output window is mostly black ($lit)"

# The '1' key, held with the control window active: the first flip leaves it
# opaque (255), the second makes it transparent (0), the next opaque again.
# Flips come about 100 ms after a once-a-second look at the key, later while
# frames keep the program busy, so each hold lasts until the change shows and
# the opacity must then settle before the next one.
opacity() { xprop -id "$control" _NET_WM_WINDOW_OPACITY 2>/dev/null | sed -n 's/.* = //p'; }
settle() {  # waits until the opacity has not changed for 3 s
  local last now since=$SECONDS deadline=$((SECONDS + 60))
  last=$(opacity)
  while [ $((SECONDS - since)) -lt 3 ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the opacity keeps changing after '1' was released"
    sleep 0.25
    now=$(opacity)
    [ "$now" = "$last" ] || { last=$now; since=$SECONDS; }
  done
}
xdotool windowactivate --sync "$control" 2>/dev/null || xdotool windowraise "$control"
xdotool keydown 1
wait_for '[ "$(opacity)" = "0" ]' 60 || { xdotool keyup 1; fail "'1' did not make it transparent"; }
xdotool keyup 1
settle
settled=$(opacity)
xdotool keydown 1
wait_for '[ "$(opacity)" != "$settled" ]' 60 || { xdotool keyup 1; fail "'1' did not flip it again"; }
xdotool keyup 1

# A double click on the output window: 300 x 300, and back. (Last: a press
# on that window starts a window-manager move, which may keep the keyboard
# until the next click when the press is as short as xdotool's.)
xdotool mousemove 1500 900 click --repeat 2 --delay 60 1
wait_for '[ "$(size "$output")" = "300x300" ]' || fail "double click gave $(size "$output")"
xdotool mousemove --window "$output" 150 150 click --repeat 2 --delay 60 1
wait_for '[ "$(size "$output")" = "1920x1080" ]' || fail "second double click gave $(size "$output")"

kill -TERM "$pid"
wait "$pid"
code=$?
pid=
[ "$code" -eq 0 ] || fail "SIGTERM gave exit code $code: $(cat "$work/log")"
echo "ok"
