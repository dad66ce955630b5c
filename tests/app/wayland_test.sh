#!/usr/bin/env bash
# The real program on a Wayland desktop with no X server at all (weston's
# headless backend, no XWayland, no DISPLAY): it opens its windows through
# Qt's Wayland plugin, the control, output and video buffer windows map
# (each gets a buffer on its surface after the compositor's first
# configure), the control window is the output window's child (so the
# compositor keeps it above), the output window's tiles show opaque (on a
# screenshot of the compositor's), Qt's warnings left on it says nothing
# more than once, the start-up check takes the Wayland display also when
# QT_QPA_PLATFORM is not set, SIGTERM ends it with status 0 and no
# temporary file left, and the compositor's end ends it with status 1 and
# none left either. Skipped (exit 77) where weston, its headless
# backend, its screenshot tool, ImageMagick or Qt's Wayland plugin is
# missing. Every wait is for a condition, with a generous ceiling.
# Usage: wayland_test.sh <path to flickerbox>
set -u
program=$1
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }
command -v weston >/dev/null || skip "weston is not installed"
[ -n "$(find /usr/lib /usr/local/lib -path '*weston*/headless-backend.so' 2>/dev/null | head -1)" ] ||
  skip "weston's headless backend is not installed"
plugins=$(qtpaths6 -query QT_INSTALL_PLUGINS 2>/dev/null)
command -v weston-screenshooter >/dev/null || skip "weston-screenshooter is not installed"
command -v convert >/dev/null || skip "ImageMagick is not installed"
[ -n "$plugins" ] || plugins=/usr/lib/$(gcc -print-multiarch 2>/dev/null)/qt6/plugins
ls "$plugins"/platforms/libqwayland-*.so >/dev/null 2>&1 ||
  skip "Qt's Wayland plugin (qt6-wayland) is not installed"

. "$(dirname "$0")/../../scripts/lib/xserver.sh"
. "$(dirname "$0")/../../scripts/lib/headless.sh"
wait_for() { fb_wait_for "$@"; }

work=$(mktemp -d "${TMPDIR:-/tmp}/wayland.XXXXXX")
runtime=$work/runtime
mkdir -m 700 "$runtime" "$work/tmp"
weston_pid=
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$weston_pid" ] && kill -TERM "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A compositor of the test's own: its socket in a runtime folder of its
# own, no configuration file read (so no XWayland either); it draws what
# it shows (pixman) and takes screenshots (--debug).
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket=fb-wayland --no-config \
  --use-pixman --debug --width=1920 --height=1080 --log="$work/weston.log" >/dev/null 2>&1 &
weston_pid=$!
wait_for '[ -S "$runtime/fb-wayland" ] || ! kill -0 "$weston_pid" 2>/dev/null' 60
[ -S "$runtime/fb-wayland" ] || skip "weston does not start here: $(tail -3 "$work/weston.log")"

# Under AddressSanitizer, Qt's window decoration plugin, unloaded as the
# application ends, takes the only pointers to blocks of its own with it,
# and LeakSanitizer reports them from a module it can no longer name (so no
# suppression can match them): a sanitized program draws its own frames
# without it.
decorations=()
ldd "$program" 2>/dev/null | grep -q libasan && decorations=(QT_WAYLAND_DISABLE_WINDOWDECORATION=1)

wayland_env=(env -u DISPLAY -u QT_LOGGING_RULES -u XDG_SESSION_TYPE -u QT_QPA_PLATFORM
  XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=fb-wayland TMPDIR="$work/tmp" "${decorations[@]}")

# With QT_QPA_PLATFORM unset, as on a Wayland desktop: Qt and the check
# both take the Wayland display, and weston's one output is listed.
screens=$("${wayland_env[@]}" "$program" --list-screens 2>&1)
[ $? -eq 0 ] || fail "--list-screens: $screens"
printf '%s\n' "$screens" | grep -q '^0 .*1920x1080+0+0$' || fail "--list-screens said: $screens"

# The protocol log of the client side (libwayland's WAYLAND_DEBUG) tells
# when each window maps; the program's own lines are the others.
"${wayland_env[@]}" QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client "$program" \
  >"$work/out" 2>"$work/err" &
