# A virtual X server for the scripts and tests that need one (sourced, not
# run).
#
# fb_start_xvfb SCREEN FOLDER starts Xvfb with the screen SCREEN (for
# example 1920x1080x24; "1920x1080x24 1280x720x24" makes X screens 0 and 1)
# and returns once the server answers a client, so a
# program started next never finds it still coming up (on a busy machine a
# server listens well before it serves its first connection). It exports
# DISPLAY and sets FB_XVFB_PID; FOLDER keeps the server's log. Returns
# non-zero (with the log on stderr) when no server answered within a
# minute.
#
# The display number is drawn at random from 200 to 999, away from the
# numbers other tests' servers take (-displayfd and xvfb-run count up from
# 0 and 99): servers started at the same moment could otherwise race for
# one. A number in use is left for the next.
fb_start_xvfb() {
  local screen=$1 folder=$2 number deadline=$((SECONDS + 60)) size screens=()
  for size in $screen; do screens+=(-screen "$((${#screens[@]} / 3))" "$size"); done
  while [ "$SECONDS" -lt "$deadline" ]; do
    number=$((200 + RANDOM % 800))
    [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ] && continue
    # -noreset: a server resets when its last client leaves, and refuses
    # connections while it does; the probe below, and a program's own trial
    # connection, are such last clients.
    Xvfb ":$number" "${screens[@]}" -nolisten tcp -noreset >"$folder/xvfb.log" 2>&1 &
    FB_XVFB_PID=$!
    export DISPLAY=":$number"
    until fb_x_answers; do
      kill -0 "$FB_XVFB_PID" 2>/dev/null || break
      [ "$SECONDS" -lt "$deadline" ] || break
      sleep 0.1
    done
    # Answered by our own server (not one that took the number first and
    # made ours give up).
    kill -0 "$FB_XVFB_PID" 2>/dev/null && fb_x_answers && return 0
    kill "$FB_XVFB_PID" 2>/dev/null
    wait "$FB_XVFB_PID" 2>/dev/null
  done
  echo "no X server answered within a minute: $(cat "$folder/xvfb.log")" >&2
  return 1
}

# Whether the server of $DISPLAY answers a client: xdpyinfo (x11-utils)
# when it is there, else xprop, else only that its socket exists.
fb_x_answers() {
  if command -v xdpyinfo >/dev/null; then
    xdpyinfo >/dev/null 2>&1
  elif command -v xprop >/dev/null; then
    xprop -root >/dev/null 2>&1
  else
    [ -S "/tmp/.X11-unix/X${DISPLAY#:}" ]
  fi
}

# fb_wait_for CONDITION [SECONDS] polls a shell condition every 0.1 s for up
# to SECONDS (default 30); non-zero when it never held.
fb_wait_for() {
  local deadline=$((SECONDS + ${2:-30}))
  until eval "$1"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# fb_start_openbox starts openbox on $DISPLAY, sets FB_WM_PID and returns
# once it manages the screen; non-zero when it did not within 30 s.
fb_start_openbox() {
  openbox >/dev/null 2>&1 &
  FB_WM_PID=$!
  fb_wait_for 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'
}

# fb_start_desktop SCREEN FOLDER: a virtual X server (fb_start_xvfb) with
# openbox managing it; fb_stop_desktop ends both (safe to call twice, or
# after a start that failed half-way).
fb_start_desktop() {
  fb_start_xvfb "$1" "$2" || return 1
  fb_start_openbox
}
fb_stop_desktop() {
  [ -n "${FB_WM_PID:-}" ] && kill "$FB_WM_PID" 2>/dev/null
  [ -n "${FB_XVFB_PID:-}" ] && kill "$FB_XVFB_PID" 2>/dev/null
  FB_WM_PID=
  FB_XVFB_PID=
}

# For a test script that runs the program on a desktop of its own:
# fb_test_desktop SCREEN makes the folder $work, starts fb_start_desktop
# there, and at exit kills the program $pid (when set), ends the desktop and
# removes $work. Non-zero when no desktop came up. fb_end_program sends the
# program SIGTERM and answers its exit status.
fb_test_desktop() {
  pid=
  work=$(mktemp -d "${TMPDIR:-/tmp}/desktop.XXXXXX")
  trap 'fb_end_test_desktop' EXIT
  fb_start_desktop "$1" "$work"
}
fb_end_test_desktop() {
  [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null
  fb_stop_desktop
  rm -rf "$work"
}
fb_end_program() {
  local status
  kill -TERM "$pid"
  wait "$pid"
  status=$?
  pid=
  return "$status"
}
