#!/usr/bin/env bash
# The control window keeps the keyboard while the program shows and hides
# its other windows by itself: at the start (the output window, then the
# video buffer window with the clip), after "картинка" (the buffer window
# goes), after "видео" (it comes back about two seconds later) and after a
# preset that chooses the picture. Each time Ctrl+S opens the preset's save
# dialog at once, with no click to bring the focus back. Skipped (exit 77)
# where Xvfb, openbox or xdotool is missing. Every wait is for a condition,
# with a generous ceiling.
# Usage: focus_test.sh <path to flickerbox> [folder for screenshots]
set -u
program=$1
shots=${2:-}
for tool in Xvfb openbox xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/../../scripts/lib/xserver.sh"
wait_for() { fb_wait_for "$@"; }

fb_test_desktop 1920x1080x24 || fail "no X server with openbox"

printf 'source = picture\n' >"$work/picture.ini"
QT_QPA_PLATFORM=xcb "$program" >"$work/log" 2>&1 &
pid=$!

find_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
active() { xdotool getactivewindow 2>/dev/null; }
shot() { [ -n "$shots" ] && command -v import >/dev/null && import -window root "$shots/$1.png"; }
wait_for '[ -n "$(find_window "Окно контроля и отладки")" ] && [ -n "$(find_window Flickerbox)" ]' 90 ||
  fail "the windows did not appear: $(cat "$work/log")"
control=$(find_window "Окно контроля и отладки")
wait_for '[ -n "$(find_window "видео буфер")" ]' 30 || fail "the video buffer window did not appear"
sleep 1
[ "$(active)" = "$control" ] || fail "at the start the active window is $(active), not the control window"

# Ctrl+S with no click first: its dialog comes, and Escape closes it.
save_dialog_opens() {  # $1: what was just done
  xdotool key --clearmodifiers ctrl+s
  wait_for '[ -n "$(find_window "сохранение пресета")" ]' 20 ||
    fail "after $1 Ctrl+S opened no dialog (the active window is $(active))"
  shot "save-after-$2"
  xdotool key Escape
  wait_for '[ -z "$(find_window "сохранение пресета")" ]' 20 || fail "the dialog stayed"
  wait_for '[ "$(active)" = "$control" ]' 10 || fail "the focus did not come back from the dialog"
}
save_dialog_opens "the start" start

# "картинка" (the selector panel at 575, 345; the radio at 10, 10 in it):
# the buffer window goes.
xdotool mousemove --window "$control" 600 365 click 1
wait_for '[ -z "$(find_window "видео буфер")" ]' 20 || fail "the buffer window stayed"
sleep 2.5
[ "$(active)" = "$control" ] || fail "after картинка the active window is $(active)"
save_dialog_opens "картинка" picture

# "видео" (the radio at 90, 10 in the panel): the buffer window comes back.
xdotool mousemove --window "$control" 690 365 click 1
wait_for '[ -n "$(find_window "видео буфер")" ]' 30 || fail "the buffer window did not come back"
sleep 2.5
[ "$(active)" = "$control" ] || fail "after видео the active window is $(active)"
save_dialog_opens "видео" video

# A preset that chooses the picture, loaded with Ctrl+O.
xdotool key --clearmodifiers ctrl+o
wait_for '[ -n "$(find_window "загрузка пресета")" ]' 20 || fail "Ctrl+O opened no dialog"
dialog=$(find_window "загрузка пресета")
xdotool windowactivate --sync "$dialog" 2>/dev/null
xdotool type --delay 20 "$work/picture.ini"
xdotool key Return
wait_for '[ -z "$(find_window "загрузка пресета")" ]' 20 || fail "the open dialog stayed"
wait_for '[ -z "$(find_window "видео буфер")" ]' 20 || fail "the preset did not choose the picture"
sleep 2.5
[ "$(active)" = "$control" ] || fail "after the preset the active window is $(active)"
save_dialog_opens "the preset" preset

fb_end_program || fail "SIGTERM ended the program with $?"
echo "ok: the control window kept the focus"
