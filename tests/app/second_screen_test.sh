#!/usr/bin/env bash
# --screen 1 on an X server with two X screens (Xvfb's -screen 0 and
# -screen 1, each with a root of its own): the output window is made on the
# second screen and shows there, maximised to that screen's size, while the
# control window stays on the first. Skipped (exit 77) where Xvfb, openbox,
# xwininfo or xdotool is missing. Every wait is for a condition, with a generous
# ceiling.
# Usage: second_screen_test.sh <path to flickerbox>
set -u
program=$1
for tool in Xvfb openbox xwininfo xprop xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/../../scripts/lib/xserver.sh"
wait_for() { fb_wait_for "$@"; }

fb_test_desktop "1920x1080x24 1280x720x24" || fail "no X server with openbox"
display=$DISPLAY

listed=$(QT_QPA_PLATFORM=xcb "$program" --list-screens 2>/dev/null)
printf '%s\n' "$listed" | grep -q '^1 .*1280x720' || fail "--list-screens: $listed"

QT_QPA_PLATFORM=xcb "$program" --screen 1 >"$work/log" 2>&1 &
pid=$!

# The viewable window named Flickerbox among the children of screen $1's
# root, as "WIDTHxHEIGHT".
shown_on() {
  local id
  for id in $(xwininfo -display "$display.$1" -root -children 2>/dev/null |
    sed -n 's/^ *\(0x[0-9a-f]*\) "Flickerbox".*/\1/p'); do
    xwininfo -display "$display.$1" -id "$id" 2>/dev/null | grep -q 'IsViewable' || continue
    xwininfo -display "$display.$1" -id "$id" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'
    return 0
  done
  return 1
}
control_on_first() {
  local id
  id=$(xdotool search --onlyvisible --name "^Окно контроля и отладки\$" 2>/dev/null | head -1)
  [ -n "$id" ] && xdotool getwindowgeometry "$id" | grep -q 'screen: 0'
}
wait_for 'control_on_first' 90 || fail "the control window did not appear: $(cat "$work/log")"
wait_for '[ "$(shown_on 1)" = "1280x720" ]' 60 ||
  fail "the output window is not shown on screen 1 (there: '$(shown_on 1)'): $(cat "$work/log")"
[ -z "$(shown_on 0)" ] || fail "an output window shows on screen 0 too"

fb_end_program || fail "SIGTERM ended the program with $?"
echo "ok: the output window shows on the second X screen"