pid=$!
mapped() {  # the titles of the toplevels whose surface got a buffer after a configure
  awk '
    / -> xdg_wm_base@[0-9]+\.get_xdg_surface\(/ {
      match($0, /xdg_surface@[0-9]+/); x = substr($0, RSTART, RLENGTH)
      match($0, /wl_surface@[0-9]+/); surface_of[x] = substr($0, RSTART, RLENGTH) }
    / -> xdg_surface@[0-9]+\.get_toplevel\(/ {
      match($0, /xdg_surface@[0-9]+/); x = substr($0, RSTART, RLENGTH)
      match($0, /xdg_toplevel@[0-9]+/); xdg_of[substr($0, RSTART, RLENGTH)] = x }
    / -> xdg_toplevel@[0-9]+\.set_title\(/ {
      match($0, /xdg_toplevel@[0-9]+/); t = substr($0, RSTART, RLENGTH)
      title = $0; sub(/^[^"]*"/, "", title); sub(/"\)$/, "", title)
      title_of[surface_of[xdg_of[t]]] = title }
    / -> xdg_surface@[0-9]+\.ack_configure\(/ {
      match($0, /xdg_surface@[0-9]+/); acked[surface_of[substr($0, RSTART, RLENGTH)]] = 1 }
    / -> wl_surface@[0-9]+\.attach\(wl_buffer@/ {
      match($0, /wl_surface@[0-9]+/); s = substr($0, RSTART, RLENGTH)
      if (acked[s] && title_of[s] != "") shown[title_of[s]] = 1 }
    END { for (t in shown) print t }' "$work/err"
}
is_mapped() { mapped | grep -qx "$1"; }
parent_of() {  # the title of the latest parent given to the toplevel titled $1
  awk -v child="$1" '
    / -> xdg_toplevel@[0-9]+\.set_parent\(xdg_toplevel@/ {
      match($0, /xdg_toplevel@[0-9]+/); c = substr($0, RSTART, RLENGTH)
      p = $0; sub(/.*set_parent\(/, "", p); sub(/\).*/, "", p); parent[c] = p }
    / -> xdg_toplevel@[0-9]+\.set_title\(/ {
      match($0, /xdg_toplevel@[0-9]+/); t = substr($0, RSTART, RLENGTH)
      title = $0; sub(/^[^"]*"/, "", title); sub(/"\)$/, "", title); title_of[t] = title
      if (title == child) latest = t }
    END { if (latest in parent) print title_of[parent[latest]] }' "$work/err"
}
wait_for 'is_mapped "Окно контроля и отладки" && is_mapped Flickerbox || ! kill -0 $pid 2>/dev/null' 90 ||
  fail "the windows did not map; mapped: $(mapped | tr '\n' ,) $(grep -v '^\[' "$work/err" | head -5)"
kill -0 "$pid" 2>/dev/null || fail "the program ended: $(grep -v '^\[' "$work/err" | head -5)"
# Wayland keeps no window above the others on request, but a child above
# its parent: the control window is the maximised output window's child.
wait_for '[ "$(parent_of "Окно контроля и отладки")" = Flickerbox ]' 30 ||
  fail "the control window is not the output window's child: '$(parent_of "Окно контроля и отладки")'"
# The clip starts about two seconds in, in the video buffer window.
wait_for 'is_mapped "видео буфер"' 60 || fail "the video buffer window did not map"
# The stored clip and track play from temporary files, which must go.
[ -n "$(fb_leftovers "$work/tmp")" ] || fail "no temporary file while the clip plays"
# What the compositor shows of the output window: the tiles, opaque. (A
# window's pixels carry no alpha of their own; shown as they are, in a
# buffer with alpha, the tiles are see-through.) The strip at the left
# edge, below the labels, is the output window's alone.
shot=
for try in 1 2 3; do
  (cd "$work" && XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=fb-wayland timeout 30 weston-screenshooter \
    >/dev/null 2>&1)
  shot=$(ls "$work"/wayland-screenshot-*.png 2>/dev/null | head -1)
  [ -n "$shot" ] && break
done
[ -n "$shot" ] || fail "weston-screenshooter took no screenshot"
opaque=$(convert "$shot" -crop 300x600+0+300 +repage -alpha extract -format '%[fx:mean]' info:)
awk -v a="$opaque" 'BEGIN { exit !(a > 0.99) }' ||
  fail "the output window's tiles are see-through (mean opacity $opaque)"
# A few more frames: what cannot be done on Wayland (keeping a window
# above, placing one) is not said again and again.
sleep 3
# (SDL's disk driver, the test's stand-in for a sound card, says its own.)
said=$(grep -v '^\[' "$work/err" | grep -v -e '^ *$' -e '^CRITICAL: ')
[ "$(printf '%s' "$said" | grep -c .)" -le 1 ] || fail "more than one line on stderr: $said"
grep -q Sanitizer "$work/err" && fail "a sanitizer report: $said"

kill -TERM "$pid"
wait_for '! kill -0 $pid 2>/dev/null' 60 || fail "SIGTERM did not end the program within 60 s"
wait "$pid"
code=$?
pid=
[ "$code" -eq 0 ] || fail "exit status $code after SIGTERM: $(grep -v '^\[' "$work/err" | tail -20)"
left=$(fb_leftovers "$work/tmp")
[ -z "$left" ] || fail "temporary files left: $left"
# The compositor goes away under the running program (as when it crashes):
# the program ends with the line about the display and status 1, its
# temporary files removed (Qt's plugin would end it at once, leaving them).
: >"$work/err"
"${wayland_env[@]}" QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client "$program" \
  >"$work/out" 2>"$work/err" &
pid=$!
wait_for 'is_mapped Flickerbox && [ -n "$(fb_leftovers "$work/tmp")" ] || ! kill -0 $pid 2>/dev/null' 90 ||
  fail "the second run's windows did not map"
kill -KILL "$weston_pid"
wait "$weston_pid" 2>/dev/null
weston_pid=
wait_for '! kill -0 $pid 2>/dev/null || [ "$(awk "{print \$3}" /proc/$pid/stat 2>/dev/null)" = Z ]' 60 ||
  fail "still running a minute after the compositor went away"
wait "$pid"
code=$?
pid=
gone=$(grep -v '^\[' "$work/err" | grep -v -e '^ *$' -e '^CRITICAL: ')
[ "$code" -eq 1 ] || fail "exit status $code after the compositor went away: $gone"
printf '%s\n' "$gone" | grep -qx "flickerbox: the display went away; the program ends" ||
  fail "no line about the display: $gone"
left=$(fb_leftovers "$work/tmp")
[ -z "$left" ] || fail "temporary files left after the compositor went away: $left"
echo "ok: $(mapped | sort | tr '\n' ',' | sed 's/,$//') mapped on weston, the output window's opacity $opaque; ${said:-nothing said}"
