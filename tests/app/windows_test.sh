#!/usr/bin/env bash
# Runs the real program as a user would, on a virtual 1920x1080 display with
# a window manager: both windows appear with their captions and sizes, the
# control window stays above the output and video buffer windows at a fixed
# size, neither of them covers the tag labels of the stored track, the
# output window fills the screen and its pixels change from frame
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

# The labels stay for a minute instead of 10 s: a slow build on a busy
# machine may take seconds to slide them in. Everything else is the default.
printf 'tag_delay_ms = 60000\n' >"$work/long-tags.ini"
QT_QPA_PLATFORM=xcb "$program" --preset "$work/long-tags.ini" >"$work/log" 2>&1 &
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

# The stored track's tag labels rest at 12,30 and 12,80 in the output
# window: black boxes with the text inside. Each is found on the screen
# (its top row and left column black from its corner on) and must lie
# clear of the control window's frame and of the video buffer window.
pixels() {  # pixels WxH+X+Y: one "x y #rrggbb" line per pixel
  import -window root -crop "$1" +repage -depth 8 txt:- 2>/dev/null |
    sed -n 's/^\([0-9]*\),\([0-9]*\):.*\(#[0-9A-F]\{6\}\).*/\1 \2 \3/p'
}
black_run() {  # black_run WxH+X+Y: how many pixels from the first are black
  pixels "$1" | awk '$3 != "#000000" { print n; found = 1; exit } { n++ } END { if (!found) print n }'
}
label_box() {  # label_box TOP: "left top right bottom" of the label at 12,TOP
  local w h
  w=$(black_run "1000x1+12+$1")
  h=$(black_run "1x60+12+$1")
  [ "${w:-0}" -ge 40 ] && [ "${h:-0}" -ge 20 ] && echo "12 $1 $((12 + w)) $(($1 + h))"
}
frame_box() {  # frame_box WINDOW: "left top right bottom" with the frame
  local x y w h l r t b
  eval "$(xdotool getwindowgeometry --shell "$1")"
  x=$X y=$Y w=$WIDTH h=$HEIGHT
  read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ,)
  echo "$((x - ${l:-0})) $((y - ${t:-0})) $((x + w + ${r:-0})) $((y + h + ${b:-0}))"
}
apart() {  # apart "l t r b" "l t r b": true when the boxes do not meet
  local a b
  read -r -a a <<<"$1"
  read -r -a b <<<"$2"
  [ "${a[2]}" -le "${b[0]}" ] || [ "${b[2]}" -le "${a[0]}" ] ||
    [ "${a[3]}" -le "${b[1]}" ] || [ "${b[3]}" -le "${a[1]}" ]
}
wait_for '[ -n "$(label_box 30)" ] && [ -n "$(label_box 80)" ]' 60 ||
  fail "the tag labels are not seen at the top left of the output window"
for box in "$(label_box 30)" "$(label_box 80)"; do
  for window in "$control" "$buffer"; do
    apart "$box" "$(frame_box "$window")" ||
      fail "window $window ($(frame_box "$window")) covers the label at $box"
  done
done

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

# The middle of the screen, clear of the control window (bottom right), the
# labels (top left) and the video buffer window (bottom left).
shot() { import -window root -crop 600x250+450+150 "$1"; }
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
xdotool mousemove 800 600 click --repeat 2 --delay 60 1
wait_for '[ "$(size "$output")" = "300x300" ]' || fail "double click gave $(size "$output")"
xdotool mousemove --window "$output" 150 150 click --repeat 2 --delay 60 1
wait_for '[ "$(size "$output")" = "1920x1080" ]' || fail "second double click gave $(size "$output")"

kill -TERM "$pid"
wait "$pid"
code=$?
pid=
[ "$code" -eq 0 ] || fail "SIGTERM gave exit code $code: $(cat "$work/log")"
echo "ok"
